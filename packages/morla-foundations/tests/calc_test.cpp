// The calc module: assembly and every function's results and messages.
#include "morla_library/foundations/numbers/calc.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "numbers_test_util.hpp"

namespace {

using namespace numbers_test;
namespace calc = morla_library::foundations::calc;
using morla_library::layout::Abs;
using morla_library::layout::Angle;
using morla_library::layout::Em;
using morla_library::layout::Length;

// The lowest value has no positive counterpart: its magnitude is 2^63, one more than the largest
// 64-bit integer. Negating it, or dividing it by -1, therefore has no result that fits.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The hint expected wherever a decimal meets a float or is given to a function that takes floats.
// Hints are passed to `expect_error` apart from the message, so both are pinned.
const std::vector<std::string> kDecimalHint = {
    "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"};

void expect_angle(const SourceResult<Value>& r, double radians, double tol = 1e-15) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // checks still run. The kind is checked before the value is read as an angle, and the
    // tolerance is absolute, in radians.
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    ASSERT_EQ(r.value().kind(), ValueKind::Angle);
    EXPECT_NEAR(r.value().as_angle().to_rad(), radians, tol);
}

TEST(CalcModuleTest, MembersInListingOrder) {
    module::Module m = calc::define_calc_module();
    EXPECT_EQ(m.name()->view(), "calc");
    std::vector<std::string> names;
    for (const auto& e : m.scope().entries()) names.push_back(e.name.to_string());
    // The listing order is part of the expectation, so a new member has to be added here at its
    // own place. Scope names use hyphens, whereas the record's qualified name checked below keeps
    // the underscore: "div-euclid" against "div_euclid".
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "abs",  "pow",        "exp",        "sqrt",  "root",  "sin",   "cos",   "tan",   "asin",
                  "acos", "atan",       "atan2",      "sinh",  "cosh",  "tanh",  "asinh", "acosh", "atanh",
                  "log",  "ln",         "erf",        "fact",  "perm",  "binom", "gcd",   "lcm",   "floor",
                  "ceil", "trunc",      "fract",      "round", "clamp", "min",   "max",   "even",  "odd",
                  "rem",  "div-euclid", "rem-euclid", "quo",   "norm",  "inf",   "pi",    "tau",   "e"}));
    // The constants are compared exactly, without a tolerance, since each literal has enough
    // digits to identify one double.
    EXPECT_EQ(m.scope().get("pi")->value.as_float(), 3.141592653589793);
    EXPECT_EQ(m.scope().get("tau")->value.as_float(), 6.283185307179586);
    EXPECT_EQ(m.scope().get("e")->value.as_float(), 2.718281828459045);
    EXPECT_EQ(m.scope().get("inf")->value.as_float(), kInf);
    EXPECT_EQ(calc::rem_euclid_record.keywords.size(), 2u);
    EXPECT_EQ(calc::div_euclid_record.qualified_name, "div_euclid");
    EXPECT_EQ(calc::norm_record.title, "\U0001D45D-Norm");
}

TEST(CalcTest, Abs) {
    expect_int(call(&calc::abs, {I(-5)}), 5);
    expect_float(call(&calc::abs, {F(-0.0)}), 0.0);
    expect_float(call(&calc::abs, {F(NAN)}), NAN);
    expect_decimal(call(&calc::abs, {D("-2.5")}), "2.5");
    // The magnitude 2^63 does not fit. The error points at the argument, span 10, where most other
    // overflows in these tests point at the call.
    expect_error(call(&calc::abs, {I(kMin)}), "the result is too large", 10);
    auto em = call(&calc::abs, {Value::from_length(Length::from_em(Em(-2.0)))});
    ASSERT_TRUE(em.is_ok());
    EXPECT_EQ(em.value().as_length(), Length::from_em(Em(2.0)));
    // The sign of 1pt - 2em depends on the font size: at 10pt it is -19pt, at 0.1pt it is 0.8pt. A
    // length with just one of the two parts, such as -2em above, has no such problem.
    expect_error(call(&calc::abs, {Value::from_length(Length{Abs::pt(1.0), Em(-2.0)})}),
                 "cannot take absolute value of this length", 10);
    expect_angle(call(&calc::abs, {Value::from_angle(Angle::rad(-1.5))}), 1.5);
    expect_error(call(&calc::abs, {S("x")}),
                 "expected integer, float, length, angle, ratio, fraction, or decimal, found string", 10);
}

