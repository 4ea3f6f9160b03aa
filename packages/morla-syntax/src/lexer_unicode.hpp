#pragma once
// Character classes and UTF-8 helpers of the lexer. ASCII is answered
// inline; everything else goes to ICU (lexer_unicode.cpp), whose headers stay
// out of here. Text is valid UTF-8 by construction.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morla_syntax::lexer::uni {

// Decodes the character starting at byte `i` (i < text.size()); sets `len`.
inline char32_t decode(std::string_view text, std::size_t i, std::size_t& len) noexcept {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char b0 = b(0);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    // Truncated sequences cannot occur in valid UTF-8; guard anyway so a bad
    // caller reads no further than the text.
    std::size_t rest = text.size() - i;
    if (b0 < 0xE0 && rest >= 2) {
        len = 2;
        return (char32_t(b0 & 0x1F) << 6) | (b(1) & 0x3F);
    }
    if (b0 < 0xF0 && rest >= 3) {
        len = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    }
    if (rest >= 4) {
        len = 4;
        return (char32_t(b0 & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
               (b(3) & 0x3F);
    }
    len = 1;
    return 0xFFFD;
}

// Start of the character that ends just before byte `i` (0 < i).
inline std::size_t prev_boundary(std::string_view text, std::size_t i) noexcept {
    do --i;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
    return i;
}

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
