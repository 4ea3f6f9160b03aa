// The calc module: its assembly, absolute values, powers, roots,
// exponentials, logarithms, trigonometry and the error function.
#include "morla_library/foundations/numbers/calc.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <variant>

#include "calc_internal.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"

namespace morla_library::foundations::calc {

namespace {

using cast::AcceptedTypes;
using detail::float_type;
using detail::kSource;
using detail::number_or_decimal_types;
using detail::number_types;
using detail::to_f64;
using diag::DiagnosticList;
using layout::Angle;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::err;
using native::param_positional;
using numbers_detail::at_call;
using numbers_detail::I64Cast;

// Places a failure at one argument's span, where `at_call` takes the arguments of the whole call.
DiagnosticList at(Span span, std::string_view message) {
    return diag::error_at_span_list(span, CompactStr(message));
}

// Used by `pow` and `exp` for a NaN result and by `log` for a result that is NaN or infinite.
constexpr std::string_view kNotReal = "the result is not a real number";

// `abs` converts and takes the magnitude in one cast, so its failures are
// placed at the value.
struct AbsCast {
    using Output = Value;
    // Keeps the kind of the input: a length gives a length, a decimal a decimal. Working inside
    // the cast means that `expect_positional` gets the finished magnitude, and `abs` has nothing
    // left to compute.
    static diag::HintedResult<Value> cast(Value&& v) {
        switch (v.kind()) {
            case ValueKind::Int: {
                const std::int64_t i = v.as_int();
                // -2^63 has no positive counterpart in 64 bits, and negating it would be undefined
                // behaviour, so it has to be caught before the negation below. -2^63 + 1 still
                // works and gives 2^63 - 1.
                if (i == std::numeric_limits<std::int64_t>::min()) {
                    return err(diag::hinted_from_str("the result is too large"));
                }
                return Value::from_int(i < 0 ? -i : i);
            }
            case ValueKind::Float:
                // `fabs` clears the sign bit, so -0.0 becomes 0.0, while a NaN stays a NaN.
                return Value::from_float(std::fabs(v.as_float()));
            case ValueKind::Length: {
                const layout::Length& l = v.as_length();
                // The em part scales with the font size, so the sign of a mixed length such as 1em
                // minus 10pt is not known here. With one part zero, the sign is that of the other
                // part.
                if (!l.abs.is_zero() && !l.em.is_zero()) {
                    return err(diag::hinted_from_str("cannot take absolute value of this length"));
                }
                // At most one part is non-zero by now, so taking both magnitudes separately gives
                // the magnitude of the whole: an em part of -2 with a zero absolute part becomes 2
                // and 0.
                return Value::from_length(layout::Length{layout::Abs::raw(std::fabs(l.abs.to_raw())),
                                                         layout::Em(std::fabs(l.em.get()))});
            }
            case ValueKind::Angle:
                return Value::from_angle(Angle::rad(std::fabs(v.as_angle().to_rad())));
            case ValueKind::Ratio:
                return Value::from_ratio(layout::Ratio(std::fabs(v.as_ratio().get())));
            case ValueKind::Fraction:
                return Value::from_fraction(layout::Fr(std::fabs(v.as_fraction().get())));
            case ValueKind::Decimal:
                return Value::from_decimal(v.as_decimal().abs());
            default:
                return err(cast::expected_found_error(abs_types(), v));
        }
    }
    // One list serves the cast's error, the parameter description and the result type, so a kind
    // added to the switch above needs an entry here too.
    static AcceptedTypes abs_types() {
        return cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kLengthType, &ty::kAngleType,
                                        &ty::kRatioType, &ty::kFractionType, &ty::kDecimalType});
    }
};

// -0.0 counts as zero, because it compares equal to 0.0.
bool is_zero(const cast::IntOrFloat& n) noexcept {
    return n.index() == 0 ? std::get<0>(n) == 0 : std::get<1>(n) == 0.0;
}