TEST(CalcTest, PowOfIntegersAndFloats) {
    expect_int(call(&calc::pow, {I(2), I(3)}), 8);
    expect_int(call(&calc::pow, {I(7), I(0)}), 1);
    // The range is not symmetric: (-2)^63 is exactly the lowest integer and fits, while 2^63
    // further down is one too many and fails.
    expect_int(call(&calc::pow, {I(-2), I(63)}), kMin);
    // A negative exponent turns an integer power into a float, as 2^-1 = 0.5 is not an integer.
    expect_float(call(&calc::pow, {I(2), I(-1)}), 0.5);
    expect_float(call(&calc::pow, {I(0), F(0.5)}), 0.0);
    expect_float(call(&calc::pow, {F(-8.0), I(3)}), -512.0);
    expect_float(call(&calc::pow, {F(NAN), I(2)}), 0.0);
    expect_float(call(&calc::pow, {F(NAN), I(-1)}), 0.0);
    // A float power that exceeds the range of a double becomes infinity, whereas an integer power
    // that exceeds its range is an error.
    expect_float(call(&calc::pow, {F(10.0), I(400)}), kInf);
    // For the bases e and 2 the expected values come from `std::exp` and `std::exp2`, whose last
    // bits may differ from those of a general power.
    expect_float(call(&calc::pow, {F(std::numbers::e), F(2.0)}), std::exp(2.0));
    expect_float(call(&calc::pow, {F(2.0), F(0.5)}), std::exp2(0.5));
    expect_error(call(&calc::pow, {I(2), I(63)}), "the result is too large", kCall);
    // Both operands zero is refused for integers, floats and mixes of them, negative zero
    // included. The fault lies in the pair, so the error is placed at the call.
    expect_error(call(&calc::pow, {I(0), I(0)}), "zero to the power of zero is undefined", kCall);
    expect_error(call(&calc::pow, {F(0.0), I(0)}), "zero to the power of zero is undefined", kCall);
    expect_error(call(&calc::pow, {F(-0.0), F(-0.0)}), "zero to the power of zero is undefined", kCall);
    // 2^31 is one more than a signed 32-bit integer can hold. Faults of the exponent alone are
    // reported at its own span, 20.
    expect_error(call(&calc::pow, {I(2), I(std::int64_t(1) << 31)}), "exponent is too large", 20);
    expect_error(call(&calc::pow, {I(2), F(kInf)}), "exponent may not be infinite, subnormal, or NaN", 20);
    expect_error(call(&calc::pow, {I(2), F(NAN)}), "exponent may not be infinite, subnormal, or NaN", 20);
    // 5e-324 is the smallest positive double and is subnormal, so it is turned away although it is
    // finite and not zero.
    expect_error(call(&calc::pow, {I(2), F(5e-324)}), "exponent may not be infinite, subnormal, or NaN", 20);
}

// A NaN power is never turned into a number: it fails, whether the exponent
// is a float or an integer.
TEST(CalcTest, PowFailsOnNanResults) {
    expect_error(call(&calc::pow, {F(-8.0), F(0.5)}), "the result is not a real number", kCall);
    expect_error(call(&calc::pow, {F(NAN), F(0.5)}), "the result is not a real number", kCall);
}

TEST(CalcTest, PowOfDecimals) {
    expect_decimal(call(&calc::pow, {D("2.5"), I(2)}), "6.25");
    // A negative exponent keeps a decimal a decimal: 2^-2 is 0.25, with no step through floats.
    // The same exponent on zero would divide by zero, and that is reported below as a result that
    // is too large.
    expect_decimal(call(&calc::pow, {D("2"), I(-2)}), "0.25");
    expect_decimal(call(&calc::pow, {D("2"), I(0)}), "1");
    expect_error(call(&calc::pow, {D("2.5"), F(0.5)}), "cannot apply this operation to a decimal and a float",
                 kCall, kDecimalHint);
    expect_error(call(&calc::pow, {D("10"), I(40)}), "the result is too large", kCall);
    expect_error(call(&calc::pow, {D("0"), I(-1)}), "the result is too large", kCall);
    expect_error(call(&calc::pow, {D("0"), I(0)}), "zero to the power of zero is undefined", kCall);
}

