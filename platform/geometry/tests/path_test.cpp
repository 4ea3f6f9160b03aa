#include "platform_geometry/path.hpp"

#include <gtest/gtest.h>

namespace {

using namespace platform_geometry;

void expect_rect(const Rect& r, double x0, double y0, double x1, double y1, double tol = 0.02) {
    EXPECT_NEAR(r.x0, x0, tol);
    EXPECT_NEAR(r.y0, y0, tol);
    EXPECT_NEAR(r.x1, x1, tol);
    EXPECT_NEAR(r.y1, y1, tol);
}

StrokeStyle style(double width, Cap cap, Join join = Join::Miter) {
    StrokeStyle s;
    s.width = width;
    s.start_cap = s.end_cap = cap;
    s.join = join;
    return s;
}

TEST(PathBbox, CubicsAreBoundAtTheirExtremaNotTheirControlPoints) {
    const PathEl path[] = {PathEl::move_to({0, 0}), PathEl::cubic_to({0, 10}, {10, 10}, {10, 0})};
    expect_rect(path_bbox(path), 0, 0, 10, 7.5, 1e-9);
}

TEST(PathBbox, NothingDrawnIsTheEmptyBox) {
    const PathEl moves[] = {PathEl::move_to({5, 5}), PathEl::move_to({7, 9})};
    expect_rect(path_bbox(moves), 0, 0, 0, 0, 0);
    expect_rect(path_bbox({}), 0, 0, 0, 0, 0);
}

TEST(StrokeBbox, CapsExtendTheEndsOfALine) {
    const PathEl line[] = {PathEl::move_to({0, 0}), PathEl::line_to({10, 0})};
    expect_rect(stroke_bbox(line, style(2, Cap::Butt), 0.01), 0, -1, 10, 1);
    expect_rect(stroke_bbox(line, style(2, Cap::Square), 0.01), -1, -1, 11, 1);
    expect_rect(stroke_bbox(line, style(2, Cap::Round), 0.01), -1, -1, 11, 1);
}

TEST(StrokeBbox, JoinsOfARightAngle) {
    // An L: right, then down. The outer corner is at the top right.
    const PathEl l[] = {PathEl::move_to({0, 0}), PathEl::line_to({10, 0}), PathEl::line_to({10, 10})};
    expect_rect(stroke_bbox(l, style(2, Cap::Butt, Join::Miter), 0.01), 0, -1, 11, 10);
    expect_rect(stroke_bbox(l, style(2, Cap::Butt, Join::Bevel), 0.01), 0, -1, 11, 10);
    expect_rect(stroke_bbox(l, style(2, Cap::Butt, Join::Round), 0.01), 0, -1, 11, 10);
    // A sharp spike: the miter tip reaches far unless the limit cuts it.
    const PathEl spike[] = {PathEl::move_to({0, 0}), PathEl::line_to({10, 1}), PathEl::line_to({0, 2})};
    StrokeStyle miter = style(2, Cap::Butt, Join::Miter);
    miter.miter_limit = 100.0;
    EXPECT_GT(stroke_bbox(spike, miter, 0.01).x1, 15.0);
    miter.miter_limit = 4.0;
    EXPECT_LT(stroke_bbox(spike, miter, 0.01).x1, 11.1);
}

TEST(StrokeBbox, DashGapsThatCoverAProtrusionShrinkTheBox) {
    // A bump up to y = -7.5 in the middle of the path.
    const PathEl bump[] = {PathEl::move_to({0, 0}), PathEl::line_to({10, 0}),
                           PathEl::cubic_to({10, -10}, {20, -10}, {20, 0}), PathEl::line_to({30, 0})};
    const Rect solid = stroke_bbox(bump, style(1, Cap::Butt), 0.01);
    EXPECT_NEAR(solid.y0, -8.0, 0.02);
    StrokeStyle dashed = style(1, Cap::Butt);
    dashed.dash = {10.0, 100.0};  // only the first line is drawn
    const Rect d = stroke_bbox(bump, dashed, 0.01);
    EXPECT_NEAR(d.y0, -0.5, 0.02);
    EXPECT_NEAR(d.x1, 10.0, 0.02);
}

TEST(StrokeBbox, ClosedRectangleWithMiterJoinsGrowsByHalfTheWidth) {
    const PathEl rect[] = {PathEl::move_to({0, 0}), PathEl::line_to({10, 0}), PathEl::line_to({10, 5}),
                           PathEl::line_to({0, 5}), PathEl::close()};
    expect_rect(stroke_bbox(rect, style(2, Cap::Butt), 0.01), -1, -1, 11, 6);
}

TEST(StrokeBbox, DegenerateInputStaysFinite) {
    const PathEl lone[] = {PathEl::move_to({3, 3}), PathEl::line_to({3, 3})};
    expect_rect(stroke_bbox(lone, style(2, Cap::Round), 0.01), 2, 2, 4, 4);
    expect_rect(stroke_bbox(lone, style(2, Cap::Butt), 0.01), 0, 0, 0, 0, 0);
    StrokeStyle tiny = style(1, Cap::Butt);
    tiny.dash = {1e-9, 1e-9};
    const PathEl longline[] = {PathEl::move_to({0, 0}), PathEl::line_to({1e9, 0})};
    const Rect r = stroke_bbox(longline, tiny, 0.01);  // must end, not hang
    EXPECT_GE(r.x1, 0.0);
}

}  // namespace
