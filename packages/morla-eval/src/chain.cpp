#include "morla_eval/chain.hpp"

#include <vector>

#include "morla_eval/call.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/math.hpp"

namespace morla_eval::chain {

using morla_syntax::ast::BinOp;
using morla_syntax::ast::ExprKind;
using vm::DiagnosticList;
using vm::Expr;
using vm::SourceResult;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;
namespace ast = morla_syntax::ast;

namespace {

// A link of a chain: its expression and its first operand, evaluated
// before the rest of it (with the operator and right side of a binary
// link, looked up once).
struct Link {
    Expr expr;
    Expr operand;
    Expr rhs{ExprKind::None, nullptr};
    BinOp op = BinOp::Add;
};

// The link an expression is, into `out`; false for one that is no link (an
// assignment, a call of a mutating method, a math group that does not begin
// with an expression).
bool link_of(Expr e, Vm& vm, Link& out) {
    out.expr = e;
    switch (e.kind) {
        case ExprKind::Binary: {
            const ast::BinaryParts parts = vm.binary_parts(*e.node);
            if (code::is_assignment(parts.op)) return false;
            out.operand = parts.lhs;
            out.rhs = parts.rhs;
            out.op = parts.op;
            return true;
        }
        case ExprKind::FieldAccess:
        case ExprKind::MathFrac:
            out.operand = ast::first_expr_child(*e.node);
            return true;
        case ExprKind::FuncCall:
            if (const std::optional<Expr> callee = call::func_call_operand(*e.node)) {
                out.operand = *callee;
                return true;
            }
            return false;
        case ExprKind::Math:
            if (const std::optional<Expr> first = math::math_first_expr(*e.node)) {
                out.operand = *first;
                return true;
            }
            return false;
        default:
            return false;
    }
}

// What a link checks before its operand is evaluated.
std::optional<DiagnosticList> check_before(const Link& link, const Vm& vm) {
    if (link.expr.kind == ExprKind::FuncCall) return call::func_call_depth_error(*link.expr.node, vm);
    return std::nullopt;
}

// The rest of a link once its operand's value is known.
SourceResult<Value> finish(const Link& link, Value&& operand, Vm& vm) {
    const SyntaxNode& node = *link.expr.node;
    switch (link.expr.kind) {
        case ExprKind::Binary:
            return code::apply_binary(node, vm, link.op, link.rhs, std::move(operand));
        case ExprKind::FieldAccess:
            return code::eval_field_access(node, std::move(operand), vm);
        case ExprKind::FuncCall:
            return call::eval_func_call_with(node, std::move(operand), vm);
        case ExprKind::MathFrac:
            return math::eval_math_frac_with(node, std::move(operand), vm);
        default:
            return math::eval_math_with(node, std::move(operand), vm);
    }
}

}  // namespace

SourceResult<Value> eval_chain_loop(Expr operand, Vm& vm) {
    std::vector<Link> links;  // outermost first
    Link link;
    Expr start = operand;
    while (link_of(start, vm, link)) {
        if (std::optional<DiagnosticList> error = check_before(link, vm))
            return morla_utils::err(std::move(*error));
        links.push_back(link);
        start = link.operand;
    }
    MORLA_TRY_ASSIGN(Value v, vm::eval_expr(start, vm));
    for (auto l = links.rbegin(); l != links.rend(); ++l) {
        MORLA_TRY_ASSIGN(v, finish(*l, std::move(v), vm));
        // The dispatcher would have done this for the link on its own.
        vm::settle_value(v, *l->expr.node, vm);
    }
    return v;
}

}  // namespace morla_eval::chain
