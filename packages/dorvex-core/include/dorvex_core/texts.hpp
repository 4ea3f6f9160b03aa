#pragma once
// The catalogue as the rules of the conversion core see it: the text of a key
// in the caller's language, filled with named values. A key missing from the
// catalogue answers the key itself. The caller binds the message lookup to a
// language; the rules stay free of the catalogues.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dorvex_core/i18n.hpp"

namespace dorvex_core {

using TextVar = std::pair<std::string_view, std::string_view>;
using Texts = std::function<std::string(std::string_view key, std::span<const TextVar> vars)>;

// The compiled-in catalogues in `lang`, as the rules take them.
Texts catalogue_texts(i18n::Lang lang);

}  // namespace dorvex_core