TEST(CalcTest, ExpSqrtRoot) {
    expect_float(call(&calc::exp, {I(1)}), 2.718281828459045);
    // e^1000 is beyond the range of a double and comes back as infinity, not as an error.
    expect_float(call(&calc::exp, {I(1000)}), kInf);
    // The exponent is checked before the computation, so minus infinity fails even though the
    // mathematical limit is 0.
    expect_error(call(&calc::exp, {F(-kInf)}), "exponent may not be infinite, subnormal, or NaN", 10);
    expect_error(call(&calc::exp, {I(std::int64_t(1) << 40)}), "exponent is too large", 10);
    expect_float(call(&calc::sqrt, {I(4)}), 2.0);
    // NaN is not less than zero, so it gets past the check for negative numbers and comes out as
    // NaN.
    expect_float(call(&calc::sqrt, {F(NAN)}), NAN);
    expect_error(call(&calc::sqrt, {I(-1)}), "cannot take square root of negative number", 10);
    // An odd index has a real root for a negative number, but `std::pow` with a fractional
    // exponent gives NaN for a negative base, so the sign needs handling of its own.
    expect_float_near(call(&calc::root, {F(-8.0), I(3)}), -2.0, 1e-15);
    // A negative index gives the reciprocal root: 4^(-1/2) = 0.5.
    expect_float(call(&calc::root, {F(4.0), I(-2)}), 0.5);
    expect_float_near(call(&calc::root, {I(27), I(3)}), 3.0, 1e-15);
    // The error is placed at the index, span 20, and not at the negative number, since an odd
    // index would have been accepted.
    expect_error(call(&calc::root, {F(-8.0), I(2)}),
                 "negative numbers do not have a real nth root when n is even", 20);
    expect_error(call(&calc::root, {F(8.0), I(0)}), "cannot take the 0th root of a number", 20);
    expect_error(call(&calc::root, {F(8.0), F(2.0)}), "expected integer, found float", 20);
}

TEST(CalcTest, Trigonometry) {
    expect_float(call(&calc::sin, {I(0)}), 0.0);
    expect_float(call(&calc::cos, {Value::from_angle(Angle::rad(0.0))}), 1.0);
    // Compared with a tolerance, because 45 degrees in radians is pi/4 and no double holds that
    // exactly.
    expect_float_near(call(&calc::tan, {Value::from_angle(Angle::deg(45.0))}), 1.0);
    expect_error(call(&calc::sin, {S("x")}), "expected integer, float, or angle, found string", 10);
    expect_error(call(&calc::sin, {}), "missing argument: angle", kCall);
    expect_angle(call(&calc::asin, {I(1)}), std::numbers::pi / 2);
    expect_error(call(&calc::asin, {F(1.5)}), "value must be between -1 and 1", 10);
    // NaN lies neither below -1 nor above 1, so it passes the range check, and the result reads as
    // an angle of 0.
    expect_angle(call(&calc::acos, {F(NAN)}), 0.0);
    expect_angle(call(&calc::atan, {I(1)}), std::numbers::pi / 4);
    // The order is x first and then y, the reverse of `std::atan2`. Equal arguments cannot show
    // this, but the next two lines do: (-1, 0) points left and gives pi, (0, 1) points up and
    // gives pi/2.
    expect_angle(call(&calc::atan2, {I(1), I(1)}), std::numbers::pi / 4);
    expect_angle(call(&calc::atan2, {I(-1), I(0)}), std::numbers::pi);
    expect_angle(call(&calc::atan2, {I(0), I(1)}), std::numbers::pi / 2);
}

TEST(CalcTest, SinhAcoshAtanhErf) {
    expect_float(call(&calc::sinh, {I(0)}), 0.0);
    expect_error(call(&calc::acosh, {F(0.5)}), "value must be greater than or equal to 1", 10);
    // The lower bound 1 belongs to the domain of acosh, where the result is 0. For atanh the
    // bounds -1 and 1 are excluded, as the function grows without limit towards them.
    expect_float(call(&calc::acosh, {I(1)}), 0.0);
    expect_float(call(&calc::acosh, {F(NAN)}), NAN);
    expect_error(call(&calc::atanh, {I(1)}), "value must be between -1 and 1 (exclusive)", 10);
    expect_error(call(&calc::atanh, {F(-1.0)}), "value must be between -1 and 1 (exclusive)", 10);
    auto pos = call(&calc::atanh, {F(0.5)});
    auto neg = call(&calc::atanh, {F(-0.5)});
    ASSERT_TRUE(pos.is_ok() && neg.is_ok());
    // The two results must mirror each other to the last bit. A formula that rounds differently
    // for x and -x would pass a check with a tolerance but fail this one.
    EXPECT_EQ(neg.value().as_float(), -pos.value().as_float());
    expect_float(call(&calc::erf, {I(0)}), 0.0);
    expect_float_near(call(&calc::erf, {F(1.0)}), 0.8427007929497149);
}

