// The rectangle and ellipse outlines.
#include "morla_library/visualize/curve.hpp"

namespace morla_library::visualize::curve {

using layout::Abs;

namespace {

// The distance of a control point from its arc's end, as a fraction of the
// radius. Deliberately not the common 4/3 (sqrt 2 - 1) = 0.5523: drawn
// ellipses must keep exactly this shape.
constexpr double kArcConstant = 0.551784;

}  // namespace

Curve Curve::rect(Size size) {
    const Abs w = size.x;
    const Abs h = size.y;
    Curve c;
    c.items.reserve(5);
    c.items.emplace_back(Move{Point{Abs::zero(), Abs::zero()}});
    c.items.emplace_back(Line{Point{w, Abs::zero()}});
    c.items.emplace_back(Line{Point{w, h}});
    c.items.emplace_back(Line{Point{Abs::zero(), h}});
    c.items.emplace_back(Close{});
    return c;
}

Curve Curve::ellipse(Size size) {
    const Abs rx = size.x * 0.5;
    const Abs ry = size.y * 0.5;
    const Abs cx = rx;
    const Abs cy = ry;
    const Abs mx = kArcConstant * rx;
    const Abs my = kArcConstant * ry;

    // Every point is the centre plus or minus offsets, so that an infinite
    // size gives 0 (not NaN) for the differences and keeps the sums infinite.
    Curve c;
    c.items.reserve(5);
    c.items.emplace_back(Move{Point{cx - rx, cy}});
    c.items.emplace_back(Cubic{Point{cx - rx, cy - my}, Point{cx - mx, cy - ry}, Point{cx, cy - ry}});
    c.items.emplace_back(Cubic{Point{cx + mx, cy - ry}, Point{cx + rx, cy - my}, Point{cx + rx, cy}});
    c.items.emplace_back(Cubic{Point{cx + rx, cy + my}, Point{cx + mx, cy + ry}, Point{cx, cy + ry}});
    c.items.emplace_back(Cubic{Point{cx - mx, cy + ry}, Point{cx - rx, cy + my}, Point{cx - rx, cy}});
    return c;
}

}  // namespace morla_library::visualize::curve
