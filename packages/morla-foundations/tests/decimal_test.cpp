/*
 * Checks decimal arithmetic, rounding, conversion and text forms against reference results. The
 * main test reads a table of operations, runs each row through the library and compares the
 * outcome as text, with a shared word for failure. Comparing text matters because equality ignores
 * the scale, so 0.25 and 0.250 would pass as equal. The remaining tests pin single cases, chiefly
 * limits, signs, zeros and ties.
 */
#include "morla_library/foundations/numbers/decimal.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using morla_library::foundations::Decimal;
using morla_library::foundations::decimal_from_text;
using morla_library::foundations::decimal_repr;

// A bad operand is recorded as a failure, but the test goes on with a default value, so later
// mismatches may only be its consequence.
Decimal dec(std::string_view text) {
    auto d = Decimal::parse(text);
    if (!d) ADD_FAILURE() << "unparsable test operand " << text;
    return d.value_or(Decimal());
}

// "ERR" is also what the table expects for a failing operation, so an empty result compares like
// an ordinary one.
std::string show(const std::optional<Decimal>& d) { return d ? d->plain_text() : "ERR"; }

// Empty fields are kept: "neg|1.5||-1.5" gives four parts, the third of them empty.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = line.find('|', start);
        // After the last bar the count becomes huge and substr clamps it to the end of the line.
        // The part is stored before the loop ends, or the final field would be lost.
        parts.push_back(line.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

// Every case of the table generated with Python's decimal module
// (tests/data/gen_decimal_cases.py).
TEST(DecimalTable, MatchesPythonReference) {
    std::ifstream in(std::string(DORVEX_TEST_DATA) + "/decimal_cases.txt");
    ASSERT_TRUE(in) << "missing decimal_cases.txt";
    std::string line;
    int checked = 0, failures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto p = split(line);
        // Rows always have four fields, so an operation with one operand still needs its second
        // field, even if empty.
        ASSERT_EQ(p.size(), 4u) << line;
        const std::string &op = p[0], &a = p[1], &b = p[2], &want = p[3];
        std::string got;
        // Handled before the operands are parsed, because unparsable text is a legitimate case
        // here and must yield "ERR" instead of a test failure.
        if (op == "parse") {
            got = show(Decimal::parse(a));
        } else if (op == "from_f64") {
            got = show(Decimal::from_f64(std::strtod(a.c_str(), nullptr)));
        } else {
            const Decimal x = dec(a);
            if (op == "neg")
                got = (-x).plain_text();
            else if (op == "abs")
                got = x.abs().plain_text();
            else if (op == "floor")
                got = x.floor().plain_text();
            else if (op == "ceil")
                got = x.ceil().plain_text();
            else if (op == "trunc")
                got = x.trunc().plain_text();
            else if (op == "fract")
                got = x.fract().plain_text();
            else if (op == "to_i64") {
                auto v = x.to_i64();
                got = v ? std::to_string(*v) : "ERR";
            } else if (op == "to_f64") {
                // Compares numbers, not spellings, since one double can be written in many ways.
                // On a match the expected text is copied, so the common check below passes.
                const double expected = std::strtod(want.c_str(), nullptr);
                got = x.to_f64() == expected ? want : "float " + std::to_string(x.to_f64());
            } else if (op == "round")
                got = show(x.round_to_digits(std::stoi(b)));
            else if (op == "powi")
                got = show(x.checked_powi(std::stoll(b)));
            else {
                // Parsed only for operations on two decimals. For round and powi the same field
                // holds an integer, and for the unary ones it is not read.
                const Decimal y = dec(b);
                if (op == "add")
                    got = show(x.checked_add(y));
                else if (op == "sub")
                    got = show(x.checked_sub(y));
                else if (op == "mul")
                    got = show(x.checked_mul(y));
                else if (op == "div")
                    got = show(x.checked_div(y));
                else if (op == "rem")
                    got = show(x.checked_rem(y));
                else if (op == "div_trunc")
                    got = show(x.checked_div_trunc(y));
                else if (op == "div_floor")
                    got = show(x.checked_div_floor(y));
                else if (op == "div_euclid")
                    got = show(x.checked_div_euclid(y));
                else if (op == "rem_euclid")
                    got = show(x.checked_rem_euclid(y));
                else if (op == "cmp") {
                    auto c = x.compare(y);
                    got = c < 0 ? "-1" : c > 0 ? "1" : "0";
                } else {
                    // Stops the test, so a misspelt or new operation in the table cannot be
                    // skipped unnoticed.
                    FAIL() << "unknown operation in table: " << op;
                }
            }
        }
        ++checked;
        // The counter rises on every mismatch, but details are printed only for the first 40.
        if (got != want && ++failures <= 40) ADD_FAILURE() << line << "  -> got " << got;
    }
    EXPECT_EQ(failures, 0);
    // Without a lower bound, an empty or cut-off table would pass with zero failures.
    EXPECT_GT(checked, 1000);
}

TEST(Decimal, ConstructorTexts) {
    EXPECT_EQ(decimal_from_text("2.718281828")->plain_text(), "2.718281828");
    EXPECT_EQ(decimal_from_text("\u22121.5")->plain_text(), "-1.5");
    auto bad = decimal_from_text("1.2.3");
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error(), "invalid decimal: 1.2.3");
    // The message shows the text as given, before U+2212 is read as "-".
    EXPECT_EQ(decimal_from_text("\u2212x").error(), "invalid decimal: \u2212x");
    // More significant digits than fit fail instead of rounding.
    EXPECT_TRUE(decimal_from_text("1.00000000000000000000000000001").is_err());
    // Thirty digits exceed the largest value, which has 29.
    EXPECT_TRUE(decimal_from_text("123456789012345678901234567890").is_err());
}

