/*
 * Decides which plural form a number takes in a language. The rules come from a compiled-in JSON
 * document, which is read and checked in full on the first call of `plural_form` and kept for the
 * life of the process. A document that fails the checks stops the process. Each later call only
 * derives a few figures from the number and walks the language's rules in order until one holds.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "i18n/documents.hpp"
#include "i18n/plural_rules.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_core::i18n::detail {

using morla_utils::err;
using morla_utils::Result;

namespace {

std::optional<PluralForm> form_named(const std::string& name) {
    if (name == "one") return PluralForm::One;
    if (name == "many") return PluralForm::Many;
    if (name == "other") return PluralForm::Other;
    return std::nullopt;
}

// Checks only the shape, such as `["n", "=", 1]`. Whether the operand and operator are known is
// left to `known_condition`, which `read_plural_rules` calls once all the rules of a language are
// read.
Result<Condition, std::string> read_condition(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3)
        return err(std::string("a condition is not an array of three"));
    if (!value[0].is_string() || !value[1].is_string())
        return err(std::string("a condition's operand and operator are not texts"));
    // The parser stores non-negative whole numbers as unsigned, so this refuses both -1 and 1.0.
    if (!value[2].is_number_unsigned())
        return err(std::string("a condition's number is not a non-negative integer"));
    return Condition{value[0].get<std::string>(), value[1].get<std::string>(), value[2].get<std::uint64_t>()};
}

Result<Rule, std::string> read_rule(const nlohmann::json& value) {
    if (!value.is_object()) return err(std::string("a rule is not an object"));
    Rule rule;
    // `if` must be present but may be an empty array. Such a rule holds for every number, so the
    // rules after it are never reached.
    bool has_form = false, has_if = false;
    for (const auto& [name, member] : value.items()) {
        if (name == "form") {
            if (!member.is_string()) return err(std::string("a rule's `form` is not a text"));
            auto form = form_named(member.get<std::string>());
            if (!form) return err(fmt::format("unknown form `{}`", member.get<std::string>()));
            rule.form = *form;
            has_form = true;
        } else if (name == "if") {
            if (!member.is_array()) return err(std::string("a rule's `if` is not an array"));
            for (const auto& c : member) {
                auto condition = read_condition(c);
                if (!condition) return err(std::move(condition).error());
                rule.conditions.push_back(std::move(condition).value());
            }
            has_if = true;
        } else {
            return err(fmt::format("a rule has the unknown member `{}`", name));
        }
    }
    if (!has_form) return err(std::string("a rule lacks `form`"));
    if (!has_if) return err(std::string("a rule lacks `if`"));
    return rule;
}

// `choose_form` relies on this check: it takes an operand other than `n`, `i` and `v` for
// `i%1000000`, and an operator other than `=` for `!=`. A new operand or operator has to be added
// in both places.
bool known_condition(const Condition& c) {
    const bool operand = c.operand == "n" || c.operand == "i" || c.operand == "v" || c.operand == "i%1000000";
    return operand && (c.op == "=" || c.op == "!=");
}

}  // namespace

Result<RulesTable, std::string> read_plural_rules(std::string_view document) {
    // The DOM keeps the last of a repeated member, so repeats inside a rule
    // are caught while parsing.
    std::string language;
    std::unordered_set<std::string> rule_members;
    std::string repeated;
    // The root's keys arrive at depth 1, a rule object inside a language's array starts at depth
    // 2, and its own keys arrive at depth 3. The set is emptied at the start of each rule, so two
    // rules may both have `form`. Only the first repeat is kept for the message.
    auto watch = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::key && depth == 1) language = parsed.get<std::string>();
        if (event == E::object_start && depth == 2) rule_members.clear();
        if (event == E::key && depth == 3 && repeated.empty() &&
            !rule_members.insert(parsed.get<std::string>()).second)
            repeated = fmt::format("{}: a rule repeats `{}`", language, parsed.get<std::string>());
        // True keeps the parsed value; the callback only watches and drops nothing.
        return true;
    };
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(document.begin(), document.end(), watch);
    } catch (const nlohmann::json::exception& e) {
        return err(std::string(e.what()));
    }
    if (!root.is_object()) return err(std::string("not a JSON object"));
    if (!repeated.empty()) return err(std::move(repeated));
    RulesTable table;
    for (const auto& [code, value] : root.items()) {
        // Members whose name starts with `$` are not languages and are skipped before their shape
        // is looked at.
        if (!code.empty() && code[0] == '$') continue;
        if (!value.is_array()) return err(fmt::format("{}: the rules are not an array", code));
        std::vector<Rule> rules;
        for (const auto& r : value) {
            auto rule = read_rule(r);
            if (!rule) return err(fmt::format("{}: {}", code, rule.error()));
            rules.push_back(std::move(rule).value());
        }
        for (const Rule& rule : rules)
            for (const Condition& c : rule.conditions)
                if (!known_condition(c))
                    return err(fmt::format("{}: unknown condition `{} {}`", code, c.operand, c.op));
        table.insert_or_assign(code, std::move(rules));
    }
    return table;
}

// The first rule whose conditions all hold wins, so the order in the document matters. The sign
// plays no part: -1 is treated as 1.
PluralForm choose_form(const std::vector<Rule>* rules, double x) {
    if (!rules) return PluralForm::Other;
    const double a = std::fabs(x);
    // v counts the fraction digits of the shortest positional text that reads
    // back as the same double (a millionth is 0.000001); a whole number, the
    // usual count, shows none.
    std::uint64_t v = 0;
    if (std::isfinite(a) && a != std::floor(a)) {
        char buf[std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::max_digits10 + 8];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed);
        // If the conversion failed the text would be empty, with no dot in it, and `v` would be 0.
        const std::string_view text(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
        const std::size_t dot = text.find('.');
        v = dot == std::string_view::npos ? 0 : text.size() - dot - 1;
    }
    std::uint64_t i = 0;
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such values,
    // infinity included, are held at the maximum. NaN fails both tests and counts as 0.
    if (a >= 18446744073709551616.0)
        i = std::numeric_limits<std::uint64_t>::max();
    else if (a >= 0)  // false for NaN
        i = static_cast<std::uint64_t>(a);
    for (const Rule& rule : *rules) {
        bool holds = true;
        for (const Condition& c : rule.conditions) {
            bool equal;
            if (c.operand == "n")
                equal = v == 0 && i == c.number;
            else if (c.operand == "i")
                equal = i == c.number;
            else if (c.operand == "v")
                equal = v == c.number;
            else
                equal = i % 1000000 == c.number;
            // With `=` the condition fails when the two differ, with `!=` when they are equal.
            if (equal != (c.op == "=")) {
                holds = false;
                break;
            }
        }
        if (holds) return rule.form;
    }
    return PluralForm::Other;
}

}  // namespace dorvex_core::i18n::detail

namespace dorvex_core::i18n {

namespace {

// g++ 12 mistakes the result's error text for a stack object when the
// result is freed here; the warning is bogus.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
detail::RulesTable load_rules() {
    auto read = detail::read_plural_rules(detail::plural_rules_document());
    if (read.is_ok()) return std::move(read).value();
    morla_utils::panic(fmt::format("i18n/plural-rules.json is valid: {}", read.error()));
}
#pragma GCC diagnostic pop

}  // namespace

PluralForm plural_form(Lang lang, double x) {
    // The table, and each language's rules found in it once.
    struct Loaded {
        // Must stay declared before `by_lang`, whose initialisers search it; members are
        // initialised in the order of declaration.
        detail::RulesTable table = load_rules();
        // `plural_form` indexes this by the numeric value of `Lang`, so the slots must follow that
        // order. A language missing from the document gets a null pointer, which `choose_form`
        // answers with `Other`. The pointers lead into this object's own table, so a copy of the
        // object would still point at the first one.
        std::array<const std::vector<detail::Rule>*, 2> by_lang{find(Lang::En), find(Lang::Es)};
        const std::vector<detail::Rule>* find(Lang l) const {
            auto it = table.find(std::string(lang_code(l)));
            return it == table.end() ? nullptr : &it->second;
        }
    };
    // Initialised once, even when several threads make the first call together, and only read
    // afterwards.
    static const Loaded rules;
    return detail::choose_form(rules.by_lang[static_cast<std::size_t>(lang)], x);
}

}  // namespace dorvex_core::i18n