// The exponent checks of `pow` and `exp`, at the exponent.
SourceResult<void> check_exponent(const args::Spanned<cast::IntOrFloat>& x) {
    // `float_powi` takes a 32-bit exponent and `checked_ipow` an unsigned 32-bit one. This range
    // check is what lets `pow` narrow the exponent without changing it: 2147483647 passes,
    // 2147483648 fails.
    if (x.v.index() == 0) {
        const std::int64_t n = std::get<0>(x.v);
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
            return err(at(x.span, "exponent is too large"));
        }
    } else {
        const double f = std::get<1>(x.v);
        // `isfinite` is false for NaN as well as for the infinities. Zero is let through and gives
        // a power of one.
        if (f != 0.0 && (!std::isfinite(f) || std::fpclassify(f) == FP_SUBNORMAL)) {
            return err(at(x.span, "exponent may not be infinite, subnormal, or NaN"));
        }
    }
    return morla_utils::ok;
}

// Raises by repeated squaring, one step per bit of the exponent, and gives nothing once a product
// leaves 64 bits. For 3 to the 5 (binary 101), acc becomes 3, base goes to 9 and then 81, and the
// last bit gives 3 * 81 = 243.
std::optional<std::int64_t> checked_ipow(std::int64_t base, std::uint32_t exp) noexcept {
    // The loop ends at the exponent's highest set bit. Zero has no such bit, so it needs its own
    // answer.
    if (exp == 0) return 1;
    std::int64_t acc = 1;
    while (true) {
        if (exp & 1) {
            if (__builtin_mul_overflow(acc, base, &acc)) return std::nullopt;
            // Leaving before the next squaring matters: for 2 to the 62 the base has reached 2^32
            // here, and squaring it once more would report an overflow although the result fits.
            if (exp == 1) return acc;
        }
        exp >>= 1;
        // At least one set bit of the exponent is still ahead, so this square will be a factor of
        // the result. If it overflows, the result does too, and giving up here is correct.
        if (__builtin_mul_overflow(base, base, &base)) return std::nullopt;
    }
}

// Picks the routine by base first and by exponent kind second. Callers must have passed the
// exponent through `check_exponent`, since the integer branch narrows it to 32 bits.
SourceResult<Value> float_pow(const Args& args, double b, const cast::IntOrFloat& x) {
    double r;
    // The comparison is exact, so it matches just the double that the module exports as `e`; a
    // rounded 2.718 takes one of the general branches.
    if (b == std::numbers::e) {
        r = std::exp(to_f64(x));
    } else if (b == 2.0) {
        // An integer exponent is within 32 bits here, so turning it into a double loses nothing.
        r = std::exp2(to_f64(x));
    } else if (x.index() == 0) {
        // In the 32-bit range: checked by check_exponent.
        r = float_powi(b, static_cast<std::int32_t>(std::get<0>(x)));
    } else {
        // A negative base with a fractional exponent gives NaN here: -8.0 to the 0.5 has no real
        // value and fails at the check below.
        r = std::pow(b, std::get<1>(x));
    }
    // A NaN is never a valid power: it fails, whichever branch produced it.
    if (std::isnan(r)) return err(at_call(args, kNotReal));
    // Overflow to infinity is accepted as a float result: 10.0 to the 400 gives inf, not an error.
    return Value::from_float(r);
}

// Keeps the argument's span with its number, so that a later range check can point at the argument
// itself.
SourceResult<args::Spanned<cast::IntOrFloat>> take_number(Args& args, std::string_view name) {
    return args::cast_required_arg_number(args, name);
}

// A plain integer or float is read as radians; a real angle is converted to them. `trig` relies on
// this to treat the three kinds alike.
double angle_radians(const cast::IntFloatOrAngle& a) noexcept {
    switch (a.index()) {
        case 0:
            return static_cast<double>(std::get<0>(a));
        case 1:
            return std::get<1>(a);
        default:
            return std::get<2>(a).to_rad();
    }
}

// The result types are functions because a calc record stores the address of one, not a list.
AcceptedTypes returns_float() { return float_type(); }
AcceptedTypes returns_angle() { return AcceptedTypes::of_type(ty::kAngleType); }
AcceptedTypes returns_abs() { return AbsCast::abs_types(); }
// The result kind of `pow` follows its operands: integers may stay integers or become floats, and
// a decimal base gives a decimal.
AcceptedTypes returns_pow() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kDecimalType});
}
// Feeds the parameter description. `log` itself falls back to its own literal 10.0, so the two
// have to be changed together.
Value default_log_base() { return Value::from_float(10.0); }

