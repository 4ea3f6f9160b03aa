#pragma once
// Math evaluation: equations, the math syntax kinds and calls in math.
#include "morla_eval/vm.hpp"
#include "morla_library/foundations/func/args.hpp"

namespace morla_eval::math {

using morla_library::foundations::args::Args;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

// Equations and every math kind, calls in math included.
SourceResult<Value> eval_math_expr(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_math_frac(const SyntaxNode& node, Vm& vm);
// A fraction whose numerator has been evaluated.
SourceResult<Value> eval_math_frac_with(const SyntaxNode& node, Value num, Vm& vm);
// A math group (such as `x!`): its children in order.
SourceResult<Value> eval_math_group(const SyntaxNode& node, Vm& vm);
// The first child of a group when it is an expression.
std::optional<vm::Expr> math_first_expr(const SyntaxNode& node);
// A math group whose first child (`math_first_expr`) has been evaluated.
SourceResult<Value> eval_math_with(const SyntaxNode& node, Value first, Vm& vm);
// The content of a math tree's root (eval of a string in math mode).
SourceResult<Value> eval_math_root(const SyntaxNode& root, Vm& vm);

// A call in math. A callee that is no function is shown with its
// arguments as math content.
SourceResult<Value> eval_math_call(const SyntaxNode& node, Vm& vm);
// A math argument list: named arguments first, then the positional ones;
// semicolons gather the positional arguments of each row into one array.
SourceResult<Args> eval_math_args(const SyntaxNode& args, Vm& vm);

}  // namespace morla_eval::math
