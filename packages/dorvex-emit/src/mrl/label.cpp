/*
 * Accepts a label of 1 to 200 bytes that starts with an ASCII letter and goes on with ASCII
 * letters, digits, '-' or '_'.
 */
#include "dorvex_emit/mrl/label.hpp"

namespace dorvex_emit::mrl {

std::optional<std::string_view> valid_label(std::string_view text) {
    if (text.empty() || text.size() > 200) return std::nullopt;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(text[0])) return std::nullopt;
    for (char c : text) {
        if (!(alpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_')) return std::nullopt;
    }
    return text;
}

}  // namespace dorvex_emit::mrl
