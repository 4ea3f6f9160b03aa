#pragma once
// Conditionals, loops and `return`.
#include "morla_eval/vm.hpp"

namespace morla_eval::flow {

using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_conditional(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_while_loop(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_for_loop(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_func_return(const SyntaxNode& node, Vm& vm);

// The error of a condition whose value is no boolean.
vm::DiagnosticList condition_error(const SyntaxNode& condition, const Value& value);

// Whether the expression's value cannot change between evaluations (built
// only from literals and operators).
bool is_invariant(const SyntaxNode& node) noexcept;
// Whether the node is a `break` or `return` keyword or holds one anywhere.
bool contains_break_or_return(const SyntaxNode& node) noexcept;

// The while loop's bound: the body runs at most this many times.
inline constexpr std::size_t kMaxWhileIterations = 10000;

}  // namespace morla_eval::flow
