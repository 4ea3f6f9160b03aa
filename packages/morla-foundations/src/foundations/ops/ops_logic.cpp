// Containment, the logical operators and the evaluator's operator tables.
#include <array>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_syntax/ast.hpp"
#include "morla_utils/panic.hpp"
#include "ops_internal.hpp"

namespace morla_library::foundations::ops {

using morla_utils::err;

// An empty optional means that this pair of kinds has no containment test, which is not the same
// as false. in_ and not_in turn it into an error, so an integer looked up in a string is reported
// and not answered.
std::optional<bool> contains(const Value& needle, const Value& container) {
    switch (container.kind()) {
        case ValueKind::Array:
            for (const Value& item : container.as_array()) {
                // A needle of any kind may be looked up in an array. The scan stops at the first
                // equal element, and an empty array answers false.
                if (values_equal(item, needle)) return true;
            }
            return false;
        case ValueKind::Str:
            if (needle.is(ValueKind::Str)) {
                // An empty needle is found at position 0, so the empty string counts as contained
                // in every string.
                return container.as_str().view().find(needle.as_str().view()) != std::string_view::npos;
            }
            // A dynamic needle counts only when it holds a regex. For other dynamic values the
            // downcast gives null and control falls through to the empty optional.
            if (needle.is(ValueKind::Dyn)) {
                if (const auto* re = needle.as_dynamic().downcast<str::Regex>())
                    return re->is_match(container.as_str().view());
            }
            return std::nullopt;
        case ValueKind::Dict:
            // Dictionaries are searched by key; their values play no part.
            if (needle.is(ValueKind::Str)) return container.as_dict().contains(needle.as_str().view());
            return std::nullopt;
        case ValueKind::Module:
            if (needle.is(ValueKind::Str))
                return container.as_module().scope().contains(needle.as_str().view());
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// contains takes both operands by reference, so they are still intact when the mismatch message
// has to describe them.
OpResult in_(Value needle, Value container) {
    if (auto c = contains(needle, container)) return Value::from_bool(*c);
    return err(detail::binary_mismatch("cannot apply 'in' to ", needle, " and ", container));
}

OpResult not_in(Value needle, Value container) {
    // Only an answered test is negated. For 2 in an array of 1 and 2 the test is true and the
    // result false; an unsupported pair stays an error and does not become true.
    if (auto c = contains(needle, container)) return Value::from_bool(!*c);
    return err(detail::binary_mismatch("cannot apply 'not in' to ", needle, " and ", container));
}

OpResult not_(Value value) {
    // There is no conversion to a boolean: a zero or an empty string is an error here, not false.
    if (value.is(ValueKind::Bool)) return Value::from_bool(!value.as_bool());
    return err(detail::unary_mismatch("cannot apply 'not' to ", value));
}

OpResult and_(Value lhs, Value rhs) {
    // Both operands are already values at this point, so a non-boolean right side is an error even
    // when the left side is false. Skipping the right side has to happen before this call.
    if (lhs.is(ValueKind::Bool) && rhs.is(ValueKind::Bool))
        return Value::from_bool(lhs.as_bool() && rhs.as_bool());
    return err(detail::binary_mismatch("cannot apply 'and' to ", lhs, " and ", rhs));
}

OpResult or_(Value lhs, Value rhs) {
    if (lhs.is(ValueKind::Bool) && rhs.is(ValueKind::Bool))
        return Value::from_bool(lhs.as_bool() || rhs.as_bool());
    return err(detail::binary_mismatch("cannot apply 'or' to ", lhs, " and ", rhs));
}

namespace {

using morla_syntax::ast::BinOp;
using morla_syntax::ast::UnOp;

// Gives back the right operand and ignores the left one. It stores nothing; it exists so that
// assignment has a function of the same signature as the other table entries.
OpResult assign(Value, Value rhs) { return rhs; }

constexpr std::array<BinaryOpFn, morla_syntax::ast::kBinOpCount> make_binary_table() {
    // Value initialisation leaves each slot null until it is assigned below. An operator without a
    // line here therefore ends in the panic of binary_operator and not in a call through a stray
    // pointer.
    std::array<BinaryOpFn, morla_syntax::ast::kBinOpCount> t{};
    t[static_cast<std::size_t>(BinOp::Add)] = &add;
    t[static_cast<std::size_t>(BinOp::Sub)] = &sub;
    t[static_cast<std::size_t>(BinOp::Mul)] = &mul;
    t[static_cast<std::size_t>(BinOp::Div)] = &div;
    t[static_cast<std::size_t>(BinOp::And)] = &and_;
    t[static_cast<std::size_t>(BinOp::Or)] = &or_;
    t[static_cast<std::size_t>(BinOp::Eq)] = &eq;
    t[static_cast<std::size_t>(BinOp::Neq)] = &neq;
    t[static_cast<std::size_t>(BinOp::Lt)] = &lt;
    t[static_cast<std::size_t>(BinOp::Leq)] = &leq;
    t[static_cast<std::size_t>(BinOp::Gt)] = &gt;
    t[static_cast<std::size_t>(BinOp::Geq)] = &geq;
    t[static_cast<std::size_t>(BinOp::Assign)] = &assign;
    t[static_cast<std::size_t>(BinOp::In)] = &in_;
    t[static_cast<std::size_t>(BinOp::NotIn)] = &not_in;
    // The compound forms share the functions of the plain operators, so they only compute the new
    // value. Writing it back to the left side is not done here.
    t[static_cast<std::size_t>(BinOp::AddAssign)] = &add;
    t[static_cast<std::size_t>(BinOp::SubAssign)] = &sub;
    t[static_cast<std::size_t>(BinOp::MulAssign)] = &mul;
    t[static_cast<std::size_t>(BinOp::DivAssign)] = &div;
    return t;
}

const auto kBinaryOps = make_binary_table();


// The position in this array is the numeric value of the UnOp, so the order matters. The assertion
// below stops the build if the enumerators are renumbered.
constexpr std::array<UnaryOpFn, 3> kUnaryOps = {&pos, &neg, &not_};
static_assert(static_cast<std::size_t>(UnOp::Pos) == 0 && static_cast<std::size_t>(UnOp::Neg) == 1 &&
              static_cast<std::size_t>(UnOp::Not) == 2);

}  // namespace

BinaryOpFn binary_operator(BinOp op) {
    const auto i = static_cast<std::size_t>(op);
    // The range test must come first, as it guards the indexing in the null test.
    if (i >= kBinaryOps.size() || kBinaryOps[i] == nullptr) morla_utils::panic("unknown binary operator");
    return kBinaryOps[i];
}

UnaryOpFn unary_operator(UnOp op) {
    const auto i = static_cast<std::size_t>(op);
    if (i >= kUnaryOps.size()) morla_utils::panic("unknown unary operator");
    return kUnaryOps[i];
}

}  // namespace morla_library::foundations::ops
