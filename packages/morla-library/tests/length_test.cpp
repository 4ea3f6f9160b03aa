// Units and their exact raw values, text forms, tolerances, the checked
// conversion to absolute lengths, and the checks that keep infinite lengths
// and full relative insets out of layout.
#include "morla_library/layout/length.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/spacing.hpp"

namespace {

using morla_library::foundations::Value;
using morla_library::layout::Abs;
using morla_library::layout::Angle;
using morla_library::layout::Em;
using morla_library::layout::Length;
using morla_library::layout::Ratio;
using morla_library::layout::Rel;
namespace layout = morla_library::layout;
namespace repr = morla_library::foundations::repr;
namespace args = morla_library::foundations::args;

Length pt(double v) { return Length::from_abs(Abs::pt(v)); }

// The comparisons are exact, without tolerance. This works because the raw unit divides both
// systems evenly: 127 units to a point and 360 to a millimetre. An inch is then 72 × 127 = 25.4 ×
// 360 = 9144 units, and 11pt is 1397.
TEST(Units, WholeNumbersAreExact) {
    EXPECT_EQ(Abs::pt(72), Abs::inches(1));
    EXPECT_EQ(Abs::mm(10), Abs::cm(1));
    EXPECT_EQ(Abs::mm(25.4).to_raw(), 9144.0);
    EXPECT_EQ(Abs::cm(2.54).to_raw(), 9144.0);
    EXPECT_EQ(Abs::pt(11).to_raw(), 1397.0);
    EXPECT_EQ(Abs::pt(1).to_mm(), 127.0 / 360.0);
    // NaN is turned into zero on construction, so it cannot enter later comparisons, where it
    // would be unequal even to itself.
    EXPECT_EQ(Abs::pt(std::nan("")).to_raw(), 0.0);
    EXPECT_EQ(Angle::deg(180).to_rad(), 3.141592653589793);
}

TEST(Units, TextForms) {
    struct Case {
        Length l;
        const char* text;
    };
    // Numbers are rounded to two places: 1cm is 3600 / 127 = 28.346pt and prints as 28.35pt, and
    // 0.125 goes up to 0.13. A zero part is dropped when the other one is set, and a length that
    // is zero in both parts still prints "0pt".
    const Case cases[] = {
        {Length::from_abs(Abs::inches(1)), "72pt"},
        {Length::from_abs(Abs::cm(1)), "28.35pt"},
        {Length(), "0pt"},
        {Length::from_em(Em(2)), "2em"},
        {{Abs::pt(1), Em(2)}, "1pt + 2em"},
        {pt(0.125), "0.13pt"},
        {Length::from_abs(Abs::inf()), "float.inf * 1pt"},
        {Length::from_abs(-Abs::inf()), "-float.inf * 1pt"},
    };
    for (const Case& c : cases) EXPECT_EQ(repr::length_repr(c.l), c.text);
    // A relative length, by contrast, keeps its length part even when that is zero.
    EXPECT_EQ(repr::rel_repr({Ratio(0.5), Length()}), "50% + 0pt");
    EXPECT_EQ(repr::rel_repr({Ratio(0.25), {Abs::pt(1), Em(2)}}), "25% + 1pt + 2em");
}

// The tolerance is in raw units and lies between 0.00005 and 0.0002. An excess of the smaller size
// still fits and the larger does not; emptiness is judged by magnitude, so a tiny negative length
// counts as empty too.
TEST(Units, Tolerances) {
    EXPECT_TRUE(layout::abs_fits(Abs::raw(100), Abs::raw(100.00005)));
    EXPECT_FALSE(layout::abs_fits(Abs::raw(100), Abs::raw(100.0002)));
    EXPECT_TRUE(layout::abs_approx_empty(Abs::raw(-0.00005)));
    EXPECT_FALSE(layout::abs_approx_empty(Abs::raw(0.0002)));
}

TEST(Units, CheckedConversion) {
    // An em part of zero converts without needing a font size.
    EXPECT_EQ(*layout::length_to_abs_checked({Abs::pt(3), Em()}, "pt"), Abs::pt(3));
    auto r = layout::length_to_abs_checked({Abs::pt(2), Em(5)}, "inches");
    // The error may be read only once the result is known to have failed. The unit name passed in
    // shows up in both the message and the hint.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "cannot convert a length with non-zero em units (`2pt + 5em`) to inches");
    // Hints are counted from zero, so index 1 below needs at least two of them.
    ASSERT_EQ(r.error().hint_count(), 2u);
    EXPECT_EQ(r.error().hint(1), "or use `length.abs.inches()` instead to ignore its em component");
}

TEST(Units, Spacing) {
    // Lengths and ratios both end up as relative spacing with the other part zero, whereas a
    // fraction keeps its own kind.
    EXPECT_EQ(*layout::spacing_from_value(Value::from_length(pt(2))),
              layout::Spacing::rel(Rel::from_length(pt(2))));
    EXPECT_EQ(*layout::spacing_from_value(Value::from_ratio(Ratio(0.5))),
              layout::Spacing::rel(Rel::from_ratio(Ratio(0.5))));
    EXPECT_TRUE(layout::spacing_from_value(Value::from_fraction(layout::Fr(1)))->is_fr());
    auto bad = layout::spacing_from_value(Value::from_int(1));
    ASSERT_FALSE(bad);
    // The first 38 characters reach just past the comma, so the wording that describes the
    // rejected value is left unchecked.
    EXPECT_EQ(bad.error().message().view().substr(0, 38), "expected relative length or fraction, ");
}

TEST(LengthChecks, InfiniteLengthsFailAtTheCast) {
    const Value inf = Value::from_length(Length::from_abs(Abs::inf()));
    // The em part is tested separately, since a length can be infinite there while its absolute
    // part is zero.
    const Value em_inf = Value::from_length(Length::from_em(Em(HUGE_VAL)));
    // The cast is given a fresh copy each time, which keeps `inf` usable for the later checks.
    auto a = args::LengthCast::cast(Value(inf));
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().message(), "length must be finite");
    EXPECT_FALSE(args::LengthCast::cast(Value(em_inf)));
    EXPECT_FALSE(args::RelCast::cast(Value(inf)));
    EXPECT_FALSE(args::RelCast::cast(Value::from_ratio(Ratio(HUGE_VAL))));
    EXPECT_TRUE(args::RelCast::cast(Value::from_length(pt(5))));
    // The receiver of the length methods may be infinite.
    EXPECT_TRUE(args::AnyLengthCast::cast(Value(inf)));
}

TEST(LengthChecks, OppositeRatiosBelowFull) {
    // What counts is the sum of the two sides: 0.5 + 0.49 stays below one, and -1 + 1.5 = 0.5
    // passes although one side alone exceeds 100%.
    EXPECT_TRUE(args::check_opposite_ratios(Ratio(0.5), Ratio(0.49)));
    EXPECT_TRUE(args::check_opposite_ratios(Ratio(-1), Ratio(1.5)));
    // The limit itself is excluded, so 0.5 + 0.5 and 1.0 + 0.0 fail just as 1.3 does.
    for (auto [a, b] : {std::pair{0.5, 0.5}, {1.0, 0.0}, {0.7, 0.6}}) {
        auto r = args::check_opposite_ratios(Ratio(a), Ratio(b));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "relative insets of opposite sides must sum to less than 100%");
    }
}

}  // namespace
