#pragma once
// The lines of a text, without their line breaks, for the tests and the
// bench.
#include <string_view>
#include <vector>

namespace platform_highlight::test_support {

inline std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        out.push_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    return out;
}

}  // namespace platform_highlight::test_support
