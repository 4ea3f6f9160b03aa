// Conversions between every pair of colour spaces, the colour maps against
// their reference entries, stroke folding and fixing, gradient sampling,
// transforms and tilings.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_library/visualize/tiling.hpp"
#include "morla_library/visualize/tiling_data.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace vis = morla_library::visualize;
namespace layout = morla_library::layout;
using layout::Abs;
using layout::Length;
using layout::Ratio;
using vis::Color;
using vis::ColorSpace;
using vis::Quad;

// The order of the four numbers depends on the space: HSL and HSV start with the hue in degrees,
// Oklch has it third, and luma uses only the first two slots, level and alpha.
Color in(ColorSpace s, Quad q) { return Color::in_space(s, q); }

// One reference colour, sRGB (0.8, 0.4, 0.2), in every space (computed
// independently from the published formulas in double precision).
struct Form {
    ColorSpace space;
    Quad q;
};
const Form kOrange[] = {
    {ColorSpace::Srgb, {0.8f, 0.4f, 0.2f, 1.0f}},
    {ColorSpace::LinearRgb, {0.6038273f, 0.1328683f, 0.0331048f, 1.0f}},
    {ColorSpace::Oklab, {0.6227735f, 0.1020956f, 0.1023432f, 1.0f}},
    {ColorSpace::Oklch, {0.6227735f, 0.1445601f, 45.069375f, 1.0f}},
    {ColorSpace::Hsl, {20.0f, 0.6f, 0.5f, 1.0f}},
    {ColorSpace::Hsv, {20.0f, 0.75f, 0.8f, 1.0f}},
};
// Kept out of the table because luma is only a target here: the hue is lost, so a grey cannot lead
// back to the orange. The level is the gamma-encoded luminance: the linear channels weigh up to
// about 0.2258, which encodes to about 0.5125. The second slot is alpha.
const Quad kOrangeLuma{0.5125359f, 1.0f, 0.0f, 0.0f};
// Black is 1 - 0.8 = 0.2, then magenta (0.8 - 0.4) / 0.8 = 0.5 and yellow (0.8 - 0.2) / 0.8 =
// 0.75. The fourth slot is black, not alpha.
const Quad kOrangeCmyk{0.0f, 0.5f, 0.75f, 0.2f};

void expect_form(const Color& c, ColorSpace space, const Quad& want, float tolerance,
                 const std::string& what) {
    // A wrong space ends only this helper, not the calling test, and skips component checks that
    // would compare unrelated quantities.
    ASSERT_EQ(c.space(), space) << what;
    // Hues are in degrees and reach the hundreds, while the other components are mostly fractions,
    // so they need a wider absolute tolerance. The difference is not wrapped: 359.99 against 0.01
    // would fail.
    const float hue_tolerance = 0.05f;
    for (std::size_t i = 0; i < 4; ++i) {
        const bool hue = (space == ColorSpace::Oklch && i == 2) ||
                         ((space == ColorSpace::Hsl || space == ColorSpace::Hsv) && i == 0);
        EXPECT_NEAR(c.components()[i], want[i], hue ? hue_tolerance : tolerance)
            << what << " component " << i;
    }
}

