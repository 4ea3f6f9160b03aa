// The calc module's second half: combinatorics, rounding, bounds, extremes,
// division and the p-norm.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "calc_internal.hpp"
#include "morla_library/foundations/numbers/calc.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_utils/round.hpp"

namespace morla_library::foundations::calc {

namespace {

using cast::AcceptedTypes;
using cast::Num;
using detail::float_type;
using detail::int_type;
using detail::kSource;
using detail::number_or_decimal_types;
using diag::DiagnosticList;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::err;
using native::param_positional;
using numbers_detail::at_call;
using numbers_detail::F64Cast;
using numbers_detail::I64Cast;

// One message for the results here that do not fit a signed 64-bit integer, whichever function
// meets them.
constexpr std::string_view kTooLarge = "the result is too large";
// The one 64-bit integer whose negation does not fit. Dividing it by -1 overflows as well, so the
// divisions and the divisor functions test for it.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// Kept unsigned so that it compares directly with the unsigned running products of `fact`, `perm`
// and `binom`.
constexpr std::uint64_t kI64Max = std::uint64_t(std::numeric_limits<std::int64_t>::max());

// Places a failure at a single argument; failures that concern the whole call use `at_call`.
DiagnosticList at(Span span, std::string_view message) {
    return diag::error_at_span_list(span, CompactStr(message));
}

// Callers must have checked that v is at most `kI64Max`; a larger v would come out negative.
std::int64_t to_i64_unchecked(std::uint64_t v) noexcept { return static_cast<std::int64_t>(v); }

// ---- common kind of several numbers ----

enum class Kind : std::uint8_t { Int, Float, Decimal };

// None when a decimal meets a float.
std::optional<Kind> common_kind(std::initializer_list<const Num*> nums) noexcept {
    // Integers adapt to whatever they meet: 1 with 2.5 gives Float, 1 with a decimal gives
    // Decimal, and integers alone give Int. The indices 1 and 2 are the float and decimal
    // alternatives of the number type.
    bool any_float = false, any_decimal = false;
    for (const Num* n : nums) {
        any_float |= n->index() == 1;
        any_decimal |= n->index() == 2;
    }
    if (any_float && any_decimal) return std::nullopt;
    if (any_decimal) return Kind::Decimal;
    if (any_float) return Kind::Float;
    return Kind::Int;
}

// Must not be given a decimal: `std::get` would throw, and inside a `noexcept` function that ends
// the program. Callers use it after `common_kind` has answered Float, which rules decimals out.
double as_f64(const Num& n) noexcept {
    return n.index() == 0 ? static_cast<double>(std::get<0>(n)) : std::get<1>(n);
}
// The counterpart for Kind::Decimal, with the same kind of precondition: n must not be a float.
Decimal as_decimal(const Num& n) noexcept {
    return n.index() == 0 ? Decimal::from_i64(std::get<0>(n)) : std::get<2>(n);
}

// The conflict is between arguments, so no single one is blamed.
DiagnosticList mismatch(const Args& args) {
    return diag::error_at_span_list_lib(args.span, diag::decimal_float_mismatch());
}

// A rounded float as an integer: NaN gives 0, 2^63 and beyond fail.
SourceResult<Value> float_to_int(const Args& args, double r) {
    if (std::isnan(r)) return Value::from_int(0);
    // The check has to come before the cast, since casting a double outside the integer range is
    // undefined behaviour. The largest double below 2^63 is 2^63 - 1024, so whatever passes fits.
    // The test is on the magnitude, so -2^63 is refused along with 2^63.
    if (!(std::fabs(r) < 9223372036854775808.0)) return err(at_call(args, kTooLarge));
    return Value::from_int(static_cast<std::int64_t>(r));
}

SourceResult<Value> decimal_to_int(const Args& args, const Decimal& d) {
    // Empty when the decimal does not fit 64 bits, which gives the same error as for a float.
    std::optional<std::int64_t> i = d.to_i64();
    if (!i) return err(at_call(args, kTooLarge));
    return Value::from_int(*i);
}

// Euclid on signed values; fails where the remainder or the magnitude would
// overflow.
std::optional<std::int64_t> checked_gcd(std::int64_t a, std::int64_t b) noexcept {
    // Each turn replaces the pair by (b, a % b) until the second is zero: 12 and 18 go to (18,
    // 12), (12, 6) and (6, 0), so the result is 6. When b starts at zero the loop is skipped and
    // the magnitude of a is the answer, so two zeros give 0.
    while (b != 0) {
        // The quotient 2^63 does not fit, and that makes the remainder undefined as well, so the
        // pair has to be caught before `%`.
        if (a == kMin && b == -1) return std::nullopt;
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    // Reached with -2^63 for the pair (-2^63, 0), for example; the magnitude 2^63 does not fit.
    if (a == kMin) return std::nullopt;
    // A remainder takes the sign of its dividend, so the last value may be negative: 4 and -6 end
    // at -2, which becomes 2.
    return a < 0 ? -a : a;
}

// Common body of `floor`, `ceil` and `trunc`. The caller supplies the rounding step twice, as a
// callable for floats and as a member function for decimals, and the result is an integer for all
// three kinds.
template <class F>
SourceResult<Value> rounding(Args& args, F float_round, Decimal (Decimal::*decimal_round)() const noexcept) {
    MORLA_TRY_ASSIGN(Num value, args::cast_required_arg_number_or_decimal_2(args, "value"));
    MORLA_TRY(args.finish());
    switch (value.index()) {
        case 0:
            // An integer is already whole, so it skips the range checks that the other two kinds
            // need.
            return Value::from_int(std::get<0>(value));
        case 1:
            // The rounded float still has to fit an integer: flooring 2.7 gives the integer 2,
            // while 1e300 fails.
            return float_to_int(args, float_round(std::get<1>(value)));
        default:
            return decimal_to_int(args, (std::get<2>(value).*decimal_round)());
    }
}

// ---- division ----

enum class DivOp : std::uint8_t { Rem, DivEuclid, RemEuclid, Quo };

// Covers -0.0 too, as it compares equal to 0.0. `division` runs this first, so the routines for
// the separate kinds can assume a non-zero divisor.
bool is_zero_divisor(const Num& n) noexcept {
    switch (n.index()) {
        case 0:
            return std::get<0>(n) == 0;
        case 1:
            return std::get<1>(n) == 0.0;
        default:
            return std::get<2>(n).is_zero();
    }
}

// Needs b to be non-zero. The four operations differ in how they correct C++ division, which
// truncates toward zero and leaves a remainder with the sign of a.
SourceResult<Value> int_division(const Args& args, DivOp op, std::int64_t a, std::int64_t b) {
    // The one pair of 64-bit integers whose quotient, 2^63, does not fit. Each case tests it
    // before using `/` or `%`, because both are undefined for it.
    const bool edge = a == kMin && b == -1;
    switch (op) {
        case DivOp::Rem:
            // The exact remainder of the edge pair is 0, so there is a correct answer without
            // evaluating `%`.
            return Value::from_int(edge ? 0 : a % b);
        case DivOp::DivEuclid: {
            if (edge) return err(at_call(args, kTooLarge));
            std::int64_t q = a / b;
            // Euclidean division wants a remainder that is not negative, so a negative one moves
            // the quotient a step away: -7 by 2 goes from -3 to -4, and -7 by -2 from 3 to 4. The
            // remainder is then 1 in both cases.
            if (a % b < 0) q = b > 0 ? q - 1 : q + 1;
            return Value::from_int(q);
        }
        case DivOp::RemEuclid: {
            if (edge) return Value::from_int(0);
            // For -7 and 3 this is -1, and adding 3 gives 2. For -7 and -3 it is -1 again, and
            // subtracting -3 gives 2.
            const std::int64_t r = a % b;
            // r + |b|, written so that b = -2^63 cannot overflow.
            if (r < 0) return Value::from_int(b < 0 ? r - b : r + b);
            return Value::from_int(r);
        }
        case DivOp::Quo: {
            if (edge) return err(at_call(args, kTooLarge));
            std::int64_t q = a / b;
            // Truncation and flooring differ only when the division is inexact and the signs
            // differ: -7 by 2 goes from -3 to -4. -7 by -2 stays at 3, where the Euclidean
            // quotient is 4.
            if (a % b != 0 && ((a < 0) != (b < 0))) --q;
            return Value::from_int(q);
        }
    }
    // The switch returns for each of the four operations; this line just gives the function a
    // value on its remaining path.
    return Value::none();
}

// Follows the integer version step by step with `trunc` and `fmod`. It has no edge pair, since a
// float quotient may grow or become infinite without undefined behaviour.
SourceResult<Value> float_division(const Args& args, DivOp op, double a, double b) {
    switch (op) {
        case DivOp::Rem:
            return Value::from_float(std::fmod(a, b));
        case DivOp::DivEuclid: {
            double q = std::trunc(a / b);
            // The same correction as for integers: -7.0 by 2.0 truncates to -3 with remainder -1,
            // so the quotient becomes -4.
            if (std::fmod(a, b) < 0.0) q = b > 0.0 ? q - 1.0 : q + 1.0;
            return Value::from_float(q);
        }
        case DivOp::RemEuclid: {
            const double r = std::fmod(a, b);
            // A negative remainder is lifted by the size of the divisor: -1.0 with divisor 2.0
            // gives 1.0.
            return Value::from_float(r < 0.0 ? r + std::fabs(b) : r);
        }
        case DivOp::Quo:
            // The quotient is the one float operation here that yields an integer: 7.5 by 2.0
            // gives 3. The conversion makes it fail for a quotient of 2^63 or more.
            return float_to_int(args, std::floor(a / b));
    }
    return Value::none();
}

// Leaves the arithmetic to the checked operations of the decimal type and turns an empty result
// into an error: one message for the two remainders, another for the two quotients.
SourceResult<Value> decimal_division(const Args& args, DivOp op, const Decimal& a, const Decimal& b) {
    constexpr std::string_view kTooSmall = "dividend too small compared to divisor";
    switch (op) {
        case DivOp::Rem: {
            std::optional<Decimal> r = a.checked_rem(b);
            if (!r) return err(at_call(args, kTooSmall));
            return Value::from_decimal(*r);
        }
        case DivOp::DivEuclid: {
            std::optional<Decimal> r = a.checked_div_euclid(b);
            if (!r) return err(at_call(args, kTooLarge));
            return Value::from_decimal(*r);
        }
        case DivOp::RemEuclid: {
            std::optional<Decimal> r = a.checked_rem_euclid(b);
            if (!r) return err(at_call(args, kTooSmall));
            return Value::from_decimal(*r);
        }
        case DivOp::Quo: {
            // This case can fail twice: in the division itself, or later when the floored decimal
            // does not fit an integer.
            std::optional<Decimal> r = a.checked_div_floor(b);
            if (!r) return err(at_call(args, kTooLarge));
            return decimal_to_int(args, *r);
        }
    }
    return Value::none();
}

// Front end of the four division functions: it takes the arguments, refuses a zero divisor, finds
// the common kind and hands over to the routine for that kind.
SourceResult<Value> division(Args& args, DivOp op) {
    MORLA_TRY_ASSIGN(Num a, args::cast_required_arg_number_or_decimal_2(args, "dividend"));
    MORLA_TRY_ASSIGN(args::Spanned<Num> b, args::cast_required_arg_number_or_decimal(args, "divisor"));
    MORLA_TRY(args.finish());
    // Comes before the check of the kinds, so a decimal divided by 0.0 is reported as a division
    // by zero and not as a mix of kinds.
    if (is_zero_divisor(b.v)) return err(at(b.span, "divisor must not be zero"));
    std::optional<Kind> kind = common_kind({&a, &b.v});
    if (!kind) return err(mismatch(args));
    // The common kind guarantees which alternatives are present: with Int both numbers are
    // integers, so `std::get<0>` cannot throw, and the conversions meet their preconditions.
    switch (*kind) {
        case Kind::Int:
            return int_division(args, op, std::get<0>(a), std::get<0>(b.v));
        case Kind::Float:
            return float_division(args, op, as_f64(a), as_f64(b.v));
        default:
            return decimal_division(args, op, as_decimal(a), as_decimal(b.v));
    }
}

// ---- extremes ----

SourceResult<Value> extreme(Args& args, std::strong_ordering wanted) {
    MORLA_TRY_ASSIGN(std::vector<args::Spanned<Value>> values,
                     args::cast_all_positional_args_spanned_value(args));
    MORLA_TRY(args.finish());
    // The search below starts from the first value, so there has to be one.
    if (values.empty()) return err(at_call(args, "expected at least one value"));
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Compares each value with the best so far, not with its neighbour. If the two cannot be
        // ordered, the error points at the later one. A single value is never compared and is
        // returned whatever its type.
        diag::HintedResult<std::strong_ordering> c = ops::compare(values[i].v, values[best].v);
        if (c.is_err()) return err(diag::error_at_span_list_lib(values[i].span, std::move(c).error()));
        // An equal value does not replace the best one, so the first of several equals is
        // returned. That shows when the equals differ in kind, as 1 and 1.0 do.
        if (c.value() == wanted) best = i;
    }
    // The list is local and not used again, so the winner can be moved out.
    return std::move(values[best].v);
}

// ---- parameter lists and result types ----

AcceptedTypes returns_int() { return int_type(); }
AcceptedTypes returns_bool() { return AcceptedTypes::of_type(ty::kBoolType); }
AcceptedTypes returns_float() { return float_type(); }
// For functions whose result keeps the common kind of their inputs.
AcceptedTypes returns_number() { return number_or_decimal_types(); }
// `min` and `max` hand back one of their arguments, so the result can have any type they accept.
AcceptedTypes returns_any() { return AcceptedTypes::any(); }
// Describes the default to readers of the parameter list. `round` has its own fallback of 0, and
// the two must agree.
Value default_digits() { return Value::from_int(0); }
// Must agree with the fallback of 2.0 inside `norm`.
Value default_p() { return Value::from_float(2.0); }

}  // namespace

// ---- integer functions ------------------------------------------------------

SourceResult<Value> fact(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::uint64_t n, args::cast_required_arg_nonnegative_integer_2(args, "number"));
    MORLA_TRY(args.finish());
    std::uint64_t acc = 1;
    // For 0 and 1 the loop does not run and the result is 1. 20! is the largest factorial that
    // fits, so even a huge n stops at i = 21.
    for (std::uint64_t i = 2; i <= n; ++i) {
        // Two limits are tested: the product may overflow 64 unsigned bits, or fit those but not a
        // signed integer. As the second test holds after each step, the final conversion is valid.
        if (__builtin_mul_overflow(acc, i, &acc) || acc > kI64Max) return err(at_call(args, kTooLarge));
    }
    return Value::from_int(to_i64_unchecked(acc));
}

