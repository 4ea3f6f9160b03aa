#pragma once
// UTF-8: validity, and decoding and encoding of single characters. Text handed
// to the syntax package must be valid UTF-8 (overlong forms, surrogates and
// code points above U+10FFFF are not); the decoder still never reads past the
// text it is given.
#include <cstddef>
#include <string>
#include <string_view>

namespace morla_utils::utf8 {

bool is_valid(std::string_view text) noexcept;
// The length of the longest valid prefix (the text's size when it is valid).
std::size_t valid_up_to(std::string_view text) noexcept;

// The text with every byte that starts no valid sequence replaced by
// U+FFFD (one replacement per such byte).
std::string to_valid_lossy(std::string_view text);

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

// Writes the UTF-8 form of a scalar value into `buf` (4 bytes of room);
// returns its length.
inline std::size_t encode(char32_t c, char* buf) noexcept {
    if (c < 0x80) {
        buf[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    buf[0] = static_cast<char>(0xF0 | (c >> 18));
    buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

inline void append(std::string& out, char32_t c) {
    char buf[4];
    out.append(buf, encode(c, buf));
}

}  // namespace morla_utils::utf8
