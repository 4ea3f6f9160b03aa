// Tag and attribute name checks: any text is accepted or refused with one
// message, never a crash; an accepted name reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "morla_html/dom/names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const bool tag : {true, false}) {
        const auto r = tag ? morla_html::dom::check_tag_name(text) : morla_html::dom::check_attr_name(text);
        if (r.is_ok()) {
            if (morla_utils::pico::pico_resolve(r.value()).view() != text) std::abort();
        } else if (r.error().empty()) {
            std::abort();
        }
    }
    (void)morla_html::tag_category_of(text);
    return 0;
}
