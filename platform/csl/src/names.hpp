#pragma once
// Name lists in BibTeX's forms: names joined by "and"; each "First von Last",
// "von Last, First" or "von Last, Jr, First"; a name that is one braced group
// ("{World Health Organization}") is literal. The YAML reader uses the comma
// forms on plain text.
#include <string_view>
#include <vector>

#include "platform_csl/entry.hpp"

namespace platform_csl::names {

// Splits on "and" (any case, as a word) outside braces; drops "others",
// which only says the list is cut short.
std::vector<Person> parse_list(std::string_view raw);

// One name. `tex`: braces group and TeX converts to Unicode; otherwise the
// text is plain and a name without a comma is literal.
Person parse_one(std::string_view raw, bool tex);

}  // namespace platform_csl::names