// Six sources by six targets give 36 conversions, including each space to itself, and each source
// is also sent to luma and CMYK.
TEST(ColorConversionTable, EveryPairOfSpaces) {
    for (const Form& from : kOrange) {
        const Color source = in(from.space, from.q);
        for (const Form& to : kOrange) {
            std::string what = std::to_string(int(from.space));
            what.append(" -> ").append(std::to_string(int(to.space)));
            expect_form(vis::process_color_to_space(source, to.space), to.space, to.q, 2e-4f, what);
        }
        expect_form(vis::process_color_to_space(source, ColorSpace::D65Gray), ColorSpace::D65Gray,
                    kOrangeLuma, 2e-4f, "-> luma");
        expect_form(vis::process_color_to_space(source, ColorSpace::Cmyk), ColorSpace::Cmyk, kOrangeCmyk,
                    2e-4f, "-> cmyk");
    }
    // A grey and CMYK as sources: a grey reaches every space as the grey,
    // CMYK goes through the colour-managed profile (close, not exact).
    const Color grey = in(ColorSpace::D65Gray, {0.5f, 0.25f, 0, 0});
    // Alpha moves from the second slot of the luma colour to the fourth slot of the RGB one.
    expect_form(vis::color_to_rgba(grey), ColorSpace::Srgb, {0.5f, 0.5f, 0.5f, 0.25f}, 1e-6f, "luma -> rgb");
    expect_form(vis::color_to_hsl(grey), ColorSpace::Hsl, {0, 0, 0.5f, 0.25f}, 1e-6f, "luma -> hsl");
    // A grey becomes a mix of all four inks, not black alone, and its alpha of 0.25 has no place
    // in the result.
    expect_form(vis::color_to_cmyk(grey), ColorSpace::Cmyk, {0.375f, 0.34f, 0.335f, 0.45f}, 1e-6f,
                "luma -> cmyk");
    const Color oklab_grey = vis::color_to_oklab(grey);
    EXPECT_NEAR(oklab_grey.components()[1], 0.0f, 1e-4f);
    // The way back to luma must give the starting level again, which also checks the Oklab
    // lightness without naming its value.
    EXPECT_NEAR(vis::color_to_luma(oklab_grey).components()[0], 0.5f, 1e-3f);
    const Color ink = in(ColorSpace::Cmyk, kOrangeCmyk);
    // Each case goes from CMYK to the space and then on to sRGB, so one set of expected channels
    // serves all three spaces.
    for (ColorSpace s : {ColorSpace::Srgb, ColorSpace::Oklab, ColorSpace::Hsl}) {
        const Color back = vis::color_to_rgba(vis::process_color_to_space(ink, s));
        EXPECT_NEAR(back.components()[0], 0.8f, 0.1f);
        EXPECT_NEAR(back.components()[1], 0.4f, 0.1f);
        EXPECT_NEAR(back.components()[2], 0.2f, 0.1f);
    }
}

TEST(ColorConversionTable, OwnSpaceAndAlphaThroughEveryPath) {
    // Alpha survives every conversion except into CMYK, which has none.
    const Color half = in(ColorSpace::Srgb, {0.8f, 0.4f, 0.2f, 0.5f});
    // The cast relies on the enumerators running without gaps from 0 to the count less one. A
    // space added to the enum and the count is then tested without a change here.
    for (std::size_t i = 0; i < vis::kColorSpaceCount; ++i) {
        const auto s = static_cast<ColorSpace>(i);
        if (s == ColorSpace::Cmyk) continue;
        const Color c = vis::process_color_to_space(half, s);
        // The four-slot form is needed because the raw components of a luma colour hold alpha in
        // the second slot; this form has it in the fourth for every space tested.
        EXPECT_FLOAT_EQ(vis::color_components_vec4(c)[3], 0.5f) << i;
    }
}

// ---- colour maps ------------------------------------------------------------------------

