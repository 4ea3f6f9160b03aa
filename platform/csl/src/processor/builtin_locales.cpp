#include "morla_utils/panic.hpp"
#include "platform_csl/catalogue.hpp"
#include "platform_csl/locale_parser.hpp"
#include "platform_csl/processor.hpp"

namespace platform_csl {

const std::vector<Locale>& builtin_locales() {
    static const std::vector<Locale> locales = [] {
        std::vector<Locale> out;
        for (std::string_view code : builtin_locale_codes()) {
            std::optional<std::string> src = builtin_locale_source(code);
            if (!src) morla_utils::panic("an embedded locale is missing its file");
            auto parsed = parse_locale(*src);
            if (!parsed) morla_utils::panic("an embedded locale does not parse: " + parsed.error());
            out.push_back(std::move(parsed).value());
        }
        return out;
    }();
    return locales;
}

}  // namespace platform_csl
