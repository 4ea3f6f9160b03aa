// Unary plus and minus, addition, subtraction and the alignment sum.
#include <cmath>
#include <limits>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "ops_test_util.hpp"

namespace {

using namespace ops_test;
using morla_library::foundations::Array;
using morla_library::foundations::Datetime;
using morla_library::foundations::Duration;
using morla_library::foundations::value_from_dynamic;
namespace fnd = morla_library::foundations;
namespace vis = morla_library::visualize;
using layout::Alignment;
using layout::HAlignment;
using layout::VAlignment;

// The vector is taken by value and moved on, so a braced list such as {1, 2} can be passed
// straight from a table row.
Value Bytes(std::vector<std::uint8_t> b) { return Value::from_bytes(fnd::bytes::Bytes(std::move(b))); }
// Each call builds an equal color, which lets the stroke test call this once for the operand and
// again for the paint it expects.
Value Gray() {
    return Value::from_color(vis::Color::in_space(vis::ColorSpace::Luma, {0.5f, 1.0f, 0.0f, 0.0f}));
}
// Alignments are wrapped as dynamic values, so sums built from these helpers exercise the dynamic
// operand path of the operators and not a dedicated value kind.
Value H(HAlignment h) { return value_from_dynamic(Alignment::horizontal(h)); }
Value V(VAlignment v) { return value_from_dynamic(Alignment::vertical(v)); }
Value HV(HAlignment h, VAlignment v) { return value_from_dynamic(Alignment::both(h, v)); }

// The operator's result may be a value or an error, and the outcome text covers both: a value
// appears as its repr and a failure as "error: " plus the message. One string comparison can
// therefore check either case.
std::string unary(ops::UnaryOpFn op, Value v) { return outcome(op(std::move(v))); }

// Messages are compared in full, including whether the word "unary" appears. For plus, string and
// alignment get the "unary" wording while boolean and duration do not; for minus, datetime gets it
// and string does not. Changing an error path in either operator must keep these texts as they
// are.
TEST(OpsUnary, PlusAndMinusOnEveryKindOfOperand) {
    EXPECT_EQ(unary(ops::pos, I(5)), "5");
    EXPECT_EQ(unary(ops::pos, Rel(50, 1)), repr(Rel(50, 1)));
    // The trailing zero must survive: plus returns the decimal with its scale intact, not
    // normalized to 1.5.
    EXPECT_EQ(unary(ops::pos, Dec("1.50")), "decimal(\"1.50\")");
    EXPECT_EQ(unary(ops::pos, S("a")), "error: cannot apply unary '+' to string");
    EXPECT_EQ(unary(ops::pos, H(HAlignment::Left)), "error: cannot apply unary '+' to alignment");
    EXPECT_EQ(unary(ops::pos, B(true)), "error: cannot apply '+' to boolean");
    EXPECT_EQ(unary(ops::pos, Dur(1)), "error: cannot apply '+' to duration");

    EXPECT_EQ(unary(ops::neg, I(5)), "-5");
    // The minimum is -9223372036854775808, and its positive counterpart is one more than a signed
    // 64-bit integer can hold, so negation has to report an error instead of wrapping.
    EXPECT_EQ(unary(ops::neg, I(INT64_MIN)), "error: value is too large");
    // One above the minimum is the lowest integer that can be negated; it lands exactly on the
    // maximum.
    EXPECT_EQ(unary(ops::neg, I(INT64_MIN + 1)), "9223372036854775807");
    EXPECT_EQ(unary(ops::neg, F(2.5)), "-2.5");
    // A length can carry an absolute and an em part at once, and the sign has to flip on both.
    EXPECT_EQ(unary(ops::neg, PtEm(1, 2)), "-1pt + -2em");
    EXPECT_EQ(unary(ops::neg, Rel(50, 1)), repr(Rel(-50, -1)));
    EXPECT_EQ(unary(ops::neg, Pct(25)), "-25%");
    EXPECT_EQ(unary(ops::neg, Deg(90)), repr(Deg(-90)));
    EXPECT_EQ(unary(ops::neg, Fr(2)), "-2fr");
    EXPECT_EQ(unary(ops::neg, Dec("1.5")), "decimal(\"-1.5\")");
    // The seconds count hits the same 64-bit limit as an integer, but durations report it with
    // their own message.
    EXPECT_EQ(unary(ops::neg, Dur(INT64_MIN)), "error: overflow when negating duration");
    EXPECT_EQ(unary(ops::neg, Date(2024, 1, 1)), "error: cannot apply unary '-' to datetime");
    EXPECT_EQ(unary(ops::neg, S("a")), "error: cannot apply '-' to string");
    EXPECT_EQ(unary(ops::neg, B(false)), "error: cannot apply '-' to boolean");

    // The fields are compared directly to show that seconds and nanoseconds are both negated: 3.25
    // s becomes -3 s and -250,000,000 ns, so the two parts keep the same sign.
    Value d = ops::neg(Dur(3, 250'000'000)).value();
    EXPECT_EQ(d.as_duration(), (Duration{-3, -250'000'000}));
}

TEST(OpsAdd, NumbersAndQuantities) {
    // None acts as the identity on either side, even with itself. Integer with float gives a
    // float, and integer with decimal gives a decimal in both orders. The large decimal is 2^96 -
    // 1, so adding 1 overflows. Opposite infinities give NaN as floats but 0pt as lengths. Lengths
    // and ratios combine into a relative value part by part: 2pt plus (50%, 1pt) is (50%, 3pt).
    run_table(ops::add,
              {
                  {I(5), None(), "5"},
                  {None(), I(5), "5"},
                  {None(), None(), "none"},
                  {None(), S("x"), "\"x\""},
                  {I(2), I(3), "5"},
                  {I(INT64_MAX), I(1), "error: value is too large"},
                  {I(INT64_MIN), I(-1), "error: value is too large"},
                  {I(1), F(2.5), "3.5"},
                  {F(2.5), I(1), "3.5"},
                  {F(kNan), I(1), "float.nan"},
                  {F(kInf), F(-kInf), "float.nan"},
                  {I(1), Dec("0.5"), "decimal(\"1.5\")"},
                  {Dec("0.5"), I(1), "decimal(\"1.5\")"},
                  {Dec("1.25"), Dec("1.25"), "decimal(\"2.50\")"},
                  {Dec("79228162514264337593543950335"), I(1), "error: value is too large"},
                  {Pt(1), Pt(1), "2pt"},
                  {Pt(kInf), Pt(-kInf), "0pt"},
                  {Pt(2), Em(1), "2pt + 1em"},
                  {Pt(2), Pct(50), repr(Rel(50, 2))},
                  {Pct(50), Pt(2), repr(Rel(50, 2))},
                  {Pt(2), Rel(50, 1), repr(Rel(50, 3))},
                  {Pct(10), Rel(50, 1), repr(Rel(60, 1))},
                  {Pct(10), Pct(20), repr(Pct(30))},
                  {Rel(50, 1), Pt(1), repr(Rel(50, 2))},
                  {Rel(50, 1), Pct(5), repr(Rel(55, 1))},
                  {Rel(50, 1), Rel(25, 0, 1), repr(Rel(75, 1, 1))},
                  {Deg(30), Deg(60), repr(Deg(90))},
                  {Fr(1), Fr(2), "3fr"},
                  {I(1), S("a"), "error: cannot add integer and string"},
                  {Pt(1), I(1), "error: cannot add length and integer"},
                  {Fr(1), Pt(1), "error: cannot add fraction and length"},
                  {B(true), B(true), "error: cannot add boolean and boolean"},
              },
              "add");
}

TEST(OpsAdd, StrokesAndAlignments) {
    // A color plus a length builds a stroke, with the color as paint and the length as thickness.
    Value stroke = ops::add(Gray(), Pt(2)).value();
    ASSERT_TRUE(stroke.is(fnd::ValueKind::Dyn));
    const auto* s = stroke.as_dynamic().downcast<vis::Stroke>();
    // The fatal form of the assertion is needed because the pointer is dereferenced on the
    // following lines.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->thickness, std::optional(len(2)));
    ASSERT_TRUE(s->paint.has_value());
    EXPECT_TRUE(vis::paint_eq(*s->paint, vis::Paint(Gray().as_color())));
    // The sum fills in paint and thickness only; the other stroke settings must stay unset, not be
    // given defaults.
    EXPECT_FALSE(s->cap || s->join || s->dash || s->miter_limit);
    // Both orders give the same stroke.
    EXPECT_TRUE(fnd::values_equal(stroke, ops::add(Pt(2), Gray()).value()));

    // A sum works only when the operands cover different axes, and the order does not matter. In
    // the mixed errors the one-axis operand is named first even when it stands on the right, as in
    // the 2D plus vertical row. Two dynamic values of unrelated types, alignment and stroke, must
    // fail too.
    run_table(ops::add,
              {
                  {H(HAlignment::Left), V(VAlignment::Top), repr(HV(HAlignment::Left, VAlignment::Top))},
                  {V(VAlignment::Bottom), H(HAlignment::End), repr(HV(HAlignment::End, VAlignment::Bottom))},
                  {H(HAlignment::Left), H(HAlignment::Right), "error: cannot add two horizontal alignments"},
                  {V(VAlignment::Top), V(VAlignment::Top), "error: cannot add two vertical alignments"},
                  {H(HAlignment::Left), HV(HAlignment::Left, VAlignment::Top),
                   "error: cannot add a horizontal and a 2D alignment"},
                  {HV(HAlignment::Left, VAlignment::Top), V(VAlignment::Top),
                   "error: cannot add a vertical and a 2D alignment"},
                  {HV(HAlignment::Left, VAlignment::Top), HV(HAlignment::Left, VAlignment::Top),
                   "error: cannot add two 2D alignments"},
                  {H(HAlignment::Left), stroke, "error: cannot add alignment and stroke"},
                  {H(HAlignment::Left), Pt(1), "error: cannot add alignment and length"},
                  {Gray(), Gray(), "error: cannot add color and color"},
              },
              "add");
    // The table compares printed text, whereas this checks the typed result. With the vertical
    // operand first, each part must still end up on its own axis.
    Value both = ops::add(V(VAlignment::Horizon), H(HAlignment::Center)).value();
    const auto* a = both.as_dynamic().downcast<Alignment>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, Alignment::both(HAlignment::Center, VAlignment::Horizon));
}

