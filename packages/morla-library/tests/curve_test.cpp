/*
 * Compares the outlines built by Curve::rect and Curve::ellipse with known geometry at ordinary,
 * zero and infinite sizes. Tests that care about item kinds read the items directly; the others
 * flatten the curve with points_of and compare coordinates. The two shapes end differently: the
 * rectangle has a Close item, while the ellipse returns to its starting point.
 */
#include "morla_library/visualize/curve.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using morla_library::layout::Abs;
using morla_library::layout::Point;
using morla_library::layout::Size;
using namespace morla_library::visualize::curve;

Size size_of(double w, double h) { return Size{Abs::raw(w), Abs::raw(h)}; }

// Every point of the curve, in item order.
std::vector<Point> points_of(const Curve& c) {
    // Move and Line add one point, Cubic adds three and Close adds none. An ellipse of one move
    // and four arcs therefore gives 1 + 4 * 3 = 13 points.
    std::vector<Point> out;
    for (const CurveItem& item : c.items) {
        if (const auto* m = std::get_if<Move>(&item)) out.push_back(m->point);
        if (const auto* l = std::get_if<Line>(&item)) out.push_back(l->point);
        if (const auto* q = std::get_if<Cubic>(&item)) {
            out.push_back(q->control_start);
            out.push_back(q->control_end);
            out.push_back(q->end);
        }
    }
    return out;
}

TEST(CurveRect, RunsClockwiseAroundTheBoxAndCloses) {
    const Curve c = Curve::rect(size_of(30, 20));
    const Abs z = Abs::zero(), w = Abs::raw(30), h = Abs::raw(20);
    const std::vector<CurveItem> expected = {Move{{z, z}}, Line{{w, z}}, Line{{w, h}}, Line{{z, h}}, Close{}};
    EXPECT_EQ(c.items, expected);
}

TEST(CurveEllipse, FourByTwoMatchesTheArcConstant) {
    const Curve c = Curve::ellipse(size_of(4, 2));
    ASSERT_EQ(c.items.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Move>(c.items[0]));
    for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(std::holds_alternative<Cubic>(c.items[i])) << i;

    // The centre is (2, 1) and the radii are 2 and 1. Control points lie 0.551784 of a radius from
    // the arc's end along the tangent: 1 - 0.551784 = 0.448216 in y, and 2 - 2 * 0.551784 =
    // 0.896432 in x.
    const double expected[][2] = {
        {0, 1},        {0, 0.448216}, {0.896432, 0}, {2, 0},        {3.103568, 0}, {4, 0.448216}, {4, 1},
        {4, 1.551784}, {3.103568, 2}, {2, 2},        {0.896432, 2}, {0, 1.551784}, {0, 1},
    };
    const std::vector<Point> pts = points_of(c);
    ASSERT_EQ(pts.size(), 13u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x.to_raw(), expected[i][0], 1e-6) << i;
        EXPECT_NEAR(pts[i].y.to_raw(), expected[i][1], 1e-6) << i;
    }
    // The last arc ends exactly on the start: closed in geometry, no Close.
    EXPECT_EQ(pts.front(), pts.back());
}

TEST(CurveEllipse, EqualSidesGiveASymmetricCircle) {
    const std::vector<Point> pts = points_of(Curve::ellipse(size_of(10, 10)));
    for (const Point& p : pts) {
        // Mirrored across the diagonal, every point is again on the outline.
        bool found = false;
        // Swapping x and y maps the circle around (5, 5) onto itself but reverses its direction,
        // so the partner of a point has another index and has to be searched for.
        for (const Point& q : pts)
            found = found || (std::abs(q.x.to_raw() - p.y.to_raw()) < 1e-9 &&
                              std::abs(q.y.to_raw() - p.x.to_raw()) < 1e-9);
        EXPECT_TRUE(found) << p.x.to_raw() << "," << p.y.to_raw();
    }
}

TEST(CurveOutlines, ZeroSizeCollapsesToTheOrigin) {
    const Curve r = Curve::rect(Size::zero());
    // A zero size must not drop items: the counts are the same as for a visible shape, and only
    // the points fall together.
    ASSERT_EQ(r.items.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Close>(r.items[4]));
    for (const Point& p : points_of(r)) EXPECT_EQ(p, Point::zero());

    const std::vector<Point> e = points_of(Curve::ellipse(Size::zero()));
    ASSERT_EQ(e.size(), 13u);
    for (const Point& p : e) EXPECT_EQ(p, Point::zero());
}

TEST(CurveEllipse, InfiniteWidthGivesZeroDifferencesAndInfiniteSums) {
    const Curve c = Curve::ellipse(Size{Abs::inf(), Abs::raw(2)});
    const auto& start = std::get<Move>(c.items[0]).point;
    EXPECT_EQ(start.x, Abs::zero());  // cx - rx: inf - inf is NaN, read as zero
    EXPECT_EQ(start.y, Abs::raw(1));
    // Item 2 is the second arc, which ends at the rightmost point, (4, 1) in the four-by-two case.
    const auto& right = std::get<Cubic>(c.items[2]).end;
    EXPECT_FALSE(right.x.is_finite());  // cx + rx stays infinite
    // Control points are included, because they are computed from the same infinite radius as the
    // ends.
    for (const Point& p : points_of(c)) {
        EXPECT_FALSE(std::isnan(p.x.to_raw()));
        EXPECT_FALSE(std::isnan(p.y.to_raw()));
    }
}

}  // namespace
