/*
 * Folds and compares only the 26 ASCII letters, independent of the locale; `eq_ignore_case` and
 * the two string converters all go through `lower` or `upper`.
 */
#pragma once
// ASCII-only letter case, for names the rules compare without regard to case
// (extensions, device names, locale subtags).
#include <string>
#include <string_view>

namespace dorvex_core::ascii {

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Capitals sit 32 below their small letters: 'A' (65) becomes 'a' (97). Bytes of multi-byte UTF-8
// characters pass unchanged.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr bool eq_ignore_case(std::string_view a, std::string_view b) {
    // Folding never changes a length, so unequal sizes settle it.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

inline std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

inline std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

}  // namespace dorvex_core::ascii
