#pragma once
// Helpers of the inline HTML walker.
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_emit::markdown {

// The language of a class attribute: the rest of its first "language-x"
// or "lang-x" piece.
std::optional<std::string> class_language(std::string_view value);

}  // namespace dorvex_emit::markdown