// Shared handler for functions defined on the whole real line. It needs no range check, and the
// result of F is returned as it is: sinh of 1000 overflows to inf.
template <double (*F)(double)>
SourceResult<Value> float_fn(Args& args) {
    MORLA_TRY_ASSIGN(double v, args::cast_required_arg_float(args, "value"));
    MORLA_TRY(args.finish());
    return Value::from_float(F(v));
}

// The standard functions are overloaded for several number types. These wrappers give each one a
// single signature whose address can be a template argument of `float_fn`.
double std_sinh(double x) { return std::sinh(x); }
double std_cosh(double x) { return std::cosh(x); }
double std_tanh(double x) { return std::tanh(x); }
double std_asinh(double x) { return std::asinh(x); }
double std_erf(double x) { return std::erf(x); }

// Like `float_fn`, but also accepts an angle, which reaches F in radians.
template <double (*F)(double)>
SourceResult<Value> trig(Args& args) {
    MORLA_TRY_ASSIGN(cast::IntFloatOrAngle a, args::cast_required_arg_angle_or_number(args, "angle"));
    MORLA_TRY(args.finish());
    return Value::from_float(F(angle_radians(a)));
}

// Single-signature wrappers for `trig`, needed for the same reason as those for `float_fn`.
double std_sin(double x) { return std::sin(x); }
double std_cos(double x) { return std::cos(x); }
double std_tan(double x) { return std::tan(x); }

// Shared handler for the inverse functions whose domain ends at -1 and 1. F answers in radians,
// which are wrapped as an angle.
template <double (*F)(double)>
SourceResult<Value> arc(Args& args) {
    MORLA_TRY_ASSIGN(auto value, take_number(args, "value"));
    MORLA_TRY(args.finish());
    const double v = to_f64(value.v);
    // Both bounds are allowed: the arcsine of 1 is a quarter turn. The span kept by `take_number`
    // puts the error on the value, not on the call.
    if (std::fabs(v) > 1.0) return err(at(value.span, "value must be between -1 and 1"));
    return Value::from_angle(Angle::rad(F(v)));
}

// Single-signature wrappers for `arc`.
double std_asin(double x) { return std::asin(x); }
double std_acos(double x) { return std::acos(x); }

}  // namespace

// ---- handlers -----------------------------------------------------------------

SourceResult<Value> abs(Engine&, const Context&, Args& args) {
    // The value that comes out of the cast is already the magnitude, so it can be returned
    // unchanged.
    MORLA_TRY_ASSIGN(Value v, args::expect_positional<AbsCast>(args, "value"));
    MORLA_TRY(args.finish());
    return v;
}

