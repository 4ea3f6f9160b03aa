// Math evaluation. Equations need the math elements, which the library
// does not provide yet.
#include "morla_eval/math.hpp"

#include "morla_syntax/node.hpp"
#include "unsupported.hpp"

namespace morla_eval::math {

SourceResult<Value> eval_math_expr(const SyntaxNode& node, Vm&) {
    return morla_utils::err(detail::not_yet_supported(morla_syntax::node::node_span(node), "math"));
}

SourceResult<Value> eval_math_root(const SyntaxNode& root, Vm&) {
    return morla_utils::err(detail::not_yet_supported(morla_syntax::node::node_span(root), "math"));
}

}  // namespace morla_eval::math