SourceResult<Value> perm(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::uint64_t n, args::cast_required_arg_nonnegative_integer_2(args, "base"));
    MORLA_TRY_ASSIGN(std::uint64_t k, args::cast_required_arg_nonnegative_integer_2(args, "numbers"));
    MORLA_TRY(args.finish());
    // More picks than items leaves no arrangement, so the answer is 0. The check also keeps the
    // unsigned n - k below from wrapping around.
    if (k > n) return Value::from_int(0);
    std::uint64_t acc = 1;
    // Multiplies the k largest factors of n!, so n! itself is not needed: n = 5 and k = 2 give 4 *
    // 5 = 20. With k = 0 the range is empty and the result is 1.
    for (std::uint64_t i = n - k + 1; i <= n; ++i) {
        if (__builtin_mul_overflow(acc, i, &acc) || acc > kI64Max) return err(at_call(args, kTooLarge));
    }
    return Value::from_int(to_i64_unchecked(acc));
}

SourceResult<Value> binom(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::uint64_t n, args::cast_required_arg_nonnegative_integer_2(args, "n"));
    MORLA_TRY_ASSIGN(std::uint64_t k, args::cast_required_arg_nonnegative_integer_2(args, "k"));
    MORLA_TRY(args.finish());
    // As in `perm`, this gives the right answer of 0 and protects the unsigned subtraction that
    // follows.
    if (k > n) return Value::from_int(0);
    // Choosing k items is the same as leaving out n - k, so the smaller number is used: n = 50 and
    // k = 48 take two steps. This also keeps i at or below n / 2, which the early exit below
    // depends on.
    const std::uint64_t m = k < n - k ? k : n - k;
    // g runs through C(n, i), which grows with i up to n / 2: once one
    // exceeds the integer range, so does the result. The product is taken
    // in 128 bits, so a result that fits never fails on the way.
    unsigned __int128 g = 1;
    for (std::uint64_t i = 1; i <= m; ++i) {
        // Multiplying before dividing keeps the division exact, because the product is i times the
        // next coefficient. For n = 5 and k = 2, g goes 1, 5, and then 5 * 4 / 2 = 10.
        g = g * (n - i + 1) / i;
        if (g > kI64Max) return err(at_call(args, kTooLarge));
    }
    return Value::from_int(static_cast<std::int64_t>(g));
}

