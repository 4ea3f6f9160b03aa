// Multiplication, repetition and division.
#include <limits>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/text/text.hpp"
#include "ops_test_util.hpp"

namespace {

using namespace ops_test;
using morla_library::foundations::Array;
using morla_library::foundations::Duration;
namespace fnd = morla_library::foundations;

TEST(OpsMul, NumbersAndQuantities) {
    // The integer rows sit on the edges of the 64-bit range. -4294967296 times 2147483648 is
    // exactly the minimum and must pass, while the minimum times -1 is one above the maximum and
    // must fail. A check on magnitudes alone would confuse the two. Floats keep NaN, but a length
    // turns it into zero: 1pt times NaN is 0pt, and so is 0pt times infinity, whose raw product is
    // NaN. A relative length scales in both parts, so Rel(50, 2) times 50% is Rel(25, 1).
    run_table(ops::mul,
              {
                  {I(6), I(7), "42"},
                  {I(INT64_MAX), I(2), "error: value is too large"},
                  {I(-1), I(INT64_MAX), "-9223372036854775807"},
                  {I(INT64_MIN), I(1), "-9223372036854775808"},
                  {I(INT64_MIN), I(-1), "error: value is too large"},
                  {I(-4294967296), I(2147483648), "-9223372036854775808"},
                  {I(4294967296), I(4294967296), "error: value is too large"},
                  {I(0), I(INT64_MIN), "0"},
                  {I(2), F(1.5), "3.0"},
                  {F(0.0), F(kInf), "float.nan"},
                  {I(3), Dec("1.5"), "decimal(\"4.5\")"},
                  {Dec("1.5"), I(3), "decimal(\"4.5\")"},
                  {Dec("79228162514264337593543950335"), Dec("2"), "error: value is too large"},
                  {I(2), Pt(3), "6pt"},
                  {F(0.5), Pct(50), repr(Pct(25))},
                  {I(2), Rel(50, 1), repr(Rel(100, 2))},
                  {Pt(1), F(kNan), "0pt"},
                  {Pt(0), F(kInf), "0pt"},
                  {Pt(2), Pct(50), "1pt"},
                  {PtEm(2, 4), F(0.5), "1pt + 2em"},
                  {Pct(50), Pct(50), repr(Pct(25))},
                  {Pct(50), I(3), repr(Pct(150))},
                  {Pct(50), Deg(90), repr(Deg(45))},
                  {Deg(90), I(2), repr(Deg(180))},
                  {Fr(2), Pct(50), "1fr"},
                  {Pct(50), Fr(2), "1fr"},
                  {Rel(50, 2), Pct(50), repr(Rel(25, 1))},
                  {Pt(1), Pt(1), "error: cannot multiply length with length"},
                  {Deg(1), Fr(1), "error: cannot multiply angle with fraction"},
                  {Dec("1"), F(1.0), "error: cannot multiply decimal with float"},
                  {B(true), I(2), "error: cannot multiply boolean with integer"},
              },
              "mul");
}

TEST(OpsMul, RepetitionAndDurations) {
    // The limit applies to the resulting length and not to the count: "ab" times the largest
    // integer fails, but the empty string times the same count is just empty. A negative count is
    // an error, zero gives an empty string or array, and a float is no count on either side, not
    // even 2.0. Durations do take floats. A NaN factor is an error for them, unlike for lengths,
    // which become zero.
    run_table(
        ops::mul,
        {
            {S("ab"), I(3), "\"ababab\""},
            {I(3), S("ab"), "\"ababab\""},
            {S("ab"), I(0), "\"\""},
            {S(""), I(INT64_MAX), "\"\""},
            {S("ab"), I(-1), "error: number must be at least zero"},
            {S("ab"), F(1.5), "error: cannot multiply string with float"},
            {F(2.0), S("ab"), "error: cannot multiply float with string"},
            {S("ab"), I(INT64_MAX), "error: cannot repeat this string 9223372036854775807 times"},
            {Arr({I(1), I(2)}), I(2), "(1, 2, 1, 2)"},
            {I(0), Arr({I(1)}), "()"},
            {Arr({I(1), I(2)}), I(INT64_MAX), "error: cannot repeat this array 9223372036854775807 times"},
            {Arr({I(1)}), I(-2), "error: number must be at least zero"},
            {Dur(90), F(0.5), repr(Dur(45))},
            {I(2), Dur(1, 500'000'000), repr(Dur(3))},
            {Dur(1), F(kNan), "error: the result is not a valid duration"},
            {Dur(INT64_MAX), I(2), "error: value is too large"},
            {Dur(1), Dur(1), "error: cannot multiply duration with duration"},
        },
        "mul");

    Value text = Value::from_content(morla_library::text::text_elem_from_str(fnd::Str("x")));
    Value three = ops::mul(text, I(3)).value();
    ASSERT_TRUE(three.is(fnd::ValueKind::Content));
    // The assertion guards the cast in the next line, which needs a sequence element.
    ASSERT_TRUE(three.as_content().is<fnd::content::SequenceElem>());
    const auto& seq = three.as_content().as<fnd::content::SequenceElem>();
    ASSERT_EQ(seq.children.size(), 3u);
    // Each child must be the very same content as the operand, not an equal copy, so repeating
    // shares the element instead of cloning it.
    for (const auto& c : seq.children) EXPECT_TRUE(c.ptr_eq(text.as_content()));
    // The count stands on the left this time, which covers the other operand order. Zero
    // repetitions give the empty content itself, compared by identity.
    Value none = ops::mul(I(0), text).value();
    EXPECT_TRUE(none.as_content().ptr_eq(fnd::content::Content::empty()));
}

TEST(OpsDiv, ZeroTestComesFirst) {
    // Division by zero is reported before the operand types are looked at: "ab" / 0 complains
    // about the zero, and only "ab" / 2 complains about the string. Negative zero and 0.00 count
    // as zero, and so does a relative length whose parts are both zero. NaN is not zero, so 1 /
    // NaN goes through and gives NaN.
    run_table(ops::div,
              {
                  {I(1), I(0), "error: cannot divide by zero"},
                  {F(1), F(0.0), "error: cannot divide by zero"},
                  {F(1), F(-0.0), "error: cannot divide by zero"},
                  {S("ab"), I(0), "error: cannot divide by zero"},
                  {S("ab"), Pt(0), "error: cannot divide by zero"},
                  {I(1), Rel(0, 0), "error: cannot divide by zero"},
                  {I(1), Dec("0.00"), "error: cannot divide by zero"},
                  {Dur(1), Dur(0), "error: cannot divide by zero"},
                  {Deg(1), Deg(0), "error: cannot divide by zero"},
                  {Fr(1), Fr(0), "error: cannot divide by zero"},
                  {Pct(1), Pct(0), "error: cannot divide by zero"},
                  {F(1), F(kNan), "float.nan"},
                  {S("ab"), I(2), "error: cannot divide string by integer"},
              },
              "div");
}

TEST(OpsDiv, NumbersQuantitiesAndQuotients) {
    // A quotient of two integers is a float even when it comes out even: 6 / 3 is 2.0. A quantity
    // divided by a number keeps its unit, while a quantity divided by its own kind gives a plain
    // float. The second case needs one common unit: 3em / 1.5em is 2.0, but 1pt + 1em over 1pt has
    // no single answer and fails. Relative lengths follow the same rule, so 3pt / Rel(0, 1.5)
    // works and 3pt / Rel(10, 1.5) does not. One second over 3 ends at whole nanoseconds,
    // 333333333 of them.
    run_table(ops::div,
              {
                  {I(6), I(3), "2.0"},
                  {I(1), I(4), "0.25"},
                  {I(1), F(4), "0.25"},
                  {F(1), I(4), "0.25"},
                  {I(1), Dec("4"), "decimal(\"0.25\")"},
                  {Dec("1"), I(3), "decimal(\"0.3333333333333333333333333333\")"},
                  {Dec("79228162514264337593543950335"), Dec("0.1"), "error: value is too large"},
                  {Pt(3), I(2), "1.5pt"},
                  {Pt(1), F(kNan), "0pt"},
                  {Rel(50, 1), I(2), repr(Rel(25, 0.5))},
                  {Deg(90), F(2), repr(Deg(45))},
                  {Pct(50), I(2), repr(Pct(25))},
                  {Fr(3), I(2), "1.5fr"},
                  {Em(3), Em(1.5), "2.0"},
                  {Pt(3), Pt(1.5), "2.0"},
                  {PtEm(1, 1), Pt(1), "error: cannot divide these two lengths"},
                  {Pt(1), Em(1), "error: cannot divide these two lengths"},
                  {Pt(3), Rel(0, 1.5), "2.0"},
                  {Pt(3), Rel(10, 1.5), "error: cannot divide length by relative length"},
                  {Pt(10), Pct(20), "error: cannot divide length by ratio"},
                  {Deg(90), Deg(45), "2.0"},
                  {Pct(50), Pct(25), "2.0"},
                  {Pct(50), Rel(25, 0), "2.0"},
                  {Pct(50), Rel(25, 1), "error: cannot divide ratio by relative length"},
                  {Rel(0, 3), Pt(1.5), "2.0"},
                  {Rel(10, 3), Pt(1.5), "error: cannot divide relative length by length"},
                  {Rel(50, 0), Pct(25), "2.0"},
                  {Rel(50, 1), Pct(25), "error: cannot divide relative length by ratio"},
                  {Rel(50, 0), Rel(25, 0), "2.0"},
                  {Rel(0, 3), Rel(0, 1.5), "2.0"},
                  {Rel(50, 1), Rel(25, 1), "error: cannot divide these two relative lengths"},
                  {Fr(3), Fr(1.5), "2.0"},
                  {Dur(90), Dur(60), "1.5"},
                  {Dur(90), I(2), repr(Dur(45))},
                  {Dur(1), F(3), repr(Dur(0, 333'333'333))},
                  {Pt(1), Deg(1), "error: cannot divide length by angle"},
                  {Dec("1"), F(2), "error: cannot divide decimal by float"},
              },
              "div");
}

}  // namespace
