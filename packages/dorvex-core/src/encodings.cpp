/*
 * Checks encoding labels, lists them for the picker and finds their display names through the
 * caller's `texts` lookup.
 */
#include "dorvex_core/encodings.hpp"

namespace dorvex_core {

// Compares exactly, so a label in other letter case isn't accepted.
bool is_encoding_label(std::string_view label) {
    for (std::string_view l : ENCODING_LABELS)
        if (l == label) return true;
    return false;
}

std::string encoding_key(std::string_view label) {
    std::string key;
    key.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c >= 'A' && c <= 'Z')
            key += static_cast<char>(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += static_cast<char>(c);
        else if (c < 0x80 || c >= 0xC0)
            key += '_';  // one "_" per character, not per byte
    }
    return key;
}

std::array<EncodingEntry, 21> encoding_choices() {
    std::array<EncodingEntry, 21> out;
    // `out` has 21 places, so the label table must not grow beyond that without the return type.
    for (std::size_t i = 0; i < ENCODING_LABELS.size(); ++i)
        out[i] = {ENCODING_LABELS[i], encoding_key(ENCODING_LABELS[i])};
    return out;
}

std::string encoding_display(const Texts& texts, std::string_view label) {
    const std::string key = "encoding.short." + encoding_key(label);
    std::string text = texts(key, {});
    // The lookup answers the key itself when neither language holds it.
    if (text == key) return std::string(label);
    return text;
}

}  // namespace dorvex_core