// cosh, tanh and asinh: values, special values, parity and argument errors.
TEST(CalcTest, HyperbolicFamily) {
    expect_float(call(&calc::cosh, {I(0)}), 1.0);
    expect_float(call(&calc::tanh, {I(0)}), 0.0);
    expect_float(call(&calc::asinh, {I(0)}), 0.0);
    expect_float(call(&calc::tanh, {F(-0.0)}), -0.0);
    expect_float(call(&calc::asinh, {F(-0.0)}), -0.0);
    expect_float_near(call(&calc::cosh, {F(1.5)}), 2.352409615243247);
    expect_float_near(call(&calc::tanh, {F(1.5)}), 0.9051482536448664);
    expect_float_near(call(&calc::asinh, {I(1)}), 0.881373587019543);
    expect_float(call(&calc::cosh, {I(2)}), std::cosh(2.0));
    EXPECT_EQ(call(&calc::cosh, {I(-3)}).value().as_float(), call(&calc::cosh, {I(3)}).value().as_float());
    EXPECT_EQ(call(&calc::tanh, {I(-1)}).value().as_float(), -call(&calc::tanh, {I(1)}).value().as_float());
    // Large inputs behave differently in the two functions: cosh overflows to infinity, while tanh
    // settles at exactly 1 or -1.
    expect_float(call(&calc::cosh, {I(1000)}), kInf);
    expect_float(call(&calc::cosh, {F(-kInf)}), kInf);
    expect_float(call(&calc::tanh, {I(1000)}), 1.0);
    expect_float(call(&calc::tanh, {F(-kInf)}), -1.0);
    expect_float(call(&calc::asinh, {F(-kInf)}), -kInf);
    expect_float(call(&calc::asinh, {F(NAN)}), NAN);
    // These functions take plain numbers and refuse an angle, unlike `sin`, `cos` and `tan`.
    expect_error(call(&calc::cosh, {Value::from_angle(Angle::rad(1.0))}), "expected float, found angle", 10);
    expect_error(call(&calc::tanh, {S("a")}), "expected float, found string", 10);
    expect_error(call(&calc::asinh, {Value::none()}), "expected float, found none", 10);
    // A decimal is not converted silently, as that could lose digits; the hint names the explicit
    // cast.
    expect_error(call(&calc::cosh, {D("1")}), "expected float, found decimal", 10, kDecimalHint);
    expect_error(call(&calc::cosh, {}), "missing argument: value", kCall);
    // The error covers the whole argument, span 11, and not just its value, span 10, because the
    // name is what has to go.
    expect_error(call(&calc::cosh, {}, {{"value", I(1)}}), "the argument `value` is positional", 11,
                 {"try removing `value:`"});
    expect_error(call(&calc::cosh, {I(1), I(2)}), "unexpected argument", 21);
    // With two faults, the wrong type of the first argument is found before the surplus second
    // one, and it is the one expected here.
    expect_error(call(&calc::cosh, {S("a"), I(2)}), "expected float, found string", 10);
    const auto params = native::native_params(calc::cosh_record);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "value");
    // A parameter's qualified name is the function's name, two colons and the parameter's own
    // name.
    EXPECT_EQ(params[0].qualified_name, "cosh::value");
    EXPECT_EQ(params[0].docs, "The hyperbolic angle whose hyperbolic cosine to calculate.");
    EXPECT_TRUE(params[0].positional && params[0].required && !params[0].named && !params[0].variadic);
    EXPECT_EQ(calc::asinh_record.title, "Inverse Hyperbolic Sine");
    EXPECT_EQ(calc::tanh_record.qualified_name, "tanh");
}

