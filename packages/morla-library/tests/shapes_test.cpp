// The shape elements: how their fields fold along the style chain, the
// outline a curve's components draw, the bounding boxes of outlines, and
// the built-in style lists of headings and math text.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/curve_elem.hpp"
#include "morla_library/visualize/rect.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace vis = morla_library::visualize;
namespace lay = morla_library::layout;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::ArgsBuilder;
using native_test::S;

// Built from an absolute part alone, so after folding into a relative length `pt(2)` prints as `0%
// + 2pt`.
Value pt(double v) { return Value::from_length(lay::Length::from_abs(lay::Abs::pt(v))); }
// Full red in sRGB with alpha 1, which the expected strings below spell as `rgb("#ff0000")`.
Value red() { return Value::from_color(vis::Color::in_space(vis::ColorSpace::Srgb, {1, 0, 0, 1})); }
Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
    fnd::Dict d;
    for (const auto& [k, v] : entries) d.insert(fnd::Str(k), v);
    return Value::from_dict(std::move(d));
}
// A two-item array of plain lengths is the form in which the curve components below take their
// points.
Value point(double x, double y) {
    morla_utils::CowVec<Value> items;
    items.push_back(pt(x));
    items.push_back(pt(y));
    return Value::from_array(std::move(items));
}

// A rule that fails is recorded as a non-fatal failure and gives an empty list, so `value()` is
// never called on an error and the test runs on to its other checks. The error text is built only
// when the expectation fails.
Styles rule(const fnd::content::ElementRecord& e, ArgsBuilder b) {
    auto r = element_test::set_rule(e, std::move(b));
    EXPECT_TRUE(r.is_ok()) << element_test::error_of(r);
    return r.is_ok() ? std::move(r).value() : Styles();
}

// Each side is looked up on its own: first in the element, then along the chain, then in the
// default of 5pt. With `x: 2pt` in the chain and `top: 1pt` on the element, left and right come
// out as 2pt, top as 1pt and bottom as 5pt.
TEST(ShapeFields, InsetsFoldSideBySideOverTheDefault) {
    const auto& rect = element_of<vis::shapes::RectElem>();
    const Styles x = rule(rect, ArgsBuilder().named("inset", dict({{"x", pt(2)}})));
    const StyleChain chain(x, nullptr);
    const Content own = element_test::built(rect, ArgsBuilder().named("inset", dict({{"top", pt(1)}})));
    EXPECT_EQ(element_test::field(own, "inset", &chain),
              "(\n  left: 0% + 2pt,\n  top: 0% + 1pt,\n  right: 0% + 2pt,\n  bottom: 0% + 5pt,\n)");
    // Without a value of its own, the element leaves top to the default as well, while `x` from
    // the rule still reaches left and right.
    const Content bare = element_test::built(rect, ArgsBuilder());
    EXPECT_EQ(element_test::field(bare, "inset", &chain),
              "(\n  left: 0% + 2pt,\n  top: 0% + 5pt,\n  right: 0% + 2pt,\n  bottom: 0% + 5pt,\n)");
    const StyleChain empty;
    // With no rule at all the four sides are equal, and the repr shrinks from a dictionary to the
    // single length.
    EXPECT_EQ(element_test::field(bare, "inset", &empty), "0% + 5pt");
    // The other two side-wise fields differ when nothing sets them: outset yields an empty
    // dictionary, stroke yields auto.
    EXPECT_EQ(element_test::field(bare, "outset", &empty), "(:)");
    EXPECT_EQ(element_test::field(bare, "stroke", &empty), "auto");
}

