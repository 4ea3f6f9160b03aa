#pragma once
// The text a JSON string token stands for.
#include <string>
#include <string_view>

namespace dorvex_text::json::unescape {

// Drops the enclosing quotes and replaces the escapes; never fails: a broken
// \u escape or a surrogate without its partner gives U+FFFD.
std::string unescape(std::string_view raw);

}  // namespace dorvex_text::json::unescape
