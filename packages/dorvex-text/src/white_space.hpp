/*
 * Cuts white space from both ends of a UTF-8 string without copying: the results are views into
 * the caller's memory. Each end is walked one character at a time, and bytes below 0x80 are tested
 * without decoding.
 */
#pragma once
// Trimming by the Unicode White_Space property (a fixed set of 25 code
// points), with ASCII checked first.
#include <string_view>

#include "morla_utils/utf8.hpp"

namespace dorvex_text::detail {

inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

inline std::string_view trim_start(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (!is_white_space(b)) break;
            ++i;
            continue;
        }
        std::size_t len = 1;
        if (!is_white_space(morla_utils::utf8::decode(s, i, len))) break;
        // Steps over the whole character: a no-break space, C2 A0, moves `i` by 2.
        i += len;
    }
    return s.substr(i);
}

inline std::string_view trim_end(std::string_view s) noexcept {
    std::size_t n = s.size();
    while (n > 0) {
        const unsigned char b = static_cast<unsigned char>(s[n - 1]);
        if (b < 0x80) {
            if (!is_white_space(b)) break;
            --n;
            continue;
        }
        const std::size_t from = morla_utils::utf8::prev_boundary(s, n);
        std::size_t len = 1;
        // The decoded character must reach exactly to `n`; otherwise the last bytes are not part
        // of it, and they stay in the text.
        if (!is_white_space(morla_utils::utf8::decode(s, from, len)) || from + len != n) break;
        n = from;
    }
    return s.substr(0, n);
}

inline std::string_view trim(std::string_view s) noexcept { return trim_end(trim_start(s)); }

}  // namespace dorvex_text::detail