TEST(ShapeFields, AnAutoStrokeHidesOlderSidesButNotNewerOnes) {
    const auto& rect = element_of<vis::shapes::RectElem>();
    const Styles sides = rule(rect, ArgsBuilder().named("stroke", dict({{"left", red()}})));
    const Styles autos = rule(rect, ArgsBuilder().named("stroke", Value::auto_()));
    const Content bare = element_test::built(rect, ArgsBuilder());
    {
        // `older` is declared first and so destroyed last; `newer` is given its address and must
        // not outlive it.
        const StyleChain older(sides, nullptr);
        const StyleChain newer(autos, &older);
        // The newest entry is auto, and folding ends there: the red left side beneath it does not
        // show through.
        EXPECT_EQ(element_test::field(bare, "stroke", &newer), "auto");
    }
    {
        const StyleChain older(autos, nullptr);
        const StyleChain newer(sides, &older);
        // In the opposite order the left side is newest and survives. The auto below adds no
        // sides, so the other three are absent from the result.
        EXPECT_EQ(element_test::field(bare, "stroke", &newer), "(left: rgb(\"#ff0000\"))");
    }
}

// An ellipse has one stroke rather than one per side, so what folds here is the parts of that
// stroke. A length sets the thickness and a color sets the paint.
TEST(ShapeFields, EllipseStrokesFoldPartByPartUnlessAutoOrNone) {
    const auto& ellipse = element_of<vis::shapes::EllipseElem>();
    const Styles thick = rule(ellipse, ArgsBuilder().named("stroke", pt(2)));
    // Sets the paint, to red, and leaves the thickness open for an older rule to fill.
    const Styles blue = rule(ellipse, ArgsBuilder().named("stroke", red()));
    const StyleChain older(thick, nullptr);
    const StyleChain newer(blue, &older);
    const Content bare = element_test::built(ellipse, ArgsBuilder());
    // The paint comes from the newer link and the thickness from the older one. If the newer
    // stroke replaced the older instead of folding, the 2pt would be lost.
    EXPECT_EQ(element_test::field(bare, "stroke", &newer), "2pt + rgb(\"#ff0000\")");
    const Content own_auto = element_test::built(ellipse, ArgsBuilder().named("stroke", Value::auto_()));
    // An auto or none on the element itself ends the fold before the chain is reached, so neither
    // the 2pt nor the red appears.
    EXPECT_EQ(element_test::field(own_auto, "stroke", &newer), "auto");
    const Content own_none = element_test::built(ellipse, ArgsBuilder().named("stroke", Value::none()));
    EXPECT_EQ(element_test::field(own_none, "stroke", &newer), "none");
    // A rule of another shape never applies.
    const Styles rect_fill = rule(element_of<vis::shapes::RectElem>(), ArgsBuilder().named("fill", red()));
    const StyleChain other(rect_fill, nullptr);
    EXPECT_EQ(element_test::field(bare, "fill", &other), "none");
}

TEST(ShapeFields, SquareSizeAndCircleRadiusSetBothSides) {
    const auto& square = element_of<vis::shapes::SquareElem>();
    const auto& circle = element_of<vis::shapes::CircleElem>();
    const Styles s = rule(square, ArgsBuilder().named("size", pt(4)));
    // One `size` argument expands into two properties, stored under field numbers 1 and 2. Moving
    // those fields within the element record changes the numbers expected here.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.view()[0].property()->field, 1);
    EXPECT_EQ(s.view()[1].property()->field, 2);
    // `size` and `radius` exist only as arguments. They have no field of their own, so a lookup by
    // name finds nothing.
    EXPECT_EQ(square.field_index("size"), std::nullopt);
    EXPECT_EQ(circle.field_index("radius"), std::nullopt);
    // Once `radius` has settled the dimensions, `width` is not consumed and is reported as left
    // over.
    EXPECT_EQ(element_test::error_of(
                  element_test::call(circle, ArgsBuilder().named("radius", pt(1)).named("width", pt(3)))),
              "unexpected argument: width");
    // An auto size is set on the element, so a set rule of the width no longer reaches it.
    const Content a = element_test::built(square, ArgsBuilder().named("size", Value::auto_()));
    const Styles w = rule(square, ArgsBuilder().named("width", pt(20)));
    const StyleChain chain(w, nullptr);
    EXPECT_EQ(element_test::field(a, "width", &chain), "auto");
}

// ---- curve outlines ---------------------------------------------------------------------------

Content seg(const fnd::content::ElementRecord& e, ArgsBuilder b) {
    return element_test::built(e, std::move(b));
}

