// Multiplication, repetition and division.
#include <string>
#include <utility>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "ops_internal.hpp"

namespace morla_library::foundations::ops {

using layout::Angle;
using layout::Fr;
using layout::Length;
using layout::Ratio;
using layout::Rel;
using morla_utils::err;

namespace {

using detail::decimal_result;
using detail::from_std_result;
using detail::too_large;

// The masks let one in_mask test stand for several kinds. Ratio is in none of them, because mul
// treats it both as a quantity and as a factor and so tests for it by itself.
constexpr std::uint32_t kNumberKinds = kind_bit(ValueKind::Int) | kind_bit(ValueKind::Float);
// Quantities scaled part by part by a number or a ratio.
constexpr std::uint32_t kScaledKinds = kind_bit(ValueKind::Length) | kind_bit(ValueKind::Angle) |
                                       kind_bit(ValueKind::Relative) | kind_bit(ValueKind::Fraction);
// repeat handles Str and Array by name and takes what is left as Content, so a kind added here
// needs a case there too.
constexpr std::uint32_t kRepeatedKinds =
    kind_bit(ValueKind::Str) | kind_bit(ValueKind::Array) | kind_bit(ValueKind::Content);

// The value must be an Int or a Float, since whatever is not an Int is read as a Float. Large
// integers round: 9007199254740993 becomes 9007199254740992.0, as a double has 53 bits of
// precision.
double number_of(const Value& v) noexcept {
    return v.is(ValueKind::Int) ? static_cast<double>(v.as_int()) : v.as_float();
}

// A number as a factor; a ratio contributes its value.
double factor_of(const Value& v) noexcept {
    return v.is(ValueKind::Ratio) ? v.as_ratio().get() : number_of(v);
}

// Multiplies a quantity by a plain factor and keeps its kind. Whatever is not listed is read as a
// fraction, so callers must have checked the kind against kScaledKinds or Ratio first.
Value scale(const Value& q, double f) {
    switch (q.kind()) {
        case ValueKind::Length:
            return Value::from_length(detail::length_scale(q.as_length(), f));
        case ValueKind::Angle:
            return Value::from_angle(Angle::rad(q.as_angle().to_rad() * f));
        case ValueKind::Ratio:
            return Value::from_ratio(Ratio(q.as_ratio().get() * f));
        case ValueKind::Relative:
            return Value::from_rel(detail::rel_scale(q.as_rel(), f));
        default:
            return Value::from_fraction(Fr(q.as_fraction().get() * f));
    }
}

// The counterpart of scale, with the same fallback to a fraction. It does not test the divisor:
// div has already turned away a zero before it gets here.
Value divide(const Value& q, double f) {
    switch (q.kind()) {
        case ValueKind::Length:
            return Value::from_length(detail::length_div(q.as_length(), f));
        case ValueKind::Angle:
            return Value::from_angle(Angle::rad(q.as_angle().to_rad() / f));
        case ValueKind::Ratio:
            return Value::from_ratio(Ratio(q.as_ratio().get() / f));
        case ValueKind::Relative:
            return Value::from_rel(detail::rel_div(q.as_rel(), f));
        default:
            return Value::from_fraction(Fr(q.as_fraction().get() / f));
    }
}

// Both operands are used up: the count is moved into the cast and the sequence into the repeat
// function. They come as references so that mul can pass them in either order, always with the
// sequence first.
OpResult repeat(Value& seq, Value& count_value) {
    // The count is converted before the sequence is touched, and a count the cast rejects ends the
    // operation with the cast's own error.
    auto count = cast::uint_from_value(std::move(count_value));
    if (count.is_err()) return err(std::move(count).error());
    switch (seq.kind()) {
        case ValueKind::Str: {
            // Repeating can fail even with a valid count. The error is wrapped again because the
            // result type here differs from the one the repeat function returns.
            auto r = str::string_repeat(std::move(seq.as_str()), count.value());
            if (r.is_err()) return err(std::move(r).error());
            return Value::from_str(std::move(r).value());
        }
        case ValueKind::Array: {
            auto r = array::array_repeat(std::move(seq.as_array()), count.value());
            if (r.is_err()) return err(std::move(r).error());
            return Value::from_array(std::move(r).value());
        }
        default: {
            auto r = content::content_repeat(std::move(seq.as_content()), count.value());
            if (r.is_err()) return err(std::move(r).error());
            return Value::from_content(std::move(r).value());
        }
    }
}

// Kinds without a notion of zero answer false, so that div goes on to its mismatch message for
// them. For floats, negative zero counts as zero and NaN does not.
bool is_zero(const Value& v) noexcept {
    switch (v.kind()) {
        case ValueKind::Int:
            return v.as_int() == 0;
        case ValueKind::Float:
            return v.as_float() == 0.0;
        case ValueKind::Length:
            return v.as_length().is_zero();
        case ValueKind::Angle:
            return v.as_angle().to_rad() == 0.0;
        case ValueKind::Ratio:
            return v.as_ratio().is_zero();
        case ValueKind::Fraction:
            return v.as_fraction().get() == 0.0;
        case ValueKind::Relative:
            // Both parts must be zero. A zero ratio with a nonzero length is a usable divisor,
            // which div examines further.
            return v.as_rel().rel.is_zero() && v.as_rel().abs.is_zero();
        case ValueKind::Decimal:
            return v.as_decimal().is_zero();
        case ValueKind::Duration:
            return v.as_duration().is_zero();
        default:
            return false;
    }
}

OpResult lengths_quotient(const Length& a, const Length& b) {
    if (auto q = length_try_div(a, b)) return Value::from_float(*q);
    return err(diag::hinted_from_str("cannot divide these two lengths"));
}

}  // namespace

// Two lengths have a plain quotient only if both lack the same part: 6em by 2em gives 3, and two
// absolute lengths divide likewise. A mixed pair such as 1em by 1pt gives nothing, because the
// relation between the two is not known here. A zero divisor is not tested for; div rejects it
// beforehand.
std::optional<double> length_try_div(const Length& lhs, const Length& rhs) noexcept {
    if (lhs.abs.is_zero() && rhs.abs.is_zero()) return lhs.em.get() / rhs.em.get();
    if (lhs.em.is_zero() && rhs.em.is_zero()) return lhs.abs / rhs.abs;
    return std::nullopt;
}

// Works like length_try_div one level up. With no ratio on either side the absolute lengths
// decide, and with no length on either side the ratios do. Thus 50% by 25% gives 2, while 50% by
// 1pt gives nothing.
std::optional<double> rel_try_div(const Rel& lhs, const Rel& rhs) noexcept {
    if (lhs.rel.is_zero() && rhs.rel.is_zero()) return length_try_div(lhs.abs, rhs.abs);
    if (lhs.abs.is_zero() && rhs.abs.is_zero()) return lhs.rel.get() / rhs.rel.get();
    return std::nullopt;
}

// The left kind picks the branch and the right kind the rule within it. A pair that may come in
// either order needs an entry in both branches: a number times a length is found in the first, a
// length times a number in the second.
OpResult mul(Value lhs, Value rhs) {
    const ValueKind lk = lhs.kind();
    const ValueKind rk = rhs.kind();
    // Must come before the general number test, which also accepts two integers and would make
    // their product a float. An overflow is an error and does not fall back to a float: 4294967296
    // times itself is 2 to the power of 64 and fails.
    if (lk == ValueKind::Int && rk == ValueKind::Int) {
        if (auto p = detail::checked_mul(lhs.as_int(), rhs.as_int())) return Value::from_int(*p);
        return err(too_large());
    }
    if (lhs.in_mask(kNumberKinds)) {
        // At least one side is a float here, so the product is a float too: 2 times 1.5 gives 3.0.
        if (rhs.in_mask(kNumberKinds)) return Value::from_float(number_of(lhs) * number_of(rhs));
        if (rhs.in_mask(kScaledKinds) || rk == ValueKind::Ratio) return scale(rhs, number_of(lhs));
        if (rk == ValueKind::Duration)
            return from_std_result(rhs.as_duration().checked_mul(number_of(lhs)), &Value::from_duration);
        // Decimals and sequences combine with integers only. A float on the left skips this block
        // and reaches the mismatch error.
        if (lk == ValueKind::Int) {
            if (rk == ValueKind::Decimal)
                return decimal_result(Decimal::from_i64(lhs.as_int()).checked_mul(rhs.as_decimal()));
            // The operands are swapped, as repeat expects the sequence first: 3 times "ab" calls
            // it with "ab" and 3 and yields "ababab".
            if (rhs.in_mask(kRepeatedKinds)) return repeat(rhs, lhs);
        }
    } else if (lhs.in_mask(kScaledKinds)) {
        if (rhs.in_mask(kNumberKinds) || rk == ValueKind::Ratio) return scale(lhs, factor_of(rhs));
    } else if (lk == ValueKind::Ratio) {
        // A ratio times a number or another ratio stays a ratio, whereas a ratio times a scaled
        // quantity takes the kind of that quantity.
        if (rhs.in_mask(kNumberKinds) || rk == ValueKind::Ratio)
            return Value::from_ratio(Ratio(lhs.as_ratio().get() * factor_of(rhs)));
        if (rhs.in_mask(kScaledKinds)) return scale(rhs, lhs.as_ratio().get());
    } else if (lk == ValueKind::Decimal) {
        if (rk == ValueKind::Decimal) return decimal_result(lhs.as_decimal().checked_mul(rhs.as_decimal()));
        if (rk == ValueKind::Int)
            return decimal_result(lhs.as_decimal().checked_mul(Decimal::from_i64(rhs.as_int())));
    } else if (lk == ValueKind::Duration) {
        if (rhs.in_mask(kNumberKinds))
            return from_std_result(lhs.as_duration().checked_mul(number_of(rhs)), &Value::from_duration);
    } else if (lhs.in_mask(kRepeatedKinds)) {
        if (rk == ValueKind::Int) return repeat(lhs, rhs);
    }
    // Unsupported pairs fall out of the branches to here. The operands are still whole for the
    // message, since the paths that move out of them have returned.
    return err(detail::binary_mismatch("cannot multiply ", lhs, " with ", rhs));
}

OpResult div(Value lhs, Value rhs) {
    // Tested before the kinds are compared, so a string divided by 0 reports the zero and not the
    // mismatch. It also keeps the branches below from dividing by a zero of the right operand's
    // kind.
    if (is_zero(rhs)) return err(diag::hinted_from_str("cannot divide by zero"));
    const ValueKind lk = lhs.kind();
    const ValueKind rk = rhs.kind();
    switch (lk) {
        case ValueKind::Int:
        case ValueKind::Float:
            // Two integers give a float as well, so nothing is truncated: 7 by 2 is 3.5.
            if (rhs.in_mask(kNumberKinds)) return Value::from_float(number_of(lhs) / number_of(rhs));
            if (lk == ValueKind::Int && rk == ValueKind::Decimal)
                return decimal_result(Decimal::from_i64(lhs.as_int()).checked_div(rhs.as_decimal()));
            break;
        case ValueKind::Length:
            if (rhs.in_mask(kNumberKinds)) return divide(lhs, number_of(rhs));
            if (rk == ValueKind::Length) return lengths_quotient(lhs.as_length(), rhs.as_length());
            // A relative divisor without a ratio part is just a length, so its absolute part is
            // used. With a ratio part the pair falls through to the mismatch error.
            if (rk == ValueKind::Relative && rhs.as_rel().rel.is_zero())
                return lengths_quotient(lhs.as_length(), rhs.as_rel().abs);
            break;
        case ValueKind::Angle:
            if (rhs.in_mask(kNumberKinds)) return divide(lhs, number_of(rhs));
            // Dividing two values of the same unit cancels the unit, which is why the result is a
            // plain float.
            if (rk == ValueKind::Angle)
                return Value::from_float(lhs.as_angle().to_rad() / rhs.as_angle().to_rad());
            break;
        case ValueKind::Ratio:
            if (rhs.in_mask(kNumberKinds)) return divide(lhs, number_of(rhs));
            if (rk == ValueKind::Ratio) return Value::from_float(lhs.as_ratio().get() / rhs.as_ratio().get());
            if (rk == ValueKind::Relative && rhs.as_rel().abs.is_zero())
                return Value::from_float(lhs.as_ratio().get() / rhs.as_rel().rel.get());
            break;
        case ValueKind::Relative: {
            // A reference into lhs, which stays valid because this case does not move from lhs.
            const Rel& l = lhs.as_rel();
            if (rhs.in_mask(kNumberKinds)) return divide(lhs, number_of(rhs));
            if (rk == ValueKind::Length && l.rel.is_zero()) return lengths_quotient(l.abs, rhs.as_length());
            if (rk == ValueKind::Ratio && l.abs.is_zero())
                return Value::from_float(l.rel.get() / rhs.as_ratio().get());
            if (rk == ValueKind::Relative) {
                // Both operands have the right kind here, so a missing quotient gets a message of
                // its own in place of the general mismatch.
                if (auto q = rel_try_div(l, rhs.as_rel())) return Value::from_float(*q);
                return err(diag::hinted_from_str("cannot divide these two relative lengths"));
            }
            break;
        }
        case ValueKind::Fraction:
            if (rhs.in_mask(kNumberKinds)) return divide(lhs, number_of(rhs));
            if (rk == ValueKind::Fraction)
                return Value::from_float(lhs.as_fraction().get() / rhs.as_fraction().get());
            break;
        case ValueKind::Decimal:
            if (rk == ValueKind::Decimal)
                return decimal_result(lhs.as_decimal().checked_div(rhs.as_decimal()));
            if (rk == ValueKind::Int)
                return decimal_result(lhs.as_decimal().checked_div(Decimal::from_i64(rhs.as_int())));
            break;
        case ValueKind::Duration:
            if (rhs.in_mask(kNumberKinds))
                return from_std_result(lhs.as_duration().checked_div(number_of(rhs)), &Value::from_duration);
            if (rk == ValueKind::Duration)
                return Value::from_float(lhs.as_duration().ratio(rhs.as_duration()));
            break;
        default:
            break;
    }
    return err(detail::binary_mismatch("cannot divide ", lhs, " by ", rhs));
}

}  // namespace morla_library::foundations::ops
