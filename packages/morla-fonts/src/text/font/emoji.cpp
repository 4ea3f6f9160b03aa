// The emoji presentation of character sequences, from the Unicode emoji
// properties.
#include "morla_library/text/font/emoji.hpp"

#include <unicode/uchar.h>

#include "morla_utils/utf8.hpp"

namespace morla_library::text::font {

namespace {

// Lies outside Unicode, so it can't equal a decoded character; has() rejects it before ICU sees
// it.
constexpr char32_t kNone = 0xFFFFFFFF;

char32_t next_char(std::string_view text, std::size_t& at) noexcept {
    if (at >= text.size()) return kNone;
    std::size_t len = 1;
    const char32_t c = morla_utils::utf8::decode(text, at, len);
    // Moves on at least one byte even when the decoder reports length 0.
    at += len == 0 ? 1 : len;
    return c;
}

bool has(char32_t c, UProperty property) noexcept {
    return c != kNone && u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

}  // namespace

bool emoji_presentation(std::string_view text) noexcept {
    std::size_t at = 0;
    const char32_t first = next_char(text, at);
    if (first == kNone) return false;
    // Plain ASCII text: the common case, decided without a property lookup.
    if (first < 0x80 && (at >= text.size() || std::uint8_t(text[at]) < 0x80)) return false;
    const char32_t second = next_char(text, at);
    // The variation selectors must be tested before the properties: U+231A is an emoji by default,
    // yet U+231A U+FE0E asks for text.
    if (second == 0xFE0E) return false;
    if (second == 0xFE0F) return true;
    const bool keycap_base = (first >= '0' && first <= '9') || first == '#' || first == '*';
    if (keycap_base && second == 0x20E3) return true;
    if (has(first, UCHAR_EMOJI_PRESENTATION)) return true;
    // U+261D alone is text by default, but followed by a skin tone it is an emoji.
    if (has(first, UCHAR_EMOJI_MODIFIER_BASE) && has(second, UCHAR_EMOJI_MODIFIER)) return true;
    // Joined pictographs, such as U+2764 U+200D U+1F525, count even if the first is text by
    // default.
    if (second == 0x200D && has(first, UCHAR_EXTENDED_PICTOGRAPHIC))
        return has(next_char(text, at), UCHAR_EXTENDED_PICTOGRAPHIC);
    return false;
}

}  // namespace morla_library::text::font
