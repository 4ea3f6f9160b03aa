#pragma once
// Code expressions: identifiers, numbers with units, blocks, array and
// dictionary literals, operators and assignments, the code sequence, and
// field access with its style fallback.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "morla_eval/vm.hpp"
#include "morla_library/foundations/ops/ops.hpp"

namespace morla_eval::call {
class CountedRange;
}

namespace morla_eval::code {

using morla_syntax::ast::BinOp;
using vm::Diagnostic;
using vm::SourceResult;
using vm::Span;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_ident(const SyntaxNode& node, Vm& vm);
Value eval_unit_number(const SyntaxNode& node);
SourceResult<Value> eval_code_block(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_content_block(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_array(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_dict(const SyntaxNode& node, Vm& vm);
SourceResult<Value> eval_unary(const SyntaxNode& node, Vm& vm);
// `=`, `+=`, `-=`, `*=` and `/=`.
inline bool is_assignment(BinOp op) noexcept {
    return op == BinOp::Assign || op == BinOp::AddAssign || op == BinOp::SubAssign ||
           op == BinOp::MulAssign || op == BinOp::DivAssign;
}
// An arithmetic operator on two integers (`+`, `-`, `*` and their
// assignments) into `out`; false on overflow and for other operators, which
// take the operator's own function and its errors.
[[gnu::always_inline]] inline bool int_arith(BinOp op, std::int64_t a, std::int64_t b,
                                             std::int64_t& out) noexcept {
    switch (op) {
        case BinOp::Add:
        case BinOp::AddAssign:
            return !__builtin_add_overflow(a, b, &out);
        case BinOp::Sub:
        case BinOp::SubAssign:
            return !__builtin_sub_overflow(a, b, &out);
        case BinOp::Mul:
            return !__builtin_mul_overflow(a, b, &out);
        default:
            return false;
    }
}

// A comparison of two integers into `out`, as the operator's own function
// gives it; false for other operators.
[[gnu::always_inline]] inline bool int_compare(BinOp op, std::int64_t a, std::int64_t b, bool& out) noexcept {
    switch (op) {
        case BinOp::Eq:
            out = a == b;
            return true;
        case BinOp::Neq:
            out = a != b;
            return true;
        case BinOp::Lt:
            out = a < b;
            return true;
        case BinOp::Leq:
            out = a <= b;
            return true;
        case BinOp::Gt:
            out = a > b;
            return true;
        case BinOp::Geq:
            out = a >= b;
            return true;
        default:
            return false;
    }
}

SourceResult<Value> eval_binary(const SyntaxNode& node, Vm& vm);
// An operator row whose left operand has been evaluated: the right one is
// evaluated unless `and` or `or` short-circuits.
SourceResult<Value> apply_binary(const SyntaxNode& node, Vm& vm, BinOp op, morla_syntax::ast::Expr rhs,
                                 Value&& lhs);
// An operator (no assignment) applied to the values of both operands: what
// `apply_binary` does once they are known (`and` and `or` included, whose
// short cut is the caller's).
SourceResult<Value> binary_values(const SyntaxNode& node, BinOp op, Value&& lhs, Value&& rhs);
// An assignment row: the right side first, then the place; yields none.
SourceResult<Value> apply_assignment(const SyntaxNode& node, Vm& vm,
                                     const morla_syntax::ast::BinaryParts& parts);
// The operation of `=`: the old value is dropped, the right one kept.
morla_library::foundations::ops::OpResult assign_value(Value old, Value right);

// "{rule} is only allowed directly in code and content blocks".
Diagnostic rule_outside_block_error(Span span, std::string_view rule);

// The children of a `Code` node still to evaluate.
struct CodeCursor {
    std::span<const SyntaxNode> children;
    std::size_t pos = 0;
};

// Evaluates the rest of a code sequence, joining the values.
SourceResult<Value> eval_code(Vm& vm, CodeCursor& cursor);

// A code block's expressions, decoded once for a loop that evaluates the
// block on every iteration; an assignment keeps its operator and operands.
struct CodePlan {
    struct Item {
        const SyntaxNode* child;
        morla_syntax::ast::Expr expr;
        morla_syntax::ast::BinaryParts parts;
        bool assignment;
        bool counter;  // `+=` or `-=`
    };
    // Kept inline: a plan is made on every run of a loop.
    static constexpr std::size_t kMaxItems = 8;
    std::array<Item, kMaxItems> items;
    std::size_t count = 0;
};
// The plan of a `CodeBlock` node, or none where the block holds a set or
// show rule or more expressions than a plan keeps.
std::optional<CodePlan> plan_code_block(const SyntaxNode& block);
// Evaluates the planned block exactly as the dispatcher would.
SourceResult<Value> eval_planned_block(const SyntaxNode& block, const CodePlan& plan, Vm& vm);
// A planned block that is one counter (`x += n` of integer variables),
// counted in place as `eval_planned_block` would evaluate it, which then
// gives none and raises no event; false (nothing done) where the block
// has to be evaluated.
// `at`, where given, is told the two values it counted with.
struct CountedAt {
    Value* place = nullptr;
    const Value* right = nullptr;
};
bool count_lone_counter(const CodePlan& plan, Vm& vm, CountedAt* at = nullptr) noexcept;
// The lone counter of `plan` once more for each of the next numbers of
// `range`, each written into `binding` (an integer binding, the loop's)
// first, with the values it counted with last time: right for a caller that
// has run nothing since but that count and writes of integers into integer
// bindings, so that no binding can have been made, dropped or moved and no
// name resolve elsewhere. Each count as `count_lone_counter` makes it; stops
// at the end of `range` (none) or at the first number whose block has to be
// evaluated, which is taken from `range` and given back uncounted.
std::optional<std::int64_t> count_lone_counter_over(const CodePlan& plan, const CountedAt& at, Value& binding,
                                                    call::CountedRange& range) noexcept;

SourceResult<Value> eval_field_access(const SyntaxNode& node, Vm& vm);
// A field access whose target has been evaluated.
SourceResult<Value> eval_field_access(const SyntaxNode& node, Value target, Vm& vm);
// `target.field`, with the style-chain fallback for fields of element
// functions; takes the target over.
SourceResult<Value> field_access_or_style(Vm& vm, Value target, std::string_view field, Span field_span);

}  // namespace morla_eval::code
