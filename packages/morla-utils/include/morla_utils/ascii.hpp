#pragma once
// ASCII-only text helpers.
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

}  // namespace morla_utils