TEST(ColorMaps, MatchTheirReferenceEntries) {
    // The rows must stand in the order in which the module defines its maps, because the test
    // pairs them by position and not by a lookup of the name.
    struct Ref {
        const char* name;
        std::size_t len;
        const char* samples;  // at 0, 32, ..., 224, 255 (or first and last of a short map)
    };
    // A dash leaves a position unchecked but still takes its place. In the rainbow row the dashes
    // stand for 160 and 192, so the next word is compared with entry 224.
    const Ref refs[] = {
        {"turbo", 256, "23171b 446aee 26bde1 40f392 96fa50 eed02d ff801d c92d0c 900c00"},
        {"cividis", 256, "002051 12376c 3d4d6e 63646f 807c75 9b9578 bcaf71 e3cc5b fdea45"},
        {"rainbow", 256, "7c4bbb dd47b1 ff666a f0ab35 adf05a - - 4c85ea 7c4bbb"},
        {"spectral", 11, "9e0142 5e4fa2"},
        {"viridis", 9, "440154 fee825"},
        {"inferno", 11, "000004 fcffa4"},
        {"magma", 11, "000004 fcfdbf"},
        {"plasma", 11, "0d0887 f0f921"},
        {"rocket", 256, "03051a 30173a 611f53 971c5b cb1b4f ec4c3e f58860 f6bc99 faebdd"},
        {"mako", 256, "0b0405 2b1c35 3e356b 3b5698 357ba3 359fab 4bc2ad 99ddb6 def5e5"},
        {"coolwarm", 256, "3b4cc0 6282ea 8db0fe b9d0f9 dddcdc f5c4ac f4987a dd5f4b b40426"},
        {"vlag", 256, "2369bd 678bbe 9baecb cfd4e0 faf5f4 e7c8c6 d39794 bf6765 a9373b"},
        {"icefire", 256, "bde7db 60abcd 4167c7 37355c 1f1e1e 5c2935 b93540 ed7e40 ffd4ac"},
        {"flare", 256, "edb081 ea916e e5715e d9535d c14168 a3386f 863071 672a6b 4b2362"},
        {"crest", 256, "a5cd90 81bc91 61aa90 48988f 33858d 20728b 1e5d86 27477d 2c3172"},
    };
    const fnd::module::Module& maps = vis::color_maps();
    std::size_t order = 0;
    for (const Ref& r : refs) {
        // Guards the indexing on the next line. A map inserted in the middle of the module shifts
        // all later ones and stops the test at the name check.
        ASSERT_LT(order, maps.scope().entries().size());
        const auto& entry = maps.scope().entries()[order++];
        ASSERT_EQ(entry.name.view(), r.name);
        const fnd::Array& entries = entry.binding.value.as_array();
        ASSERT_EQ(entries.size(), r.len) << r.name;
        std::vector<std::size_t> at = {0, 32, 64, 96, 128, 160, 192, 224, 255};
        // A short map has only its two ends checked: one of 11 entries uses positions 0 and 10. A
        // row must not hold more words than there are positions.
        if (r.len != 256) at = {0, r.len - 1};
        std::size_t k = 0;
        // The counter moves in the loop header, so the skip on a dash advances it too and the
        // words stay in step with the positions.
        for (std::string_view rest = r.samples; !rest.empty(); ++k) {
            const std::string_view word = rest.substr(0, rest.find(' '));
            // Removes the word and the space after it. The last word has no space, so six
            // characters remain where seven are asked for, and the minimum keeps the call within
            // the string.
            rest.remove_prefix(std::min(rest.size(), word.size() + 1));
            if (word == "-") continue;
            EXPECT_EQ(vis::color_to_hex(entries[at[k]].as_color()), std::string("#").append(word))
                << r.name << " " << at[k];
        }
        // Unlike the sampled colours above, this covers every entry of the map, so one translucent
        // or non-sRGB colour anywhere fails.
        for (const fnd::Value& v : entries) {
            EXPECT_EQ(v.as_color().space(), ColorSpace::Srgb);
            EXPECT_EQ(v.as_color().components()[3], 1.0f);
        }
    }
}

// ---- strokes ---------------------------------------------------------------------------------

vis::Paint red() { return in(ColorSpace::Srgb, {1, 0, 0, 1}); }

TEST(StrokeFix, DefaultsDotsAndUndrawablePatterns) {
    // An empty stroke sets nothing, so each value read below comes from the default.
    const vis::FixedStroke plain =
        vis::stroke_resolve_with_default(vis::AbsStroke{}, vis::FixedStroke::layout_default());
    // Raw lengths count 127 units to the point, so this is a thickness of 1pt.
    EXPECT_EQ(plain.thickness.to_raw(), 127.0);
    EXPECT_EQ(plain.cap, vis::LineCap::Butt);
    EXPECT_EQ(plain.join, vis::LineJoin::Miter);
    EXPECT_FALSE(plain.dash);
    EXPECT_EQ(plain.miter_limit, 4.0);

    // A dot takes the final thickness, even when it comes from the default.
    vis::Stroke dotted;
    dotted.dash = vis::dash_pattern_from_value(fnd::Value::from_str("dotted")).value();
    // Resolution has two steps in a fixed order: font-relative lengths first, then the gaps filled
    // from the default. The dot has to stay open through the first step, since the thickness is
    // known only in the second.
    auto fixed = vis::stroke_resolve_with_default(vis::stroke_resolve_with_font_size(dotted, Abs()),
                                                  vis::FixedStroke::layout_default());
    ASSERT_TRUE(fixed.dash);
    // The dot is as long as the stroke is thick, 1pt or 127 units. The gap after it is 2pt, and it
    // keeps that length although the font size passed in is zero.
    EXPECT_EQ(fixed.dash->array[0].to_raw(), 127.0);
    EXPECT_EQ(fixed.dash->array[1].to_raw(), 254.0);

    // Negative, all-zero and non-finite patterns are drawn solid.
    for (std::vector<double> pts : {std::vector<double>{-1, 2}, {0, 0}, {}}) {
        // The third list has no lengths at all: an empty pattern must end up solid as well, not as
        // a dash with nothing in it.
        vis::AbsStroke s;
        vis::AbsDashPattern d;
        for (double p : pts) d.array.push_back({false, Abs::pt(p)});
        // The dash has two levels: whether it is set, and, when set, a pattern or none. The
        // explicit optional fills the inner level.
        s.dash = std::optional<vis::AbsDashPattern>(d);
        EXPECT_FALSE(vis::stroke_resolve_with_default(s, vis::FixedStroke::layout_default()).dash)
            << pts.size();
    }
    // A set none drops the default's pattern; an unset dash keeps it.
    vis::FixedStroke dashed = vis::FixedStroke::layout_default();
    dashed.dash = vis::FixedDashPattern{{Abs::pt(3), Abs::pt(3)}, Abs()};
    vis::AbsStroke solid;
    // The typed empty optional means a dash that is set to none. Leaving the field untouched, as
    // in the last check of this test, means unset.
    solid.dash = std::optional<vis::AbsDashPattern>();
    EXPECT_FALSE(vis::stroke_resolve_with_default(solid, dashed).dash);
    EXPECT_TRUE(vis::stroke_resolve_with_default(vis::AbsStroke{}, dashed).dash);
}

