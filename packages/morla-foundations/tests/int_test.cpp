// The int type: constructor, constants, bit and byte methods.
#include "morla_library/foundations/numbers/int.hpp"

#include <limits>

#include "morla_library/foundations/scope/scope.hpp"
#include "numbers_test_util.hpp"

namespace {

using namespace numbers_test;
namespace int_ = morla_library::foundations::int_;

// kMin lies one further from zero than kMax, so its magnitude has no positive counterpart in the
// type. Several cases below depend on that.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// expect_error compares hints as a list, so their order matters here.
const std::vector<std::string> kTooLargeHints = {"value does not fit into a signed 64-bit integer",
                                                 "try using a floating point number"};

TEST(IntTest, ScopeHoldsConstantsThenMethodsInOrder) {
    scope::Scope s = int_::int_scope();
    std::vector<std::string> names;
    for (const auto& e : s.entries()) names.push_back(e.name.to_string());
    // The full list is compared, so adding, renaming or moving a scope entry means changing this
    // test too.
    EXPECT_EQ(names,
              (std::vector<std::string>{"max", "min", "signum", "bit-not", "bit-and", "bit-or", "bit-xor",
                                        "bit-lshift", "bit-rshift", "from-bytes", "to-bytes"}));
    EXPECT_EQ(s.get("max")->value.as_int(), kMax);
    EXPECT_EQ(s.get("min")->value.as_int(), kMin);
    EXPECT_EQ(int_::constructor_record()->qualified_name, "i64::construct");
    // The receiver counts as the first parameter of a method, ahead of rhs.
    const auto params = native::native_params(int_::kBitOr);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].qualified_name, "i64::bit_or::self_");
    EXPECT_EQ(params[1].qualified_name, "i64::bit_or::rhs");
}

TEST(IntTest, ConstructParsesStringsInAnyBase) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> base;
        std::int64_t want;
    };
    // A plus may follow a minus, and U+2212 works like the ASCII hyphen. The escape takes exactly
    // four hex digits, so the 5 after it is a digit of the number. The kMin text must parse
    // although its digits alone exceed kMax. In base 2, "-1010" is -(8 + 2) = -10.
    const Case cases[] = {
        {"ff", 16, 255},
        {"FF", 16, 255},
        {"z", 36, 35},
        {"42", std::nullopt, 42},
        {"+7", std::nullopt, 7},
        {"-+5", std::nullopt, -5},
        {"\u22125", std::nullopt, -5},
        {"9223372036854775807", std::nullopt, kMax},
        {"-9223372036854775808", std::nullopt, kMin},
        {"-1010", 2, -10},
    };
    for (const Case& c : cases) {
        // Without a base the named argument is left out entirely, so the default is what gets
        // tested.
        auto r = c.base ? call(&int_::construct, {S(c.text)}, {{"base", I(*c.base)}})
                        : call(&int_::construct, {S(c.text)});
        SCOPED_TRACE(c.text);
        expect_int(r, c.want);
    }
}

TEST(IntTest, ConstructReportsParseErrorsAtTheValue) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> base;
        std::string message;
        std::vector<std::string> hints;
    };
    // A lone minus counts as an empty string, while a lone plus counts as an invalid digit. The
    // message names the base only when it is not 10. Just below kMin the number is "too small",
    // but at a magnitude of 2^64 it is "too large" even with a minus.
    const Case cases[] = {
        {"12", 2, "string contains invalid digits for a base 2 integer", {}},
        {"1a", std::nullopt, "string contains invalid digits", {}},
        {"1a", 10, "string contains invalid digits", {}},
        {"", std::nullopt, "string must not be empty", {}},
        {"-", std::nullopt, "string must not be empty", {}},
        {"+", std::nullopt, "string contains invalid digits", {}},
        {"--5", std::nullopt, "string contains invalid digits", {}},
        {" 5", std::nullopt, "string contains invalid digits", {}},
        {"9223372036854775808", std::nullopt, "integer value is too large", kTooLargeHints},
        {"-9223372036854775809", std::nullopt, "integer value is too small", kTooLargeHints},
        {"-18446744073709551616", std::nullopt, "integer value is too large", kTooLargeHints},
    };
    for (const Case& c : cases) {
        auto r = c.base ? call(&int_::construct, {S(c.text)}, {{"base", I(*c.base)}})
                        : call(&int_::construct, {S(c.text)});
        SCOPED_TRACE(c.text);
        // Span 10 is the text, item 1; a given base would be item 2 at span 20.
        expect_error(r, c.message, 10, c.hints);
    }
}

