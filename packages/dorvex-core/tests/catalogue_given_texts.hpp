#pragma once
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"

namespace dorvex_core_tests {

struct GivenText {
    dorvex_core::i18n::Lang lang;
    std::string_view key;
    std::string_view form;  // "" for a plain text, else "one", "many" or "other"
    std::string_view text;
};

const std::vector<GivenText>& given_texts();

}  // namespace dorvex_core_tests
