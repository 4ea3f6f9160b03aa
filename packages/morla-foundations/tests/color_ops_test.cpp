// Colour conversions between the spaces, the CMYK transform, saturation and
// the `saturate` and `desaturate` methods.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace vis = morla_library::visualize;
using fnd::Value;
using morla_library::layout::Ratio;
using vis::Color;
using vis::ColorSpace;

using Quad = std::array<float, 4>;

// Four slots are given for every space. Luma keeps its alpha in slot 1 and leaves the last two at
// 0; in CMYK the last slot is the black ink, and the other spaces here keep alpha there.
Color in(ColorSpace s, Quad q) { return Color::in_space(s, q); }

// Compares all four slots, including those a space leaves unused. The tolerance is absolute, so a
// hue in degrees may need a wider one than the default.
void expect_near(const Color& c, ColorSpace space, Quad want, float tolerance = 1e-5f) {
    EXPECT_EQ(c.space(), space);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(c.components()[i], want[i], tolerance) << "component " << i;
    }
}

// A spot colour holding the only count of its colorant.
Color spot(Ratio tint) {
    // The new colorant starts with one count, owned by this function until the release below.
    auto* colorant = new vis::SpotColorant();
    colorant->name = "Gold";
    colorant->fallback = in(ColorSpace::Srgb, {1.0f, 0.8f, 0.0f, 1.0f});
    Color c = Color::spot(*colorant, tint);
    // Gives up this function's count. It has to come after the colour has taken its own, or the
    // colorant would be gone while the colour still points to it.
    colorant->arc_release();
    return c;
}

TEST(ColorConvert, HueOfRgbIsNotWrapped) {
    // Red is the largest channel, so the hue is 60 * (0 - 128/255) / 1 = -30.1176. Wrapping it
    // into 0 to 360 would give 329.88 instead.
    const Color pink = in(ColorSpace::Srgb, {1.0f, 0.0f, 128.0f / 255.0f, 1.0f});
    const Color hsl = vis::color_to_hsl(pink);
    expect_near(hsl, ColorSpace::Hsl, {-30.1176f, 1.0f, 0.5f, 1.0f}, 1e-3f);
    // Magenta sits at -60 degrees.
    EXPECT_FLOAT_EQ(vis::color_to_hsv(in(ColorSpace::Srgb, {1, 0, 1, 1})).components()[0], -60.0f);
}

TEST(ColorConvert, IntoCmyk) {
    // Black from Luma becomes a mix of all four inks, while black from sRGB, checked below, uses
    // the black ink alone.
    expect_near(vis::color_to_cmyk(in(ColorSpace::Luma, {0, 1, 0, 0})), ColorSpace::Cmyk,
                {0.75f, 0.68f, 0.67f, 0.9f});
    expect_near(vis::color_to_cmyk(in(ColorSpace::Luma, {1, 1, 0, 0})), ColorSpace::Cmyk, {0, 0, 0, 0});
    // With full black ink the usual division by 1 - k would be a division by zero; the other inks
    // are expected to be plain 0.
    expect_near(vis::color_to_cmyk(in(ColorSpace::Srgb, {0, 0, 0, 1})), ColorSpace::Cmyk, {0, 0, 0, 1});
    expect_near(vis::color_to_cmyk(in(ColorSpace::Srgb, {1, 1, 1, 1})), ColorSpace::Cmyk, {0, 0, 0, 0});
    // The largest channel is 1, so k = 0 and the inks are 1 - 1 = 0, 1 - 0.5 = 0.5 and 1 - 0 = 1.
    // The alpha of 0.3 is dropped, since CMYK has no slot for it.
    expect_near(vis::color_to_cmyk(in(ColorSpace::Srgb, {1, 0.5f, 0, 0.3f})), ColorSpace::Cmyk,
                {0, 0.5f, 1, 0});
}

