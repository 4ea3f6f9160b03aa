#pragma once
// Character references: "&name;" (the 2,125 names of the HTML table that end
// in ';'), "&#digits;" and "&#xhex;".
#include <optional>
#include <string>
#include <string_view>

namespace dorvex_emit::markdown::html {

// The text with its references replaced, in one pass; a reference that
// does not decode stays as written.
std::string decode_entities(std::string_view text);
// Appends the decoded text to `out`.
void decode_entities_into(std::string_view text, std::string& out);

// The replacement of a named reference (the name between '&' and ';').
std::optional<std::string_view> named_entity(std::string_view name);

}  // namespace dorvex_emit::markdown::html
