#pragma once
// Plural forms from the compiled-in plural rules, never from a platform
// locale service, so that the back end and the web page (which carries the
// same rules) always agree.
#include <cstdint>

#include "dorvex_core/i18n.hpp"

namespace dorvex_core::i18n {

enum class PluralForm : std::uint8_t { One = 0, Many = 1, Other = 2 };

// The form for a number in a language: the first rule of the language whose
// conditions all hold, else Other.
PluralForm plural_form(Lang lang, double x);

}  // namespace dorvex_core::i18n