// Three routes, chosen by the base. An integer base with a non-negative integer exponent stays
// exact, an integer or float base otherwise goes through `float_pow`, and a decimal base takes
// integer exponents and stays decimal.
SourceResult<Value> pow(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(cast::Num base, args::cast_required_arg_number_or_decimal_2(args, "base"));
    MORLA_TRY_ASSIGN(auto exponent, take_number(args, "exponent"));
    MORLA_TRY(args.finish());
    // The base's three alternatives are integer, float and decimal, in that order. The switch
    // below reads the same index.
    const bool base_zero = base.index() == 0   ? std::get<0>(base) == 0
                           : base.index() == 1 ? std::get<1>(base) == 0.0
                                               : std::get<2>(base).is_zero();
    // Catches every pairing of zeros, such as an integer 0 with 0.0. Without it `checked_ipow`
    // would answer 1.
    if (base_zero && is_zero(exponent.v)) return err(at_call(args, "zero to the power of zero is undefined"));
    // Has to run before the switch, because the narrowing casts and the negation of n below depend
    // on the 32-bit range.
    MORLA_TRY(check_exponent(exponent));
    const cast::IntOrFloat& x = exponent.v;
    switch (base.index()) {
        case 0: {
            const std::int64_t b = std::get<0>(base);
            // A negative integer exponent leaves the integers: 2 to the -2 goes through
            // `float_pow` and gives 0.25.
            if (x.index() == 0 && std::get<0>(x) >= 0) {
                std::optional<std::int64_t> r = checked_ipow(b, static_cast<std::uint32_t>(std::get<0>(x)));
                // An overflow is an error and does not fall back to floats: the integer 2 to the
                // 63 fails, while 2.0 to the 63 gives a float.
                if (!r) return err(at_call(args, "the result is too large"));
                return Value::from_int(*r);
            }
            return float_pow(args, static_cast<double>(b), x);
        }
        case 1:
            return float_pow(args, std::get<1>(base), x);
        default: {
            // Decimals and floats are not mixed implicitly. The conflict lies between two
            // arguments, so the error covers the whole call.
            if (x.index() == 1)
                return err(diag::error_at_span_list_lib(args.span, diag::decimal_float_mismatch()));
            const Decimal& b = std::get<2>(base);
            const std::int64_t n = std::get<0>(x);
            std::optional<Decimal> r;
            // For a negative exponent the positive power is computed first and then inverted: 2 to
            // the -3 gives 8, then 1 / 8 = 0.125. Negating n cannot overflow, as it came through
            // the 32-bit check.
            if (n >= 0) {
                r = b.checked_powi(n);
            } else if (std::optional<Decimal> p = b.checked_powi(-n)) {
                r = Decimal::from_i64(1).checked_div(*p);
            }
            // Empty when either the power or the division that inverts it failed; both get the
            // same message.
            if (!r) return err(at_call(args, "the result is too large"));
            return Value::from_decimal(*r);
        }
    }
}

// Shares the exponent limits of `pow`, so an infinite exponent is refused. A finite one may still
// overflow: exp of 1000 gives inf.
SourceResult<Value> exp(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto exponent, take_number(args, "exponent"));
    MORLA_TRY(args.finish());
    MORLA_TRY(check_exponent(exponent));
    const double r = std::exp(to_f64(exponent.v));
    if (std::isnan(r)) return err(at_call(args, kNotReal));
    return Value::from_float(r);
}

SourceResult<Value> sqrt(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto value, take_number(args, "value"));
    MORLA_TRY(args.finish());
    const double v = to_f64(value.v);
    // Only values strictly below zero are refused. -0.0 is not below zero, and its square root is
    // -0.0.
    if (v < 0.0) return err(at(value.span, "cannot take square root of negative number"));
    return Value::from_float(std::sqrt(v));
}

// Computes the root as a power with exponent 1 / n, and handles the sign of the radicand itself,
// because `std::pow` has no real result for a negative base with a fractional exponent.
SourceResult<Value> root(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(double r, args::cast_required_arg_float(args, "radicand"));
    MORLA_TRY_ASSIGN(auto index, args::expect_positional<args::WithSpan<I64Cast>>(args, "index"));
    MORLA_TRY(args.finish());
    const std::int64_t n = index.v;
    // Stops 1 / n from becoming infinite below. The span of the index places this error and the
    // one for even roots.
    if (n == 0) return err(at(index.span, "cannot take the 0th root of a number"));
    // A negative index is fine and gives the reciprocal root: 8 with index -3 becomes 8 to the
    // -1/3, about 0.5.
    const double inv = 1.0 / static_cast<double>(n);
    // NaN is let in here on purpose of the test: it fails `r >= 0.0` and would otherwise end up as
    // an error about even roots.
    if (r >= 0.0 || std::isnan(r)) return Value::from_float(std::pow(r, inv));
    // An odd root keeps the sign, so it is taken from the magnitude and negated: -27 with index 3
    // gives about -3. Comparing with `!= 0` also covers negative odd indices, whose remainder is
    // -1.
    if (n % 2 != 0) return Value::from_float(-std::pow(-r, inv));
    return err(at(index.span, "negative numbers do not have a real nth root when n is even"));
}

