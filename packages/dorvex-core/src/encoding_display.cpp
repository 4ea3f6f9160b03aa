/*
 * Finds the short display name of an encoding in the message catalogues, and shows the label
 * itself when neither the asked language nor English has one.
 */
#include "dorvex_core/encoding_display.hpp"

#include "morla_utils/utf8.hpp"

namespace dorvex_core {

std::string encoding_key(std::string_view label) {
    std::string key;
    key.reserve(label.size());
    for (std::size_t i = 0; i < label.size();) {
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(label, i, len);
        // Steps over the whole decoded character, so one of several bytes adds a single "_" to the
        // key.
        i += len;
        if (c >= U'A' && c <= U'Z')
            key.push_back(static_cast<char>(c - U'A' + U'a'));
        else if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
            key.push_back(static_cast<char>(c));
        else
            key.push_back('_');
    }
    return key;
}

std::string encoding_display(i18n::Lang lang, std::string_view label) {
    const std::string key = "encoding.short." + encoding_key(label);
    if (!i18n::has_key(lang, key)) return std::string(label);
    return i18n::t(lang, key);
}

}  // namespace dorvex_core
