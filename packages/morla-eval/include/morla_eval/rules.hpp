#pragma once
// Set, show and context rules.
//
// A rule written in a markup or code sequence applies to the rest of that
// sequence: the sequence evaluates the rule (`eval_rule`), then its own rest,
// then hands the rest to `apply_rule`.
#include <variant>

#include "morla_eval/vm.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_eval::rules {

using morla_library::foundations::content::Content;
using morla_library::foundations::styles::Recipe;
using morla_library::foundations::styles::Styles;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

// What an evaluated rule does to the rest of its sequence: a set rule's
// properties or a show rule's recipe.
struct RuleEffect {
    std::variant<Styles, Recipe> effect;
};

// A `SetRule` node into its style list (empty when its condition is false).
SourceResult<Styles> eval_set_rule(const SyntaxNode& node, Vm& vm);
// A `ShowRule` node into its recipe.
SourceResult<Recipe> eval_show_rule(const SyntaxNode& node, Vm& vm);

// Evaluates a `SetRule` or `ShowRule` node.
SourceResult<RuleEffect> eval_rule(const SyntaxNode& rule, Vm& vm);
// The rest of the sequence with the rule applied.
SourceResult<Content> apply_rule(RuleEffect effect, Content rest, Vm& vm);

// A `Contextual` node into a context element over its body, which is not
// evaluated now.
SourceResult<Value> eval_contextual(const SyntaxNode& node, Vm& vm);

}  // namespace morla_eval::rules