SourceResult<Value> sin(Engine&, const Context&, Args& args) { return trig<&std_sin>(args); }
SourceResult<Value> cos(Engine&, const Context&, Args& args) { return trig<&std_cos>(args); }
SourceResult<Value> tan(Engine&, const Context&, Args& args) { return trig<&std_tan>(args); }
SourceResult<Value> asin(Engine&, const Context&, Args& args) { return arc<&std_asin>(args); }
SourceResult<Value> acos(Engine&, const Context&, Args& args) { return arc<&std_acos>(args); }

// The arctangent exists for every real number, so no range check or span is needed.
SourceResult<Value> atan(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(cast::IntOrFloat v, args::cast_required_arg_number_2(args, "value"));
    MORLA_TRY(args.finish());
    return Value::from_angle(Angle::rad(std::atan(to_f64(v))));
}

// Arguments arrive as x and then y, while `std::atan2` wants y first, so the call swaps them. With
// x = 0 and y = 1 the result is a quarter turn; without the swap it would be zero.
SourceResult<Value> atan2(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(cast::IntOrFloat x, args::cast_required_arg_number_2(args, "x"));
    MORLA_TRY_ASSIGN(cast::IntOrFloat y, args::cast_required_arg_number_2(args, "y"));
    MORLA_TRY(args.finish());
    return Value::from_angle(Angle::rad(std::atan2(to_f64(y), to_f64(x))));
}

SourceResult<Value> sinh(Engine&, const Context&, Args& args) { return float_fn<&std_sinh>(args); }
SourceResult<Value> cosh(Engine&, const Context&, Args& args) { return float_fn<&std_cosh>(args); }
SourceResult<Value> tanh(Engine&, const Context&, Args& args) { return float_fn<&std_tanh>(args); }
SourceResult<Value> asinh(Engine&, const Context&, Args& args) { return float_fn<&std_asinh>(args); }

SourceResult<Value> acosh(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(args::Spanned<double> value, args::cast_required_arg_value_float(args));
    MORLA_TRY(args.finish());
    // The bound itself is allowed and gives 0; below it there is no real result.
    if (value.v < 1.0) return err(at(value.span, "value must be greater than or equal to 1"));
    return Value::from_float(std::acosh(value.v));
}

SourceResult<Value> atanh(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(args::Spanned<double> value, args::cast_required_arg_value_float(args));
    MORLA_TRY(args.finish());
    // The bounds are excluded, because the function grows to infinity at both.
    if (std::fabs(value.v) >= 1.0) return err(at(value.span, "value must be between -1 and 1 (exclusive)"));
    // Computes on the magnitude and puts the sign back, so opposite inputs give exactly opposite
    // results: 0.5 gives about 0.549 and -0.5 the same with a minus. The sign of -0.0 survives
    // too.
    return Value::from_float(std::copysign(std::atanh(std::fabs(value.v)), value.v));
}

SourceResult<Value> log(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto value, take_number(args, "value"));
    // The base stays optional here, so that an error about it can use its span.
    MORLA_TRY_ASSIGN(std::optional<args::Spanned<double>> base, args::cast_named_arg_float(args, "base"));
    MORLA_TRY(args.finish());
    const double v = to_f64(value.v);
    if (v <= 0.0) return err(at(value.span, "value must be strictly positive"));
    const double b = base ? base->v : 10.0;
    // Reading the span of `base` is valid in this branch: without a given base, b is 10.0, which
    // passes all these tests. A base of 1 or below zero gets past them and is caught by the check
    // on the result.
    if (b == 0.0 || !std::isfinite(b) || std::fpclassify(b) == FP_SUBNORMAL) {
        return err(at(base->span, "base may not be zero, NaN, infinite, or subnormal"));
    }
    double r;
    // The dedicated functions are more accurate than a quotient of logarithms: for 1000 in base
    // 10, `log10` gives 3, while dividing the two natural logarithms gives 2.9999999999999996.
    if (b == std::numbers::e) {
        r = std::log(v);
    } else if (b == 2.0) {
        r = std::log2(v);
    } else if (b == 10.0) {
        r = std::log10(v);
    } else {
        r = std::log(v) / std::log(b);
    }
    // Base 1 divides by a logarithm of zero and a negative base has a NaN logarithm; both end
    // here, as does a NaN value. The cause may be either argument, so the whole call is blamed.
    if (!std::isfinite(r)) return err(at_call(args, kNotReal));
    return Value::from_float(r);
}

