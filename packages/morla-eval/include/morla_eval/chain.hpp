#pragma once
// Chains: operators, field accesses, calls and math fractions written one
// after the other (`a + b - c`, `x.at(0).len()`, `f()()`, `a/b/c`, `n!!`).
// Each link's first operand is the link before it, so a long chain is a
// tree as deep as the chain is long. Short chains, nearly all of them, are
// evaluated by recursion, which costs least; past `kRecursiveLinks` links
// the rest of a chain is evaluated in a loop (down the first operands to the
// start of the chain, then each link in turn on the way back up), so that
// its length costs no stack.
#include <cstdint>

#include "morla_eval/vm.hpp"

namespace morla_eval::chain {

inline constexpr std::uint32_t kRecursiveLinks = 64;

// Evaluates the operand (of any kind) in a loop over its links.
vm::SourceResult<vm::Value> eval_chain_loop(vm::Expr operand, vm::Vm& vm);

// Evaluates the first operand of a link (the left side of a binary
// operator, the target of a field access, the callee or the target of a
// method call, a numerator, the first item of a math group).
inline vm::SourceResult<vm::Value> eval_operand(vm::Expr operand, vm::Vm& vm) {
    // An identifier, the commonest operand, is no link: nothing to count.
    if (operand.kind == morla_syntax::ast::ExprKind::Ident) return vm::eval_expr(operand, vm);
    if (vm.recursive_links >= kRecursiveLinks) return eval_chain_loop(operand, vm);
    struct Count {
        vm::Vm& vm;
        explicit Count(vm::Vm& v) noexcept : vm(v) { ++vm.recursive_links; }
        ~Count() { --vm.recursive_links; }
    } count(vm);
    return vm::eval_expr(operand, vm);
}

}  // namespace morla_eval::chain
