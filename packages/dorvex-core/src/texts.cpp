/*
 * Adapts the message catalogue to the Texts callable: the returned function remembers the language
 * and rebuilds the variable list on each call.
 */
#include "dorvex_core/texts.hpp"

#include <vector>

namespace dorvex_core {

Texts catalogue_texts(i18n::Lang lang) {
    return [lang](std::string_view key, std::span<const TextVar> vars) {
        std::vector<i18n::Var> filled;
        filled.reserve(vars.size());
        for (const TextVar& v : vars) filled.push_back({v.first, v.second});
        return i18n::t(lang, key, i18n::Vars(filled));
    };
}

}  // namespace dorvex_core
