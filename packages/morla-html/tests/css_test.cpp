// CSS text of relative lengths and colours.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "morla_html/css/encode.hpp"
#include "morla_utils/round.hpp"

namespace {

using morla_html::css::CompactStr;
namespace layout = morla_library::layout;
namespace col = morla_library::visualize;

// The raw part counts in units of 1/127 point, so 1270 stands for 10pt in the cases below.
std::string rel(double ratio, double em, double raw) {
    CompactStr out;
    morla_html::css::write_rel_length(
        out, layout::Rel{layout::Ratio(ratio), layout::Length{layout::Abs::raw(raw), layout::Em(em)}});
    return std::string(out.view());
}

std::string color(const col::Color& c) {
    CompactStr out;
    morla_html::css::write_color(out, c);
    return std::string(out.view());
}

// Short form for the tables. The four numbers go to the colour in this order whatever the space,
// so for a space with fewer channels the alpha is not the fourth one.
col::Color in(col::ColorSpace s, float a, float b, float c, float alpha) {
    return col::Color::in_space(s, {a, b, c, alpha});
}

TEST(HtmlCss, RelativeLengths) {
    // Parts that are exactly zero are left out, and calc() appears only when at least two remain.
    // The test for zero comes before rounding: 0.00001em is kept and written as 0em, so with 50%
    // it still makes a sum. 360 raw units are 2.83464...pt and are cut to four decimals.
    struct Case {
        double ratio, em, raw;
        const char* text;
    } cases[] = {
        {0.5, 0, 0, "50%"},
        {0, 2, 1270, "calc(2em + 10pt)"},
        {1, 0, -635, "calc(100% - 5pt)"},
        {-0.5, 1, 0, "calc(-50% + 1em)"},
        {0, 0, 360, "2.8346pt"},
        {0, 1.23456789, 0, "1.2346em"},
        {0, 0, 0, "0"},
        {0, 0, 1524, "12pt"},
        {0, -2, 0, "-2em"},
        {0, 0.00001, 0, "0em"},
        {0, -0.00001, 0, "-0em"},
        {0.5, 0.00001, 0, "calc(50% + 0em)"},
    };
    for (const Case& c : cases) EXPECT_EQ(rel(c.ratio, c.em, c.raw), c.text) << c.text;
}

TEST(HtmlCss, SumWrapsOnlyItsOwnText) {
    // The output already holds text, and calc( must open after it. A writer that put the wrapper
    // at the start of the string would pass the table above but fail here.
    CompactStr out("width: ");
    morla_html::css::write_rel_length(out,
                                      layout::Rel{layout::Ratio(1), layout::Length::from_em(layout::Em(1))});
    EXPECT_EQ(out.view(), "width: calc(100% + 1em)");
}

TEST(HtmlCss, DecimalTextIsShortestAndPositional) {
    // Large and small values are written out in full without an exponent, and negative zero keeps
    // its sign.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{100, "100"},           {0.1, "0.1"},
                 {-0.0, "-0"},           {1e21, "1000000000000000000000"},
                 {1.5e-7, "0.00000015"}, {std::numeric_limits<double>::infinity(), "inf"}};
    for (const Case& c : cases) {
        CompactStr out;
        morla_html::css::write_decimal(out, c.v);
        EXPECT_EQ(out.view(), c.text);
    }
}

