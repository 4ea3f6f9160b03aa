// Transforms, lines, curves, polygons and sized shapes laid out one by one.
#include "shapes/shapes.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "morla_layout/dump.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/layout/transform.hpp"
#include "morla_library/visualize/curve_elem.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/rect.hpp"
#include "test_support.hpp"
#include "transform/transform.hpp"

namespace layout_test {
namespace {

namespace tr = lib::layout::transform;
namespace vis = lib::visualize;
using lib::layout::Angle;
using lib::layout::Ratio;
using lib::layout::Size;
using lib::layout::frame::Frame;
using morla_layout::flow::SingleRegion;

using Layouter = lib::diag::SourceResult<Frame> (*)(const Content&, lib::engine::Engine&,
                                                    lib::introspection::locator::Locator, StyleChain,
                                                    SingleRegion);

// Lays out one element with a default locator and an empty style chain, so only the element's own
// fields and the defaults decide the result. Only a size can be passed: the region's expand flags
// stay at their default, and a test that needs them set has to call the layouter itself, as
// `SizesWithoutAndWithBody` does.
lib::diag::SourceResult<Frame> run(Env& env, Layouter fn, Content elem,
                                   Size region = {Abs::pt(200), Abs::pt(200)}) {
    return fn(elem, env.engine, lib::introspection::locator::Locator(), StyleChain(), SingleRegion{region});
}

// Unwraps a result without ending the test. The check is an EXPECT because gtest's fatal ASSERT
// macros work only in functions returning void. On an error it records the first message and hands
// back an empty frame, so the caller can go on reading sizes, but it must check for entries before
// indexing into them.
Frame ok(lib::diag::SourceResult<Frame> r) {
    EXPECT_TRUE(r.is_ok()) << (r.is_ok() ? "" : first_message(r.error()));
    return r.is_ok() ? *r : Frame();
}

// Compares in points with an absolute tolerance of 1e-6. A mismatch is reported at the lines in
// here and not at the caller's, so in a test with several calls the printed numbers are what tells
// them apart.
void expect_size(const Frame& f, double w, double h) {
    EXPECT_NEAR(f.width().to_pt(), w, 1e-6);
    EXPECT_NEAR(f.height().to_pt(), h, 1e-6);
}

// A body with a baseline: a block around a box-less fixed block keeps none,
// so the tests that need one give the frame a baseline through `move`'s
// body being laid out as is and check the transform's own rule.
Content rotated(double deg, bool reflow) {
    // The origin is left unset. The matrix expected in the rotation test relies on that default
    // being the centre of the body.
    tr::RotateElem e;
    e.angle = Angle::deg(deg);
    e.reflow = reflow;
    e.body = fixed_block(40, 10);
    return lib::foundations::content::content_new(std::move(e));
}

// An empty optional and `auto` are different inputs: an empty `y` leaves the height as it was,
// while an `auto` axis takes the factor of the other one. Both forms appear in the cases below.
Content scaled(std::optional<tr::SmartScale> x, std::optional<tr::SmartScale> y, bool reflow) {
    tr::ScaleElem e;
    e.x = x;
    e.y = y;
    e.reflow = reflow;
    e.body = fixed_block(40, 10);
    return lib::foundations::content::content_new(std::move(e));
}

// `ratio(2)` is a factor of 200%, whereas `length(80)` is a target extent: over the 40pt wide body
// it comes to 80 / 40 = 2. The sizes expected in the scale cases follow from this.
tr::SmartScale ratio(double r) { return tr::SmartScale::custom(Ratio(r)); }
tr::SmartScale length(double p) { return tr::SmartScale::custom(pt(p)); }

TEST(Transform, RotationWithAndWithoutReflow) {
    Env env;
    const Frame reflowed = ok(run(env, &morla_layout::transform::layout_rotate, rotated(90, true)));
    // A quarter turn swaps the sides of the 40 x 10 body, and with reflow the frame takes on the
    // turned size.
    expect_size(reflowed, 10, 40);
    EXPECT_FALSE(reflowed.baseline().has_value());
    const Frame kept = ok(run(env, &morla_layout::transform::layout_rotate, rotated(90, false)));
    // Without reflow the frame keeps the body's size and the turn is seen only in the group's
    // matrix. About the centre (20, 5), a quarter turn maps x to 25 - y and y to x - 15, which
    // gives the 25.00 and -15.00 below.
    expect_size(kept, 40, 10);
    // Rotated about the centre: the group carries the whole transform.
    EXPECT_NE(morla_layout::dump_frame(kept).find("transform(0.0000 1.0000 -1.0000 0.0000 25.00 -15.00)"),
              std::string::npos)
        << morla_layout::dump_frame(kept);
    // An angle whose sine and cosine are not numbers collapses the content
    // and lays out without failing.
    tr::RotateElem nan;
    // HUGE_VAL is infinity, and the sine and cosine of infinity are NaN. Only the width's
    // finiteness is checked afterwards, so the test does not fix the size of the collapsed frame.
    nan.angle = Angle::rad(HUGE_VAL);
    nan.reflow = true;
    nan.body = fixed_block(40, 10);
    const Frame collapsed = ok(run(env, &morla_layout::transform::layout_rotate,
                                   lib::foundations::content::content_new(std::move(nan))));
    EXPECT_TRUE(collapsed.width().is_finite());
}

TEST(Transform, ScaleFactorsAndReflow) {
    Env env;
    // `w` and `h` are the expected frame size in points. Each case starts from the same 40 x 10
    // body.
    struct Case {
        const char* name;
        std::optional<tr::SmartScale> x, y;
        bool reflow;
        double w, h;
    };
    // Only cases with reflow change the frame: 50% without reflow still expects 40 x 10. With
    // `auto` for x and 300% for y, both axes use 3, giving 120 x 30. For the factor of 1e9, the
    // 200pt region shrinks to 2e-7pt for measuring, and scaling that back up gives 200pt.
    const Case cases[] = {
        {"x 200% reflows", ratio(2), std::nullopt, true, 80, 10},
        {"x 50% without reflow keeps the size", ratio(0.5), std::nullopt, false, 40, 10},
        {"x auto takes y", tr::SmartScale::auto_(), ratio(3), true, 120, 30},
        {"a length over the natural width", length(80), std::nullopt, true, 80, 10},
        {"a factor of 0", ratio(0), ratio(0), true, 0, 0},
        // The body is measured in the region shrunk by the factor, so the
        // scaled result fills the region's width instead of overflowing
        // it; the fixed height stays.
        {"a huge factor", ratio(1e9), std::nullopt, true, 200, 10},
    };
    for (const Case& c : cases) {
        const Frame f = ok(run(env, &morla_layout::transform::layout_scale, scaled(c.x, c.y, c.reflow)));
        // The tolerance grows with the expected size, as rounding errors do: 2e-4 for a width of
        // 200. The floor of 1 keeps it at 1e-6 for the case that expects 0, where a purely
        // relative tolerance would demand an exact match.
        EXPECT_NEAR(f.width().to_pt(), c.w, 1e-6 * std::max(1.0, c.w)) << c.name;
        EXPECT_NEAR(f.height().to_pt(), c.h, 1e-6 * std::max(1.0, c.h)) << c.name;
    }
    // Beyond what a page can hold: a clear error, never content written
    // at coordinates no reader takes.
    const struct {
        // Two limits are told apart. A factor of 1e9 is accepted on x alone in the table above,
        // but on both axes the resulting content is too large. A factor of 1e298 is refused by
        // itself, with the axis named, whether or not the frame reflows and whatever its sign.
        std::optional<tr::SmartScale> x, y;
        bool reflow;
        const char* message;
    } too_large[] = {
        {ratio(1e9), ratio(1e9), true, "the transformed content is too large"},
        {ratio(1e298), std::nullopt, false, "the scale factor for the width is too large"},
        {ratio(1), ratio(-1e298), true, "the scale factor for the height is too large"},
    };
    for (const auto& c : too_large) {
        auto r = run(env, &morla_layout::transform::layout_scale, scaled(c.x, c.y, c.reflow));
        // Fatal, since the next line reads the error, which exists only in a failed result. One
        // case that unexpectedly lays out therefore ends the test before the remaining cases run.
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(first_message(r.error()), c.message);
    }
    // `auto` copies the factor of the other axis, so with both set to it there is no factor to
    // copy, and an error is expected even without reflow.
    auto both_auto = run(env, &morla_layout::transform::layout_scale,
                         scaled(tr::SmartScale::auto_(), tr::SmartScale::auto_(), false));
    ASSERT_TRUE(both_auto.is_err());
    EXPECT_EQ(first_message(both_auto.error()), "x and y cannot both be auto");
}

// A length factor over a body of no width would be an infinite factor.
TEST(Transform, LengthFactorOverZeroExtentIsAnError) {
    Env env;
    tr::ScaleElem e;
    // The factor would be 20 / 0. The body is 0 x 10, so only the width makes this fail, and the
    // message names that axis.
    e.x = length(20);
    e.body = fixed_block(0, 10);
    auto r = run(env, &morla_layout::transform::layout_scale,
                 lib::foundations::content::content_new(std::move(e)));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(first_message(r.error()), "cannot scale content of zero width to a length");
    // A zero length over a zero extent is a factor of 0, not an error.
    tr::ScaleElem z;
    // Plain division would give 0 / 0, which is NaN, so this input needs an answer of its own. The
    // check is only that layout succeeds; the size of the frame is left open.
    z.x = length(0);
    z.body = fixed_block(0, 10);
    EXPECT_TRUE(
        run(env, &morla_layout::transform::layout_scale, lib::foundations::content::content_new(std::move(z)))
            .is_ok());
}

TEST(Transform, MoveAndBounds) {
    Env env;
    tr::MoveElem m;
    m.dx = rel_pt(5);
    // The ratio is taken of the region's height, not of the body's. The 100pt region passed below
    // makes the two distinguishable: 50% gives 50pt here, while half of the 10pt body would give
    // 5pt.
    m.dy = Rel::from_ratio(Ratio(0.5));
    m.body = fixed_block(40, 10);
    const Frame moved =
        ok(run(env, &morla_layout::transform::layout_move,
               lib::foundations::content::content_new(std::move(m)), {Abs::pt(100), Abs::pt(100)}));
    // Moving leaves the frame at the body's size and shifts the item inside it, even though the
    // item now starts at y = 50 in a frame 10pt high.
    expect_size(moved, 40, 10);
    // Fatal, because the next lines index the first entry.
    ASSERT_FALSE(moved.is_empty());
    EXPECT_NEAR(moved.entries()[0].pos.x.to_pt(), 5, 1e-9);
    EXPECT_NEAR(moved.entries()[0].pos.y.to_pt(), 50, 1e-9);
    // Bounds of a 40 x 10 box turned by 90 degrees about the origin.
    const auto b = morla_layout::transform::transformed_bounds(
        {Abs::pt(40), Abs::pt(10)},
        lib::layout::frame::Transform{Ratio(0), Ratio(1), Ratio(-1), Ratio(0), Abs(), Abs()});
    // The matrix sends (x, y) to (-y, x), so the box covers x from -10 to 0 and y from 0 to 40.
    // The offset is what brings its top left corner back to the origin: 10 to the right and 0
    // down.
    EXPECT_NEAR(b.offset.x.to_pt(), 10, 1e-9);
    EXPECT_NEAR(b.offset.y.to_pt(), 0, 1e-9);
    expect_size(Frame::soft(b.size), 10, 40);
}

// Packs an element of whatever type into content. The parameter is taken by value, so a named
// element passed without a move stays usable: tests below lay one out, change a field and pass it
// again.
Content component(auto elem) { return lib::foundations::content::content_new(std::move(elem)); }

// A 40 x 10 body whose frame has a baseline at 8pt.
lib::diag::SourceResult<Frame> baseline_body(const Content&, lib::engine::Engine&,
                                             lib::introspection::locator::Locator, StyleChain, SingleRegion) {
    // The size is fixed whatever region comes in, so the baselines expected below can be worked
    // out from 40, 10 and 8 alone.
    Frame f = Frame::soft({Abs::pt(40), Abs::pt(10)});
    f.set_baseline(Abs::pt(8));
    // One empty shape gives the frame something to draw. The collapse test looks for the word
    // "shape" in the dump and would prove nothing with a body that has no items.
    f.push_item({}, lib::layout::frame::FrameItem(lib::layout::frame::ShapeItem{vis::Shape{}, {}}));
    return f;
}
// Hands the layouter to the block directly, because a block around `fixed_block` would keep no
// baseline. The function goes in as a template argument, so it has to be known at compile time and
// cannot capture anything.
Content with_baseline() {
    return lib::layout::container::block_single(Content::empty(), lib::layout::layouter_of<&baseline_body>());
}

// A skew by a right angle has no finite result, and neither has a move
// beyond any page: both fail at the element.
TEST(Transform, SingularAndFarTransformsFailClearly) {
    Env env;
    // Builds a skew of the 40 x 10 body from two angles in degrees, so each row below differs only
    // in angles and reflow.
    const auto skew = [](double ax, double ay, bool reflow) {
        tr::SkewElem e;
        e.ax = Angle::deg(ax);
        e.ay = Angle::deg(ay);
        e.reflow = reflow;
        e.body = fixed_block(40, 10);
        return component(std::move(e));
    };
    // In doubles the tangent of 90 degrees is about 1.6e16 rather than infinity, so looking for a
    // non-finite result would not catch a right angle. 270 degrees is the same skew half a turn
    // on. At 89.9999999 degrees the tangent is about 5.7e8, which over a height of 10pt shifts
    // content by some 5.7e9pt: too large. At 89 degrees it is about 57, a shift of 573pt, which
    // still lays out.
    const struct {
        const char* name;
        Content elem;
        const char* message;  // none: lays out
    } cases[] = {
        {"ax 90deg with reflow", skew(90, 0, true), "cannot skew by a right angle"},
        {"ax 90deg", skew(90, 0, false), "cannot skew by a right angle"},
        {"ay -90deg", skew(0, -90, true), "cannot skew by a right angle"},
        {"ax 270deg", skew(270, 0, false), "cannot skew by a right angle"},
        {"ax just below 90deg", skew(89.9999999, 0, true), "the transformed content is too large"},
        {"ax 89deg", skew(89, 0, true), nullptr},
    };
    for (const auto& c : cases) {
        auto r = run(env, &morla_layout::transform::layout_skew, c.elem);
        if (!c.message) {
            EXPECT_TRUE(r.is_ok()) << c.name;
            continue;
        }
        // `*r` is valid here although an error is expected: gtest evaluates the streamed text only
        // when the assertion fails, and then the result holds a frame.
        ASSERT_TRUE(r.is_err()) << c.name << "\n" << morla_layout::dump_frame(*r);
        EXPECT_EQ(first_message(r.error()), c.message) << c.name;
    }
    tr::MoveElem far;
    // The distance is a finite number, so a check for infinity alone would let it through.
    far.dx = rel_pt(1e300);
    far.body = fixed_block(40, 10);
    auto moved = run(env, &morla_layout::transform::layout_move, component(std::move(far)));
    ASSERT_TRUE(moved.is_err());
    EXPECT_EQ(first_message(moved.error()), "the content is moved too far");
    // A factor too small to write collapses the content: it is not drawn.
    for (double f : {0.0, 1e-9}) {
        tr::ScaleElem e;
        e.x = ratio(f);
        e.body = with_baseline();
        const std::string dump =
            morla_layout::dump_frame(ok(run(env, &morla_layout::transform::layout_scale, component(e))));
        EXPECT_EQ(dump.find("shape"), std::string::npos) << f << "\n" << dump;
        // The same element with a larger factor is drawn again. This shows that the word is found
        // whenever there is content, so its absence above really comes from the factor, and it
        // puts the cut-off between 1e-9 and 1e-7.
        e.x = ratio(1e-7);
        EXPECT_NE(morla_layout::dump_frame(ok(run(env, &morla_layout::transform::layout_scale, component(e))))
                      .find("shape"),
                  std::string::npos);
    }
}

TEST(Transform, Baselines) {
    Env env;
    // An empty `baseline` means the frame must have none, which is different from a baseline at 0.
    struct Case {
        const char* name;
        Layouter fn;
        Content elem;
        std::optional<double> baseline;
    };
    tr::MoveElem move;
    move.dx = rel_pt(5);
    move.dy = rel_pt(2);
    move.body = with_baseline();
    tr::SkewElem skew;
    skew.ax = Angle::deg(30);
    skew.reflow = true;
    skew.body = with_baseline();
    // A vertical skew by 45 degrees about the centre lifts the left end by
    // 20pt: the baseline follows its middle, 20pt down in the grown frame.
    tr::SkewElem vertical;
    // The tangent of 45 degrees is 1, so the ends, 20pt either side of the centre, move 20pt up
    // and 20pt down. With reflow the frame grows from 10pt to 50pt in height, and the middle of
    // the baseline ends up at 8 + 20 = 28.
    vertical.ay = Angle::deg(45);
    vertical.reflow = true;
    vertical.body = with_baseline();
    tr::ScaleElem mirrored;
    // A negative factor turns the content upside down, and the expected frame has no baseline at
    // all rather than one at a mirrored height.
    mirrored.y = ratio(-1);
    mirrored.reflow = true;
    mirrored.body = with_baseline();
    tr::ScaleElem upright;
    // The counterpart to the mirrored case: an explicit factor of 1 keeps the baseline at 8, so it
    // is the flip that drops it and not the mere presence of a vertical factor.
    upright.y = ratio(1);
    upright.reflow = true;
    upright.body = with_baseline();
    const Case cases[] = {
        // Moving moves the items, not the baseline.
        {"move", &morla_layout::transform::layout_move, component(move), 8},
        // A horizontal skew leaves every height as it was.
        {"skew", &morla_layout::transform::layout_skew, component(skew), 8},
        {"vertical skew", &morla_layout::transform::layout_skew, component(vertical), 28},
        {"mirrored scale", &morla_layout::transform::layout_scale, component(mirrored), std::nullopt},
        {"upright scale", &morla_layout::transform::layout_scale, component(upright), 8},
    };
    for (const Case& c : cases) {
        const Frame f = ok(run(env, c.fn, c.elem));
        // Fatal on a mismatch, so the dereference in the branch below only happens when the frame
        // has a baseline too.
        ASSERT_EQ(f.baseline().has_value(), c.baseline.has_value()) << c.name;
        if (c.baseline) {
            EXPECT_NEAR(f.baseline()->to_pt(), *c.baseline, 1e-6) << c.name;
        }
    }
}

// Both coordinates are absolute points, so shapes built with it do not depend on the region's
// size.
vis::RelPoint P(double x, double y) { return {rel_pt(x), rel_pt(y)}; }

TEST(PathShapes, CurveExtentFollowsTheSegmentNotItsControls) {
    Env env;
    vis::curves::CurveCubic cubic;
    // Both control points lie at y = 10 while the ends lie at 0, so the height along the curve is
    // 30 t (1 - t). It peaks at t = 0.5 with 7.5, the expected extent; measuring the control
    // points would give 10.
    cubic.control_start = Smart<vis::RelPoint>::custom(P(0, 10));
    cubic.control_end = P(10, 10);
    cubic.end = P(10, 0);
    vis::curves::CurveElem curve;
    curve.components = {component(cubic)};
    const Frame f = ok(run(env, &morla_layout::shapes::layout_curve, component(curve)));
    expect_size(f, 10, 7.5);
    // The implicit move to the start, then the cubic; 1pt black by default.
    EXPECT_EQ(morla_layout::dump_frame(f),
              "shape (0.00, 0.00) path(2 items, 1 arcs) fill none stroke 1.00 luma(0%)\n");

    // No components: an empty frame; only moves: their points count.
    vis::curves::CurveElem empty;
    expect_size(ok(run(env, &morla_layout::shapes::layout_curve, component(empty))), 0, 0);
    vis::curves::CurveMove to;
    // A move draws nothing, yet its point still counts towards the size: the frame becomes 30 x 20
    // with no item in it.
    to.start = P(30, 20);
    vis::curves::CurveElem moves;
    moves.components = {component(to)};
    const Frame only_moves = ok(run(env, &morla_layout::shapes::layout_curve, component(moves)));
    expect_size(only_moves, 30, 20);
    EXPECT_TRUE(only_moves.is_empty());
    vis::curves::CurveMove far;
    // One infinite coordinate is enough for the error, here x with y at 0.
    far.start = {Rel::from_length(Length::from_abs(Abs::inf())), rel_pt(0)};
    vis::curves::CurveElem infinite;
    infinite.components = {component(far)};
    auto r = run(env, &morla_layout::shapes::layout_curve, component(infinite));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(first_message(r.error()), "cannot create curve with infinite size");
}

TEST(PathShapes, PolygonAndLineStrokes) {
    Env env;
    vis::curves::PolygonElem tri;
    // The extent runs from the origin to the largest coordinate, so the vertex at x = -5 does not
    // widen the frame: the width is 30, not 35. The shape's position stays at (0, 0) as well.
    tri.vertices = {P(-5, 20), P(30, 0), P(10, 10)};
    const Frame stroked = ok(run(env, &morla_layout::shapes::layout_polygon, component(tri)));
    expect_size(stroked, 30, 20);
    EXPECT_EQ(morla_layout::dump_frame(stroked),
              "shape (0.00, 0.00) path(4 items, 0 arcs) fill none stroke 1.00 luma(0%)\n");
    // A fill with an automatic stroke draws no stroke; an explicit one does.
    tri.fill = std::optional<vis::Paint>(vis::FixedStroke::layout_default().paint);
    EXPECT_EQ(morla_layout::dump_frame(ok(run(env, &morla_layout::shapes::layout_polygon, component(tri)))),
              "shape (0.00, 0.00) path(4 items, 0 arcs) fill luma(0%)\n");
    vis::Stroke thick;
    // Only the thickness is set. The dump still expects black, so a part of the stroke left unset
    // falls back to the default stroke's.
    thick.thickness = pt(3);
    tri.stroke = vis::shapes::SmartOptionalStroke::custom(std::optional<vis::Stroke>(thick));
    EXPECT_EQ(morla_layout::dump_frame(ok(run(env, &morla_layout::shapes::layout_polygon, component(tri)))),
              "shape (0.00, 0.00) path(4 items, 0 arcs) fill luma(0%) stroke 3.00 luma(0%)\n");
    // A polygon without vertices is valid input and gives a frame of zero size instead of an
    // error.
    expect_size(ok(run(env, &morla_layout::shapes::layout_polygon, component(vis::curves::PolygonElem{}))), 0,
                0);

    // Lines: the default is 30pt to the right; an end point before the
    // start is drawn backwards from the start.
    const Frame plain = ok(run(env, &morla_layout::shapes::layout_line, component(vis::LineElem{})));
    expect_size(plain, 30, 0);
    EXPECT_EQ(morla_layout::dump_frame(plain),
              "shape (0.00, 0.00) path(2 items, 0 arcs) fill none stroke 1.00 luma(0%)\n");
    vis::LineElem back;
    back.start = P(10, 10);
    back.end = std::optional<vis::RelPoint>(P(0, 0));
    const Frame backwards = ok(run(env, &morla_layout::shapes::layout_line, component(back)));
    expect_size(backwards, 10, 10);
    // The frame spans both points, but the item sits at the line's start, (10, 10), and its path
    // runs back towards the origin from there.
    EXPECT_NEAR(backwards.entries()[0].pos.x.to_pt(), 10, 1e-9);
    vis::LineElem half;
    // Half of the region's width: 100pt in the default 200pt region. In the infinitely wide region
    // that follows, the ratio counts as 0 and the line collapses without an error.
    half.length = Rel::from_ratio(Ratio(0.5));
    expect_size(ok(run(env, &morla_layout::shapes::layout_line, component(half))), 100, 0);
    expect_size(ok(run(env, &morla_layout::shapes::layout_line, component(half), {Abs::inf(), Abs::pt(10)})),
                0, 0);
    vis::LineElem endless;
    // Unlike a ratio of an infinite region, a length that is infinite in itself is an error.
    endless.length = Rel::from_length(Length::from_abs(Abs::inf()));
    auto r = run(env, &morla_layout::shapes::layout_line, component(endless));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(first_message(r.error()), "cannot create line with infinite length");
}

TEST(PathShapes, AHundredThousandVertices) {
    Env env;
    vis::curves::PolygonElem many;
    // The last index, 99999, holds both maxima: 99999 % 100 = 99 and 99999 / 1000.0 = 99.999. The
    // divisor has to be a floating-point number, since integer division would cut the height to
    // 99.
    for (int i = 0; i < 100000; ++i) many.vertices.push_back(P(i % 100, i / 1000.0));
    const Frame f = ok(run(env, &morla_layout::shapes::layout_polygon, component(many)));
    expect_size(f, 99, 99.999);
}

TEST(SizedShapes, SizesWithoutAndWithBody) {
    Env env;
    // Holds a whole region and not just a size, because one of the cases needs the expand flags.
    struct Case {
        const char* name;
        Layouter fn;
        Content elem;
        SingleRegion region;
        double w, h;
    };
    vis::shapes::CircleElem circle;
    // The body grows by the default inset to 30 x 20, that is 5pt on each side. The circle goes
    // around a square on the longer side, and the diagonal of that square is the diameter: 30 /
    // 0.7071, or about 42.43.
    circle.body = std::optional<Content>(fixed_block(20, 10));
    vis::shapes::RectElem zero_inset;
    // Overrides the default inset, so the rect is expected to fit its 20 x 10 body exactly.
    zero_inset.inset = lib::layout::RelSides::splat(lib::layout::RelSide(rel_pt(0)));
    zero_inset.body = std::optional<Content>(fixed_block(20, 10));
    const Size big{Abs::pt(200), Abs::pt(200)};
    // Without a body the default size applies: 45 x 30 for a rect and 30 x 30 for a square. A
    // square stays square by following the tighter side: 20 in a region 20pt wide, and 40 when it
    // expands into 40 x 60.
    const Case cases[] = {
        {"rect", &morla_layout::shapes::layout_rect, component(vis::shapes::RectElem{}), {big}, 45, 30},
        {"square", &morla_layout::shapes::layout_square, component(vis::shapes::SquareElem{}), {big}, 30, 30},
        {"narrow square",
         &morla_layout::shapes::layout_square,
         component(vis::shapes::SquareElem{}),
         {{Abs::pt(20), Abs::pt(200)}},
         20,
         20},
        {"fixed square",
         &morla_layout::shapes::layout_square,
         component(vis::shapes::SquareElem{}),
         {{Abs::pt(40), Abs::pt(60)}, {true, true}},
         40,
         40},
        {"circle around a body",
         &morla_layout::shapes::layout_circle,
         component(circle),
         {big},
         30 / 0.7071067811865476,
         30 / 0.7071067811865476},
        {"rect without inset", &morla_layout::shapes::layout_rect, component(zero_inset), {big}, 20, 10},
    };
    for (const Case& c : cases) {
        // Passes only the size, so the expand flags are lost here. The expanding case is laid out
        // once more below with its full region, and of this first frame only the success counts.
        // The test looks at `expand.x` alone, which is enough while a case sets both flags or
        // neither.
        const Frame f = ok(run(env, c.fn, c.elem, c.region.size));
        if (c.region.expand.x) {
            const Frame g = ok(c.fn(c.elem, env.engine, {}, StyleChain(), c.region));
            EXPECT_NEAR(g.width().to_pt(), c.w, 1e-6) << c.name;
            EXPECT_NEAR(g.height().to_pt(), c.h, 1e-6) << c.name;
            continue;
        }
        EXPECT_NEAR(f.width().to_pt(), c.w, 1e-6) << c.name;
        EXPECT_NEAR(f.height().to_pt(), c.h, 1e-6) << c.name;
    }
    // The default rect has a 1pt black border; with a fill it has none.
    EXPECT_NE(morla_layout::dump_frame(
                  ok(run(env, &morla_layout::shapes::layout_rect, component(vis::shapes::RectElem{}))))
                  .find("stroke 1.00"),
              std::string::npos);
    vis::shapes::RectElem filled;
    filled.fill = std::optional<vis::Paint>(vis::FixedStroke::layout_default().paint);
    EXPECT_EQ(morla_layout::dump_frame(ok(run(env, &morla_layout::shapes::layout_rect, component(filled))))
                  .find("stroke"),
              std::string::npos);
    // An ellipse's outset draws the curve larger than the frame.
    vis::shapes::EllipseElem e;
    e.outset = lib::layout::RelSides::splat(lib::layout::RelSide(rel_pt(2)));
    const Frame ellipse = ok(run(env, &morla_layout::shapes::layout_ellipse, component(e)));
    expect_size(ellipse, 45, 30);
    // The outset moves the curve's start 2pt to the left of the frame, while the frame itself
    // keeps the default 45 x 30.
    EXPECT_NEAR(ellipse.entries()[0].pos.x.to_pt(), -2, 1e-9);
}

TEST(CornerArcs, DegenerateArcsAndStraightEdges) {
    using vis::curve::Cubic;
    using vis::curve::Line;
    using Pt = lib::layout::Point;
    // Start and end on the centre: the non-number intermediates become 0 and
    // both control points sit on the centre.
    vis::Curve c;
    const Pt centre{Abs::pt(3), Abs::pt(4)};
    morla_layout::curve_move_and_arc(c, centre, centre, centre);
    // A move and then the arc. The count is checked fatally because the following lines index the
    // items.
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(std::get<Cubic>(c.items[1]).control_start, centre);
    EXPECT_EQ(std::get<Cubic>(c.items[1]).control_end, centre);
    // From elsewhere, the straight edge to the corner comes first.
    morla_layout::curve_line_and_arc(c, {Abs::pt(0), Abs::pt(-10)}, {}, {Abs::pt(10), Abs::pt(0)});
    // The second call appends to the same curve: the two items from before, then a line and an
    // arc.
    ASSERT_EQ(c.items.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<Line>(c.items[2]));
    EXPECT_TRUE(std::holds_alternative<Cubic>(c.items[3]));
}

TEST(CornerArcs, SolidColourEquality) {
    using vis::Color;
    const Color red = Color::in_space(vis::ColorSpace::Srgb, {1, 0, 0, 1});
    // `a` and `b` come from separate calls with equal arguments, so the checks below can show that
    // colorants are compared by what they hold and not by which object they are. `other` differs
    // only in its name.
    const auto a = vis::make_colorant(vis::ColorantName::Custom, "Ink", red);
    const auto b = vis::make_colorant(vis::ColorantName::Custom, "Ink", red);
    const auto other = vis::make_colorant(vis::ColorantName::Custom, "Other", red);
    const auto eq = [](const Color& x, const Color& y) {
        return vis::paint_eq(vis::Paint(x), vis::Paint(y));
    };
    // Even at full strength a spot colour is not equal to the plain colour it was made with. The
    // remaining checks vary one thing at a time: nothing, then the tint, then the colorant's name.
    EXPECT_FALSE(eq(red, Color::spot(*a, Ratio(1))));
    EXPECT_TRUE(eq(Color::spot(*a, Ratio(0.5)), Color::spot(*b, Ratio(0.5))));
    EXPECT_FALSE(eq(Color::spot(*a, Ratio(0.5)), Color::spot(*b, Ratio(0.6))));
    EXPECT_FALSE(eq(Color::spot(*a, Ratio(0.5)), Color::spot(*other, Ratio(0.5))));
}

}  // namespace
}  // namespace layout_test
