#pragma once
// Math evaluation (equations and the math syntax kinds).
#include "morla_eval/vm.hpp"

namespace morla_eval::math {

using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

// Equations and every math kind, calls in math included.
SourceResult<Value> eval_math_expr(const SyntaxNode& node, Vm& vm);
// The content of a math tree's root (eval of a string in math mode).
SourceResult<Value> eval_math_root(const SyntaxNode& root, Vm& vm);

}  // namespace morla_eval::math