TEST(CalcTest, Logarithms) {
    // Without a `base` the logarithm is to base 10, so 100 gives 2.
    expect_float(call(&calc::log, {I(100)}), 2.0);
    expect_float(call(&calc::log, {I(8)}, {{"base", F(2.0)}}), 3.0);
    expect_float(call(&calc::log, {F(std::numbers::e)}, {{"base", F(std::numbers::e)}}), 1.0);
    expect_float_near(call(&calc::log, {I(27)}, {{"base", I(3)}}), 3.0);
    // Bases 1 and -2 pass the check of the argument and fail on the result: ln 1 is 0, so the
    // quotient is not finite, and ln of -2 is NaN. The error therefore sits at the call, whereas
    // base 0 and an infinite base are refused at their own span, 20.
    expect_error(call(&calc::log, {I(8)}, {{"base", I(1)}}), "the result is not a real number", kCall);
    expect_error(call(&calc::log, {I(8)}, {{"base", I(-2)}}), "the result is not a real number", kCall);
    expect_error(call(&calc::log, {F(NAN)}), "the result is not a real number", kCall);
    expect_error(call(&calc::log, {I(8)}, {{"base", I(0)}}),
                 "base may not be zero, NaN, infinite, or subnormal", 20);
    expect_error(call(&calc::log, {I(8)}, {{"base", F(kInf)}}),
                 "base may not be zero, NaN, infinite, or subnormal", 20);
    expect_error(call(&calc::log, {I(0)}), "value must be strictly positive", 10);
    expect_float(call(&calc::ln, {F(std::numbers::e)}), 1.0);
    // NaN is not caught as a non-positive value and is passed on here, while `log` above turns the
    // same input into an error.
    expect_float(call(&calc::ln, {F(NAN)}), NAN);
    expect_error(call(&calc::ln, {F(kInf)}), "result close to -inf", kCall);
    expect_error(call(&calc::ln, {I(-1)}), "value must be strictly positive", 10);
}

TEST(CalcTest, Combinatorics) {
    expect_int(call(&calc::fact, {I(0)}), 1);
    expect_int(call(&calc::fact, {I(20)}), 2432902008176640000);
    // 20! is about 2.4e18 and fits below the limit of about 9.2e18; 21! is about 5.1e19 and does
    // not.
    expect_error(call(&calc::fact, {I(21)}), "the result is too large", kCall);
    expect_error(call(&calc::fact, {I(-1)}), "number must be at least zero", 10);
    expect_int(call(&calc::perm, {I(5), I(2)}), 20);
    // There is no way to pick 5 out of 2, so the answer is 0 and not an error; `binom` follows the
    // same rule.
    expect_int(call(&calc::perm, {I(2), I(5)}), 0);
    expect_int(call(&calc::perm, {I(5), I(0)}), 1);
    expect_int(call(&calc::perm, {I(20), I(20)}), 2432902008176640000);
    expect_error(call(&calc::perm, {I(21), I(21)}), "the result is too large", kCall);
    expect_int(call(&calc::binom, {I(5), I(2)}), 10);
    expect_int(call(&calc::binom, {I(2), I(5)}), 0);
    expect_int(call(&calc::binom, {I(7), I(0)}), 1);
    expect_int(call(&calc::binom, {I(62), I(31)}), 465428353255261088);
    expect_error(call(&calc::binom, {I(68), I(34)}), "the result is too large", kCall);
    expect_error(call(&calc::binom, {I(9223372036854775807), I(3)}), "the result is too large", kCall);
    // The largest possible n still works when the result fits: choosing 1 out of n gives n itself,
    // with no room for an intermediate that grows past it.
    expect_int(call(&calc::binom, {I(9223372036854775807), I(1)}), 9223372036854775807);
}

// Results that fit in 64 bits never fail on the way there.
TEST(CalcTest, BinomOfResultsThatFit) {
    expect_int(call(&calc::binom, {I(64), I(32)}), 1832624140942590534);
    // The result, about 7.2e18, fits, but a step on the way may not: going from C(66,32), about
    // 7.0e18, means multiplying by 34 before dividing by 33, which passes through about 2.4e20.
    // The next row, C(67,33), is about 1.4e19 and is itself too large.
    expect_int(call(&calc::binom, {I(66), I(33)}), 7219428434016265740);
    expect_error(call(&calc::binom, {I(67), I(33)}), "the result is too large", kCall);
}