SourceResult<Value> ln(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto value, take_number(args, "value"));
    MORLA_TRY(args.finish());
    const double v = to_f64(value.v);
    // Zero is refused along with the negative numbers, since its logarithm would be -inf.
    if (v <= 0.0) return err(at(value.span, "value must be strictly positive"));
    const double r = std::log(v);
    if (std::isinf(r)) return err(at_call(args, "result close to -inf"));
    return Value::from_float(r);
}

SourceResult<Value> erf(Engine&, const Context&, Args& args) { return float_fn<&std_erf>(args); }

// ---- parameter lists ----------------------------------------------------------

std::vector<ParamInfo> abs_params() {
    return {param_positional("value", AbsCast::abs_types(), "The value whose absolute value to calculate.",
                             "abs::value")};
}
// The record macro finds this list by its name, the function's name plus `_params`. The entries
// follow the order in which the handler takes its arguments, and their types repeat what its casts
// accept.
std::vector<ParamInfo> pow_params() {
    return {param_positional("base", number_or_decimal_types(), "The base of the power.", "pow::base"),
            param_positional("exponent", number_types(), "The exponent of the power.", "pow::exponent")};
}
std::vector<ParamInfo> exp_params() {
    return {param_positional("exponent", number_types(), "The exponent of the power.", "exp::exponent")};
}
std::vector<ParamInfo> sqrt_params() {
    return {param_positional("value", number_types(),
                             "The number whose square root to calculate. Must be non-negative.",
                             "sqrt::value")};
}
std::vector<ParamInfo> root_params() {
    return {
        param_positional("radicand", float_type(), "The expression to take the root of.", "root::radicand"),
        param_positional("index", detail::int_type(), "Which root of the radicand to take.", "root::index")};
}
// The three kinds are those that `angle_radians` tells apart. The cosine and tangent lists must
// stay equal to this one, as the handlers share `trig`.
std::vector<ParamInfo> sin_params() {
    return {param_positional("angle",
                             cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kAngleType}),
                             "The angle whose sine to calculate.", "sin::angle")};
}
std::vector<ParamInfo> cos_params() {
    return {param_positional("angle",
                             cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kAngleType}),
                             "The angle whose cosine to calculate.", "cos::angle")};
}
std::vector<ParamInfo> tan_params() {
    return {param_positional("angle",
                             cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kAngleType}),
                             "The angle whose tangent to calculate.", "tan::angle")};
}
std::vector<ParamInfo> asin_params() {
    return {param_positional("value", number_types(),
                             "The number whose arcsine to calculate. Must be between -1 and 1.",
                             "asin::value")};
}
std::vector<ParamInfo> acos_params() {
    return {param_positional("value", number_types(),
                             "The number whose arccosine to calculate. Must be between -1 and 1.",
                             "acos::value")};
}
std::vector<ParamInfo> atan_params() {
    return {param_positional("value", number_types(), "The number whose arctangent to calculate.",
                             "atan::value")};
}
// x comes before y, as in the handler and unlike the C++ function.
std::vector<ParamInfo> atan2_params() {
    return {param_positional("x", number_types(), "The X coordinate.", "atan2::x"),
            param_positional("y", number_types(), "The Y coordinate.", "atan2::y")};
}
std::vector<ParamInfo> sinh_params() {
    return {param_positional("value", float_type(),
                             "The hyperbolic angle whose hyperbolic sine to calculate.", "sinh::value")};
}
std::vector<ParamInfo> cosh_params() {
    return {param_positional("value", float_type(),
                             "The hyperbolic angle whose hyperbolic cosine to calculate.", "cosh::value")};
}
std::vector<ParamInfo> tanh_params() {
    return {param_positional("value", float_type(),
                             "The hyperbolic angle whose hyperbolic tangent to calculate.", "tanh::value")};
}
std::vector<ParamInfo> asinh_params() {
    return {param_positional("value", float_type(), "The number whose inverse hyperbolic sine to calculate.",
                             "asinh::value")};
}
std::vector<ParamInfo> acosh_params() {
    return {param_positional("value", float_type(),
                             "The number whose inverse hyperbolic cosine to calculate. Must be at least 1.",
                             "acosh::value")};
}
std::vector<ParamInfo> atanh_params() {
    return {
        param_positional("value", float_type(),
                         "The number whose inverse hyperbolic tangent to calculate. Must be between -1 and 1 "
                         "(exclusive).",
                         "atanh::value")};
}
// The base is the one named parameter in this half of the module. Its default is given as a
// function, not as a value.
std::vector<ParamInfo> log_params() {
    return {
        param_positional("value", number_types(),
                         "The number whose logarithm to calculate. Must be strictly positive.", "log::value"),
        native::param_named("base", float_type(), "The base of the logarithm. May not be zero.",
                            &default_log_base, "log::base")};
}
std::vector<ParamInfo> ln_params() {
    return {param_positional("value", number_types(),
                             "The number whose logarithm to calculate. Must be strictly positive.",
                             "ln::value")};
}
std::vector<ParamInfo> erf_params() {
    return {param_positional("value", float_type(), "The number whose error function to calculate.",
                             "erf::value")};
}

