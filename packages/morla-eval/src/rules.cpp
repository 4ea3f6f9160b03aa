// Set, show and context rules. They need element records and style chains,
// which the library does not provide yet.
#include "morla_eval/rules.hpp"

#include "morla_syntax/node.hpp"
#include "unsupported.hpp"

namespace morla_eval::rules {

using morla_syntax::SyntaxKind;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;

SourceResult<RuleEffect> eval_rule(const SyntaxNode& rule, Vm&) {
    return morla_utils::err(detail::not_yet_supported(
        node_span(rule), node_kind(rule) == SyntaxKind::SetRule ? "a set rule" : "a show rule"));
}

SourceResult<Content> apply_rule(RuleEffect, Content rest, Vm&) { return rest; }

SourceResult<Value> eval_contextual(const SyntaxNode& node, Vm&) {
    return morla_utils::err(detail::not_yet_supported(node_span(node), "a context expression"));
}

}  // namespace morla_eval::rules
