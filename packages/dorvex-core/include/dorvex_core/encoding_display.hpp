#pragma once
// Encoding labels as keys and as the short names people read.
#include <string>
#include <string_view>

#include "dorvex_core/i18n.hpp"

namespace dorvex_core {

// ASCII letters lower-cased, digits kept, every other character "_":
// "Shift_JIS" is "shift_jis", "UTF-8" is "utf_8".
std::string encoding_key(std::string_view label);

// The text of "encoding.short.<key>" ("Windows-1252", "Mac Roman"); the
// label itself when no catalogue holds that key.
std::string encoding_display(i18n::Lang lang, std::string_view label);

}  // namespace dorvex_core