// ---- records ------------------------------------------------------------------

MORLA_CALC_RECORD(abs, "abs", "Absolute", "Calculates the absolute value of a numeric value.", returns_abs)
MORLA_CALC_RECORD(pow, "pow", "Power", "Raises a value to some exponent.", returns_pow)
MORLA_CALC_RECORD(exp, "exp", "Exponential", "Raises a value to some exponent of e.", returns_float)
MORLA_CALC_RECORD(sqrt, "sqrt", "Square Root", "Calculates the square root of a number.", returns_float)
MORLA_CALC_RECORD(root, "root", "Root", "Calculates the real nth root of a number.", returns_float)
MORLA_CALC_RECORD(sin, "sin", "Sine",
                  "Calculates the sine of an angle. When called with an integer or a float, they will be "
                  "interpreted as radians.",
                  returns_float)
MORLA_CALC_RECORD(cos, "cos", "Cosine",
                  "Calculates the cosine of an angle. When called with an integer or a float, they will be "
                  "interpreted as radians.",
                  returns_float)
MORLA_CALC_RECORD(tan, "tan", "Tangent",
                  "Calculates the tangent of an angle. When called with an integer or a float, they will be "
                  "interpreted as radians.",
                  returns_float)
MORLA_CALC_RECORD(asin, "asin", "Arcsine", "Calculates the arcsine of a number.", returns_angle)
MORLA_CALC_RECORD(acos, "acos", "Arccosine", "Calculates the arccosine of a number.", returns_angle)
MORLA_CALC_RECORD(atan, "atan", "Arctangent", "Calculates the arctangent of a number.", returns_angle)
MORLA_CALC_RECORD(
    atan2, "atan2", "Four-quadrant Arctangent",
    "Calculates the four-quadrant arctangent of a coordinate. The argument order is `atan2(x, y)`, "
    "not `atan2(y, x)`.",
    returns_angle)
MORLA_CALC_RECORD(sinh, "sinh", "Hyperbolic Sine", "Calculates the hyperbolic sine of a hyperbolic angle.",
                  returns_float)
MORLA_CALC_RECORD(
    cosh, "cosh", "Hyperbolic Cosine",
    "Calculates the hyperbolic cosine of a hyperbolic angle.\n\nThe hyperbolic cosine of $x$ is "
    "defined as follows:\n$ (e^x + e^(-x)) / 2 $\n\n```example\n#calc.cosh(0) \\\n#calc.cosh(1.5)\n```",
    returns_float)
MORLA_CALC_RECORD(
    tanh, "tanh", "Hyperbolic Tangent",
    "Calculates the hyperbolic tangent of a hyperbolic angle.\n\nThe hyperbolic tangent of $x$ is "
    "defined as follows:\n$ (e^x - e^(-x)) / (e^x + e^(-x)) $\n\n```example\n#calc.tanh(0) \\\n"
    "#calc.tanh(1.5)\n```",
    returns_float)
