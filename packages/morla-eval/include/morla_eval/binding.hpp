#pragma once
// `let` bindings, destructuring (defining new variables or assigning to
// existing places) and the errors of patterns that do not fit their value.
#include <cstddef>

#include "morla_eval/vm.hpp"

namespace morla_eval::binding {

using morla_syntax::ast::Expr;
using morla_syntax::ast::Pattern;
using vm::Diagnostic;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_let(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_destruct_assignment(const SyntaxNode& node, Vm& vm);

// Binds the pattern to the value by defining new variables.
SourceResult<void> destructure_define(Vm& vm, const Pattern& pattern, Value value);
// Binds the pattern to the value by writing existing places.
SourceResult<void> destructure_assign(Vm& vm, const Pattern& pattern, Value value);
// Defines an identifier; any other expression cannot be defined.
SourceResult<void> define_leaf(Vm& vm, Expr expr, Value value);

// "too many/not enough elements to destructure" at the destructuring node.
Diagnostic wrong_element_count(const SyntaxNode& destructuring, std::size_t len);

}  // namespace morla_eval::binding