TEST(IntTest, ConstructConvertsOtherValues) {
    expect_int(call(&int_::construct, {B(true)}), 1);
    // Fractions are cut towards zero, so -3.9 gives -3 and not -4.
    expect_int(call(&int_::construct, {F(-3.9)}), -3);
    expect_int(call(&int_::construct, {F(NAN)}), 0);
    // The fraction goes before the range is judged: with .7 the decimal lies below kMin, yet it
    // converts.
    expect_int(call(&int_::construct, {D("-9223372036854775808.7")}), kMin);
    expect_int(call(&int_::construct, {D("12.9")}), 12);
    expect_error(call(&int_::construct, {F(1e19)}), "number too large", 10);
    // The float -2^63 is refused although kMin equals it, in contrast to the decimal above.
    expect_error(call(&int_::construct, {F(-9223372036854775808.0)}), "number too large", 10);
    expect_error(call(&int_::construct, {F(INFINITY)}), "number too large", 10);
    expect_error(call(&int_::construct, {D("9223372036854775808")}), "number too large", 10);
    expect_error(call(&int_::construct, {Value::none()}),
                 "expected integer, boolean, float, decimal, or string, found none", 10);
    // No item exists to blame, so the error sits at the list's span.
    expect_error(call(&int_::construct, {}), "missing argument: value", kCall);
}

TEST(IntTest, ConstructChecksTheBase) {
    // The base is item 2, so these errors point at it and not at the value.
    expect_error(call(&int_::construct, {I(5)}, {{"base", I(10)}}), "base is only supported for strings", 20);
    expect_error(call(&int_::construct, {S("1")}, {{"base", I(1)}}), "base must be between 2 and 36", 20);
    expect_error(call(&int_::construct, {S("1")}, {{"base", I(37)}}), "base must be between 2 and 36", 20);
    // The base is accepted by name only. A surplus argument is reported at its whole span, 10 * 2
    // + 1 = 21, not at its value span 20.
    expect_error(call(&int_::construct, {S("1"), I(2)}), "unexpected argument", 21);
}

TEST(IntTest, SignumAndBitwise) {
    expect_int(call(&int_::signum, {I(-5)}), -1);
    expect_int(call(&int_::signum, {I(0)}), 0);
    expect_int(call(&int_::signum, {I(9)}), 1);
    // In two's complement, inverting n gives -n - 1, hence -6 for 5.
    expect_int(call(&int_::bit_not, {I(5)}), -6);
    // 12 is 1100 and 10 is 1010 in binary, so and gives 1000, or gives 1110 and xor gives 0110.
    expect_int(call(&int_::bit_and, {I(12), I(10)}), 8);
    expect_int(call(&int_::bit_or, {I(12), I(10)}), 14);
    expect_int(call(&int_::bit_xor, {I(12), I(10)}), 6);
    // -1 has all bits set, so the other operand comes back unchanged, sign bit included.
    expect_int(call(&int_::bit_and, {I(-1), I(kMin)}), kMin);
    expect_error(call(&int_::bit_and, {I(1)}), "missing argument: rhs", kCall);
    expect_error(call(&int_::bit_or, {I(1), F(1.0)}), "expected integer, found float", 20);
}

TEST(IntTest, Shifts) {
    // Shifting into the sign bit is allowed and yields a negative number; only a shift by the full
    // width of 64 fails.
    expect_int(call(&int_::bit_lshift, {I(1), I(63)}), kMin);
    expect_int(call(&int_::bit_lshift, {I(3), I(2)}), 12);
    expect_error(call(&int_::bit_lshift, {I(1), I(64)}), "the result is too large", kCall);
    expect_error(call(&int_::bit_lshift, {I(1), I(-1)}), "number must be at least zero", 20);
    // A shift of 2^32 is already refused as an argument, at span 20, while 64 above is blamed on
    // the whole call.
    expect_error(call(&int_::bit_lshift, {I(1), I(4294967296)}), "number too large", 20);
    expect_int(call(&int_::bit_rshift, {I(-16), I(2)}), -4);
    // Past the width a right shift does not fail: the sign fills everything, leaving -1 for
    // negative numbers and 0 for others.
    expect_int(call(&int_::bit_rshift, {I(-16), I(100)}), -1);
    expect_int(call(&int_::bit_rshift, {I(16), I(100)}), 0);
    // The logical shift treats -16 as 2^64 - 16; divided by 4 that is 2^62 - 4.
    expect_int(call(&int_::bit_rshift, {I(-16), I(2)}, {{"logical", B(true)}}), 4611686018427387900);
    expect_int(call(&int_::bit_rshift, {I(-16), I(64)}, {{"logical", B(true)}}), 0);
}

