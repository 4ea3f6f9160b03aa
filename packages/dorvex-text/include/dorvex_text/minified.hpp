#pragma once
#include <string_view>

namespace dorvex_text {

// A data text squeezed onto at most four lines, one of them longer than 500
// characters (its LF included).
bool looks_minified(std::string_view text) noexcept;

}  // namespace dorvex_text