TEST(CalcTest, GcdLcmEvenOdd) {
    // The result carries no sign, whatever the signs of the operands, and two zeros give 0.
    expect_int(call(&calc::gcd, {I(-4), I(6)}), 2);
    expect_int(call(&calc::gcd, {I(0), I(0)}), 0);
    expect_int(call(&calc::gcd, {I(kMin), I(6)}), 2);
    // Every integer divides 0, so the answer would be the magnitude of the lowest value, 2^63,
    // which does not fit. With 6 in place of 0 the same operand gives 2 and is fine.
    expect_error(call(&calc::gcd, {I(kMin), I(0)}), "the result is too large", kCall);
    expect_error(call(&calc::gcd, {I(kMin), I(-1)}), "the result is too large", kCall);
    expect_int(call(&calc::lcm, {I(-4), I(6)}), 12);
    expect_int(call(&calc::lcm, {I(0), I(5)}), 0);
    expect_int(call(&calc::lcm, {I(7), I(7)}), 7);
    expect_error(call(&calc::lcm, {I(kMin), I(kMin)}), "the result is too large", kCall);
    // The first operand is 2^62 and shares no factor with 3, so the multiple would be 3 * 2^62,
    // beyond the largest integer 2^63 - 1.
    expect_error(call(&calc::lcm, {I(4611686018427387904), I(3)}), "the result is too large", kCall);
    expect_bool(call(&calc::even, {I(-3)}), false);
    // In C++ -3 % 2 is -1, so a test for oddness that compared the remainder with 1 would miss
    // negative numbers.
    expect_bool(call(&calc::odd, {I(-3)}), true);
    expect_bool(call(&calc::even, {I(kMin)}), true);
    expect_error(call(&calc::even, {F(2.0)}), "expected integer, found float", 10);
}

TEST(CalcTest, RoundingToIntegers) {
    // The three functions are told apart by a negative input: floor goes down to -2, while ceil
    // and trunc both give -1.
    expect_int(call(&calc::floor, {F(-1.5)}), -2);
    expect_int(call(&calc::ceil, {F(-1.5)}), -1);
    expect_int(call(&calc::trunc, {F(-1.5)}), -1);
    expect_int(call(&calc::floor, {I(7)}), 7);
    // NaN becomes the integer 0, while infinity and finite values beyond the 64-bit range are
    // errors.
    expect_int(call(&calc::floor, {F(NAN)}), 0);
    expect_error(call(&calc::floor, {F(1e19)}), "the result is too large", kCall);
    expect_error(call(&calc::floor, {F(kInf)}), "the result is too large", kCall);
    // This is -2^63 as a float. It is refused, so the lower bound of the range check is exclusive.
    expect_error(call(&calc::ceil, {F(-9223372036854775808.0)}), "the result is too large", kCall);
    expect_int(call(&calc::floor, {D("-2.5")}), -3);
    expect_int(call(&calc::ceil, {D("2.1")}), 3);
    expect_int(call(&calc::trunc, {D("-2.9")}), -2);
    expect_error(call(&calc::floor, {D("10000000000000000000")}), "the result is too large", kCall);
    // The fractional part is what truncation leaves, so it keeps the sign: -1.25 - (-1) = -0.25.
    // For infinity the same subtraction has no defined value and gives NaN.
    expect_float(call(&calc::fract, {F(-1.25)}), -0.25);
    // An integer has no fractional part and the result stays an integer 0, not a float.
    expect_int(call(&calc::fract, {I(5)}), 0);
    expect_float(call(&calc::fract, {F(kInf)}), NAN);
    expect_decimal(call(&calc::fract, {D("-3.75")}), "-0.75");
}

TEST(CalcTest, RoundToDigits) {
    expect_float(call(&calc::round, {F(3.14159)}, {{"digits", I(2)}}), 3.14);
    // Halves round away from zero, as the decimals below show on both sides: 2.5 gives 3 and -2.5
    // gives -3, where rounding to even would give 2 and -2.
    expect_float(call(&calc::round, {F(2.5)}), 3.0);
    // Negative digits round to the left of the point, here to hundreds. Positive digits, as in the
    // next line, leave an integer unchanged.
    expect_int(call(&calc::round, {I(1234)}, {{"digits", I(-2)}}), 1200);
    expect_int(call(&calc::round, {I(1234)}, {{"digits", I(5)}}), 1234);
    // The last digit is 7, so rounding to tens goes up to 9223372036854775810, three more than the
    // largest integer.
    expect_error(call(&calc::round, {I(9223372036854775807)}, {{"digits", I(-1)}}), "the result is too large",
                 kCall);
    expect_decimal(call(&calc::round, {D("2.5")}), "3");
    expect_decimal(call(&calc::round, {D("-2.5")}), "-3");
    expect_decimal(call(&calc::round, {D("1.2345")}, {{"digits", I(2)}}), "1.23");
    expect_decimal(call(&calc::round, {D("1250")}, {{"digits", I(-2)}}), "1300");
    // 10^1000000 is far beyond a double, so scaling by it directly would risk infinity or NaN. The
    // expected answer is 0, the nearest multiple of such a large step.
    expect_float(call(&calc::round, {F(1234.5)}, {{"digits", I(-1000000)}}), 0.0);
}

