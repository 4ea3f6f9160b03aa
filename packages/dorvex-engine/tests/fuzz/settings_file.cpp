// Any bytes as settings.json: what parse_settings accepts reads back equal
// once written, and writing that again gives the same bytes; the options
// reader never throws on any JSON value the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_engine/settings/store.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvex_engine::settings::store;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto value = parse_json(bytes); value.is_ok()) {
        using dorvex_core::options::ConvertOptions;
        (void)ConvertOptions::deserialize(*value);
        if (value->is_object() && value->contains("defaults"))
            (void)ConvertOptions::deserialize((*value)["defaults"]);
    }
    auto settings = parse_settings(bytes);
    if (settings.is_err()) return 0;
    auto written = format_settings(*settings);
    check(written.is_ok());
    auto again = parse_settings(*written);
    check(again.is_ok() && *again == *settings);
    check(*format_settings(*again) == *written);
    return 0;
}
