// Any bytes read as a preview URI: never a crash; what is accepted has a
// width in range and reads back the same from its plain form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_desktop_lib/preview_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvex_desktop_lib::preview_protocol;
    const std::string_view uri(reinterpret_cast<const char*>(data), size);
    const auto request = read_uri(uri);
    if (!request) return 0;
    if (request->width < MIN_WIDTH || request->width > MAX_WIDTH) std::abort();
    const std::string plain = "dorvex://localhost/" + std::to_string(request->job) + "/" +
                              std::to_string(request->doc) + "/" + std::to_string(request->rev) + "/" +
                              std::to_string(request->page) + ".png?w=" + std::to_string(request->width);
    if (read_uri(plain) != request) std::abort();
    return 0;
}
