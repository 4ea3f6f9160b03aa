#pragma once
// Helpers of the inline HTML walker.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/state.hpp"

namespace dorvex_emit::markdown {

// The language of a class attribute: the rest of its first "language-x"
// or "lang-x" piece.
std::optional<std::string> class_language(std::string_view value);

}  // namespace dorvex_emit::markdown

namespace dorvex_emit::markdown::html {

// The end tag that closes the start tag at `start`, by depth of same-named
// tags; none when it is unclosed.
std::optional<std::size_t> find_closing_tag(const std::vector<InlineItem>& items, std::size_t start,
                                            std::string_view name);

}  // namespace dorvex_emit::markdown::html