MORLA_CALC_RECORD(
    asinh, "asinh", "Inverse Hyperbolic Sine",
    "Calculates the inverse hyperbolic sine of a number.\n\nThe inverse hyperbolic sine of $x$ is "
    "defined as follows:\n$ ln(x + sqrt(x^2 + 1)) $\n\n```example\n#calc.asinh(0) \\\n"
    "#calc.asinh(1)\n```",
    returns_float)
MORLA_CALC_RECORD(acosh, "acosh", "Inverse Hyperbolic Cosine",
                  "Calculates the inverse hyperbolic cosine of a number.", returns_float)
MORLA_CALC_RECORD(atanh, "atanh", "Inverse Hyperbolic Tangent",
                  "Calculates the inverse hyperbolic tangent of a number.", returns_float)
MORLA_CALC_RECORD(
    log, "log", "Logarithm",
    "Calculates the logarithm of a number. If the base is not specified, the logarithm is calculated "
    "in base 10.",
    returns_float)
MORLA_CALC_RECORD(ln, "ln", "Natural Logarithm", "Calculates the natural logarithm of a number.",
                  returns_float)
MORLA_CALC_RECORD(erf, "erf", "Error Function", "Calculates the error function of a number.", returns_float)

// ---- the module ---------------------------------------------------------------

module::Module define_calc_module() {
    scope::Scope s(scope::Category::Foundations);
    // Joins the functions of both halves of the module. A record takes effect in scripts by being
    // listed here, so a new function needs an entry as well as its record.
    for (const NativeFuncRecord* r :
         {&abs_record,   &pow_record,        &exp_record,        &sqrt_record,  &root_record,  &sin_record,
          &cos_record,   &tan_record,        &asin_record,       &acos_record,  &atan_record,  &atan2_record,
          &sinh_record,  &cosh_record,       &tanh_record,       &asinh_record, &acosh_record, &atanh_record,
          &log_record,   &ln_record,         &erf_record,        &fact_record,  &perm_record,  &binom_record,
          &gcd_record,   &lcm_record,        &floor_record,      &ceil_record,  &trunc_record, &fract_record,
          &round_record, &clamp_record,      &min_record,        &max_record,   &even_record,  &odd_record,
          &rem_record,   &div_euclid_record, &rem_euclid_record, &quo_record,   &norm_record}) {
        s.define_native(*r);
    }
    s.define_value("inf", Value::from_float(std::numeric_limits<double>::infinity()));
    s.define_value("pi", Value::from_float(std::numbers::pi));
    // Doubling a double is exact, so `tau` is exactly twice the `pi` defined above.
    s.define_value("tau", Value::from_float(2.0 * std::numbers::pi));
    // The same constant that `pow` and `log` compare their base with, so passing it as a base
    // selects the exponential and natural logarithm routines.
    s.define_value("e", Value::from_float(std::numbers::e));
    // The finished scope is moved into the module, so definitions have to come before this line.
    return module::module_from_scope("calc", std::move(s));
}

// Repeated squaring with a signed exponent. For 2.0 to the -3, r starts at 2, n goes from -3 to
// -1, x becomes 4 and r becomes 8; the final reciprocal gives 0.125.
double float_powi(double x, std::int32_t n) noexcept {
    // The remainder of a negative odd n is -1, so the test has to be `!= 0` and not `== 1`.
    double r = n % 2 != 0 ? x : 1.0;
    const bool negative = n < 0;
    // Division rounds toward zero, so a non-zero n ends at 1 or -1 from either side, with its last
    // bit already multiplied in. As n is never negated, the smallest 32-bit value works too.
    while (n != -1 && n != 0 && n != 1) {
        n /= 2;
        x *= x;
        if (n % 2 != 0) r *= x;
    }
    if (negative) r = 1.0 / r;
    return std::isnan(r) ? 0.0 : r;
}

}  // namespace morla_library::foundations::calc
