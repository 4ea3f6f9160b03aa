#pragma once
// The reader of independent CSL 1.0.2 styles: info, citation, bibliography,
// macros with every rendering element, inheritable name options, sort keys
// and the style's locale overrides.
#include <string>
#include <string_view>

#include "morla_utils/result.hpp"
#include "platform_csl/style.hpp"

namespace platform_csl {

// Refused, each with a text that names the line where it can: malformed XML,
// external entities, files over 8 MiB, elements nested over 128 deep, an
// unknown element or attribute value, an undefined macro, macros that call
// themselves (directly or through others), macros whose calls would expand
// past a million elements, and a dependent style (one that only links to
// its parent and has no layouts of its own).
morla_utils::Result<Style, std::string> parse_style(std::string_view xml);

}  // namespace platform_csl