TEST(IntTest, FromBytes) {
    // Signed and little-endian are the defaults, as this case and {1, 0} giving 1 show.
    expect_int(call(&int_::from_bytes, {Raw({255})}), -1);
    expect_int(call(&int_::from_bytes, {Raw({255})}, {{"signed", B(false)}}), 255);
    expect_int(call(&int_::from_bytes, {Raw({1, 0})}, {{"endian", S("big")}}), 256);
    expect_int(call(&int_::from_bytes, {Raw({1, 0})}), 1);
    expect_int(call(&int_::from_bytes, {Raw({})}), 0);
    // Little-endian 00 80 is 0x8000. The sign comes from the top bit of the bytes given, here bit
    // 15, not from bit 63.
    expect_int(call(&int_::from_bytes, {Raw({0x00, 0x80})}), -32768);
    expect_int(
        call(&int_::from_bytes, {Raw({255, 255, 255, 255, 255, 255, 255, 127})}, {{"signed", B(false)}}),
        kMax);
    expect_int(call(&int_::from_bytes, {Raw({0, 0, 0, 0, 0, 0, 0, 128})}), kMin);
    // The count decides, not the value: nine zero bytes are refused too.
    expect_error(call(&int_::from_bytes, {Raw(std::vector<std::uint8_t>(9, 0))}),
                 "too many bytes to convert to a 64 bit number", kCall);
    expect_error(call(&int_::from_bytes, {Raw({1})}, {{"endian", S("middle")}}),
                 "expected \"big\" or \"little\"", 20);
    expect_error(call(&int_::from_bytes, {}), "missing argument: bytes", kCall);
}

// Eight unsigned bytes above the signed range have no integer: an error, not
// a negative number.
TEST(IntTest, FromBytesRefusesUnsignedValuesBeyondTheRange) {
    // The same bytes give kMin when read as signed; unsigned they are 2^63, one more than kMax.
    expect_error(call(&int_::from_bytes, {Raw({0, 0, 0, 0, 0, 0, 0, 128})}, {{"signed", B(false)}}),
                 "the result is too large", kCall);
    expect_error(call(&int_::from_bytes, {Raw(std::vector<std::uint8_t>(8, 255))}, {{"signed", B(false)}}),
                 "the result is too large", kCall);
}

TEST(IntTest, ToBytes) {
    // 258 is 0x0102. Too small a size keeps the low bytes and drops the rest without an error, so
    // one byte holds 2.
    expect_bytes(call(&int_::to_bytes, {I(258)}, {{"endian", S("big")}, {"size", I(1)}}), {2});
    expect_bytes(call(&int_::to_bytes, {I(258)}, {{"size", I(2)}}), {2, 1});
    expect_bytes(call(&int_::to_bytes, {I(258)}), {2, 1, 0, 0, 0, 0, 0, 0});
    expect_bytes(call(&int_::to_bytes, {I(5)}, {{"size", I(0)}}), {});
    // Big-endian padding goes in front, so the low byte stays last.
    expect_bytes(call(&int_::to_bytes, {I(1)}, {{"size", I(10)}, {"endian", S("big")}}),
                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    expect_error(call(&int_::to_bytes, {I(1)}, {{"size", I(-1)}}), "number must be at least zero", 20);
    // An oversized request is reported at the call, a negative size at the argument itself.
    expect_error(call(&int_::to_bytes, {I(1)}, {{"size", I(std::int64_t(1) << 40)}}), "size is too large",
                 kCall);
}

// Padding beyond eight bytes carries the sign, so the bytes still read back
// as the same number.
TEST(IntTest, ToBytesSignExtendsNegativeNumbers) {
    expect_bytes(call(&int_::to_bytes, {I(-1)}, {{"size", I(10)}}), std::vector<std::uint8_t>(10, 255));
    // The low byte of -2 is 254 and all higher ones are 255; it comes last in big-endian and first
    // in little-endian order.
    expect_bytes(call(&int_::to_bytes, {I(-2)}, {{"size", I(10)}, {"endian", S("big")}}),
                 {255, 255, 255, 255, 255, 255, 255, 255, 255, 254});
    expect_bytes(call(&int_::to_bytes, {I(-2)}, {{"size", I(9)}}),
                 {254, 255, 255, 255, 255, 255, 255, 255, 255});
}

}  // namespace
