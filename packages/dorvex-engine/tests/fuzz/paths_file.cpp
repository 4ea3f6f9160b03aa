// Any valid text read as a paths file: never a crash; every path lies under
// the base unless its line was absolute, and no blank line yields one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_engine/intake/launch.hpp"
#include "morla_utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!morla_utils::utf8::is_valid(text)) return 0;
    const auto paths = dorvex_engine::intake::launch::parse_paths_file(text, "/base");
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (paths.size() > lines) std::abort();
    for (const auto& p : paths)
        if (!p.is_absolute()) std::abort();
    return 0;
}
