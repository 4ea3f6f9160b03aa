// Blocks one by one: sizes, insets, backgrounds, clips and labels; and the
// rounded-rectangle geometry they draw with.
#include <functional>

#include <gtest/gtest.h>

#include "flow/flow.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/inline/box.hpp"
#include "morla_layout/rect.hpp"
#include "test_support.hpp"

namespace layout_test {
namespace {

using lib::visualize::Curve;
using lib::visualize::curve::Cubic;
using morla_layout::RelAbs;

// Lays out one block through a new UnbreakableBlock, so its cell starts empty and no call can
// reuse the answer of an earlier one. A failed layout is recorded by the EXPECT and gives back an
// empty frame, so the caller goes on without reading a missing value.
lib::layout::frame::Frame lay(Env& env, const Content& block,
                              lib::layout::Size region = {Abs::pt(200), Abs::pt(200)}) {
    // Holds a pointer to the caller's content, which is alive for the whole call.
    morla_layout::flow::UnbreakableBlock b;
    b.elem = &block;
    auto f = morla_layout::flow::layout_unbreakable_block(b, env.engine, {region, {false, false}});
    EXPECT_TRUE(f.is_ok());
    return f.is_ok() ? *f : lib::layout::frame::Frame();
}

// Hands the BlockElem inside the content to set, for fields that the tests do not pass to block()
// directly, and returns the changed block. The content has to be a block for as_mut to be given
// this type.
Content with(Content block, auto&& set) {
    auto& b = block.as_mut<lib::layout::container::BlockElem>();
    set(b);
    return block;
}

// The paint of the default stroke, which the dumps below print as luma(0%).
lib::visualize::Paint black() { return lib::visualize::FixedStroke::layout_default().paint; }

TEST(Block, SizesAndInsets) {
    Env env;
    // No body, auto size: a hard frame of no size; with 5 pt inset, 10 x 10.
    auto empty = lay(env, block({}));
    EXPECT_EQ(empty.size(), (lib::layout::Size{}));
    EXPECT_EQ(empty.kind(), lib::layout::frame::FrameKind::Hard);
    // With no body the inner size is zero, so the frame is the inset alone: 5 + 5 pt in each
    // direction.
    auto inset = lay(env, with(block({}), [](auto& b) {
                         b.inset = lib::layout::RelSides::splat(lib::layout::RelSide(rel_pt(5)));
                     }));
    EXPECT_EQ(inset.size(), (lib::layout::Size{Abs::pt(10), Abs::pt(10)}));
    // 10% inset on a 100 pt wide block: the inner width is 80 pt, grown back to 100.
    auto ratio = lay(env, with(block({.width = rel_pt(100), .body = fixed_block(20, 20)}), [](auto& b) {
                         b.inset = lib::layout::RelSides::splat(
                             lib::layout::RelSide(Rel::from_ratio(lib::layout::Ratio(0.1))));
                     }));
    EXPECT_NEAR(ratio.width().to_pt(), 100, 1e-9);
    // Guards the index on the next line: an empty frame has no entry to read. That entry is the
    // body, moved in by the left inset of 10 pt.
    ASSERT_FALSE(ratio.is_empty());
    EXPECT_NEAR(ratio.entries()[0].pos.x.to_pt(), 10, 1e-9);
}

TEST(Block, BackgroundGoesBelowAndClipAroundTheContent) {
    Env env;
    auto styled_block = with(block({.width = rel_pt(100),
                                    .height = lib::layout::Sizing::rel(rel_pt(50)),
                                    .body = fixed_block(20, 20)}),
                             [](auto& b) {
                                 // Fill, clip and outset together show which of them affects which
                                 // part. The outset of 5 pt moves the background to (-5, -5),
                                 // while the clipped group keeps the block's own 100 x 50. The
                                 // background is a sibling ahead of that group, so the clip does
                                 // not cut it.
                                 b.fill = std::optional<lib::visualize::Paint>(black());
                                 b.clip = true;
                                 b.outset = lib::layout::RelSides::splat(lib::layout::RelSide(rel_pt(5)));
                             });
    auto f = lay(env, styled_block);
    EXPECT_EQ(morla_layout::dump_frame(f),
              "shape (-5.00, -5.00) rect fill luma(0%)\n"
              "group (0.00, 0.00) 100.00x50.00 hard clip path(5 items, 0 arcs)\n"
              "  group (0.00, 0.00) 20.00x20.00 hard\n");
    // A labelled block is one group holding background and content.
    Content labelled = with(block({.width = rel_pt(10), .body = fixed_block(5, 5)}),
                            [](auto& b) { b.fill = std::optional<lib::visualize::Paint>(black()); });
    // The label is set on the content, not on the BlockElem. With it, background and body no
    // longer stand as separate entries of the frame: one entry is left, and the dump marks it.
    labelled.set_label(morla_utils::pico::pico_intern("x"));
    auto g = lay(env, labelled);
    ASSERT_EQ(g.entries().size(), 1u);
    EXPECT_NE(morla_layout::dump_frame(g).find(" label\n"), std::string::npos);
}

TEST(Block, AskingAgainWithTheSameRegionReusesTheCell) {
    Env env;
    const Content elem = fixed_block(10, 10);
    morla_layout::flow::UnbreakableBlock b;
    b.elem = &elem;
    const morla_layout::flow::SingleRegion r{{Abs::pt(50), Abs::pt(50)}, {false, false}};
    // The first call fills the cell. It has to succeed before the next step, which writes into the
    // stored answer.
    ASSERT_TRUE(morla_layout::flow::layout_unbreakable_block(b, env.engine, r).is_ok());
    // A marked answer in the cell comes back for the same region only.
    b.cell.last->second = lib::layout::frame::Frame::soft({Abs::pt(1), Abs::pt(1)});
    auto again = morla_layout::flow::layout_unbreakable_block(b, env.engine, r);
    ASSERT_TRUE(again.is_ok());
    // A layout of this block is 10 pt wide, so a width of 1 pt can come only from the marked frame
    // in the cell.
    EXPECT_EQ(again->width(), Abs::pt(1));
    // Differs from r in its width alone, 60 pt for 50 pt, and that is enough for the stored answer
    // to be passed over: the true width of 10 pt comes back.
    auto other = morla_layout::flow::layout_unbreakable_block(b, env.engine,
                                                              {{Abs::pt(60), Abs::pt(50)}, {false, false}});
    ASSERT_TRUE(other.is_ok());
    EXPECT_EQ(other->width(), Abs::pt(10));
}

// A 100 x 50 box around a 20 x 20 body, styled by `set` like a block.
lib::layout::frame::Frame lay_box(Env& env, auto&& set) {
    // The defaults go in first and set runs after them, so a case may override size or body. Width
    // and height have other types here than in the block: a Sizing and a Smart<Rel>, where the
    // block takes a length and a Sizing.
    lib::layout::container::BoxElem b;
    b.width = lib::layout::Sizing::rel(rel_pt(100));
    b.height = Smart<Rel>::custom(rel_pt(50));
    b.body = std::optional<Content>(fixed_block(20, 20));
    set(b);
    // Goes through layout_box, a different entry point from the one lay uses, which is what makes
    // comparing the two worthwhile.
    auto f = morla_layout::inline_layout::layout_box(lib::foundations::content::content_new(std::move(b)),
                                                     env.engine, lib::introspection::locator::Locator(),
                                                     StyleChain(), {Abs::pt(200), Abs::pt(200)});
    EXPECT_TRUE(f.is_ok());
    return f.is_ok() ? *f : lib::layout::frame::Frame();
}

TEST(Box, DrawsAndClipsLikeABlockOfTheSameSize) {
    Env env;
    lib::visualize::Stroke two;
    two.thickness = pt(2);
    const lib::layout::StrokeSides stroked =
        lib::layout::StrokeSides::splat(lib::layout::SharedStrokeSide(lib::layout::SharedStroke(two)));
    // The setters are generic, so one definition serves both element types: the table of cases
    // calls them on a BlockElem, and the last part of the test on a BoxElem.
    const auto fill = [](auto& e) { e.fill = std::optional<lib::visualize::Paint>(black()); };
    const auto stroke = [&](auto& e) { e.stroke = stroked; };
    const auto radius = [](auto& e) { e.radius = lib::layout::RelCorners::splat(rel_pt(8)); };
    const auto outset = [](auto& e) {
        e.outset = lib::layout::RelSides::splat(lib::layout::RelSide(rel_pt(5)));
    };
    const auto clip = [](auto& e) { e.clip = true; };
    // Seven cases, from no styling to all five settings together. std::function needs one fixed
    // parameter type, so the entries take a BlockElem, and the box has to get its values by way of
    // one.
    const std::vector<std::vector<std::function<void(lib::layout::container::BlockElem&)>>> cases = {
        {},
        {fill},
        {stroke},
        {fill, stroke, radius},
        {fill, outset},
        {clip},
        {clip, fill, stroke, radius, outset},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Adds the index of the case to a failure message, since the assertions in the loop are
        // the same for each case.
        SCOPED_TRACE(i);
        const auto& set = cases[i];
        auto box = lay_box(env, [&](lib::layout::container::BoxElem& b) {
            // The box has the block's styling fields; copy them over.
            lib::layout::container::BlockElem k;
            for (const auto& f : set) f(k);
            b.fill = k.fill;
            b.stroke = k.stroke;
            b.radius = k.radius;
            b.outset = k.outset;
            b.clip = k.clip;
        });
        Content blk = with(block({.width = rel_pt(100),
                                  .height = lib::layout::Sizing::rel(rel_pt(50)),
                                  .body = fixed_block(20, 20)}),
                           [&](auto& b) {
                               for (const auto& f : set) f(b);
                           });
        // Comparing dumps checks what is drawn, where and in which order, all at once. Both
        // elements are 100 x 50 around a 20 x 20 body, so the two texts have to match exactly.
        EXPECT_EQ(morla_layout::dump_frame(box), morla_layout::dump_frame(lay(env, blk)));
        // The outset grows what is drawn, never the box.
        EXPECT_EQ(box.size(), (lib::layout::Size{Abs::pt(100), Abs::pt(50)}));
    }
    // The clipped box's content sits in a clipped group behind its unclipped background.
    auto clipped = lay_box(env, [&](auto& b) {
        fill(b);
        outset(b);
        clip(b);
    });
    EXPECT_EQ(morla_layout::dump_frame(clipped),
              "shape (-5.00, -5.00) rect fill luma(0%)\n"
              "group (0.00, 0.00) 100.00x50.00 hard clip path(5 items, 0 arcs)\n"
              "  group (0.00, 0.00) 20.00x20.00 hard\n");
    // Stops the test before entries()[0] is read if the background or the group is absent.
    ASSERT_EQ(clipped.entries().size(), 2u);
    const auto* bg = clipped.entries()[0].item.get_if<lib::layout::frame::ShapeItem>();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(clipped.entries()[0].pos, (lib::layout::Point{Abs::pt(-5), Abs::pt(-5)}));
    // The dump prints the place of a rectangle but not its size, so the size is measured here: 100
    // + 5 + 5 by 50 + 5 + 5 pt.
    const auto bounds = bg->shape.geometry.bbox();
    EXPECT_NEAR((bounds.max.x - bounds.min.x).to_pt(), 110, 1e-9);
    EXPECT_NEAR((bounds.max.y - bounds.min.y).to_pt(), 60, 1e-9);
}

TEST(Rect, PlainRoundedAndStrokedShapes) {
    const lib::layout::Size size{Abs::pt(40), Abs::pt(20)};
    // Four sides without a stroke.
    morla_layout::StrokeSides none;
    // No radius, no stroke: one rectangle with the fill.
    auto plain = morla_layout::styled_rect(size, {}, black(), none);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].geometry, Curve::rect(size));
    // Radius 100% resolves against the smaller side and is clamped to half of it.
    const RelAbs full{1.0, Abs()};
    // The smaller side is 20 pt, so 100% gives 20 pt and the clamp brings it down to 10 pt.
    auto rounded = morla_layout::styled_rect(size, {full, full, full, full}, black(), none);
    ASSERT_EQ(rounded.size(), 1u);
    std::size_t arcs = 0;
    // Each rounded corner is drawn as one cubic and the straight edges are not, so counting cubics
    // counts corners.
    for (const auto& i : rounded[0].geometry.items) arcs += std::holds_alternative<Cubic>(i) ? 1 : 0;
    EXPECT_EQ(arcs, 4u);
    // Four equal strokes and a radius: the fill and one closed stroke.
    lib::visualize::FixedStroke s = lib::visualize::FixedStroke::layout_default();
    s.thickness = Abs::pt(2);
    const morla_layout::StrokeSides all{s, s, s, s};
    // 10 pt is exactly half the smaller side, the largest radius that the clamp lets through.
    const RelAbs r10{0.0, Abs::pt(10)};
    auto stroked = morla_layout::styled_rect(size, {r10, r10, r10, r10}, black(), all);
    // The fill comes first and the stroke second, so the stroke is painted over the fill; the next
    // line reads index 1 for that reason.
    ASSERT_EQ(stroked.size(), 2u);
    EXPECT_TRUE(stroked[1].stroke.has_value());
    // Only the top stroked: the fill and one open segment.
    auto top = morla_layout::styled_rect(size, {r10, r10, r10, r10}, black(),
                                         {std::nullopt, s, std::nullopt, std::nullopt});
    // The second of the four sides is the top. One stroked side still adds one shape to the fill,
    // so the count is the same as for a closed stroke.
    EXPECT_EQ(top.size(), 2u);
}