SourceResult<Value> gcd(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t a, args::expect_positional<I64Cast>(args, "a"));
    MORLA_TRY_ASSIGN(std::int64_t b, args::expect_positional<I64Cast>(args, "b"));
    MORLA_TRY(args.finish());
    // Works for negative arguments too; the result is not negative, and it is 0 when both are 0.
    std::optional<std::int64_t> g = checked_gcd(a, b);
    if (!g) return err(at_call(args, kTooLarge));
    return Value::from_int(*g);
}

SourceResult<Value> lcm(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t a, args::expect_positional<I64Cast>(args, "a"));
    MORLA_TRY_ASSIGN(std::int64_t b, args::expect_positional<I64Cast>(args, "b"));
    MORLA_TRY(args.finish());
    // Equal arguments are answered directly. This covers two zeros, for which the divisor would be
    // 0 and the division below would fail.
    if (a == b) {
        if (a == kMin) return err(at_call(args, kTooLarge));
        return Value::from_int(a < 0 ? -a : a);
    }
    // The arguments differ here, so at least one is non-zero and so is the divisor.
    std::optional<std::int64_t> g = checked_gcd(a, b);
    if (!g) return err(at_call(args, kTooLarge));
    std::int64_t product;
    // Dividing before multiplying keeps the intermediate value small: 4 and 6 give 4 / 2 * 6 = 12.
    // -2^63 is refused as well, because the next line could not negate it.
    if (__builtin_mul_overflow(a / *g, b, &product) || product == kMin) return err(at_call(args, kTooLarge));
    return Value::from_int(product < 0 ? -product : product);
}

