#pragma once
// Character classes of the lexer (UTF-8 itself is in morla_utils/utf8.hpp). ASCII is answered
// inline; everything else goes to ICU (lexer_unicode.cpp), whose headers stay
// out of here. Text is valid UTF-8 by construction.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morla_utils/utf8.hpp"

namespace morla_syntax::lexer::uni {

using morla_utils::utf8::decode;
using morla_utils::utf8::prev_boundary;

// Slow paths (non-ASCII), backed by ICU.
bool white_space_slow(char32_t c) noexcept;
bool xid_start_slow(char32_t c) noexcept;
bool xid_continue_slow(char32_t c) noexcept;
bool alphabetic_slow(char32_t c) noexcept;
bool numeric_slow(char32_t c) noexcept;

inline bool ascii_alnum(char32_t c) noexcept {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
inline bool ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

inline bool white_space(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return white_space_slow(c);
}
inline bool xid_start(char32_t c) noexcept {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return xid_start_slow(c);
}
inline bool xid_continue(char32_t c) noexcept {
    if (c < 0x80) return ascii_alnum(c) || c == '_';
    return xid_continue_slow(c);
}
// Unicode Alphabetic or numeric (general categories Nd, Nl, No).
inline bool alphanumeric(char32_t c) noexcept {
    if (c < 0x80) return ascii_alnum(c);
    return alphabetic_slow(c) || numeric_slow(c);
}
inline bool numeric(char32_t c) noexcept {
    if (c < 0x80) return ascii_digit(c);
    return numeric_slow(c);
}
// Script Han, Hiragana, Katakana or Hangul.
bool cjk_script(char32_t c) noexcept;

// End of the extended grapheme cluster that starts at byte `i` (i < size).
std::size_t grapheme_end(std::string_view text, std::size_t i) noexcept;

}  // namespace morla_syntax::lexer::uni