TEST(HtmlCss, Colours) {
    using S = col::ColorSpace;
    // Hex is used when every channel, alpha included, falls on a whole byte: 0.4 * 255 is 102, or
    // 66 in hex, while 0.5 * 255 is 127.5 and needs percentages. An alpha of 0.99995 is close
    // enough to count as opaque. In the Luma case the second number is the alpha, so the 1 there
    // means opaque.
    struct Case {
        col::Color c;
        const char* text;
    } cases[] = {
        {in(S::Srgb, 1, 0, 0, 1), "#ff0000"},
        {in(S::Srgb, 1, 0, 0, 0.4f), "#ff000066"},
        {in(S::Srgb, 1, 0, 0, 0.5f), "rgb(100% 0% 0% / 50%)"},
        {in(S::Srgb, 0.1f, 0.2f, 0.3f, 1), "rgb(10% 20% 30%)"},
        {in(S::Srgb, 1, 1, 1, 0.99995f), "#ffffff"},
        {in(S::Srgb, 0.1f, 0.2f, 0.3f, 0), "rgb(10% 20% 30% / 0%)"},
        {in(S::Luma, 0.5f, 1, 0, 0), "rgb(50% 50% 50%)"},
        {in(S::Oklab, 0.62796f, 0.22486f, 0.125f, 1), "oklab(62.8% 0.2249 0.125)"},
        {in(S::LinearRgb, 0.5f, 0.25f, 0, 1), "color(srgb-linear 50% 25% 0%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(color(c.c), c.text) << c.text;
}

TEST(HtmlCss, HuesFoldIntoHalfOpenCircle) {
    // Hues end up above -180 and at most 180: 270 becomes 270 - 360 = -90, 540 becomes 180, and
    // -180 is moved to 180 so that one angle has one text. A NaN hue is written as 0.
    struct Case {
        float hue;
        const char* text;
    } cases[] = {{270, "oklch(50% 0.1 -90deg)"},    {181, "oklch(50% 0.1 -179deg)"},
                 {540, "oklch(50% 0.1 180deg)"},    {-180, "oklch(50% 0.1 180deg)"},
                 {720.5f, "oklch(50% 0.1 0.5deg)"}, {std::nanf(""), "oklch(50% 0.1 0deg)"}};
    for (const Case& c : cases) {
        CompactStr out;
        morla_html::css::write_oklch(out, 0.5f, 0.1f, c.hue, 1);
        EXPECT_EQ(out.view(), c.text) << c.hue;
    }
    CompactStr out;
    // A full turn of 360 folds to 0 in hsl() as well.
    morla_html::css::write_hsl(out, 360, 0.5f, 0.25f, 1);
    EXPECT_EQ(out.view(), "hsl(0deg 50% 25%)");
}

TEST(HtmlCss, SpotColoursGoAsTheirTintedFallback) {
    // The colorant's fallback is pure red. A tint of 1 gives it unchanged and a tint of 0 gives
    // white, the bare paper.
    const auto colorant = col::make_colorant(col::ColorantName::Custom, CompactStr("ink"),
                                             in(col::ColorSpace::Srgb, 1, 0, 0, 1));
    EXPECT_EQ(color(col::Color::spot(*colorant, layout::Ratio(1))), "#ff0000");
    EXPECT_EQ(color(col::Color::spot(*colorant, layout::Ratio(0))), "#ffffff");
}

}  // namespace

namespace {

// The em writer's text is the shortest text of the value rounded to four
// decimals, whatever its size: checked against the rounding utility.
TEST(HtmlCss, RoundedTextIsTheShortestTextOfTheRoundedValue) {
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps at 64 bits by definition, which this generator needs.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, as many as a double holds exactly. Divided by 2 to the power
        // 53 and moved down by one half, they give a value from -0.5 up to but not including 0.5.
        const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        // The remainder is cast to int before 20 is taken away, as an unsigned difference would
        // wrap. The exponents run from -20 to 19, so values that round to zero and very large ones
        // both occur.
        const double v = mantissa * std::pow(10.0, static_cast<int>(state % 40) - 20);
        // Zero is skipped because a length of exactly zero is written without a unit, as in the
        // first table, while the slow text below has em added regardless.
        if (v == 0) continue;
        CompactStr fast;
        morla_html::css::TermSum(fast).em(v).finish();
        CompactStr slow;
        morla_html::css::write_decimal(slow, morla_utils::round::round_to_digits(v, 4));
        slow.append("em");
        ASSERT_EQ(fast.view(), slow.view()) << v;
    }
}

}  // namespace