SourceResult<Value> even(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t v, args::expect_positional<I64Cast>(args, "value"));
    MORLA_TRY(args.finish());
    // The lowest bit tells parity for negative numbers too, and there is no remainder whose sign
    // could matter.
    return Value::from_bool((v & 1) == 0);
}

SourceResult<Value> odd(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t v, args::expect_positional<I64Cast>(args, "value"));
    MORLA_TRY(args.finish());
    // For -3 the lowest bit is 1, whereas the remainder by 2 would be -1 and fail a comparison
    // with 1.
    return Value::from_bool((v & 1) != 0);
}

// ---- rounding -----------------------------------------------------------------

SourceResult<Value> floor(Engine&, const Context&, Args& args) {
    // The lambda picks the double version of the overloaded `std::floor`. Rounding is toward minus
    // infinity: -2.5 gives -3.
    return rounding(
        args, [](double x) { return std::floor(x); }, &Decimal::floor);
}
SourceResult<Value> ceil(Engine&, const Context&, Args& args) {
    // Rounds toward plus infinity, so -2.5 gives -2.
    return rounding(
        args, [](double x) { return std::ceil(x); }, &Decimal::ceil);
}
SourceResult<Value> trunc(Engine&, const Context&, Args& args) {
    // Drops the fraction, which rounds toward zero: 2.7 gives 2 and -2.7 gives -2.
    return rounding(
        args, [](double x) { return std::trunc(x); }, &Decimal::trunc);
}