TEST(ColorConvert, OklabAndGreys) {
    // A grey without a or b gets chroma and hue 0.
    expect_near(vis::color_to_oklch(in(ColorSpace::Oklab, {0.5f, 0.0f, 0.0f, 1.0f})), ColorSpace::Oklch,
                {0.5f, 0.0f, 0.0f, 1.0f});
    // White has lightness 1 and no colour, up to the rounding of the conversion matrices.
    const vis::Triple white = vis::srgb_to_oklab(1, 1, 1);
    EXPECT_NEAR(white[0], 1.0f, 1e-4f);
    EXPECT_NEAR(white[1], 0.0f, 1e-4f);
    EXPECT_NEAR(white[2], 0.0f, 1e-4f);
    const vis::Triple grey = vis::luma_to_oklab(1);
    EXPECT_NEAR(grey[0], 1.0f, 1e-3f);
    EXPECT_NEAR(grey[1], 0.0f, 1e-3f);
    // Round trip through Oklab.
    const vis::Triple lab = vis::srgb_to_oklab(0.2f, 0.4f, 0.6f);
    // Each direction adds its own rounding, hence a tolerance instead of equality.
    const vis::Triple back = vis::oklab_to_srgb(lab[0], lab[1], lab[2]);
    EXPECT_NEAR(back[0], 0.2f, 1e-4f);
    EXPECT_NEAR(back[2], 0.6f, 1e-4f);
    // The straight segment of the curve ends at 0.04045.
    EXPECT_FLOAT_EQ(vis::srgb_to_linear(0.04045f), 0.04045f / 12.92f);
    // Just past the segment the power curve takes over. It must not fall below the extended
    // straight line by more than 1e-7, so a downward jump at the joint would fail here.
    EXPECT_GT(vis::srgb_to_linear(0.0405f), 0.0405f / 12.92f - 1e-7f);
}

