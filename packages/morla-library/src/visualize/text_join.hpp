#pragma once
// Text joined from pieces, for the text forms of paints.
#include <string>

namespace morla_library::visualize {

// Concatenation into one string (GCC 12 warns wrongly on `"a" + std::string`).
template <class... T>
std::string join(const T&... parts) {
    std::string out;
    ((out += parts), ...);
    return out;
}

}  // namespace morla_library::visualize
