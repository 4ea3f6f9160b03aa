#pragma once
// Values of the diagnostics block: shown when their check accepts them.
#include <functional>
#include <string>
#include <string_view>

#include "dorvex_core/i18n.hpp"

namespace dorvex_engine {

// The value, or "(withheld)" in the language when the check refuses it.
std::string allowed_or_withheld(dorvex_core::i18n::Lang lang, std::string_view value,
                                const std::function<bool(std::string_view)>& accepts);

}  // namespace dorvex_engine
