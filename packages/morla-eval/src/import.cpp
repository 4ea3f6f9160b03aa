// Module imports and includes (not there yet).
#include "morla_eval/import.hpp"

#include "morla_syntax/node.hpp"
#include "unsupported.hpp"

namespace morla_eval::import {

SourceResult<Value> eval_module_import(const SyntaxNode& node, Vm&) {
    return morla_utils::err(
        detail::not_yet_supported(morla_syntax::node::node_span(node), "importing a module"));
}

SourceResult<Value> eval_module_include(const SyntaxNode& node, Vm&) {
    return morla_utils::err(
        detail::not_yet_supported(morla_syntax::node::node_span(node), "including a file"));
}

}  // namespace morla_eval::import