// A shared stroke becomes an owned one: the holder that is left keeps its
// stroke, and none stays none.
TEST(StrokeTakeOrClone, CopiesOnlyWhatIsShared) {
    // This local hides the paint helper of the same name within the test. It sets a thickness
    // only.
    vis::Stroke red;
    red.thickness = Length::from_abs(Abs::pt(2.0));
    EXPECT_FALSE(vis::stroke_take_or_clone(std::nullopt));
    // The temporary is the only holder of its stroke here, in contrast to the copy below, where a
    // second holder stays alive.
    auto alone = vis::stroke_take_or_clone(layout::SharedStroke(red));
    ASSERT_TRUE(alone);
    EXPECT_TRUE(vis::stroke_eq(*alone, red));
    const layout::SharedStroke kept(red);
    auto copy = vis::stroke_take_or_clone(kept);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(vis::stroke_eq(*copy, red));
    // The remaining holder is compared again after the call, because moving the stroke out of
    // shared storage would have emptied it.
    EXPECT_TRUE(vis::stroke_eq(kept.get(), red));
}

TEST(StrokeFix, EmLengthsResolveWithTheFontSize) {
    vis::Stroke s;
    s.thickness = Length::from_em(layout::Em(1.0));
    // 1em at a font size of 11pt is 11pt, and 11 * 127 = 1397 units.
    EXPECT_EQ(vis::stroke_resolve_with_font_size(s, Abs::pt(11)).thickness->to_raw(), 1397.0);
    s.thickness = Length{Abs::pt(1), layout::Em(HUGE_VAL)};
    // The infinite em part counts as zero and the absolute part is kept, so 1pt, or 127 units,
    // remains instead of an infinite thickness.
    EXPECT_EQ(vis::stroke_resolve_with_font_size(s, Abs::pt(11)).thickness->to_raw(), 127.0);
}