TEST(Rect, OutlinesWhereTheCentreLineCannotDraw) {
    const lib::layout::Size size{Abs::pt(40), Abs::pt(20)};
    lib::visualize::FixedStroke s = lib::visualize::FixedStroke::layout_default();
    s.thickness = Abs::pt(2);
    const morla_layout::StrokeSides all{s, s, s, s};
    // A radius smaller than the stroke: one filled outline, outer loop and inner loop.
    const RelAbs r1{0.0, Abs::pt(1)};
    // No fill is passed in, so a fill on the result can come only from the stroke, turned into an
    // area: the 1 pt radius is less than the 2 pt thickness.
    auto tight = morla_layout::styled_rect(size, {r1, r1, r1, r1}, std::nullopt, all);
    ASSERT_EQ(tight.size(), 1u);
    EXPECT_FALSE(tight[0].stroke.has_value());
    ASSERT_TRUE(tight[0].fill.has_value());
    // Only the top stroked, round caps, no radius: an outline with two round ends.
    lib::visualize::FixedStroke round = s;
    round.cap = lib::visualize::LineCap::Round;
    // There is no radius, so no corner adds a curve, and the two cubics counted below are the
    // round caps, one at each end.
    auto top =
        morla_layout::styled_rect(size, {}, std::nullopt, {std::nullopt, round, std::nullopt, std::nullopt});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_FALSE(top[0].stroke.has_value());
    std::size_t cubics = 0;
    for (const auto& i : top[0].geometry.items) cubics += std::holds_alternative<Cubic>(i) ? 1 : 0;
    EXPECT_EQ(cubics, 2u);
    // A dashed stroke stays on the centre line.
    lib::visualize::FixedStroke dashed = s;
    dashed.dash = lib::visualize::FixedDashPattern{{Abs::pt(1), Abs::pt(1)}, Abs()};
    // The radii are those of the tight case above and only the dash is new, yet the result is a
    // stroked path in place of a filled outline.
    auto dash =
        morla_layout::styled_rect(size, {r1, r1, r1, r1}, std::nullopt, {dashed, dashed, dashed, dashed});
    ASSERT_EQ(dash.size(), 1u);
    EXPECT_TRUE(dash[0].stroke.has_value());
}