TEST(CalcTest, Clamp) {
    expect_int(call(&calc::clamp, {I(5), I(0), I(3)}), 3);
    expect_int(call(&calc::clamp, {I(-5), I(0), I(3)}), 0);
    // The value lies within the bounds and stays a float, although both bounds are integers.
    expect_float(call(&calc::clamp, {F(2.5), I(0), I(10)}), 2.5);
    // A single float among the three is enough to make the result a float. In the same way the
    // decimal below turns the integer bound 2 into a decimal.
    expect_float(call(&calc::clamp, {I(20), I(0), F(10.0)}), 10.0);
    // Comparisons with NaN are false, so neither bound takes effect and NaN comes through.
    expect_float(call(&calc::clamp, {F(NAN), I(0), I(10)}), NAN);
    expect_decimal(call(&calc::clamp, {D("1.5"), I(2), I(3)}), "2");
    // Reversed bounds are reported at `max`, span 30.
    expect_error(call(&calc::clamp, {I(5), I(3), I(0)}), "max must be greater than or equal to min", 30);
    // A decimal and a float do not mix, whichever of the three places they take: here the bounds
    // disagree with each other, below the value disagrees with one bound.
    expect_error(call(&calc::clamp, {I(5), D("1"), F(2.0)}),
                 "cannot apply this operation to a decimal and a float", kCall, kDecimalHint);
    expect_error(call(&calc::clamp, {F(5.0), D("1"), I(2)}),
                 "cannot apply this operation to a decimal and a float", kCall, kDecimalHint);
}

TEST(CalcTest, MinMax) {
    expect_int(call(&calc::min, {I(3), I(1), I(2)}), 1);
    expect_int(call(&calc::max, {I(3), I(1), I(2)}), 3);
    // On a tie the earlier value is kept: 1 and 1.0 compare equal, and the integer is returned
    // because it comes first.
    expect_int(call(&calc::max, {I(1), F(1.0)}), 1);
    expect_float(call(&calc::min, {I(2), F(1.5)}), 1.5);
    expect_error(call(&calc::min, {}), "expected at least one value", kCall);
    auto r = call(&calc::max, {S("a"), I(1)});
    ASSERT_TRUE(r.is_err());
    // The error is placed at the later value, the one that could not be compared with the best so
    // far. It is also named first in the message, hence "integer and string" for a string followed
    // by an integer.
    EXPECT_EQ(r.error()[0].span.span, sp(20));
    EXPECT_EQ(r.error()[0].message, "cannot compare integer and string");
}

TEST(CalcTest, DivisionOfIntegers) {
    struct Case {
        native::NativeCall fn;
        std::int64_t a, b, want;
    };
    // `rem` takes the sign of the dividend: -7 and 3 give -1. The Euclidean pair keeps the
    // remainder from 0 up to the divisor's magnitude: -7 = 3 * -3 + 2 and -7 = -3 * 3 + 2. `quo`
    // rounds down, so 7 and -3 give -3, not the -2 of C++ division. For -1 and the lowest integer
    // the Euclidean remainder is -1 + 2^63, the largest integer.
    const Case cases[] = {
        {&calc::rem, -7, 3, -1},
        {&calc::div_euclid, -7, 3, -3},
        {&calc::rem_euclid, -7, 3, 2},
        {&calc::quo, -7, 3, -3},
        {&calc::div_euclid, -7, -3, 3},
        {&calc::rem_euclid, -7, -3, 2},
        {&calc::quo, 7, -3, -3},
        {&calc::quo, 6, 3, 2},
        {&calc::rem, kMin, -1, 0},
        {&calc::rem_euclid, kMin, -1, 0},
        {&calc::rem_euclid, -1, kMin, 9223372036854775807},
        {&calc::div_euclid, 7, 3, 2},
    };
    for (const Case& c : cases) {
        // All rows share one check, so the operands are added to the trace to tell which row
        // failed.
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        expect_int(call(c.fn, {I(c.a), I(c.b)}), c.want);
    }
    // The quotient would be 2^63, which does not fit, while the remainder of the same pair is 0 in
    // the table above. In C++ both operators are undefined for this pair, so neither may be
    // applied to it directly.
    expect_error(call(&calc::div_euclid, {I(kMin), I(-1)}), "the result is too large", kCall);
    expect_error(call(&calc::quo, {I(kMin), I(-1)}), "the result is too large", kCall);
    expect_error(call(&calc::rem, {I(5), I(0)}), "divisor must not be zero", 20);
    // Zero is recognised in each numeric kind: negative zero as a float and 0.00 as a decimal
    // count too, even when the dividend is an integer.
    expect_error(call(&calc::rem, {I(5), F(-0.0)}), "divisor must not be zero", 20);
    expect_error(call(&calc::quo, {I(5), D("0.00")}), "divisor must not be zero", 20);
}

