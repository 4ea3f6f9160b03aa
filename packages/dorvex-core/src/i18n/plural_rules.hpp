#pragma once
// The plural-rules document read into a table: for each language code, its
// rules in the order they are tried.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dorvex_core/i18n/plural.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_core::i18n::detail {

struct Condition {
    std::string operand;  // "n", "i", "v" or "i%1000000"
    std::string op;       // "=" or "!="
    std::uint64_t number = 0;
};

struct Rule {
    PluralForm form = PluralForm::Other;
    std::vector<Condition> conditions;
};

using RulesTable = std::unordered_map<std::string, std::vector<Rule>>;

// Reads and checks the document; the error text is what the process stops
// with after "i18n/plural-rules.json is valid: ".
morla_utils::Result<RulesTable, std::string> read_plural_rules(std::string_view document);

// The form that a language's rules give a number (Other without rules).
PluralForm choose_form(const std::vector<Rule>* rules, double x);

}  // namespace dorvex_core::i18n::detail
