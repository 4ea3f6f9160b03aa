#pragma once
// The operators of the language on values: arithmetic, ordering, equality,
// containment, logic and the join of block results.
//
// Every operator takes its operands by value and consumes them; a result may
// reuse an operand's shared payload. Failures are a HintedString with one
// message and no hints; the caller places it. `values_equal` (declared with
// Value) and `compare` are the library's one equality and one ordering.
//
// The evaluator reaches the operators through `binary_operator` and
// `unary_operator`. It alone decides whether the right operand of `and` and
// `or` is evaluated; these functions are only called with both operands.
#include <compare>
#include <cstdint>
#include <optional>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_syntax::ast {
enum class BinOp : std::uint8_t;
enum class UnOp : std::uint8_t;
}  // namespace morla_syntax::ast

namespace morla_library::layout {
class Alignment;
}

namespace morla_library::foundations::ops {

using OpResult = diag::HintedResult<Value>;

// ---- arithmetic -------------------------------------------------------------

OpResult pos(Value value);
OpResult neg(Value value);
OpResult add(Value lhs, Value rhs);
// `+` (and join) of two strings where the result stays within what the
// library builds: the left string becomes the join, as `add` makes it;
// false, and nothing changed, for anything else (left to `add`).
bool join_strs_in_place(Value& lhs, Value& rhs);
OpResult sub(Value lhs, Value rhs);
OpResult mul(Value lhs, Value rhs);
OpResult div(Value lhs, Value rhs);

// Horizontal plus vertical (either order) gives the 2D alignment; every
// other pair fails with its own message.
diag::HintedResult<layout::Alignment> alignment_add(const layout::Alignment& lhs,
                                                    const layout::Alignment& rhs);

// The quotient of two lengths when both have only an absolute part or both
// only an em part; none when the parts mix.
std::optional<double> length_try_div(const layout::Length& lhs, const layout::Length& rhs) noexcept;
// Lengths by length_try_div when both ratio parts are 0, ratios when both
// length parts are 0, else none.
std::optional<double> rel_try_div(const layout::Rel& lhs, const layout::Rel& rhs) noexcept;

// ---- ordering and equality --------------------------------------------------

// The ordering of two values, or why they do not order. Does not consume.
diag::HintedResult<std::strong_ordering> compare(const Value& lhs, const Value& rhs);

// Lengths order by their absolute parts when both em parts are 0, by the em
// parts when both absolute parts are 0; otherwise not at all.
std::optional<std::strong_ordering> length_try_cmp(const layout::Length& lhs,
                                                   const layout::Length& rhs) noexcept;
std::optional<std::strong_ordering> rel_try_cmp(const layout::Rel& lhs, const layout::Rel& rhs) noexcept;

using foundations::values_equal;

OpResult eq(Value lhs, Value rhs);
OpResult neq(Value lhs, Value rhs);
OpResult lt(Value lhs, Value rhs);
OpResult leq(Value lhs, Value rhs);
OpResult gt(Value lhs, Value rhs);
OpResult geq(Value lhs, Value rhs);

// ---- containment and logic --------------------------------------------------

// Whether the needle is in the container; none when the pair does not apply.
std::optional<bool> contains(const Value& needle, const Value& container);

// `in`, `not in`, `not`, `and`, `or` (trailing underscores: C++ keywords).
OpResult in_(Value needle, Value container);
OpResult not_in(Value needle, Value container);
OpResult not_(Value value);
OpResult and_(Value lhs, Value rhs);
OpResult or_(Value lhs, Value rhs);

// ---- join ---------------------------------------------------------------------

// Combines the values of consecutive expressions of a block.
OpResult join_values(Value lhs, Value rhs);

// ---- the evaluator's tables -------------------------------------------------

using BinaryOpFn = OpResult (*)(Value, Value);
using UnaryOpFn = OpResult (*)(Value);

// The operation of a binary operator. The compound assignments give the
// operation they apply (`+=` is `add`); a plain assignment gives the right
// operand back.
BinaryOpFn binary_operator(morla_syntax::ast::BinOp op);
UnaryOpFn unary_operator(morla_syntax::ast::UnOp op);

}  // namespace morla_library::foundations::ops