// Resolves the components against one fixed context, so expected coordinates can be written as
// constants. The `items` taken from the result is itself a `vis::Curve`, whose own `items` holds
// the path steps; hence the tests read `c.items`.
vis::Curve outline(const std::vector<Content>& parts, const StyleChain& chain = StyleChain()) {
    return vis::curves::curve_from_components(
               parts, chain, {lay::Size{lay::Abs::pt(100), lay::Abs::pt(100)}, lay::Abs::pt(10)})
        .items;
}

lay::Point P(double x, double y) { return {lay::Abs::pt(x), lay::Abs::pt(y)}; }

// Compares in raw units with a small tolerance, since converting from pt and dividing by three
// need not be exact in floating point.
void expect_point(lay::Point a, lay::Point b) {
    EXPECT_NEAR(a.x.to_raw(), b.x.to_raw(), 1e-6);
    EXPECT_NEAR(a.y.to_raw(), b.y.to_raw(), 1e-6);
}

TEST(CurveOutline, ALoneLineStartsAtTheOrigin) {
    using namespace vis::curves;
    const vis::Curve c = outline({seg(element_of<CurveLine>(), ArgsBuilder().pos(point(10, 0)))});
    // One component gives two steps: with no move in front, a Move to the origin is inserted
    // before the line.
    ASSERT_EQ(c.items.size(), 2u);
    expect_point(std::get<vis::curve::Move>(c.items[0]).point, P(0, 0));
    expect_point(std::get<vis::curve::Line>(c.items[1]).point, P(10, 0));

    const auto rel = [] {
        return seg(element_of<CurveLine>(),
                   ArgsBuilder().pos(point(10, 0)).named("relative", Value::from_bool(true)));
    };
    // A relative point is added to the end of the previous step, so the two lines run from 0 to 10
    // and then to 20. Treating the points as absolute would leave the end at 10.
    const vis::Curve r = outline({rel(), rel()});
    expect_point(std::get<vis::curve::Line>(r.items.back()).point, P(20, 0));
}

TEST(CurveOutline, SmoothCloseMirrorsTheLastControlPoint) {
    using namespace vis::curves;
    // The auto control of the cubic follows a line, which has no control point to mirror, so it
    // falls on the current point (100, 50).
    const std::vector<Content> parts = {
        seg(element_of<CurveMove>(), ArgsBuilder().pos(point(0, 50))),
        seg(element_of<CurveLine>(), ArgsBuilder().pos(point(100, 50))),
        seg(element_of<CurveCubic>(), ArgsBuilder().pos(Value::auto_()).pos(point(90, 0)).pos(point(50, 0))),
        seg(element_of<CurveClose>(), ArgsBuilder()),
    };
    const vis::Curve c = outline(parts);
    // Four components give five steps, because the smooth close emits a cubic back to the start
    // and then the Close itself.
    ASSERT_EQ(c.items.size(), 5u);
    const auto& first = std::get<vis::curve::Cubic>(c.items[2]);
    expect_point(first.control_start, P(100, 50));
    const auto& closing = std::get<vis::curve::Cubic>(c.items[3]);
    // The last control (90, 0) is mirrored through the end point (50, 0): 2 * 50 - 90 = 10.
    expect_point(closing.control_start, P(10, 0));
    // The path begins with a line, so there is no first control to mirror either, and the end
    // control sits on the start point.
    expect_point(closing.control_end, P(0, 50));
    expect_point(closing.end, P(0, 50));
    EXPECT_TRUE(std::holds_alternative<vis::curve::Close>(c.items[4]));

    std::vector<Content> straight = parts;
    straight.back() = seg(element_of<CurveClose>(), ArgsBuilder().named("mode", S("straight")));
    // A straight close leaves out the extra cubic: move, line, cubic and Close make four.
    EXPECT_EQ(outline(straight).items.size(), 4u);
    // A close right after a move, or a second close, adds nothing.
    std::vector<Content> doubled = parts;
    doubled.push_back(seg(element_of<CurveClose>(), ArgsBuilder()));
    EXPECT_EQ(outline(doubled).items.size(), 5u);
}