TEST(Decimal, FromOtherNumbers) {
    EXPECT_EQ(Decimal::from_bool(true).plain_text(), "1");
    EXPECT_EQ(Decimal::from_bool(false).plain_text(), "0");
    const Decimal m7 = Decimal::from_i64(-7);
    EXPECT_EQ(m7.plain_text(), "-7");
    EXPECT_EQ(m7.scale(), 0u);
    // The magnitude of INT64_MIN is one more than INT64_MAX, so it cannot be formed by negating in
    // 64 bits. The next line checks the way back.
    EXPECT_EQ(Decimal::from_i64(INT64_MIN).plain_text(), "-9223372036854775808");
    EXPECT_EQ(Decimal::from_i64(INT64_MIN).to_i64(), INT64_MIN);
    EXPECT_EQ(Decimal::from_u64(UINT64_MAX).plain_text(), "18446744073709551615");
    EXPECT_EQ(Decimal::from_f64(1.5)->plain_text(), "1.5");
    EXPECT_FALSE(Decimal::from_f64(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Decimal::from_f64(std::nan("")));
    EXPECT_FALSE(Decimal::from_f64(1e30));
    EXPECT_TRUE(Decimal::from_f64(-0.0)->is_sign_negative());
    // The double nearest to 0.1 is not 0.1. The conversion keeps its binary value to 28 decimal
    // places instead of choosing the shortest text.
    EXPECT_EQ(Decimal::from_f64(0.1)->plain_text(), "0.1000000000000000055511151231");
}

TEST(Decimal, TextForms) {
    EXPECT_EQ(decimal_repr(dec("0.10")), "decimal(\"0.10\")");
    EXPECT_EQ(decimal_repr(dec("1.50")), "decimal(\"1.50\")");
    // Display text uses U+2212 for the minus sign, whereas plain_text uses the ASCII hyphen.
    EXPECT_EQ(dec("-0.001").display_text(), "\u22120.001");
    EXPECT_EQ(dec("12").display_text(), "12");
}

TEST(Decimal, EqualityByValue) {
    EXPECT_EQ(dec("1.0"), dec("1.00"));
    // Neither the scale nor the sign of a zero affects equality.
    EXPECT_EQ(dec("-0"), dec("0.000"));
    EXPECT_NE(dec("1.0"), dec("1.01"));
    EXPECT_LT(dec("-2"), dec("-1.5"));
    // Equal values normalise to one encoding.
    for (auto [a, b] : {std::pair{"1.0", "1.00"}, {"-0.0", "0"}, {"120", "120.000"}}) {
        // Equal values may differ in their raw words before this step: 1.0 and 1.00 store
        // different scales. Normalising removes trailing zeros and the sign of zero, so all three
        // words match.
        const Decimal x = dec(a).normalized(), y = dec(b).normalized();
        EXPECT_EQ(x.raw_lo(), y.raw_lo());
        EXPECT_EQ(x.raw_hi(), y.raw_hi());
        EXPECT_EQ(x.raw_flags(), y.raw_flags());
    }
}

TEST(Decimal, RoundingAtTheLimits) {
    // Quotients round half to even at the largest scale that fits.
    EXPECT_EQ(show(dec("1").checked_div(dec("3"))), "0.3333333333333333333333333333");
    EXPECT_EQ(show(dec("2").checked_div(dec("3"))), "0.6666666666666666666666666667");
    EXPECT_EQ(show(dec("10").checked_div(dec("3"))), "3.3333333333333333333333333333");
    // An exact quotient is not padded out to the full scale.
    EXPECT_EQ(show(dec("1.00").checked_div(dec("4"))), "0.25");
    // A tie at the last place goes to the even digit.
    EXPECT_EQ(show(dec("0.0000000000000000000000000001").checked_div(dec("2"))),
              "0.0000000000000000000000000000");
    // The exact quotient is 1.5 units of the last place, a tie that goes up to the even 2. In the
    // case above, 0.5 goes down to 0, and the zero keeps its 28 places.
    EXPECT_EQ(show(dec("0.0000000000000000000000000003").checked_div(dec("2"))),
              "0.0000000000000000000000000002");
    // Overflow at the top.
    EXPECT_FALSE(Decimal::max_value().checked_add(dec("1")));
    EXPECT_FALSE(Decimal::min_value().checked_sub(dec("1")));
    // The maximum is 2^96 - 1. Adding 0.4 rounds back to it, while 0.5 ties on an odd last digit
    // and rounds up to 2^96, which no longer fits.
    EXPECT_EQ(show(Decimal::max_value().checked_add(dec("0.4"))), "79228162514264337593543950335");
    EXPECT_FALSE(Decimal::max_value().checked_add(dec("0.5")));
    EXPECT_FALSE(Decimal::max_value().checked_mul(dec("2")));
    EXPECT_FALSE(dec("1").checked_div(dec("0")));
    EXPECT_FALSE(dec("1").checked_rem(dec("0.0")));
    // The calc.round and calc.pow cases.
    EXPECT_EQ(show(dec("2.5").round_to_digits(0)), "3");
    // Rounding to digits sends ties away from zero, unlike the division above, which sends them to
    // the even digit.
    EXPECT_EQ(show(dec("-2.5").round_to_digits(0)), "-3");
    EXPECT_EQ(show(dec("2.5").checked_powi(2)), "6.25");
    // A negative exponent gives the reciprocal: 1 / 2^2 = 0.25.
    EXPECT_EQ(show(dec("2").checked_powi(-2)), "0.25");
    // The nearest multiple of 10^29 to about 7.9e28 is 10^29 itself, which is beyond the maximum,
    // so rounding can fail too.
    EXPECT_FALSE(Decimal::max_value().round_to_digits(-29));
}

}  // namespace