TEST(StrokeFold, TheWrappings) {
    vis::Stroke paint_only;
    paint_only.paint = red();
    vis::Stroke thick;
    thick.thickness = Length::from_abs(Abs::pt(2));
    // The first argument is the inner, newer stroke and the second the outer, older one.
    const vis::Stroke both = vis::stroke_fold(paint_only, thick);
    EXPECT_TRUE(both.paint && both.thickness);
    // The order makes no difference here because the two strokes set different fields.
    EXPECT_TRUE(vis::stroke_eq(both, vis::stroke_fold(thick, paint_only)));

    using Smart = vis::SmartOptionalStroke;
    // The three states are auto (outer level empty), none (inner level empty) and a stroke. The
    // checks below use one star to reach the inner level and two to reach the stroke.
    const Smart auto_{};
    const Smart none{std::optional<vis::Stroke>()};
    const Smart red_stroke{std::optional<vis::Stroke>(paint_only)};
    EXPECT_FALSE(vis::fold_smart_optional_stroke(auto_, red_stroke));  // inner auto hides the older
    EXPECT_FALSE(*vis::fold_smart_optional_stroke(none, red_stroke));  // inner none stays none
    EXPECT_TRUE(vis::stroke_eq(**vis::fold_smart_optional_stroke(red_stroke, auto_), paint_only));
    // Newest first: red, then none, then 2pt reads as red 2pt.
    Smart chain = vis::fold_smart_optional_stroke(red_stroke, none);
    // The grouping matters. Folding from the newest, red over none is red, and red over 2pt gains
    // the thickness. Folding none over 2pt first would give none, and red over that would have no
    // thickness.
    chain = vis::fold_smart_optional_stroke(chain, Smart{std::optional<vis::Stroke>(thick)});
    ASSERT_TRUE(chain && *chain);
    EXPECT_TRUE((*chain)->paint && (*chain)->thickness);

    // Per side: unset takes the outer; none over a stroke is none.
    const vis::StrokeSideValue unset;
    const vis::StrokeSideValue side_none{std::optional<vis::Stroke>()};
    const vis::StrokeSideValue side_thick{std::optional<vis::Stroke>(thick)};
    // An unset side lets the outer value through, whereas an inner auto in the fold above hides
    // it. The two folds cannot stand in for each other.
    EXPECT_TRUE(vis::stroke_eq(**vis::fold_stroke_side(unset, side_thick), thick));
    EXPECT_FALSE(*vis::fold_stroke_side(side_none, side_thick));
}

// ---- gradients --------------------------------------------------------------------------------

vis::Gradient linear(std::vector<vis::SpannedStop> stops, std::optional<vis::SpotOrProcessSpace> space) {
    // Builds the gradient through the real constructor, so stops without an offset are placed by
    // the library. The distinct span numbers keep the arguments apart.
    fnd::args::Args args;
    auto g =
        vis::gradient_linear_new(native_test::sp(1), args, stops, space, native_test::sp(2), std::nullopt);
    // An ASSERT would not compile here, since it returns without a value and this function has to
    // return a gradient.
    EXPECT_TRUE(g.is_ok());
    return std::move(g).value();
}

TEST(GradientSample, HueShortWayAndSpotTints) {
    const vis::Gradient hsl =
        linear({{in(ColorSpace::Hsl, {350, 0.5f, 0.5f, 1}), std::nullopt, native_test::sp(3)},
                {in(ColorSpace::Hsl, {10, 0.5f, 0.5f, 1}), std::nullopt, native_test::sp(4)}},
               vis::SpotOrProcessSpace(ColorSpace::Hsl));
    // From 350 to 10 the short way is 20 degrees across zero, so the middle is 350 + 10 = 360; the
    // long way would give 180. The result is expected as 360, not wrapped to 0.
    EXPECT_FLOAT_EQ(vis::gradient_sample_at(hsl, 0.5).components()[0], 360.0f);

    const vis::ColorantRef teal =
        vis::make_colorant(vis::ColorantName::Custom, "Teal", in(ColorSpace::Srgb, {0, 0.5f, 0.5f, 1}));
    // Both stops use the same colorant and no space is given, so the sample stays a spot colour
    // and only the tint is mixed: halfway from 0.2 to 1.0 is 0.6.
    const vis::Gradient spot = linear({{Color::spot(*teal, Ratio(0.2)), std::nullopt, native_test::sp(3)},
                                       {Color::spot(*teal, Ratio(1.0)), std::nullopt, native_test::sp(4)}},
                                      std::nullopt);
    const Color mid = vis::gradient_sample_at(spot, 0.5);
    ASSERT_TRUE(mid.is_spot());
    EXPECT_NEAR(mid.tint().get(), 0.6, 1e-6);
    // A run of stops at 0% gives the last of them at 0.
    const vis::Gradient run = linear({{in(ColorSpace::Srgb, {1, 0, 0, 1}), Ratio(0.0), native_test::sp(3)},
                                      {in(ColorSpace::Srgb, {0, 1, 0, 1}), Ratio(0.0), native_test::sp(4)},
                                      {in(ColorSpace::Srgb, {0, 0, 1, 1}), Ratio(1.0), native_test::sp(5)}},
                                     vis::SpotOrProcessSpace(ColorSpace::Srgb));
    // Red and green both sit at 0, and the later one, green, wins.
    EXPECT_EQ(vis::color_to_hex(vis::gradient_sample_at(run, 0.0)), "#00ff00");
}