TEST(OpsAdd, JoinsOfCollectionsAndTexts) {
    // Symbols join into plain strings, with each other as well as with text. When dictionaries
    // share a key, the right value wins but the key keeps its left position: b changes from 2 to 3
    // and stays between a and c.
    run_table(ops::add,
              {
                  {S("ab"), S("cd"), "\"abcd\""},
                  {S(""), S("cd"), "\"cd\""},
                  {Sym(U'α'), S("b"), "\"αb\""},
                  {S("a"), Sym(U'β'), "\"aβ\""},
                  {Sym(U'α'), Sym(U'β'), "\"αβ\""},
                  {Arr({I(1), I(2)}), Arr({I(3)}), "(1, 2, 3)"},
                  {Arr({}), Arr({I(3)}), "(3,)"},
                  {Dict({{"a", I(1)}, {"b", I(2)}}), Dict({{"b", I(3)}, {"c", I(4)}}), "(a: 1, b: 3, c: 4)"},
                  {Bytes({1, 2}), Bytes({3}), repr(Bytes({1, 2, 3}))},
                  {Arr({I(1)}), S("a"), "error: cannot add array and string"},
                  {S("a"), Arr({I(1)}), "error: cannot add string and array"},
              },
              "add");

    // A shared right array is copied, not changed.
    Value left = Arr({I(1)});
    Value right = Arr({I(2)});
    // Both operands are passed as named values that stay alive here, so the checks below can tell
    // whether the join altered either one.
    Value joined = ops::add(left, right).value();
    EXPECT_EQ(repr(joined), "(1, 2)");
    EXPECT_EQ(repr(left), "(1,)");
    EXPECT_EQ(repr(right), "(2,)");

    // One side holds only a positional argument and the other only a named one; the joined
    // arguments must keep both, in that order.
    fnd::args::Args a, b;
    a.push({}, I(1));
    b.push_named(fnd::Str("k"), {}, I(2));
    EXPECT_EQ(outcome(ops::add(Value::from_args(a), Value::from_args(b))), "arguments(1, k: 2)");
}

