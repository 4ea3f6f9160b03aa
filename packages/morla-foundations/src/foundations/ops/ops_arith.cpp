// Unary plus and minus, addition and subtraction, and the sum of two
// alignments.
#include <utility>

#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/runtime/upcalls.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "ops_internal.hpp"

namespace morla_library::foundations::ops {

using layout::Angle;
using layout::Fr;
using layout::Length;
using layout::Ratio;
using layout::Rel;
using morla_utils::err;

namespace detail {

// Joins head and the type name without adding a separator, so head has to end in a space, as in
// "cannot apply '-' to ".
diag::HintedString unary_mismatch(std::string_view head, const Value& v) {
    std::string msg(head);
    msg += type_name(v);
    return diag::hinted_from_str(msg);
}

// The words in head and mid, and the order in which a and b are passed, decide how the sentence
// reads. add passes its operands in order, while sub swaps them to say "cannot subtract" the right
// one "from" the left one.
diag::HintedString binary_mismatch(std::string_view head, const Value& a, std::string_view mid,
                                   const Value& b) {
    std::string msg(head);
    msg += type_name(a);
    msg += mid;
    msg += type_name(b);
    return diag::hinted_from_str(msg);
}

diag::HintedString too_large() { return diag::hinted_from_str("value is too large"); }

// Turns the empty optional of a checked decimal operation into the same "value is too large" error
// that integer overflow gives.
OpResult decimal_result(std::optional<Decimal> d) {
    if (!d) return err(too_large());
    return Value::from_decimal(*d);
}

}  // namespace detail

namespace {

using detail::decimal_result;
using detail::from_std_result;
using detail::too_large;

// One bit per kind, so that add can test its right operand for all three paint kinds with a single
// in_mask call.
constexpr std::uint32_t kPaintKinds =
    kind_bit(ValueKind::Color) | kind_bit(ValueKind::Gradient) | kind_bit(ValueKind::Tiling);

}  // namespace

// Hands the accepted kinds back unchanged. The rest fail with one of two wordings: the kinds
// listed by name get "cannot apply unary '+'", and those that reach the end get "cannot apply
// '+'". Moving a kind between the groups changes the message users see.
OpResult pos(Value value) {
    switch (value.kind()) {
        case ValueKind::Int:
        case ValueKind::Float:
        case ValueKind::Length:
        case ValueKind::Angle:
        case ValueKind::Ratio:
        case ValueKind::Relative:
        case ValueKind::Fraction:
        case ValueKind::Decimal:
            return value;
        case ValueKind::Symbol:
        case ValueKind::Str:
        case ValueKind::Bytes:
        case ValueKind::Datetime:
        case ValueKind::Content:
        case ValueKind::Array:
        case ValueKind::Dict:
            return err(detail::unary_mismatch("cannot apply unary '+' to ", value));
        case ValueKind::Dyn:
            // Dynamic values share one kind, so the payload has to be inspected. Alignments get
            // the "unary" wording, and any other dynamic value falls through to the general
            // message.
            if (layout::alignment_of_value(value))
                return err(detail::unary_mismatch("cannot apply unary '+' to ", value));
            break;
        default:
            break;
    }
    return err(detail::unary_mismatch("cannot apply '+' to ", value));
}

OpResult neg(Value value) {
    switch (value.kind()) {
        case ValueKind::Int: {
            const std::int64_t i = value.as_int();
            // The minimum integer has no positive counterpart: 2^63 is one above the maximum.
            // Negating it would be signed overflow, which is undefined behaviour, so it is refused
            // first.
            if (i == INT64_MIN) return err(too_large());
            return Value::from_int(-i);
        }
        case ValueKind::Float:
            return Value::from_float(-value.as_float());
        case ValueKind::Length:
            return Value::from_length(detail::length_neg(value.as_length()));
        case ValueKind::Angle:
            return Value::from_angle(Angle::rad(-value.as_angle().to_rad()));
        case ValueKind::Ratio:
            return Value::from_ratio(detail::ratio_neg(value.as_ratio()));
        case ValueKind::Relative:
            return Value::from_rel(detail::rel_neg(value.as_rel()));
        case ValueKind::Fraction:
            return Value::from_fraction(Fr(-value.as_fraction().get()));
        case ValueKind::Decimal:
            // No failure path is needed here, since the decimal's minus operator yields a decimal
            // directly, whereas checked_neg for durations gives a result that goes through
            // from_std_result.
            return Value::from_decimal(-value.as_decimal());
        case ValueKind::Duration:
            return from_std_result(value.as_duration().checked_neg(), &Value::from_duration);
        // Has a case of its own only for the wording of the error; the other refused kinds share
        // the message without "unary".
        case ValueKind::Datetime:
            return err(detail::unary_mismatch("cannot apply unary '-' to ", value));
        default:
            return err(detail::unary_mismatch("cannot apply '-' to ", value));
    }
}

// Adding works only across axes: one horizontal and one vertical part give a 2D alignment. Each
// other pairing gets an error that names the shapes involved.
diag::HintedResult<layout::Alignment> alignment_add(const layout::Alignment& lhs,
                                                    const layout::Alignment& rhs) {
    using Shape = layout::Alignment::Shape;
    const Shape a = lhs.shape();
    const Shape b = rhs.shape();
    // The two orders are handled apart so that the horizontal part is always passed first to both.
    // Testing the shapes also makes the dereferences valid, as each side is asked only for the
    // axis it has.
    if (a == Shape::H && b == Shape::V) return layout::Alignment::both(*lhs.x(), *rhs.y());
    if (a == Shape::V && b == Shape::H) return layout::Alignment::both(*rhs.x(), *lhs.y());
    if (a == Shape::H && b == Shape::H)
        return err(diag::hinted_from_str("cannot add two horizontal alignments"));
    if (a == Shape::V && b == Shape::V)
        return err(diag::hinted_from_str("cannot add two vertical alignments"));
    if (a == Shape::Both && b == Shape::Both)
        return err(diag::hinted_from_str("cannot add two 2D alignments"));
    // Equal shapes and the two valid pairs are gone by now, so exactly one side is 2D. If neither
    // side is horizontal, the other one must be vertical, which is the final return.
    if (a == Shape::H || b == Shape::H)
        return err(diag::hinted_from_str("cannot add a horizontal and a 2D alignment"));
    return err(diag::hinted_from_str("cannot add a vertical and a 2D alignment"));
}

OpResult add(Value lhs, Value rhs) {
    // None is neutral on either side: none + 5 and 5 + none both give 5, and none + none gives
    // none. These tests come before the switch, so they hold for every kind, including those that
    // cannot be added otherwise.
    if (rhs.is_none()) return lhs;
    if (lhs.is_none()) return rhs;
    const ValueKind lk = lhs.kind();
    const ValueKind rk = rhs.kind();
    switch (lk) {
        case ValueKind::Int:
            if (rk == ValueKind::Int) {
                // The sum is checked rather than wrapped: the maximum integer plus 1 reports that
                // the value is too large.
                if (auto s = detail::checked_add(lhs.as_int(), rhs.as_int())) return Value::from_int(*s);
                return err(too_large());
            }
            // A float on either side makes the result a float. The integer is converted to double
            // first, so above 2^53 it may be rounded: 2^53 + 1 becomes 2^53.
            if (rk == ValueKind::Float)
                return Value::from_float(static_cast<double>(lhs.as_int()) + rhs.as_float());
            // Integers are widened to decimals, in either operand order. Floats and decimals have
            // no common branch, so mixing them ends in the mismatch error.
            if (rk == ValueKind::Decimal)
                return decimal_result(Decimal::from_i64(lhs.as_int()).checked_add(rhs.as_decimal()));
            break;
        case ValueKind::Float:
            if (rk == ValueKind::Float) return Value::from_float(lhs.as_float() + rhs.as_float());
            if (rk == ValueKind::Int)
                return Value::from_float(lhs.as_float() + static_cast<double>(rhs.as_int()));
            break;
        case ValueKind::Length:
            if (rk == ValueKind::Length)
                return Value::from_length(detail::length_add(lhs.as_length(), rhs.as_length()));
            // Lengths and ratios cannot be merged into one number, so a mixed sum becomes a
            // relative value holding both. rel_of lifts each operand to that form before they are
            // added.
            if (rk == ValueKind::Ratio || rk == ValueKind::Relative)
                return Value::from_rel(detail::rel_add(detail::rel_of(lhs), detail::rel_of(rhs)));
            // A length plus a paint makes a stroke. The paint is passed first whichever side it
            // was on, matching the mirrored branch for colors, gradients and tilings below.
            if (rhs.in_mask(kPaintKinds)) return upcalls::stroke(rhs, lhs.as_length());
            break;
        case ValueKind::Angle:
            if (rk == ValueKind::Angle)
                return Value::from_angle(Angle::rad(lhs.as_angle().to_rad() + rhs.as_angle().to_rad()));
            break;
        case ValueKind::Ratio:
            if (rk == ValueKind::Ratio)
                return Value::from_ratio(detail::ratio_add(lhs.as_ratio(), rhs.as_ratio()));
            if (rk == ValueKind::Length || rk == ValueKind::Relative)
                return Value::from_rel(detail::rel_add(detail::rel_of(lhs), detail::rel_of(rhs)));
            break;
        case ValueKind::Relative:
            if (rk == ValueKind::Length || rk == ValueKind::Ratio || rk == ValueKind::Relative)
                return Value::from_rel(detail::rel_add(lhs.as_rel(), detail::rel_of(rhs)));
            break;
        case ValueKind::Fraction:
            if (rk == ValueKind::Fraction)
                return Value::from_fraction(Fr(lhs.as_fraction().get() + rhs.as_fraction().get()));
            break;
        case ValueKind::Color:
        case ValueKind::Gradient:
        case ValueKind::Tiling:
            if (rk == ValueKind::Length) return upcalls::stroke(lhs, rhs.as_length());
            break;
        case ValueKind::Datetime:
            if (rk == ValueKind::Duration)
                return from_std_result(lhs.as_datetime().checked_add(rhs.as_duration()),
                                       &Value::from_datetime);
            break;
        case ValueKind::Duration:
            // Duration plus datetime is turned around, so that the datetime does the addition and
            // the result is a datetime, the same as for datetime plus duration.
            if (rk == ValueKind::Datetime)
                return from_std_result(rhs.as_datetime().checked_add(lhs.as_duration()),
                                       &Value::from_datetime);
            if (rk == ValueKind::Duration)
                return from_std_result(lhs.as_duration().checked_add(rhs.as_duration()),
                                       &Value::from_duration);
            break;
        case ValueKind::Decimal:
            if (rk == ValueKind::Decimal)
                return decimal_result(lhs.as_decimal().checked_add(rhs.as_decimal()));
            if (rk == ValueKind::Int)
                return decimal_result(lhs.as_decimal().checked_add(Decimal::from_i64(rhs.as_int())));
            break;
        case ValueKind::Dyn:
            // Both sides must hold alignments; any other dynamic pairing leaves the switch and
            // gets the mismatch error.
            if (const layout::Alignment* a = layout::alignment_of_value(lhs)) {
                if (const layout::Alignment* b = layout::alignment_of_value(rhs)) {
                    auto sum = alignment_add(*a, *b);
                    // alignment_add returns a different result type from this function, so its
                    // error is moved over into a new result instead of being returned directly.
                    if (sum.is_err()) return err(std::move(sum).error());
                    return value_from_dynamic(sum.value());
                }
            }
            break;
        default:
            // Kinds without a case above are offered to join_shared; an empty optional means it
            // had no answer for the pair. Kinds that do have a case never get here, so an integer
            // plus a string goes straight to the mismatch error.
            if (std::optional<OpResult> joined = detail::join_shared(lhs, rhs)) return std::move(*joined);
            break;
    }
    return err(detail::binary_mismatch("cannot add ", lhs, " and ", rhs));
}

// Unlike add, this gives none no special treatment, so subtracting none from a number is a
// mismatch. Order matters too, which is why some pairs that add accepts both ways are accepted one
// way here.
OpResult sub(Value lhs, Value rhs) {
    const ValueKind lk = lhs.kind();
    const ValueKind rk = rhs.kind();
    switch (lk) {
        case ValueKind::Int:
            if (rk == ValueKind::Int) {
                if (auto d = detail::checked_sub(lhs.as_int(), rhs.as_int())) return Value::from_int(*d);
                return err(too_large());
            }
            if (rk == ValueKind::Float)
                return Value::from_float(static_cast<double>(lhs.as_int()) - rhs.as_float());
            if (rk == ValueKind::Decimal)
                return decimal_result(Decimal::from_i64(lhs.as_int()).checked_sub(rhs.as_decimal()));
            break;
        case ValueKind::Float:
            if (rk == ValueKind::Float) return Value::from_float(lhs.as_float() - rhs.as_float());
            if (rk == ValueKind::Int)
                return Value::from_float(lhs.as_float() - static_cast<double>(rhs.as_int()));
            break;
        case ValueKind::Length:
            // Lengths, ratios and relative values are subtracted by adding the negated right
            // operand, so one set of add and neg helpers serves both functions.
            if (rk == ValueKind::Length)
                return Value::from_length(
                    detail::length_add(lhs.as_length(), detail::length_neg(rhs.as_length())));
            if (rk == ValueKind::Ratio || rk == ValueKind::Relative)
                return Value::from_rel(
                    detail::rel_add(detail::rel_of(lhs), detail::rel_neg(detail::rel_of(rhs))));
            break;
        case ValueKind::Angle:
            if (rk == ValueKind::Angle)
                return Value::from_angle(Angle::rad(lhs.as_angle().to_rad() + -rhs.as_angle().to_rad()));
            break;
        case ValueKind::Ratio:
            if (rk == ValueKind::Ratio)
                return Value::from_ratio(
                    detail::ratio_add(lhs.as_ratio(), detail::ratio_neg(rhs.as_ratio())));
            if (rk == ValueKind::Length || rk == ValueKind::Relative)
                return Value::from_rel(
                    detail::rel_add(detail::rel_of(lhs), detail::rel_neg(detail::rel_of(rhs))));
            break;
        case ValueKind::Relative:
            if (rk == ValueKind::Length || rk == ValueKind::Ratio || rk == ValueKind::Relative)
                return Value::from_rel(detail::rel_add(lhs.as_rel(), detail::rel_neg(detail::rel_of(rhs))));
            break;
        case ValueKind::Fraction:
            if (rk == ValueKind::Fraction)
                return Value::from_fraction(Fr(lhs.as_fraction().get() + -rhs.as_fraction().get()));
            break;
        case ValueKind::Datetime:
            // The right operand decides the result: two datetimes give the duration between them,
            // while taking a duration from a datetime gives another datetime. The reverse, a
            // datetime taken from a duration, has no branch and is a mismatch.
            if (rk == ValueKind::Datetime)
                return from_std_result(lhs.as_datetime().difference(rhs.as_datetime()),
                                       &Value::from_duration);
            if (rk == ValueKind::Duration)
                return from_std_result(lhs.as_datetime().checked_sub(rhs.as_duration()),
                                       &Value::from_datetime);
            break;
        case ValueKind::Decimal:
            if (rk == ValueKind::Decimal)
                return decimal_result(lhs.as_decimal().checked_sub(rhs.as_decimal()));
            if (rk == ValueKind::Int)
                return decimal_result(lhs.as_decimal().checked_sub(Decimal::from_i64(rhs.as_int())));
            break;
        case ValueKind::Duration:
            if (rk == ValueKind::Duration)
                return from_std_result(lhs.as_duration().checked_sub(rhs.as_duration()),
                                       &Value::from_duration);
            break;
        // There is no joining step as in add, so the remaining kinds, dynamic alignments and
        // paints among them, end in the mismatch error.
        default:
            break;
    }
    return err(detail::binary_mismatch("cannot subtract ", rhs, " from ", lhs));
}

}  // namespace morla_library::foundations::ops