TEST(GradientSample, SharpEdgesMoveWithSmoothness) {
    const vis::Gradient g = linear({{in(ColorSpace::Srgb, {1, 0, 0, 1}), std::nullopt, native_test::sp(3)},
                                    {in(ColorSpace::Srgb, {0, 0, 1, 1}), std::nullopt, native_test::sp(4)}},
                                   vis::SpotOrProcessSpace(ColorSpace::Srgb));
    // Four steps give bands a quarter wide, each with a start and an end stop, hence eight stops.
    auto sharp = vis::gradient_sharp(g, 4, native_test::sp(5), 1.0, native_test::sp(6));
    ASSERT_TRUE(sharp.is_ok());
    const auto& stops = sharp.value().stops();
    ASSERT_EQ(stops.size(), 8u);
    // The first edge lies at 0.25. At full smoothness each side retreats by a quarter of a band,
    // 1/16, so the first band ends at 0.1875 and the second starts at 0.3125, leaving a blend
    // between them.
    EXPECT_DOUBLE_EQ(stops[1].offset.get(), 0.25 - 1.0 / 16.0);
    EXPECT_DOUBLE_EQ(stops[2].offset.get(), 0.25 + 1.0 / 16.0);
    EXPECT_FALSE(sharp.value().anti_alias());
}

TEST(Transform, InverseOfRegularAndSingularMatrices) {
    EXPECT_TRUE(vis::transform_invert(vis::Transform::identity()));
    // A zero scale flattens the plane: no inverse.
    EXPECT_FALSE(vis::transform_invert({Ratio(0.0), Ratio(), Ratio(), Ratio(2.0), Abs::pt(1), Abs::pt(1)}));
    // No entry is zero here, yet the determinant is 1 * 1 - 1 * 1 = 0, so looking for zero scales
    // alone would not catch it.
    EXPECT_FALSE(vis::transform_invert({Ratio(1.0), Ratio(1.0), Ratio(1.0), Ratio(1.0), Abs(), Abs()}));
    const vis::Transform t{Ratio(2.0), Ratio(), Ratio(), Ratio(4.0), Abs::pt(2), Abs::pt(8)};
    auto inv = vis::transform_invert(t);
    ASSERT_TRUE(inv);
    EXPECT_DOUBLE_EQ(inv->sx.get(), 0.5);
    // The translation has to be undone in the scaled plane: -2 / 2 = -1 and -8 / 4 = -2, not
    // simply the negated values.
    EXPECT_DOUBLE_EQ(inv->tx.to_pt(), -1.0);
    EXPECT_DOUBLE_EQ(inv->ty.to_pt(), -2.0);
    // A quarter turn with a shift has zeros for both scales but determinant 1, so it must have an
    // inverse. It maps (x, y) to (3 - y, x); solving back gives y = 3 - x', hence the skew of -1
    // and the shift of 3pt.
    const vis::Transform r{Ratio(0.0), Ratio(1.0), Ratio(-1.0), Ratio(0.0), Abs::pt(3), Abs::pt(0)};
    auto rinv = vis::transform_invert(r);
    ASSERT_TRUE(rinv);
    EXPECT_DOUBLE_EQ(rinv->ky.get(), -1.0);
    EXPECT_NEAR(rinv->ty.to_pt(), 3.0, 1e-12);
}

// ---- tilings ------------------------------------------------------------------------------------

// The single-frame layout stand-in: an empty body gives an empty frame, any
// other a 30pt by 10pt one (or the region when it is bounded).
morla_library::diag::SourceResult<layout::frame::Frame> stub_layout(
    morla_library::engine::Engine&, const fnd::content::Content& body,
    const morla_library::introspection::locator::Locator&, const fnd::styles::StyleChain& styles,
    const layout::Size& region, bool, bool) {
    EXPECT_EQ(styles.len, 0u);  // only the default styles
    // The test is for identity with the shared empty content, not for a body that happens to hold
    // nothing.
    if (body.ptr_eq(fnd::content::Content::empty())) return layout::frame::Frame::soft({});
    return layout::frame::Frame::hard({Abs::pt(30), Abs::pt(10)});
    (void)region;
}