TEST(OpsAdd, DatesAndDurations) {
    // Nanoseconds carry into seconds: 1.6 s plus 1.6 s gives 2 s and 1,200,000,000 ns, which
    // becomes 3 s and 200,000,000 ns. Since 2024 is a leap year, 86400 seconds after 28 February
    // is the 29th, with the operands in either order.
    run_table(ops::add,
              {
                  {Dur(1, 600'000'000), Dur(1, 600'000'000), repr(Dur(3, 200'000'000))},
                  {Dur(INT64_MAX), Dur(1), "error: overflow when adding durations"},
                  {Date(2024, 2, 28), Dur(86400), repr(Date(2024, 2, 29))},
                  {Dur(86400), Date(2024, 2, 28), repr(Date(2024, 2, 29))},
                  {Date(2024, 1, 1), Date(2024, 1, 1), "error: cannot add datetime and datetime"},
              },
              "add");
}

TEST(OpsSub, NumbersQuantitiesAndTimes) {
    // The minimum integer minus itself must be 0, so subtraction cannot be done by negating the
    // right operand, which would overflow first. Taking a relative value from a length negates the
    // ratio: 1pt minus (50%, 3pt) is (-50%, -2pt). Unlike in addition, none is no identity here,
    // and a date cannot be taken from a duration. Errors name the right operand first. Two dates
    // give a duration, but a date and a date with a time do not mix.
    run_table(ops::sub,
              {
                  {I(5), I(7), "-2"},
                  {I(-9223372036854775807), I(2), "error: value is too large"},
                  {I(INT64_MAX), I(-1), "error: value is too large"},
                  {I(INT64_MIN), I(INT64_MIN), "0"},
                  {I(1), F(0.5), "0.5"},
                  {F(1), I(2), "-1.0"},
                  {I(1), Dec("0.5"), "decimal(\"0.5\")"},
                  {Dec("0.5"), I(1), "decimal(\"-0.5\")"},
                  {Dec("-79228162514264337593543950335"), Dec("1"), "error: value is too large"},
                  {Pt(3), Pt(1), "2pt"},
                  {Pt(1), Pct(50), repr(Rel(-50, 1))},
                  {Pt(1), Rel(50, 3), repr(Rel(-50, -2))},
                  {Pct(50), Pt(1), repr(Rel(50, -1))},
                  {Pct(50), Rel(20, 1), repr(Rel(30, -1))},
                  {Pct(50), Pct(20), repr(Pct(30))},
                  {Rel(50, 1), Pt(1), repr(Rel(50, 0))},
                  {Rel(50, 1), Pct(50), repr(Rel(0, 1))},
                  {Rel(50, 1), Rel(50, 1), repr(Rel(0, 0))},
                  {Deg(90), Deg(30), repr(Deg(60))},
                  {Fr(1), Fr(3), "-2fr"},
                  {Date(2024, 3, 1), Date(2024, 2, 28), repr(Dur(2 * 86400))},
                  {Date(2024, 3, 1), Dur(86400), repr(Date(2024, 2, 29))},
                  {Date(2024, 3, 1), DateTime(2024, 2, 28, 1), "error: cannot subtract datetime from date"},
                  {Dur(INT64_MIN), Dur(1), "error: overflow when subtracting durations"},
                  {S("a"), I(1), "error: cannot subtract integer from string"},
                  {Dur(1), Date(2024, 1, 1), "error: cannot subtract datetime from duration"},
                  {None(), I(1), "error: cannot subtract integer from none"},
                  {S("ab"), S("b"), "error: cannot subtract string from string"},
              },
              "sub");

    // Nanoseconds never take the opposite sign of the seconds.
    EXPECT_EQ(ops::sub(Dur(1), Dur(1, 500'000'000)).value().as_duration(), (Duration{0, -500'000'000}));
    // Here -1 s minus -2.5 s is 1.5 s; subtracting field by field already gives two positive
    // parts.
    EXPECT_EQ(ops::sub(Dur(-1), Dur(-2, -500'000'000)).value().as_duration(), (Duration{1, 500'000'000}));
    // Here a borrow is needed: 2.1 s minus 0.9 s gives 2 s and -800,000,000 ns field by field, so
    // one second moves over to leave 1 s and 200,000,000 ns.
    EXPECT_EQ(ops::sub(Dur(2, 100'000'000), Dur(0, 900'000'000)).value().as_duration(),
              (Duration{1, 200'000'000}));
}

}  // namespace
