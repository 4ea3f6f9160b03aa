#pragma once
// The reader of CSL 1.0.2 locale files (terms with their forms and plurals,
// the two localized date formats, the style options).
#include <string>
#include <string_view>

#include "morla_utils/result.hpp"
#include "platform_csl/style.hpp"

namespace platform_csl {

// The locale of a file whose root is <locale>; the error text names the line
// ("line 12: a `term` needs a `name`").
morla_utils::Result<Locale, std::string> parse_locale(std::string_view xml);

}  // namespace platform_csl
