/*
 * Decodes a byte string as UTF-8 in one forward pass and hands the scalars to a callback; the
 * UTF-16BE writer is a callback on that pass which appends to the caller's string. Decoding yields
 * neither surrogates nor values above U+10FFFF, and the UTF-16 step relies on that when it splits
 * or narrows a scalar.
 */
#pragma once
// UTF-8 decoding for the writer's text strings and character maps: any
// bytes are accepted, and a malformed sequence stands for U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform_pdf::detail {

template <class F>
void for_each_scalar(std::string_view s, F&& f) {
    std::size_t i = 0, n = s.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char b0 = at(i);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(i + 1)) {
            cp = (char32_t(b0 & 0x1F) << 6) | (at(i + 1) & 0x3F);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(i + 1) && cont(i + 2)) {
            char32_t v = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) cp = v;
            // Set even when the value is refused, so an overlong form or an encoded surrogate
            // gives one U+FFFD for its three bytes. A sequence cut short falls through with length
            // 1 instead.
            len = 3;
        } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            char32_t v = (char32_t(b0 & 0x07) << 18) | (char32_t(at(i + 1) & 0x3F) << 12) |
                         (char32_t(at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
            if (v >= 0x10000 && v <= 0x10FFFF) cp = v;
            len = 4;
        }
        f(cp);
        i += len;
    }
}

// UTF-16BE code units of the text, without a byte-order mark.
inline void push_utf16be(std::string& out, std::string_view utf8) {
    auto unit = [&](unsigned u) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    };
    for_each_scalar(utf8, [&](char32_t cp) {
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose halves become D83D and DE00.
            unsigned v = static_cast<unsigned>(cp) - 0x10000;
            unit(0xD800 | (v >> 10));
            unit(0xDC00 | (v & 0x3FF));
        } else {
            unit(static_cast<unsigned>(cp));
        }
    });
}

}  // namespace platform_pdf::detail