TEST(CalcTest, DivisionOfFloatsAndDecimals) {
    expect_float(call(&calc::rem, {F(7.5), I(2)}), 1.5);
    // -7.5 / 2 is -3.75, and the Euclidean quotient goes down to -4 so that the remainder, -7.5 +
    // 8 = 0.5, is not negative.
    expect_float(call(&calc::div_euclid, {F(-7.5), I(2)}), -4.0);
    expect_float(call(&calc::rem_euclid, {F(-7.5), I(2)}), 0.5);
    // `quo` returns an integer for floats as well, 3.75 rounded down to 3, whereas `div_euclid`
    // keeps the kind of its operands.
    expect_int(call(&calc::quo, {F(7.5), I(2)}), 3);
    expect_int(call(&calc::quo, {F(NAN), I(2)}), 0);
    expect_float(call(&calc::rem, {I(5), F(NAN)}), NAN);
    // The quotient, 1e310, exceeds even a double and becomes infinity, which has no integer form.
    expect_error(call(&calc::quo, {F(1e300), F(1e-10)}), "the result is too large", kCall);
    expect_decimal(call(&calc::rem, {D("7.5"), I(2)}), "1.5");
    expect_decimal(call(&calc::div_euclid, {D("-7.5"), I(2)}), "-4");
    expect_decimal(call(&calc::rem_euclid, {D("-7.5"), I(2)}), "0.5");
    expect_int(call(&calc::quo, {D("-7.5"), I(2)}), -4);
    expect_error(call(&calc::rem, {D("1"), F(2.0)}), "cannot apply this operation to a decimal and a float",
                 kCall, kDecimalHint);
    // Dividing by 0.1 makes the value ten times as large, about 7.9e29, far beyond the 64-bit
    // integer that `quo` returns.
    expect_error(call(&calc::quo, {D("79228162514264337593543950335"), D("0.1")}), "the result is too large",
                 kCall);
}

TEST(CalcTest, Norm) {
    // Without `p` the norm is the Euclidean one: the root of 9 + 16 is 5. With p = 1 the
    // magnitudes are added up to 7, and with infinite p the largest magnitude, 4, is the result.
    expect_float(call(&calc::norm, {I(3), I(4)}), 5.0);
    expect_float(call(&calc::norm, {I(3), I(4)}, {{"p", I(1)}}), 7.0);
    expect_float(call(&calc::norm, {I(3), I(-4)}, {{"p", F(kInf)}}), 4.0);
    expect_float(call(&calc::norm, {}), 0.0);
    // If the values are scaled by the largest magnitude, that magnitude is 0 here, and dividing by
    // it would give NaN in place of 0.
    expect_float(call(&calc::norm, {I(0), I(0)}), 0.0);
    // Squaring 1e300 overflows a double, so the finite result can be reached just by scaling the
    // values down before they are raised to the power.
    expect_float(call(&calc::norm, {F(1e300), F(1e300)}), 1e300 * std::sqrt(2.0));
    // A plain search for the maximum can skip NaN, as comparisons with it are false, and would
    // then return infinity.
    expect_float(call(&calc::norm, {F(NAN), F(kInf)}, {{"p", F(kInf)}}), NAN);
    expect_error(call(&calc::norm, {I(1)}, {{"p", I(0)}}), "p must be greater than zero", 20);
    expect_error(call(&calc::norm, {I(1), S("x")}), "expected float, found string", 20);
    // Errors of the variadic values are collected and not cut off at the first: the values at
    // spans 10 and 30 are both reported, in argument order, and the valid one between them adds
    // nothing.
    auto r = call(&calc::norm, {S("x"), I(1), Value::none()});
    ASSERT_TRUE(r.is_err());
    ASSERT_EQ(r.error().size(), 2u);
    EXPECT_EQ(r.error()[0].span.span, sp(10));
    EXPECT_EQ(r.error()[1].span.span, sp(30));
}

}  // namespace