TEST(ColorConvert, ClampingByDirection) {
    // Out of range linear light stays out of range in sRGB...
    const Color wide = in(ColorSpace::LinearRgb, {1.5f, -0.2f, 0.5f, 1.0f});
    // Going from linear light to sRGB keeps 1.5 above 1 and -0.2 below 0, so wide colours are not
    // cut off on this path.
    const Color rgb = vis::color_to_rgba(wide);
    EXPECT_GT(rgb.components()[0], 1.0f);
    EXPECT_LT(rgb.components()[1], 0.0f);
    // ...but is clamped on the way into linear light.
    const Color lin = vis::color_to_linear_rgb(in(ColorSpace::Srgb, {1.5f, -0.2f, 0.5f, 1.0f}));
    // Equality is exact because 1.5 and -0.2 are clamped to the ends of the range, which the curve
    // maps to exactly 1 and 0.
    EXPECT_EQ(lin.components()[0], 1.0f);
    EXPECT_EQ(lin.components()[1], 0.0f);
    // A grey keeps the colour's alpha.
    const Color luma = vis::color_to_luma(in(ColorSpace::Srgb, {0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(luma.space(), ColorSpace::Luma);
    // The grey stays at 0.5, so Luma follows the sRGB curve; on a linear scale the same grey would
    // be about 0.214.
    EXPECT_NEAR(luma.components()[0], 0.5f, 1e-4f);
    // Alpha moves from slot 3 in sRGB to slot 1 in Luma.
    EXPECT_EQ(luma.components()[1], 0.5f);
}

TEST(ColorConvert, OwnSpaceIsUnchanged) {
    for (ColorSpace s : {ColorSpace::Oklab, ColorSpace::Oklch, ColorSpace::LinearRgb, ColorSpace::Srgb,
                         ColorSpace::Luma, ColorSpace::Cmyk, ColorSpace::Hsl, ColorSpace::Hsv}) {
        // The values lie far outside the usual ranges, so any clamping, hue wrapping or round trip
        // through another space would change them and show up in the comparison.
        const Color c = in(s, {400.0f, 1.7f, -0.3f, 2.0f});
        EXPECT_TRUE(vis::color_eq(vis::process_color_to_space(c, s), c)) << static_cast<int>(s);
    }
}

TEST(ColorConvert, HueSectors) {
    // A full turn has to land in the same sector as 0 degrees, with exactly equal channels.
    const vis::Triple a = vis::hsl_to_rgb(360.0f, 0.8f, 0.4f);
    const vis::Triple b = vis::hsl_to_rgb(0.0f, 0.8f, 0.4f);
    EXPECT_EQ(a, b);
    // Negative hues have to be accepted, because the conversions from RGB produce them: -60 and
    // 300 degrees are both magenta.
    const vis::Triple c = vis::hsv_to_rgb(-60.0f, 1.0f, 1.0f);
    const vis::Triple d = vis::hsv_to_rgb(300.0f, 1.0f, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], d[i], 1e-5f);
    for (float hue : {0.0f, 90.0f, 250.0f}) {
        // Without saturation the hue has no effect, and each channel equals the value exactly.
        EXPECT_EQ(vis::hsv_to_rgb(hue, 0.0f, 0.3f), (vis::Triple{0.3f, 0.3f, 0.3f}));
    }
    // HSL and HSV agree on a colour.
    const Color hsv = vis::color_to_hsv(in(ColorSpace::Hsl, {120.0f, 0.5f, 0.5f, 1.0f}));
    expect_near(hsv, ColorSpace::Hsv, {120.0f, 2.0f / 3.0f, 0.75f, 1.0f});
    expect_near(vis::color_to_hsl(hsv), ColorSpace::Hsl, {120.0f, 0.5f, 0.5f, 1.0f});
}

// The CMYK path goes through the built-in profile; the ends of the scale
// and the pure inks land where a printer would expect them.
TEST(ColorConvert, CmykThroughTheProfile) {
    auto rgb = [](float c, float m, float y, float k) { return vis::cmyk_to_srgb(c, m, y, k); };
    const Quad paper = rgb(0, 0, 0, 0);
    // The profile need not map bare paper to full white, so each channel may fall short by up to 5
    // steps of 255.
    for (int i = 0; i < 3; ++i) EXPECT_GE(paper[i], 250.0f / 255.0f);
    EXPECT_EQ(paper[3], 1.0f);
    const Quad black = rgb(0, 0, 0, 1);
    // Black ink alone may likewise stay a little lighter than zero, up to 8 steps of 255.
    for (int i = 0; i < 3; ++i) EXPECT_LE(black[i], 8.0f / 255.0f);
    const Quad cyan = rgb(1, 0, 0, 0);
    EXPECT_LT(cyan[0], 0.2f);
    EXPECT_GT(cyan[1], 0.8f);
    EXPECT_GT(cyan[2], 0.8f);
    // Whole bytes; NaN and out-of-range inks are no crash.
    EXPECT_EQ(std::round(cyan[1] * 255.0f), cyan[1] * 255.0f);
    // One ink is NaN, one lies below and one above the range; the NaN must not pass through to the
    // red channel.
    const Quad odd = rgb(NAN, -1.0f, 7.0f, 0.0f);
    EXPECT_FALSE(std::isnan(odd[0]));
}

TEST(ColorSaturation, AdjustsInHsvAndComesBack) {
    // In HSV pure red has saturation 1, which becomes 1 * (1 - 0.5) = 0.5 at value 1. Back in sRGB
    // the green and blue channels rise to 0.5 and red stays at 1.
    auto desat = vis::color_desaturate(in(ColorSpace::Srgb, {1, 0, 0, 1}), 0.5);
    ASSERT_TRUE(desat.is_ok());
    expect_near(desat.value(), ColorSpace::Srgb, {1.0f, 0.5f, 0.5f, 1.0f});
    // In place in HSL: hue and lightness stay.
    auto grey = vis::color_desaturate(in(ColorSpace::Hsl, {200.0f, 0.7f, 0.4f, 0.9f}), 1.0);
    ASSERT_TRUE(grey.is_ok());
    // Factor 1 removes the whole saturation. The hue of 200 survives because an HSL colour is
    // adjusted without a detour through another space.
    expect_near(grey.value(), ColorSpace::Hsl, {200.0f, 0.0f, 0.4f, 0.9f});
    // A negative factor moves the other way; the result is clamped.
    auto more = vis::color_desaturate(in(ColorSpace::Hsv, {10.0f, 0.5f, 0.5f, 1.0f}), -0.5);
    // The saturation becomes 0.5 * (1 + 0.5) = 0.75.
    expect_near(more.value(), ColorSpace::Hsv, {10.0f, 0.75f, 0.5f, 1.0f});
    auto full = vis::color_saturate(in(ColorSpace::Hsv, {10.0f, 0.5f, 0.5f, 1.0f}), 3.0);
    // 0.5 * (1 + 3) = 2 is clamped to 1.
    expect_near(full.value(), ColorSpace::Hsv, {10.0f, 1.0f, 0.5f, 1.0f});
    // CMYK goes through the colour-managed path and back through the naive
    // one, so even a factor of 0 changes it.
    const Color ink = in(ColorSpace::Cmyk, {0.2f, 0.3f, 0.4f, 0.5f});
    auto same = vis::color_saturate(ink, 0.0);
    ASSERT_TRUE(same.is_ok());
    EXPECT_EQ(same.value().space(), ColorSpace::Cmyk);
    // The space is kept but the inks differ, so callers cannot treat a factor of 0 as a no-op for
    // CMYK.
    EXPECT_FALSE(vis::color_eq(same.value(), ink));

    for (bool saturate : {true, false}) {
        const Color luma = in(ColorSpace::Luma, {0.5f, 1, 0, 0});
        // Luma has no saturation to adjust, so both directions refuse, each naming its own verb,
        // with the same hint.
        auto r = saturate ? vis::color_saturate(luma, 0.1) : vis::color_desaturate(luma, 0.1);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message(),
                  saturate ? "cannot saturate grayscale color" : "cannot desaturate grayscale color");
        ASSERT_EQ(r.error().hint_count(), 1u);
        EXPECT_EQ(r.error().hint(0), "try converting your color to RGB first");
    }
}

TEST(ColorMethods, SaturateAndDesaturate) {
    using native_test::ArgsBuilder;
    using native_test::call_native;
    // Looks the names up in the scope of the colour type, where scripts find them; the calls
    // further down go to the records directly.
    const fnd::scope::Scope& scope = fnd::ty::type_scope(fnd::ty::kColorType);
    ASSERT_TRUE(scope.get("saturate"));
    ASSERT_TRUE(scope.get("desaturate"));

    const Value red = Value::from_color(in(ColorSpace::Srgb, {1, 0, 0, 1}));
    // The receiver is the first positional item and the factor the second.
    fnd::args::Args ok = ArgsBuilder().pos(red).pos(Value::from_ratio(Ratio(0.5))).build();
    auto r = call_native(vis::kColorDesaturate, ok);
    ASSERT_TRUE(r.is_ok());
    expect_near(r.value().as_color(), ColorSpace::Srgb, {1.0f, 0.5f, 0.5f, 1.0f});

    // Both records must refuse the same inputs, and the verb in the expected messages is taken
    // from the record's name.
    for (const auto* record : {&vis::kColorSaturate, &vis::kColorDesaturate}) {
        const std::string verb(record->name);
        fnd::args::Args spot_args =
            ArgsBuilder().pos(Value::from_color(spot(Ratio(0.5)))).pos(Value::from_ratio(Ratio(0.1))).build();
        auto refused = call_native(*record, spot_args);
        ASSERT_TRUE(refused.is_err());
        const morla_library::diag::Diagnostic& d = refused.error()[0];
        EXPECT_EQ(d.message, "cannot " + verb + " spot color");
        ASSERT_EQ(d.hints.size(), 1u);
        EXPECT_EQ(d.hints[0].text, "try using the fallback color instead");
        // The refusal comes from the method's work, not from reading an argument, so it sits at
        // the whole argument list.
        EXPECT_EQ(d.span.span, native_test::sp(native_test::kListSpan));

        fnd::args::Args grey = ArgsBuilder()
                                   .pos(Value::from_color(in(ColorSpace::Luma, {0.2f, 1, 0, 0})))
                                   .pos(Value::from_ratio(Ratio(0.1)))
                                   .build();
        auto refused_grey = call_native(*record, grey);
        ASSERT_TRUE(refused_grey.is_err());
        EXPECT_EQ(refused_grey.error()[0].message, "cannot " + verb + " grayscale color");
        // The grey error has no span when the colour function returns it; the method places it at
        // the argument list.
        EXPECT_EQ(refused_grey.error()[0].span.span, native_test::sp(native_test::kListSpan));

        fnd::args::Args integer = ArgsBuilder().pos(red).pos(native_test::I(10)).build();
        auto wrong = call_native(*record, integer);
        ASSERT_TRUE(wrong.is_err());
        EXPECT_EQ(wrong.error()[0].message, "expected ratio, found integer");
        // The integer fails while it is read as the factor, so the error sits at that second item
        // and not at the list.
        EXPECT_EQ(wrong.error()[0].span.span, native_test::sp(20));

        fnd::args::Args missing = ArgsBuilder().pos(red).build();
        auto none = call_native(*record, missing);
        ASSERT_TRUE(none.is_err());
        // The receiver is present, so the first thing missing is the factor.
        EXPECT_EQ(none.error()[0].message, "missing argument: factor");
    }
    // Index 1 is the factor, since the receiver comes first in the parameter list.
    EXPECT_EQ(fnd::native::native_params(vis::kColorDesaturate)[1].docs,
              "The factor to desaturate the color by.");
}

}  // namespace