TEST(Rect, QuarterArcControlPointsAndClip) {
    Curve c;
    const double r = 100;
    // A quarter circle about the origin, from (0, -100) to (100, 0). The curve gets two items, the
    // move to the start and one cubic.
    morla_layout::curve_move_and_arc(c, {Abs(), Abs::raw(-r)}, {}, {Abs::raw(r), Abs()});
    ASSERT_EQ(c.items.size(), 2u);
    const auto& cubic = std::get<Cubic>(c.items[1]);
    // The usual cubic for a quarter circle places its control points 4/3 * tan(22.5°), about
    // 0.5523, of the radius along the tangents. For r = 100 that is 55.23, and the tolerance of
    // 0.01 covers the rounded constant.
    EXPECT_NEAR(cubic.control_start.x.to_raw(), 0.5523 * r, 0.01);
    // The tangent is horizontal at the start and vertical at the end, so the first control point
    // keeps y = -r and the second keeps x = r.
    EXPECT_NEAR(cubic.control_start.y.to_raw(), -r, 1e-9);
    EXPECT_NEAR(cubic.control_end.x.to_raw(), r, 1e-9);
    EXPECT_NEAR(cubic.control_end.y.to_raw(), -0.5523 * r, 0.01);
    // A clip without radius is the four corners joined and closed.
    const Curve clip = morla_layout::clip_rect({Abs::pt(10), Abs::pt(10)}, {}, {}, {});
    EXPECT_EQ(clip.items.size(), 5u);
}

}  // namespace
}  // namespace layout_test
