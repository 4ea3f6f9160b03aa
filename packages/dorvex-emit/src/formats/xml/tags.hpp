#pragma once
// Walking a tag's attribute pieces without a list, for the pre-scan, which
// only counts them.
#include <cstddef>
#include <string_view>

namespace dorvex_emit::formats::xml::lexer {

// The first Unicode white-space character at or after `from`, or npos.
std::size_t find_white_space(std::string_view s, std::size_t from);

// What follows the element name once the '<'s, then the '>'s, then the
// '/'s around the tag are stripped; empty when nothing follows the name.
std::string_view attribute_area(std::string_view tag);
// The start of the piece that begins at or after `i`, moving `i` past it;
// npos when no more pieces follow.
std::size_t next_attribute(std::string_view area, std::size_t& i);

template <class F>
void for_each_attribute(std::string_view tag, F&& f) {
    const std::string_view area = attribute_area(tag);
    std::size_t i = 0;
    for (std::size_t start; (start = next_attribute(area, i)) != std::string_view::npos;)
        f(area.substr(start, i - start));
}

}  // namespace dorvex_emit::formats::xml::lexer
