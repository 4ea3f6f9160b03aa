// The float type: constructor, constants and methods.
#include "morla_library/foundations/numbers/float.hpp"

#include <bit>
#include <limits>

#include "morla_library/foundations/scope/scope.hpp"
#include "numbers_test_util.hpp"

namespace {

using namespace numbers_test;
namespace float_ = morla_library::foundations::float_;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The names are compared as a sequence, so moving a definition within the scope fails here too.
TEST(FloatTest, ScopeHoldsConstantsThenMethods) {
    scope::Scope s = float_::float_scope();
    std::vector<std::string> names;
    for (const auto& e : s.entries()) names.push_back(e.name.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"inf", "nan", "is-nan", "is-infinite", "signum", "from-bytes",
                                               "to-bytes"}));
    EXPECT_EQ(s.get("inf")->value.as_float(), kInf);
    // NaN is unequal even to itself, so its bit pattern is compared: a positive quiet NaN.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.get("nan")->value.as_float()), 0x7FF8000000000000u);
}

TEST(FloatTest, ConstructParsesTexts) {
    struct Case {
        std::string text;
        double want;
    };
    const Case cases[] = {
        {"1.5", 1.5},    {"\u22122.5", -2.5},  {"-2.5", -2.5}, {"1e3", 1000.0}, {"+4", 4.0},
        {"inf", kInf},   {"-Infinity", -kInf}, {"NaN", NAN},   {".5", 0.5},     {"5.", 5.0},
        {"1e400", kInf}, {"1e-400", 0.0},      {"0.1", 0.1},   {"2E-2", 0.02},
    };
    // The Unicode minus U+2212 counts as a sign just like the ASCII hyphen. Numbers outside the
    // range of a double are no errors: 1e400 becomes infinity and 1e-400 becomes zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_float(call(&float_::construct, {S(c.text)}), c.want);
    }
    // Stricter than strtod, which would skip the leading space and accept 0x10 and nan(1). The
    // whole text must be a number, so a trailing space fails as well.
    for (std::string bad : {"abc", " 1.5", "1.5 ", "", ".", "e5", "1e", "0x10", "nan(1)", "--1", "1,5"}) {
        SCOPED_TRACE(bad);
        expect_error(call(&float_::construct, {S(bad)}), "invalid float: " + bad, 10);
    }
    // The message shows the text as written.
    expect_error(call(&float_::construct, {S("\u2212x")}), "invalid float: \u2212x", 10);
}

TEST(FloatTest, ConstructConvertsOtherValues) {
    expect_float(call(&float_::construct, {Value::from_ratio(morla_library::layout::Ratio(0.5))}), 0.5);
    expect_float(call(&float_::construct, {B(true)}), 1.0);
    expect_float(call(&float_::construct, {I(3)}), 3.0);
    expect_float(call(&float_::construct, {D("2.25")}), 2.25);
    // With no argument to point at, the error sits on the call; a value of the wrong type is
    // reported at the value itself, 10.
    expect_error(call(&float_::construct, {}), "missing argument: value", kCall);
    expect_error(call(&float_::construct, {Value::none()}),
                 "expected float, boolean, integer, decimal, ratio, or string, found none", 10);
}

TEST(FloatTest, ClassificationAndSignum) {
    expect_bool(call(&float_::is_infinite, {F(kInf)}), true);
    expect_bool(call(&float_::is_infinite, {F(NAN)}), false);
    expect_bool(call(&float_::is_nan, {F(NAN)}), true);
    // An integer is accepted here and is simply not NaN.
    expect_bool(call(&float_::is_nan, {I(3)}), false);
    // The sign bit decides, not a comparison with zero, so the two zeros give -1 and 1.
    expect_float(call(&float_::signum, {F(-0.0)}), -1.0);
    expect_float(call(&float_::signum, {F(0.0)}), 1.0);
    expect_float(call(&float_::signum, {F(-kInf)}), -1.0);
    // A NaN with its sign bit set comes back as the positive quiet NaN, so the result has one
    // fixed bit pattern.
    auto r = call(&float_::signum, {F(-std::numeric_limits<double>::quiet_NaN())});
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value().as_float()), 0x7FF8000000000000u);
}

TEST(FloatTest, Bytes) {
    // As a single, 1.0 is 0x3F800000. Little-endian order is the default and puts the low bytes
    // first: 0, 0, 0x80 = 128, 0x3F = 63.
    expect_bytes(call(&float_::to_bytes, {F(1.0)}, {{"size", I(4)}}), {0, 0, 128, 63});
    expect_bytes(call(&float_::to_bytes, {F(1.0)}, {{"size", I(4)}, {"endian", S("big")}}), {63, 128, 0, 0});
    // Without a size the result has 8 bytes.
    expect_bytes(call(&float_::to_bytes, {F(1.0)}), {0, 0, 0, 0, 0, 0, 240, 63});
    // The length of the input selects single or double precision; no size is passed.
    expect_float(call(&float_::from_bytes, {Raw({0, 0, 128, 63})}), 1.0);
    expect_float(call(&float_::from_bytes, {Raw({63, 128, 0, 0})}, {{"endian", S("big")}}), 1.0);
    expect_float(call(&float_::from_bytes, {Raw({0, 0, 0, 0, 0, 0, 240, 63})}), 1.0);
    // Beyond the single-precision range: the bytes of an infinity.
    expect_bytes(call(&float_::to_bytes, {F(1e300)}, {{"size", I(4)}}), {0, 0, 128, 127});
    expect_error(call(&float_::from_bytes, {Raw({1, 2, 3})}), "bytes must have a length of 4 or 8", kCall);
    expect_error(call(&float_::to_bytes, {F(1.0)}, {{"size", I(5)}}), "size must be either 4 or 8", kCall);
    // A negative size already fails while the argument is read, hence the span of its value,
    // whereas 5 is a valid number and is refused at the call.
    expect_error(call(&float_::to_bytes, {F(1.0)}, {{"size", I(-1)}}), "number must be at least zero", 20);
}

}  // namespace