TEST(CurveOutline, AnAutoQuadControlReflectsThePreviousOne) {
    using namespace vis::curves;
    const Value yes = Value::from_bool(true);
    // No move comes first, so the path starts at the origin and the first quad has its control at
    // (20, 40) and its end at (40, 40). Reflecting that control through the end gives (60, 40) for
    // the second quad.
    const vis::Curve c = outline({
        seg(element_of<CurveQuad>(),
            ArgsBuilder().pos(point(20, 40)).pos(point(40, 40)).named("relative", yes)),
        seg(element_of<CurveQuad>(),
            ArgsBuilder().pos(Value::auto_()).pos(point(40, -40)).named("relative", yes)),
    });
    ASSERT_EQ(c.items.size(), 3u);
    // Raised to a cubic: c1 = (P + 2q) / 3 with P = (40, 40) and q = (60, 40).
    const auto& second = std::get<vis::curve::Cubic>(c.items[2]);
    expect_point(second.control_start, P((40 + 120) / 3.0, 40));
    // The end is relative to the previous end: (40, 40) + (40, -40) = (80, 0).
    expect_point(second.end, P(80, 0));
}

TEST(CurveBbox, CubicExtremaAndStrokes) {
    vis::Curve c;
    c.items = {vis::curve::Move{P(0, 0)}, vis::curve::Cubic{P(0, 10), P(10, 10), P(10, 0)}};
    const vis::curve::BoundingBox b = c.bbox();
    expect_point(b.min, P(0, 0));
    // The box follows the curve, not its control points at y = 10. Here y(t) = 30t(1 - t), which
    // peaks at t = 0.5 with 7.5.
    expect_point(b.max, P(10, 7.5));

    vis::Curve line;
    line.items = {vis::curve::Move{P(0, 0)}, vis::curve::Line{P(10, 0)}};
    vis::FixedStroke s = vis::FixedStroke::layout_default();
    s.thickness = lay::Abs::pt(2);
    s.cap = vis::LineCap::Square;
    // With a 2pt stroke the box grows by half the thickness, 1pt, to either side of the line. The
    // square cap adds the same 1pt past each end, so x runs from -1 to 11.
    const vis::curve::BoundingBox sb = line.bbox(&s);
    EXPECT_NEAR(sb.min.x.to_raw(), lay::Abs::pt(-1).to_raw(), 0.02);
    EXPECT_NEAR(sb.max.x.to_raw(), lay::Abs::pt(11).to_raw(), 0.02);
    EXPECT_NEAR(sb.max.y.to_raw(), lay::Abs::pt(1).to_raw(), 0.02);

    const vis::Curve empty;
    // A curve without steps gives the default box instead of one with unset or inverted bounds.
    EXPECT_EQ(empty.bbox(), vis::curve::BoundingBox{});
}

TEST(CurveTranslate, ShiftsEveryPointButNotCloses) {
    vis::Curve c;
    c.items = {vis::curve::Move{P(0, 0)}, vis::curve::Cubic{P(1, 1), P(2, 2), P(3, 3)}, vis::curve::Close{}};
    const vis::Curve before = c;
    c.translate(P(0, 0));
    // A zero shift must leave the curve exactly equal to its copy, compared without a tolerance.
    EXPECT_EQ(c, before);
    // The shift applies to control points as well as ends: (1, 1) becomes (2, -1) and (3, 3)
    // becomes (4, 1). The Close has no point to move.
    c.translate(P(1, -2));
    expect_point(std::get<vis::curve::Move>(c.items[0]).point, P(1, -2));
    expect_point(std::get<vis::curve::Cubic>(c.items[1]).control_start, P(2, -1));
    expect_point(std::get<vis::curve::Cubic>(c.items[1]).end, P(4, 1));
}

}  // namespace

// ---- built-in style lists -------------------------------------------------------------------