struct TilingFixture : ::testing::Test {
    // Declared before the engine, which keeps a pointer to it, so it is built first and destroyed
    // last.
    morla_library::engine::Routines routines;
    morla_library::engine::Engine engine;
    TilingFixture() {
        routines.layout_frame = &stub_layout;
        engine.routines = &routines;
    }
    morla_library::diag::SourceResult<vis::Tiling> make(std::optional<layout::Axes<Length>> size,
                                                        layout::Axes<Length> spacing,
                                                        layout::Axes<layout::Rel> offset,
                                                        fnd::content::Content body) {
        std::optional<vis::SpannedPair<Length>> s;
        // The size carries its span only when one is given; an absent size must reach the
        // constructor as absent so that the laid-out body decides.
        if (size) s = vis::SpannedPair<Length>{*size, native_test::sp(10)};
        return vis::tiling_new(engine, native_test::sp(1), s, {spacing, native_test::sp(20)},
                               {offset, native_test::sp(30)}, std::nullopt, body);
    }
};

Length pt(double v) { return Length::from_abs(Abs::pt(v)); }
fnd::content::Content some_body() { return morla_library::text::text_elem_from_str("a"); }

std::string first_message(const morla_library::diag::DiagnosticList& d) {
    // The list must not be empty, so this is for results already known to be errors.
    return std::string(d[0].message.view());
}

TEST_F(TilingFixture, OffsetResolvesAgainstTheStep) {
    auto t = make(layout::Axes<Length>{pt(20), pt(20)}, {pt(10), pt(0)},
                  {layout::Rel::from_ratio(Ratio(0.5)), layout::Rel::from_ratio(Ratio(0.5))}, some_body());
    // The message is built only when the assertion fails, so the error is not read from a
    // successful result.
    ASSERT_TRUE(t.is_ok()) << first_message(t.error());
    // The step is size plus spacing. Half of 20 + 10 is 15pt across, and half of 20 + 0 is 10pt
    // down; measured against the size alone, both would be 10pt.
    EXPECT_DOUBLE_EQ(t.value().data().offset.x.to_pt(), 15.0);
    EXPECT_DOUBLE_EQ(t.value().data().offset.y.to_pt(), 10.0);
    // The given size wins over the content's.
    EXPECT_DOUBLE_EQ(t.value().data().size.x.to_pt(), 20.0);
    // The text shows the offset as resolved, in points and not as the 50% passed in, and stands in
    // dots for the body.
    EXPECT_EQ(std::string(vis::tiling_repr(t.value()).view()),
              "tiling((20pt, 20pt), spacing: (10pt, 0pt), offset: (15pt, 10pt), ..)");
}

TEST_F(TilingFixture, Refusals) {
    const layout::Axes<layout::Rel> no_offset{};
    const layout::Axes<Length> no_spacing{};
    struct Case {
        std::optional<layout::Axes<Length>> size;
        layout::Axes<Length> spacing;
        layout::Axes<layout::Rel> offset;
        bool empty_body;
        const char* message;
    };
    // Each row breaks one rule. Rows without a size and with a body get the stub's 30pt by 10pt
    // frame, so only the argument under test can be refused. In the second row a single zero axis
    // is enough.
    const Case cases[] = {
        {layout::Axes<Length>{pt(20), Length::from_em(layout::Em(1))}, no_spacing, no_offset, false,
         "tile size must be absolute"},
        {layout::Axes<Length>{pt(0), pt(10)}, no_spacing, no_offset, false,
         "tile size must be non-zero and non-infinite"},
        {std::nullopt,
         {Length::from_em(layout::Em(1)), pt(0)},
         no_offset,
         false,
         "tile spacing must be absolute"},
        {std::nullopt,
         no_spacing,
         {layout::Rel::from_length(Length::from_em(layout::Em(1))), layout::Rel()},
         false,
         "tile offset must not be font-relative"},
        {std::nullopt, no_spacing, no_offset, true, "tile size must be non-zero"},
        // A spacing that cancels the size would tile without end.
        {layout::Axes<Length>{pt(20), pt(20)},
         {pt(-20), pt(0)},
         no_offset,
         false,
         "tile spacing must not cancel the tile size"},
    };
    // The exact wording of the first diagnostic is compared, so rewording a message in the library
    // means changing the table.
    for (const Case& c : cases) {
        auto t =
            make(c.size, c.spacing, c.offset, c.empty_body ? fnd::content::Content::empty() : some_body());
        ASSERT_TRUE(t.is_err()) << c.message;
        EXPECT_EQ(first_message(t.error()), c.message);
    }
    // Overlapping tiles are fine.
    EXPECT_TRUE(make(layout::Axes<Length>{pt(20), pt(20)}, {pt(-10), pt(0)}, no_offset, some_body()).is_ok());
}

