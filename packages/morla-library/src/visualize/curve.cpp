// The rectangle and ellipse outlines.
#include "morla_library/visualize/curve.hpp"

#include <cmath>

#include "morla_library/visualize/stroke.hpp"
#include "platform_geometry/path.hpp"

namespace morla_library::visualize::curve {

using layout::Abs;

namespace {

// The distance of a control point from its arc's end, as a fraction of the
// radius. Deliberately not the common 4/3 (sqrt 2 - 1) = 0.5523: drawn
// ellipses must keep exactly this shape.
constexpr double kArcConstant = 0.551784;

}  // namespace

// An open path of two items, with no Close.
Curve Curve::line(Point start, Point end) {
    Curve c;
    c.items.reserve(2);
    c.items.emplace_back(Move{start});
    c.items.emplace_back(Line{end});
    return c;
}

// Starts at the origin and visits (w, 0), (w, h) and (0, h). The fourth side is not a Line: Close
// draws it back to the start, which also gives that corner a proper join when stroked.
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

// Four cubic arcs, starting at the leftmost point and passing through (cx, 0) first, with the
// bounding box starting at the origin. For a size of 100 by 50 the radii are 50 and 25, the
// offsets 27.5892 and 13.7946, and the first arc runs from (0, 25) through the controls (0,
// 11.2054) and (22.4108, 0) to (50, 0). The last arc ends on the starting point, and no Close is
// added.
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

// Shifts every stored point in place, control points included, so that cubics keep their shape.
// Close holds no point and matches no branch.
void Curve::translate(Point offset) {
    if (offset.x.is_zero() && offset.y.is_zero()) return;
    auto shift = [&](Point& p) {
        p.x = p.x + offset.x;
        p.y = p.y + offset.y;
    };
    for (CurveItem& item : items) {
        if (auto* m = std::get_if<Move>(&item))
            shift(m->point);
        else if (auto* l = std::get_if<Line>(&item))
            shift(l->point);
        else if (auto* c = std::get_if<Cubic>(&item)) {
            shift(c->control_start);
            shift(c->control_end);
            shift(c->end);
        }
    }
}

namespace {

platform_geometry::Pt pt(Point p) { return {p.x.to_raw(), p.y.to_raw()}; }

// Replaces NaN alone; an infinite value passes through unchanged in spite of the name.
double finite_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

// Converts the items one for one into path elements and measures those. Without a stroke the box
// covers the bare outline; with one it covers the area that the stroke paints.
BoundingBox Curve::bbox(const FixedStroke* stroke) const {
    namespace pg = platform_geometry;
    std::vector<pg::PathEl> path;
    path.reserve(items.size());
    for (const CurveItem& item : items) {
        if (const auto* m = std::get_if<Move>(&item))
            path.push_back(pg::PathEl::move_to(pt(m->point)));
        else if (const auto* l = std::get_if<Line>(&item))
            path.push_back(pg::PathEl::line_to(pt(l->point)));
        else if (const auto* c = std::get_if<Cubic>(&item))
            path.push_back(pg::PathEl::cubic_to(pt(c->control_start), pt(c->control_end), pt(c->end)));
        else
            path.push_back(pg::PathEl::close());
    }
    pg::Rect r;
    if (!stroke) {
        r = pg::path_bbox(path);
    } else {
        pg::StrokeStyle style;
        style.width = stroke->thickness.to_raw();
        // Anything other than Round or Bevel is drawn as a miter join, and below, anything other
        // than Round or Square as a butt cap.
        style.join = stroke->join == LineJoin::Round   ? pg::Join::Round
                     : stroke->join == LineJoin::Bevel ? pg::Join::Bevel
                                                       : pg::Join::Miter;
        const pg::Cap cap = stroke->cap == LineCap::Round    ? pg::Cap::Round
                            : stroke->cap == LineCap::Square ? pg::Cap::Square
                                                             : pg::Cap::Butt;
        // The stroke has a single cap setting, which serves both ends.
        style.start_cap = style.end_cap = cap;
        style.miter_limit = stroke->miter_limit;
        // The dash pattern is passed on because it decides which parts of the outline are painted,
        // and so how far the box reaches.
        if (stroke->dash) {
            for (Abs a : stroke->dash->array) style.dash.push_back(a.to_raw());
            style.dash_offset = stroke->dash->phase.to_raw();
        }
        r = pg::stroke_bbox(path, style, 0.01);
    }
    return BoundingBox{Point{Abs::raw(finite_or_zero(r.x0)), Abs::raw(finite_or_zero(r.y0))},
                       Point{Abs::raw(finite_or_zero(r.x1)), Abs::raw(finite_or_zero(r.y1))}};
}

}  // namespace morla_library::visualize::curve
