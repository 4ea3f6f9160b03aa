#pragma once
// Short plain texts out of front-matter values, and the rows of the
// front-matter table.
#include <string>
#include <string_view>

#include "dorvex_emit/mrl/fragment.hpp"
#include "dorvex_emit/width_hints.hpp"

namespace morla_library::foundations {
class Value;
}

namespace dorvex_emit {

// One line of text for a YAML value as the data loader reads it: null
// empty, booleans and numbers as written, strings unchanged, sequences
// joined by ", " (bracketed below the top level, or when an element is a
// collection), mappings in braces.
std::string front_matter_text(const morla_library::foundations::Value& value, bool top_level);
// "key: value", both below the top level.
std::string front_matter_entry_text(std::string_view key, const morla_library::foundations::Value& value);

// One row of the front-matter table, ([#strong[key]], [value], ), with the
// key and value fed to the hints of columns 0 (bold) and 1, and a line
// "key value" added to the plain text.
mrl::Fragment write_front_matter_row(HintLists& hints, std::string& plain, std::string& pending,
                                     std::string_view key, std::string_view value);

}  // namespace dorvex_emit