TEST_F(TilingFixture, PlacementCopyAndEquality) {
    auto a = make(std::nullopt, {}, {}, some_body());
    auto b = make(std::nullopt, {}, {}, some_body());
    ASSERT_TRUE(a.is_ok() && b.is_ok());
    // The two tilings come from separate calls, so equality has to look at their contents and not
    // at a shared record.
    EXPECT_TRUE(vis::tiling_eq(a.value(), b.value()));
    // A second holder of the same record. Without it the test could not tell a copy from a change
    // made in place.
    const vis::Tiling shared = a.value();
    const vis::Tiling parent = vis::tiling_with_relative(a.value(), vis::RelativeTo::Parent);
    EXPECT_EQ(parent.data().relative, vis::RelativeTo::Parent);
    EXPECT_FALSE(shared.data().relative);  // the shared record is not changed
    EXPECT_FALSE(vis::tiling_eq(parent, b.value()));
}

// A gradient or tiling value holds its payload in a box: the value's hash is
// still the kind then the payload's own hash (memo keys stay as they were),
// its text the payload's, and copies share the payload.
TEST_F(TilingFixture, BoxedPaintValuesHashAndPrintAsTheirPayloads) {
    auto t = make(std::nullopt, {}, {}, some_body());
    ASSERT_TRUE(t.is_ok());
    // The payload is filled in directly, with offsets already resolved, so no constructor or span
    // is involved. The local hides the helper of the same name, and it is empty once moved into
    // the gradient.
    auto linear = morla_utils::make_arc<vis::LinearGradient>();
    linear->stops = {{Color(), Ratio(0.0)}, {Color(), Ratio(1.0)}};
    const vis::Gradient g(vis::GradientKind::Linear, std::move(linear));
    struct Case {
        fnd::Value value;
        fnd::ValueKind kind;
        // The lambdas below capture nothing, which lets them convert to this plain function
        // pointer.
        void (*payload_hash)(const fnd::Value&, morla_utils::Hasher&);
        std::string text;
    };
    const Case cases[] = {
        {vis::from_gradient(g), fnd::ValueKind::Gradient,
         [](const fnd::Value& v, morla_utils::Hasher& h) { vis::gradient_hash(vis::as_gradient(v), h); },
         std::string(vis::gradient_repr(g).view())},
        {vis::from_tiling(t.value()), fnd::ValueKind::Tiling,
         [](const fnd::Value& v, morla_utils::Hasher& h) { vis::tiling_hash(vis::as_tiling(v), h); },
         std::string(vis::tiling_repr(t.value()).view())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(c.value.kind(), c.kind);
        morla_utils::Hasher want;
        // The kind goes in before the payload, and the order is part of the expected hash:
        // swapping the two writes would give another result.
        want.write_variant(fnd::kind_index(c.kind));
        c.payload_hash(c.value, want);
        morla_utils::Hasher got;
        fnd::value_hash(c.value, got);
        EXPECT_EQ(got.finish128().to_u128(), want.finish128().to_u128());
        EXPECT_EQ(std::string(fnd::repr::value_repr(c.value).view()), c.text);
        const fnd::Value copy = c.value;
        // Copying the value must not copy the payload: both values point at the same box.
        EXPECT_TRUE(copy.as_dynamic().ptr_eq(c.value.as_dynamic()));
        // This holds even for two values sharing one payload, and it differs from the tiling
        // comparison used in the test above, which does find equals.
        EXPECT_FALSE(fnd::values_equal(copy, c.value));  // paints are never equal
    }
    // Relies on the tiling being the second row. The trip into a value and back must return the
    // same record, not an equal copy.
    EXPECT_TRUE(vis::as_tiling(cases[1].value).ptr_eq(t.value()));
}

}  // namespace
