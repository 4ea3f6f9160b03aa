#pragma once
// Small Unicode helpers over UTF-8 text: white space (the White_Space
// property), trimming, character counts and full lower case.
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvex_core::unicode_text {

bool is_white_space(char32_t c);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }
// Trailing white space and dots removed, in any mix.
std::string_view trim_end_white_space_and_dots(std::string_view s);

// Unicode scalar values in valid UTF-8 text.
inline std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Full lower-case mapping (root locale), appended to `out`.
void append_lower(std::string_view s, std::string& out);
inline std::string lower(std::string_view s) {
    std::string out;
    append_lower(s, out);
    return out;
}

}  // namespace dorvex_core::unicode_text