namespace {

// Each number is the em part of a length; an absolute part would go unnoticed here.
struct HeadingStyle {
    double size, above, below;
};

// Puts the heading's built-in list into a chain of its own and reads it back through typed
// lookups, so the values checked come from that list.
HeadingStyle heading_style(ArgsBuilder args) {
    namespace hd = morla_library::model::heading;
    namespace lc = morla_library::layout::container;
    namespace tx = morla_library::text;
    const Content h = element_test::built(element_of<hd::HeadingElem>(), std::move(args));
    const Styles s = hd::heading_show_set_styles(h, StyleChain());
    // The five entries are the five looked up below: size, weight, above, below and sticky.
    EXPECT_EQ(s.size(), 5u);
    const StyleChain chain(s, nullptr);
    const auto& block = element_of<lc::BlockElem>();
    const auto* size =
        fnd::styles::style_chain_get<lay::Length>(chain, element_of<tx::TextElem>(), tx::TextElem::kSize);
    const auto* weight = fnd::styles::style_chain_get<tx::font::FontWeight>(chain, element_of<tx::TextElem>(),
                                                                            tx::TextElem::kWeight);
    using Spacing = fnd::Shared<fnd::smart::Smart<lay::Spacing>>;
    // The block fields are addressed by bare numbers, so reordering the fields of `BlockElem`
    // means updating 9, 10 and 12 here.
    const auto* above = fnd::styles::style_chain_get<Spacing>(chain, block, 9);
    const auto* below = fnd::styles::style_chain_get<Spacing>(chain, block, 10);
    const bool* sticky = fnd::styles::style_chain_get<bool>(chain, block, 12);
    EXPECT_TRUE(size && weight && above && below && sticky);
    // The expectation above does not stop the function, so this return keeps a missing entry from
    // being dereferenced. The zeros it yields then fail the caller's comparisons.
    if (!(size && weight && above && below && sticky)) return {};
    EXPECT_EQ(weight->to_number(), 700);
    EXPECT_TRUE(*sticky);
    return {size->em.get(), above->get().get().rel_value().abs.em.get(),
            below->get().get().rel_value().abs.em.get()};
}

TEST(HeadingShowSet, SizeAndSpacingByLevel) {
    const HeadingStyle one = heading_style(ArgsBuilder().pos(S("x")));
    EXPECT_EQ(one.size, 1.4);
    // Spacing in em shrinks as the heading's size grows: the values equal 1.8 / 1.4 and, below,
    // 0.75 / 1.4. Level two likewise has 1.44 / 1.2 = 1.2 and 0.75 / 1.2 = 0.625. The comparison
    // is exact, so even a change in rounding shows.
    EXPECT_EQ(one.above, 1.2857142857142858);
    EXPECT_EQ(one.below, 0.5357142857142857);
    const HeadingStyle two = heading_style(ArgsBuilder().pos(S("x")).named("level", Value::from_int(2)));
    EXPECT_EQ(two.size, 1.2);
    EXPECT_EQ(two.above, 1.2);
    EXPECT_EQ(two.below, 0.625);
    // From level three on the size stays at 1em, so the spacing is the undivided 1.44 and 0.75.
    for (std::int64_t level : {3, 4, 10}) {
        const HeadingStyle deep =
            heading_style(ArgsBuilder().pos(S("x")).named("level", Value::from_int(level)));
        EXPECT_EQ(deep.size, 1.0);
        EXPECT_EQ(deep.above, 1.44);
        EXPECT_EQ(deep.below, 0.75);
    }
    // With no level given, an offset of 1 leads to the same size as level two.
    const HeadingStyle offset = heading_style(ArgsBuilder().pos(S("x")).named("offset", Value::from_int(1)));
    EXPECT_EQ(offset.size, 1.2);
}

TEST(MathTextStyles, OneSharedListOfThreeEntries) {
    const Styles& a = morla_library::text::math_text_styles();
    EXPECT_EQ(a.size(), 3u);
    // Comparing addresses shows that both calls return the same object; a list built anew per call
    // would fail.
    EXPECT_EQ(&a, &morla_library::text::math_text_styles());
}

}  // namespace