// Unlike `trunc`, this keeps the kind of its argument, so no conversion to an integer can fail.
SourceResult<Value> fract(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Num value, args::cast_required_arg_number_or_decimal_2(args, "value"));
    MORLA_TRY(args.finish());
    switch (value.index()) {
        case 0:
            return Value::from_int(0);
        case 1: {
            const double x = std::get<1>(value);
            // The fraction has the sign of the value: -2.75 minus -2.0 gives -0.75.
            return Value::from_float(x - std::trunc(x));
        }
        default:
            return Value::from_decimal(std::get<2>(value).fract());
    }
}

// Keeps the kind of the value, unlike `floor` and its relatives: rounding 2.7 gives the float 3.0,
// not an integer.
SourceResult<Value> round(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Num value, args::cast_required_arg_number_or_decimal_2(args, "value"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> digits_arg, args::cast_named_arg_integer(args, "digits"));
    MORLA_TRY(args.finish());
    const std::int64_t digits = digits_arg.value_or(0);
    // The rounding helpers take narrower digit counts. Limiting the count first keeps its
    // direction; a bare cast would turn 40000 into -25536 in 16 bits and round away integer digits
    // instead of keeping decimals.
    const auto clamp_to = [](std::int64_t d, std::int64_t lo, std::int64_t hi) {
        return d < lo ? lo : (d > hi ? hi : d);
    };
    switch (value.index()) {
        case 0: {
            // Rounding to tens or hundreds can move an integer near the limit out of range, so the
            // result may be empty.
            std::optional<std::int64_t> r = morla_utils::round::round_int_to_digits(
                std::get<0>(value), static_cast<std::int16_t>(clamp_to(digits, -32768, 32767)));
            if (!r) return err(at_call(args, kTooLarge));
            return Value::from_int(*r);
        }
        case 1:
            return Value::from_float(morla_utils::round::round_to_digits(
                std::get<1>(value), static_cast<std::int16_t>(clamp_to(digits, -32768, 32767))));
        default: {
            // The decimal type takes a 32-bit digit count, so this branch has wider limits than
            // the other two.
            std::optional<Decimal> r = std::get<2>(value).round_to_digits(static_cast<std::int32_t>(clamp_to(
                digits, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
            if (!r) return err(at_call(args, kTooLarge));
            return Value::from_decimal(*r);
        }
    }
}

// ---- bounds and extremes --------------------------------------------------------

SourceResult<Value> clamp(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Num value, args::cast_required_arg_number_or_decimal_2(args, "value"));
    MORLA_TRY_ASSIGN(Num lo, args::cast_required_arg_number_or_decimal_2(args, "min"));
    // The upper bound keeps its span because an inverted range is reported there.
    MORLA_TRY_ASSIGN(args::Spanned<Num> hi, args::cast_required_arg_number_or_decimal(args, "max"));
    MORLA_TRY(args.finish());
    // Compares the bounds before the value comes in, so an inverted range is reported even if the
    // value is of a clashing kind. Bounds that clash with each other are skipped here and fail in
    // the check of all three below.
    if (std::optional<Kind> bounds = common_kind({&lo, &hi.v})) {
        bool below = false;
        switch (*bounds) {
            case Kind::Int:
                below = std::get<0>(hi.v) < std::get<0>(lo);
                break;
            case Kind::Float:
                below = as_f64(hi.v) < as_f64(lo);
                break;
            case Kind::Decimal:
                below = as_decimal(hi.v) < as_decimal(lo);
                break;
        }
        if (below) return err(at(hi.span, "max must be greater than or equal to min"));
    }
    // The result takes the common kind of all three numbers, even when an integer wins: 5 clamped
    // between 0.0 and the integer 3 gives the float 3.0.
    std::optional<Kind> kind = common_kind({&value, &lo, &hi.v});
    if (!kind) return err(mismatch(args));
    switch (*kind) {
        case Kind::Int: {
            const std::int64_t v = std::get<0>(value), a = std::get<0>(lo), b = std::get<0>(hi.v);
            return Value::from_int(v < a ? a : (v > b ? b : v));
        }
        case Kind::Float: {
            const double v = as_f64(value), a = as_f64(lo), b = as_f64(hi.v);
            // A NaN value fails both comparisons and is returned as it is.
            return Value::from_float(v < a ? a : (v > b ? b : v));
        }
        default: {
            const Decimal v = as_decimal(value), a = as_decimal(lo), b = as_decimal(hi.v);
            return Value::from_decimal(v < a ? a : (v > b ? b : v));
        }
    }
}

// A later value wins only if it is strictly less than the best so far.
SourceResult<Value> min(Engine&, const Context&, Args& args) {
    return extreme(args, std::strong_ordering::less);
}
SourceResult<Value> max(Engine&, const Context&, Args& args) {
    return extreme(args, std::strong_ordering::greater);
}

// ---- division -----------------------------------------------------------------

SourceResult<Value> rem(Engine&, const Context&, Args& args) { return division(args, DivOp::Rem); }
// Differs from `quo` in two ways: the quotient is chosen so that the remainder is not negative,
// and the result keeps the common kind. -7 by -2 gives 4 here and 3 there.
SourceResult<Value> div_euclid(Engine&, const Context&, Args& args) {
    return division(args, DivOp::DivEuclid);
}
SourceResult<Value> rem_euclid(Engine&, const Context&, Args& args) {
    return division(args, DivOp::RemEuclid);
}
// The floored quotient comes back as an integer for all three kinds, which is why its record
// declares an integer result.
SourceResult<Value> quo(Engine&, const Context&, Args& args) { return division(args, DivOp::Quo); }

// ---- p-norm -----------------------------------------------------------------------

SourceResult<Value> norm(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::optional<args::Spanned<double>> p_arg, args::cast_named_arg_float(args, "p"));
    MORLA_TRY_ASSIGN(std::vector<double> values, args::take_all_positional<F64Cast>(args));
    MORLA_TRY(args.finish());
    const double p = p_arg ? p_arg->v : 2.0;
    // Without a given p the value is 2.0, so the span is read only when the argument exists.
    if (p <= 0.0) return err(at(p_arg->span, "p must be greater than zero"));
    if (values.empty()) return Value::from_float(0.0);
    // The largest magnitude by bit pattern: a NaN ranks above infinity.
    double m = 0.0;
    for (double v : values) {
        const double a = std::fabs(v);
        // With the sign cleared, the bit patterns of doubles sort like their values, and the NaN
        // patterns lie above that of infinity. A plain `>` would be false for a NaN and pass over
        // it.
        if (std::bit_cast<std::uint64_t>(a) > std::bit_cast<std::uint64_t>(m)) m = a;
    }
    // As p grows the p-norm tends to the largest magnitude, so that is the answer for infinity;
    // the formula below would raise its sum to the power 0.
    if (p == std::numeric_limits<double>::infinity()) return Value::from_float(m);
    // Protects the division by m below when the coordinates are all zero.
    if (m == 0.0) return Value::from_float(0.0);
    double sum = 0.0;
    // Scaling by the largest magnitude keeps the powers from overflowing. For 3e200 and 4e200 with
    // p = 2, the plain squares would be infinite; here the sum is 0.5625 + 1 = 1.5625, its root is
    // 1.25, and the norm is 5e200.
    for (double v : values) sum += std::pow(std::fabs(v) / m, p);
    return Value::from_float(m * std::pow(sum, 1.0 / p));
}

// ---- parameter lists ------------------------------------------------------------

std::vector<ParamInfo> fact_params() {
    return {param_positional("number", int_type(),
                             "The number whose factorial to calculate. Must be non-negative.",
                             "fact::number")};
}
// The names shown to users differ from the handler's variables: `base` is n and `numbers` is k.
std::vector<ParamInfo> perm_params() {
    return {param_positional("base", int_type(), "The base number. Must be non-negative.", "perm::base"),
            param_positional("numbers", int_type(), "The number of permutations. Must be non-negative.",
                             "perm::numbers")};
}
std::vector<ParamInfo> binom_params() {
    return {param_positional("n", int_type(), "The upper coefficient. Must be non-negative.", "binom::n"),
            param_positional("k", int_type(), "The lower coefficient. Must be non-negative.", "binom::k")};
}
std::vector<ParamInfo> gcd_params() {
    return {param_positional("a", int_type(), "The first integer.", "gcd::a"),
            param_positional("b", int_type(), "The second integer.", "gcd::b")};
}
std::vector<ParamInfo> lcm_params() {
    return {param_positional("a", int_type(), "The first integer.", "lcm::a"),
            param_positional("b", int_type(), "The second integer.", "lcm::b")};
}
std::vector<ParamInfo> floor_params() {
    return {
        param_positional("value", number_or_decimal_types(), "The number to round down.", "floor::value")};
}
std::vector<ParamInfo> ceil_params() {
    return {param_positional("value", number_or_decimal_types(), "The number to round up.", "ceil::value")};
}
std::vector<ParamInfo> trunc_params() {
    return {param_positional("value", number_or_decimal_types(), "The number to truncate.", "trunc::value")};
}
std::vector<ParamInfo> fract_params() {
    return {param_positional("value", number_or_decimal_types(), "The number to truncate.", "fract::value")};
}
// `digits` is named and optional, and its description relies on `default_digits` for the value
// used when it is left out.
std::vector<ParamInfo> round_params() {
    return {param_positional("value", number_or_decimal_types(), "The number to round.", "round::value"),
            native::param_named(
                "digits", int_type(),
                "If positive, the number of decimal places. If negative, the number of significant "
                "integer digits that should be removed.",
                &default_digits, "round::digits")};
}
std::vector<ParamInfo> clamp_params() {
    return {param_positional("value", number_or_decimal_types(), "The number to clamp.", "clamp::value"),
            param_positional("min", number_or_decimal_types(), "The inclusive minimum value.", "clamp::min"),
            param_positional("max", number_or_decimal_types(), "The inclusive maximum value.", "clamp::max")};
}
// A variadic list may be empty as far as this description goes; the refusal comes from `extreme`.
std::vector<ParamInfo> min_params() {
    return {native::param_variadic("values", AcceptedTypes::any(),
                                   "The sequence of values from which to extract the "
                                   "minimum. Must not be empty.",
                                   "min::values")};
}
std::vector<ParamInfo> max_params() {
    return {native::param_variadic("values", AcceptedTypes::any(),
                                   "The sequence of values from which to extract the "
                                   "maximum. Must not be empty.",
                                   "max::values")};
}
std::vector<ParamInfo> even_params() {
    return {param_positional("value", int_type(), "The number to check for evenness.", "even::value")};
}
std::vector<ParamInfo> odd_params() {
    return {param_positional("value", int_type(), "The number to check for oddness.", "odd::value")};
}
std::vector<ParamInfo> rem_params() {
    return {param_positional("dividend", number_or_decimal_types(), "The dividend of the remainder.",
                             "rem::dividend"),
            param_positional("divisor", number_or_decimal_types(), "The divisor of the remainder.",
                             "rem::divisor")};
}
std::vector<ParamInfo> div_euclid_params() {
    return {param_positional("dividend", number_or_decimal_types(), "The dividend of the division.",
                             "div_euclid::dividend"),
            param_positional("divisor", number_or_decimal_types(), "The divisor of the division.",
                             "div_euclid::divisor")};
}
std::vector<ParamInfo> rem_euclid_params() {
    return {param_positional("dividend", number_or_decimal_types(), "The dividend of the remainder.",
                             "rem_euclid::dividend"),
            param_positional("divisor", number_or_decimal_types(), "The divisor of the remainder.",
                             "rem_euclid::divisor")};
}
std::vector<ParamInfo> quo_params() {
    return {param_positional("dividend", number_or_decimal_types(), "The dividend of the quotient.",
                             "quo::dividend"),
            param_positional("divisor", number_or_decimal_types(), "The divisor of the quotient.",
                             "quo::divisor")};
}
// The coordinates are the variadic part, so p has to be given by name to be told apart from them.
std::vector<ParamInfo> norm_params() {
    return {native::param_named("p", float_type(), "The p value to calculate the p-norm of.", &default_p,
                                "norm::p"),
            native::param_variadic("values", float_type(), "The coordinates of a vector.", "norm::values")};
}

// ---- records ------------------------------------------------------------------------

namespace {
// The record macro has no field for keywords, so the record that uses this array is written out by
// hand further down. A field added to the macro has to be added there as well.
constexpr std::string_view kRemEuclidKeywords[] = {"modulo", "modulus"};
}

// `define_calc_module` refers to these records by name. The second argument is the name for
// scripts, which may differ from the C++ one, as `div-euclid` does.
MORLA_CALC_RECORD(fact, "fact", "Factorial", "Calculates the factorial of a number.", returns_int)
MORLA_CALC_RECORD(perm, "perm", "Permutation", "Calculates a permutation.", returns_int)
MORLA_CALC_RECORD(binom, "binom", "Binomial", "Calculates a binomial coefficient.", returns_int)
MORLA_CALC_RECORD(gcd, "gcd", "Greatest Common Divisor",
                  "Calculates the greatest common divisor of two integers.", returns_int)
MORLA_CALC_RECORD(lcm, "lcm", "Least Common Multiple",
                  "Calculates the least common multiple of two integers.", returns_int)
MORLA_CALC_RECORD(floor, "floor", "Floor", "Rounds a number down to the nearest integer.", returns_int)
MORLA_CALC_RECORD(ceil, "ceil", "Ceil", "Rounds a number up to the nearest integer.", returns_int)
MORLA_CALC_RECORD(trunc, "trunc", "Truncate", "Returns the integer part of a number.", returns_int)
MORLA_CALC_RECORD(fract, "fract", "Fractional", "Returns the fractional part of a number.", returns_number)
MORLA_CALC_RECORD(round, "round", "Round", "Rounds a number to the nearest integer or to a number of digits.",
                  returns_number)
MORLA_CALC_RECORD(clamp, "clamp", "Clamp", "Clamps a number between a minimum and maximum value.",
                  returns_number)
MORLA_CALC_RECORD(min, "min", "Minimum", "Determines the minimum of a sequence of values.", returns_any)
MORLA_CALC_RECORD(max, "max", "Maximum", "Determines the maximum of a sequence of values.", returns_any)
MORLA_CALC_RECORD(even, "even", "Even", "Determines whether an integer is even.", returns_bool)
MORLA_CALC_RECORD(odd, "odd", "Odd", "Determines whether an integer is odd.", returns_bool)
MORLA_CALC_RECORD(
    rem, "rem", "Remainder",
    "Calculates the remainder of two numbers. The value `calc.rem(x, y)` always has the same sign as "
    "`x`.",
    returns_number)
MORLA_CALC_RECORD(div_euclid, "div-euclid", "Euclidean Division",
                  "Performs euclidean division of two numbers.", returns_number)
MORLA_CALC_RECORD(quo, "quo", "Quotient", "Calculates the quotient (floored division) of two numbers.",
                  returns_int)
MORLA_CALC_RECORD(norm, "norm", "\xf0\x9d\x91\x9d-Norm", "Calculates the p-norm of a sequence of values.",
                  returns_float)

const NativeFuncRecord rem_euclid_record = {
    .call = &rem_euclid,
    .name = "rem-euclid",
    .title = "Euclidean Remainder",
    .docs = "This calculates the least nonnegative remainder of a division. The value is never negative.",
    .keywords = kRemEuclidKeywords,
    .source_path = kSource,
    .qualified_name = "rem_euclid",
    .params = &rem_euclid_params,
    .returns = &returns_number,
};

}  // namespace morla_library::foundations::calc
