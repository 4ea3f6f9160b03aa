#pragma once
// ASCII-only text helpers.
#include <string>
#include <string_view>

namespace morla_utils {

// `a` equals `lower` (written in lower case) when ASCII capitals in `a` are
// read as small letters.
inline bool ascii_iequals(std::string_view a, std::string_view lower) noexcept {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != lower[i]) return false;
    }
    return true;
}

// `s` with its ASCII capitals written small; other bytes stay.
inline std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace morla_utils
