// Rounded rectangles with per-side strokes, their fills and clip outlines.
#include "morla_layout/rect.hpp"

#include <algorithm>
#include <cmath>

#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout {

namespace lib = morla_library;
using lib::visualize::curve::Close;
using lib::visualize::curve::Cubic;
using lib::visualize::curve::Line;
using lib::visualize::curve::Move;

namespace {

// Turns a box size, corner radii and four optional side strokes into curves: a fill, stroke shapes
// and a clip path. corners_of reduces the input to four CornerGeometry records, and the path
// builders take their points from these in corner-local form, so one set of formulas serves four
// corners. styled_rect cuts the border at corners whose two sides can't share a shape, then draws
// each run as a stroked centre line or, where the width changes or the corner is tight, as a
// filled outline. fill_and_stroke and clip_rect grow the box by the outset first and shift the
// result back.
double num(double v) { return std::isnan(v) ? 0.0 : v; }
// For values where a NaN must not pass quietly as zero, which is what num would make of it.
double checked(double v) {
    if (std::isnan(v)) morla_utils::panic("float is NaN");
    return v;
}
Point pt(double x, double y) { return {Abs::raw(num(x)), Abs::raw(num(y))}; }
double rx(Point p) { return p.x.to_raw(); }
double ry(Point p) { return p.y.to_raw(); }

// Approximates a circular arc by one cubic. With a and b the vectors from the centre to start and
// end, k scales the tangents at both ends: a quarter circle of radius 1 has q1 = q2 = 1 and a
// cross product of 1, so k = 4/3 * (1.4142 - 1) = 0.5523. The sign of the cross product carries
// the direction, so clockwise and backward arcs share the formula. start and end must be equally
// far from the centre, as only start's distance enters q1.
void arc(Curve& curve, bool move, Point start, Point centre, Point end) {
    if (move) {
        curve.items.emplace_back(Move{start});
    } else {
        // This line joins the arc to the path so far, and is how the straight sides between
        // rounded corners get drawn.
        curve.items.emplace_back(Line{start});
    }
    const double ax = num(rx(start) - rx(centre)), ay = num(ry(start) - ry(centre));
    const double bx = num(rx(end) - rx(centre)), by = num(ry(end) - ry(centre));
    const double q1 = num(ax * ax + ay * ay);
    const double q2 = num(q1 + ax * bx + ay * by);
    // When start equals end, or lies exactly opposite it, this is 0/0. num makes k zero, which
    // puts the control points on start and end and gives a straight line instead of NaN
    // coordinates.
    const double k = num(4.0 / 3.0 * num(num(std::sqrt(num(2.0 * q1 * q2))) - q2) / num(ax * by - ay * bx));
    const Point c1 = pt(rx(centre) + ax - k * ay, ry(centre) + ay + k * ax);
    const Point c2 = pt(rx(centre) + bx + k * by, ry(centre) + by - k * bx);
    curve.items.emplace_back(Cubic{c1, c2, end});
}

// The arc from the current point `p` to `q` around `c`, as one cubic.
void arc_only(Curve& curve, Point p, Point c, Point q) {
    // arc emits a Move or Line before its cubic, so a scratch curve takes both and only the last
    // item is kept.
    Curve tmp;
    arc(tmp, true, p, c, q);
    curve.items.push_back(tmp.items.back());
}

// The corners in order top-left, top-right, bottom-right, bottom-left;
// corner k lies between side k (before) and side k+1 (after).
const std::optional<FixedStroke>& side(const StrokeSides& s, int i) {
    // The mask wraps the index: side(s, 4) is the left side again, so callers can pass k + 1 or
    // end + 1 unchecked.
    switch (i & 3) {
        case 0:
            return s.left;
        case 1:
            return s.top;
        case 2:
            return s.right;
        default:
            return s.bottom;
    }
}

const RelAbs& corner_of(const Corners<RelAbs>& c, int k) {
    switch (k & 3) {
        case 0:
            return c.top_left;
        case 1:
            return c.top_right;
        case 2:
            return c.bottom_right;
        default:
            return c.bottom_left;
    }
}

// One corner in its own coordinates, with the origin on the box's corner. Strokes straddle the box
// edge, so the outer corner point is (-beta, -alpha) and the inner one (beta, alpha). radius
// belongs to the outer edge; the centre line and the inner edge derive theirs from it.
struct CornerGeometry {
    std::optional<double> after;   // half thickness of the side after
    std::optional<double> before;  // half thickness of the side before
    double radius = 0.0;
    double w = 0.0, h = 0.0;
    bool joined = true;
    int kind = 0;

    // Corner-local (u along the side after, v along the side before).
    Point at(double u, double v) const {
        // The signs keep positive u and v pointing into the box when a dimension is negative.
        const double sx = w < 0 ? -1.0 : 1.0, sy = h < 0 ? -1.0 : 1.0;
        // For a box of 100 by 50, at(10, 0) gives (10, 0), (100, 10), (90, 50) and (0, 40) for
        // kinds 0 to 3: ten units along the side that follows clockwise.
        switch (kind) {
            case 0:
                return pt(u * sx, v * sy);
            case 1:
                return pt(w - v * sx, u * sy);
            case 2:
                return pt(w - u * sx, h - v * sy);
            default:
                return pt(v * sx, h - u * sy);
        }
    }
    // Half the width on the side after. If that side has no stroke, the side before lends its half
    // width, but only where the radius exceeds its full thickness, so the stroke can keep its
    // width round the bend; otherwise the result is zero and the stroke tapers. With a half width
    // of 2 before and nothing after, radius 10 gives 2 and radius 3 gives 0.
    double alpha() const {
        const double a = after.value_or(0.0), b = before.value_or(0.0);
        if (after) return a;
        return before && radius > 2 * b ? b : 0.0;
    }
    // The same rule as alpha with the two sides swapped.
    double beta() const {
        const double a = after.value_or(0.0), b = before.value_or(0.0);
        if (before) return b;
        return after && radius > 2 * a ? a : 0.0;
    }
    // Takes off the smaller half width, whereas inner_radius takes off the larger one twice:
    // radius 10 with halves 1 and 3 gives 9 here and 4 there. Both stop at zero, which the path
    // builders treat as a sharp corner.
    double centre_radius() const { return std::max(radius - std::min(alpha(), beta()), 0.0); }
    double inner_radius() const { return std::max(radius - 2 * std::max(alpha(), beta()), 0.0); }
    double outer_half() const { return after.value_or(0.0); }
    double inner_half() const { return before.value_or(0.0); }
    // True if one stroke along the centre line can't draw this corner: the width changes in it, or
    // half the width exceeds the centre-line radius, so that the inner edge would fold over
    // itself. A sharp corner between equal strokes of positive width counts too, its centre radius
    // being zero.
    bool needs_outline() const {
        if (after.has_value() != before.has_value()) return true;
        if (!after) return false;
        if (*after != *before) return true;
        return *after > centre_radius();
    }
    // In corner-local coordinates: the inner arc's centre, the outer one's,
    // and where the split line towards the outer point meets each arc.
    std::pair<double, double> inner_centre() const {
        const double l2 = inner_radius();
        return {l2 + beta(), l2 + alpha()};
    }
    // Steps from the inner arc's centre towards the outer corner point by the inner radius. With
    // an inner radius of zero this is the inner corner (beta, alpha) itself.
    std::pair<double, double> inner_split_local() const {
        const auto [ix, iy] = inner_centre();
        const double dx = -beta() - ix, dy = -alpha() - iy;
        const double len = std::sqrt(dx * dx + dy * dy);
        const double l2 = inner_radius();
        return len > 0 ? std::pair{ix + l2 * dx / len, iy + l2 * dy / len} : std::pair{ix, iy};
    }
    // Follows the same ray on to the outer circle by solving a quadratic for t. Radius 10, alpha 1
    // and beta 2 put the inner centre at (8, 7) and the outer one at (8, 9); the ray (-10, -8)
    // gives a = 164, b = 32, c = -96, so t is about 0.674 and the split is near (1.26, 1.61). With
    // radius 0, t is 1 and the split is the corner point.
    std::pair<double, double> outer_split_local() const {
        const auto [ix, iy] = inner_centre();
        const double dx = -beta() - ix, dy = -alpha() - iy;
        const double ex = ix - (radius - beta()), ey = iy - (radius - alpha());
        const double a = dx * dx + dy * dy, b = 2 * (dx * ex + dy * ey),
                     c = ex * ex + ey * ey - radius * radius;
        const double disc = b * b - 4 * a * c;
        // In the sharp case the discriminant is zero, and rounding may push it below; the root is
        // then taken as zero.
        const double sq = disc > 0 ? std::sqrt(disc) : 0.0;
        const double t = a > 0 ? num((sq - b) / (2 * a)) : 0.0;
        return {ix + t * dx, iy + t * dy};
    }
    Point inner_split() const {
        const auto [u, v] = inner_split_local();
        return at(u, v);
    }
    Point outer_split() const {
        const auto [u, v] = outer_split_local();
        return at(u, v);
    }

    // Where the centre-line arc is split towards the corner's outer point.
    Point centre_split() const {
        // This arc is centred on (l1, l1) and touches the box edges. Unequal half widths tilt the
        // split away from the diagonal.
        const double l1 = centre_radius();
        const double dx = -beta() - l1, dy = -alpha() - l1;
        const double len = std::sqrt(dx * dx + dy * dy);
        const double ux = len > 0 ? dx / len : 0.0, uy = len > 0 ? dy / len : 0.0;
        return at(l1 + l1 * ux, l1 + l1 * uy);
    }
};

bool dash_eq(const std::optional<lib::visualize::FixedDashPattern>& a,
             const std::optional<lib::visualize::FixedDashPattern>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->array == b->array && a->phase == b->phase;
}

// Whether two neighbouring sides may belong to one run. Undashed sides may differ in thickness and
// cap, because outline can vary the width; a dashed run is stroked along its centre line with a
// single stroke's settings, so there both must match. Two missing sides also count as joined,
// forming a run that draws nothing.
bool strokes_joined(const std::optional<FixedStroke>& before, const std::optional<FixedStroke>& after) {
    if (!before && !after) return true;
    if (!before || !after) return false;
    if (!lib::visualize::paint_eq(before->paint, after->paint)) return false;
    if (!dash_eq(before->dash, after->dash)) return false;
    if (!before->dash || before->dash->array.empty()) return true;
    return before->cap == after->cap && before->thickness == after->thickness;
}

std::vector<CornerGeometry> corners_of(Size size, const Corners<RelAbs>& radius, const StrokeSides& strokes) {
    auto half = [&](int i) -> std::optional<double> {
        const auto& s = side(strokes, i);
        if (!s) return std::nullopt;
        return num(s->thickness.to_raw() * 0.5);
    };
    const double w = size.x.to_raw(), h = size.y.to_raw();
    const double m = num(std::min(std::abs(w), std::abs(h)) * 0.5);
    std::vector<CornerGeometry> out(4);
    for (int k = 0; k < 4; ++k) {
        CornerGeometry& g = out[k];
        g.kind = k;
        g.before = half(k);
        g.after = half(k + 1);
        g.w = w;
        g.h = h;
        // The outer edge lies half a stroke outside the box, so the largest radius grows by the
        // smaller half width, provided both sides are stroked.
        const double smaller = (g.before && g.after) ? std::min(*g.before, *g.after) : 0.0;
        const double base = num(m + smaller);
        const RelAbs& r = corner_of(radius, k);
        // A ratio refers to twice the largest radius, so one half already means full rounding: a
        // 100 by 40 box with half widths of 1 has base 21, and ratio 0.5 resolves to 21. If the
        // product isn't finite it counts as zero, and the absolute part still applies.
        const double resolved =
            num(num(std::isfinite(r.ratio * 2 * base) ? r.ratio * 2 * base : 0.0) + r.abs.to_raw());
        // The limit applies to the sum of both parts, so with base 21 an absolute radius of 30
        // becomes 21.
        g.radius = std::min(checked(resolved), checked(base));
        g.joined = strokes_joined(side(strokes, k), side(strokes, k + 1));
    }
    return out;
}

// The centre-line path of a stroke segment from corner `start` clockwise to
// corner `end` (a closed loop when `closed`).
Curve centre_line(const std::vector<CornerGeometry>& cs, int start, int end, bool closed) {
    Curve c;
    // A closed loop visits its start corner twice: at i = 0 just to set the start point, and at i
    // = 4 for the whole arc, which ends on that same point.
    const int count = closed ? 4 : ((end - start + 4) % 4);
    for (int i = 0; i <= count; ++i) {
        const CornerGeometry& g = cs[(start + i) & 3];
        const double l1 = g.centre_radius();
        const bool first = i == 0, last = i == count;
        if (first) {
            // An open run covers only its own part of the start corner, from the split point
            // onwards; the last corner likewise stops at its split.
            if (!closed && l1 > 0) {
                arc(c, true, g.centre_split(), g.at(l1, l1), g.at(l1, 0));
            } else {
                c.items.emplace_back(Move{g.at(l1, 0)});
            }
        } else if (last) {
            if (l1 > 0) {
                arc(c, false, g.at(0, l1), g.at(l1, l1), closed ? g.at(l1, 0) : g.centre_split());
            } else {
                c.items.emplace_back(Line{g.at(0, l1)});
            }
        } else if (l1 > 0) {
            arc(c, false, g.at(0, l1), g.at(l1, l1), g.at(l1, 0));
        } else {
            c.items.emplace_back(Line{g.at(l1, 0)});
        }
    }
    return c;
}

// The cut across a stroke's end at a split line, with its cap.
void cap(Curve& c, Point from, Point to, double half, lib::visualize::LineCap kind) {
    const double dx = rx(to) - rx(from), dy = ry(to) - ry(from);
    const double len = std::sqrt(dx * dx + dy * dy);
    // (nx, ny) is perpendicular to the cut and points out of the stroke. A cut from (0, 2) to (0,
    // -2), as at the left end of a top stroke, gives (-1, 0). This relies on the order of the
    // points: inner to outer at the start, outer to inner at the end. A cut of no length gives a
    // zero vector.
    const double nx = len > 0 ? dy / len : 0.0, ny = len > 0 ? -dx / len : 0.0;
    if (kind == lib::visualize::LineCap::Square) {
        c.items.emplace_back(Line{pt(rx(from) + half * nx, ry(from) + half * ny)});
        c.items.emplace_back(Line{pt(rx(to) + half * nx, ry(to) + half * ny)});
        c.items.emplace_back(Line{to});
    } else if (kind == lib::visualize::LineCap::Round) {
        // The centre sits one unit behind the middle of the cut. Exactly in the middle, both radii
        // would be opposite and arc would return a straight line.
        arc_only(c, from, pt((rx(from) + rx(to)) / 2 - nx, (ry(from) + ry(to)) / 2 - ny), to);
    } else {
        c.items.emplace_back(Line{to});
    }
}

// A segment as a filled outline: along the outer edge, across the end,
// back along the inner edge and across the start.
Curve outline(const std::vector<CornerGeometry>& cs, const StrokeSides& strokes, int start, int end,
              bool closed, lib::visualize::LineCap start_cap, lib::visualize::LineCap end_cap) {
    Curve c;
    auto outer_step = [&](const CornerGeometry& g) {
        const double r = g.radius, a = g.alpha(), b = g.beta();
        if (r > 0) {
            arc(c, false, g.at(-b, r - a), g.at(r - b, r - a), g.at(r - b, -a));
        } else {
            c.items.emplace_back(Line{g.at(-b, -a)});
        }
    };
    // Runs from the side after to the side before, against outer_step's direction, because the
    // outline returns along this edge.
    auto inner_step = [&](const CornerGeometry& g) {
        const double l2 = g.inner_radius(), a = g.alpha(), b = g.beta();
        if (l2 > 0) {
            arc(c, false, g.at(l2 + b, a), g.at(l2 + b, l2 + a), g.at(b, l2 + a));
        } else {
            c.items.emplace_back(Line{g.at(b, a)});
        }
    };
    if (closed) {
        const CornerGeometry& g = cs[start & 3];
        c.items.emplace_back(Move{g.at(g.inner_radius() + g.beta(), g.alpha())});
        c.items.emplace_back(Line{g.at(g.radius - g.beta(), -g.alpha())});
        // The outer edge is walked once round to the start corner, then the inner edge the other
        // way, crossing the same seam. The opposite turns give the middle a winding number of
        // zero, so it stays unfilled.
        for (int k = 1; k <= 4; ++k) outer_step(cs[(start + k) & 3]);
        for (int k = 4; k >= 1; --k) inner_step(cs[(start + k) & 3]);
        c.items.emplace_back(Close{});
        return c;
    }
    const int count = (end - start + 4) % 4;
    const CornerGeometry& s = cs[start & 3];
    const CornerGeometry& e = cs[end & 3];
    {
        const double l2 = s.inner_radius(), a = s.alpha(), b = s.beta();
        const auto [ix, iy] = s.inner_centre();
        // The path begins on the inner edge and runs backwards to the split, from where the cap
        // can cross to the outer edge.
        if (l2 > 0) {
            arc(c, true, s.at(l2 + b, a), s.at(ix, iy), s.inner_split());
        } else {
            c.items.emplace_back(Move{s.at(l2 + b, a)});
        }
    }
    // A cap is drawn only at a free end, where the side before has no stroke; otherwise the end
    // stays flat on the split line it shares with the neighbour. With a small radius the rounded
    // corner eats into the cut: half width 2 and radius 3 leave a cut of length 1 instead of 4,
    // and it gets no cap.
    const bool start_capped = start_cap != lib::visualize::LineCap::Butt && !side(strokes, start) &&
                              (s.radius > 2 * s.outer_half() || s.radius == 0);
    cap(c, s.inner_split(), s.outer_split(), s.outer_half(),
        start_capped ? start_cap : lib::visualize::LineCap::Butt);
    // A zero radius needs no step here, since the cap has then already ended on the outer corner
    // point.
    if (s.radius > 0) {
        arc(c, false, s.outer_split(), s.at(s.radius - s.beta(), s.radius - s.alpha()),
            s.at(s.radius - s.beta(), -s.alpha()));
    }
    for (int k = 1; k < count; ++k) outer_step(cs[(start + k) & 3]);
    if (e.radius > 0) {
        arc(c, false, e.at(-e.beta(), e.radius - e.alpha()), e.at(e.radius - e.beta(), e.radius - e.alpha()),
            e.outer_split());
    } else {
        // Unlike at the start, a sharp corner needs this line: cap assumes the path already stands
        // at its first point and doesn't draw to it.
        c.items.emplace_back(Line{e.at(-e.beta(), -e.alpha())});
    }
    // The mirror of the start condition: here the side after the end corner must be missing.
    const bool end_capped = end_cap != lib::visualize::LineCap::Butt && !side(strokes, end + 1) &&
                            (e.radius > 2 * e.inner_half() || e.radius == 0);
    cap(c, e.outer_split(), e.inner_split(), e.inner_half(),
        end_capped ? end_cap : lib::visualize::LineCap::Butt);
    {
        const double l2 = e.inner_radius(), a = e.alpha(), b = e.beta();
        const auto [ix, iy] = e.inner_centre();
        if (l2 > 0) {
            arc(c, false, e.inner_split(), e.at(ix, iy), e.at(b, l2 + a));
        } else {
            c.items.emplace_back(Line{e.at(b, a)});
        }
    }
    // Only corners strictly inside the run are left; Close then draws the remaining inner edge
    // back to the first point.
    for (int k = count - 1; k >= 1; --k) inner_step(cs[(start + k) & 3]);
    c.items.emplace_back(Close{});
    return c;
}

}  // namespace

// A share of an infinite length, or any other product that isn't finite, counts as zero, so
// relative_to then returns the absolute part alone.
Abs ratio_of(double ratio, Abs whole) {
    const double p = ratio * whole.to_raw();
    return Abs::raw(std::isfinite(p) ? p : 0.0);
}

Abs RelAbs::relative_to(Abs whole) const { return ratio_of(ratio, whole) + abs; }

void curve_line_and_arc(Curve& curve, Point start, Point centre, Point end) {
    arc(curve, false, start, centre, end);
}
void curve_move_and_arc(Curve& curve, Point start, Point centre, Point end) {
    arc(curve, true, start, centre, end);
}

// Stricter than strokes_joined: cap, join, thickness and miter limit must match even without
// dashes, because styled_rect relies on it to draw the four sides with one stroke. A NaN miter
// limit panics, but is looked at only if the rest is equal.
bool optional_fixed_stroke_eq(const std::optional<FixedStroke>& a, const std::optional<FixedStroke>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return lib::visualize::paint_eq(a->paint, b->paint) && a->thickness == b->thickness && a->cap == b->cap &&
           a->join == b->join && dash_eq(a->dash, b->dash) &&
           checked(a->miter_limit) == checked(b->miter_limit);
}

std::vector<Shape> styled_rect(Size size, const Corners<RelAbs>& radius, const std::optional<Paint>& fill,
                               const StrokeSides& strokes) {
    std::vector<Shape> out;
    const bool uniform = optional_fixed_stroke_eq(strokes.left, strokes.top) &&
                         optional_fixed_stroke_eq(strokes.top, strokes.right) &&
                         optional_fixed_stroke_eq(strokes.right, strokes.bottom);
    bool zero_radius = true;
    for (int k = 0; k < 4; ++k) {
        const RelAbs& r = corner_of(radius, k);
        if (checked(r.ratio) != 0.0 || checked(r.abs.to_raw()) != 0.0) zero_radius = false;
    }
    // A plain rectangle needs one shape for fill and stroke together. Four missing strokes are
    // uniform too, so a bare fill without radii ends here.
    if (uniform && zero_radius) {
        out.push_back(Shape{Curve::rect(size), fill, {}, strokes.top});
        return out;
    }
    const std::vector<CornerGeometry> cs = corners_of(size, radius, strokes);
    // The fill reaches to the centre line of the strokes and is pushed ahead of them, so the
    // strokes follow it in the list.
    if (fill) {
        Curve path;
        for (int k = 0; k < 4; ++k) {
            const CornerGeometry& g = cs[k];
            const double x = g.centre_radius();
            if (x > 0) {
                arc(path, k == 0, g.at(0, x), g.at(x, x), g.at(x, 0));
            } else if (k == 0) {
                path.items.emplace_back(Move{g.at(x, x)});
            } else {
                path.items.emplace_back(Line{g.at(x, x)});
            }
        }
        path.items.emplace_back(Close{});
        out.push_back(Shape{std::move(path), fill, {}, std::nullopt});
    }
    auto segment = [&](int start, int end, bool closed, const std::optional<FixedStroke>& stroke) {
        if (!stroke) return;
        bool outlined = false;
        // A dashed run is never outlined, since a filled shape can't carry a dash pattern.
        // Otherwise one corner that needs it, ends included, turns the whole run into an outline.
        if (!stroke->dash || stroke->dash->array.empty()) {
            const int count = closed ? 4 : (end - start + 4) % 4;
            for (int k = 0; k <= count; ++k) outlined = outlined || cs[(start + k) & 3].needs_outline();
        }
        if (!outlined) {
            out.push_back(Shape{centre_line(cs, start, end, closed), std::nullopt, {}, stroke});
            return;
        }
        const auto& before_end = side(strokes, end);
        // Sides in an undashed run may have different caps, so the end takes the cap of the run's
        // last side, which is the one before the end corner.
        const lib::visualize::LineCap end_cap = before_end ? before_end->cap : stroke->cap;
        out.push_back(Shape{
            outline(cs, strokes, start, end, closed, stroke->cap, end_cap), stroke->paint, {}, std::nullopt});
    };
    // Runs must begin at a cut. Starting at a joined corner would split the run that passes
    // through it.
    int first = -1;
    for (int k = 0; k < 4; ++k) {
        if (!cs[k].joined) {
            first = k;
            break;
        }
    }
    if (first < 0) {
        segment(0, 0, true, strokes.top);
        return out;
    }
    // With only a top stroke, corners 0 and 1 are cuts: the first run goes from 0 to 1 and draws
    // the top, the second from 1 past 2 and 3 back to 0 and draws nothing.
    int start = first;
    do {
        // The search for the next cut ends at the latest on first, which is known not to be
        // joined.
        int end = (start + 1) & 3;
        while (cs[end].joined) end = (end + 1) & 3;
        segment(start, end, false, side(strokes, start + 1));
        start = end;
    } while (start != first);
    return out;
}

// Only the absolute part depends on the styles; the ratio stays as it is until relative_to or
// corners_of knows the size.
RelAbs rel_abs(const lib::layout::Rel& r, const lib::foundations::styles::StyleChain& styles) {
    return {r.rel.get(), lib::layout::length_resolve(r.abs, styles)};
}

Sides<RelAbs> resolve_sides(const Sides<lib::layout::RelSide>& s,
                            const lib::foundations::styles::StyleChain& styles) {
    auto one = [&](const lib::layout::RelSide& side) { return side ? rel_abs(*side, styles) : RelAbs{}; };
    return {one(s.left), one(s.top), one(s.right), one(s.bottom)};
}

Corners<RelAbs> resolve_corners(const lib::layout::RelCorners& c,
                                const lib::foundations::styles::StyleChain& styles) {
    auto one = [&](const std::optional<lib::layout::Rel>& r) { return r ? rel_abs(*r, styles) : RelAbs{}; };
    return {one(c.top_left), one(c.top_right), one(c.bottom_right), one(c.bottom_left)};
}

StrokeSides resolve_strokes(const lib::layout::StrokeSides& s,
                            const lib::foundations::styles::StyleChain& styles) {
    auto one = [&](const lib::layout::SharedStrokeSide& side) -> std::optional<FixedStroke> {
        // A side can be absent at two levels, and both mean no stroke. The second test must come
        // first to pass before the value is dereferenced below.
        if (!side || !*side) return std::nullopt;
        return lib::visualize::stroke_resolve_with_default(
            lib::visualize::stroke_resolve_lengths((*side)->get(), styles), FixedStroke::layout_default());
    };
    return {one(s.left), one(s.top), one(s.right), one(s.bottom)};
}

bool any_stroke(const StrokeSides& s) { return s.left || s.top || s.right || s.bottom; }

void fill_and_stroke(lib::layout::frame::Frame& frame, const std::optional<Paint>& fill,
                     const StrokeSides& strokes, const Sides<RelAbs>& outset, const Corners<RelAbs>& radius,
                     morla_syntax::Span span) {
    // Horizontal outsets are relative to the frame's width and vertical ones to its height, both
    // before growing.
    const Abs left = outset.left.relative_to(frame.width()), right = outset.right.relative_to(frame.width());
    const Abs top = outset.top.relative_to(frame.height()),
              bottom = outset.bottom.relative_to(frame.height());
    const Size size{frame.width() + left + right, frame.height() + top + bottom};
    std::vector<Shape> shapes = styled_rect(size, radius, fill, strokes);
    std::vector<lib::layout::frame::FrameEntry> entries;
    entries.reserve(shapes.size());
    // Growth to the left and top needs a negative position: a frame 100 wide with 5 on each side
    // gets a shape 110 wide at x = -5.
    const Point at{-left, -top};
    for (Shape& s : shapes) {
        entries.emplace_back(
            at, lib::layout::frame::FrameItem(lib::layout::frame::ShapeItem{std::move(s), span}));
    }
    // Goes in front of the frame's existing items, so the content comes after its background.
    frame.prepend_items(std::move(entries));
}

Curve clip_rect(Size size, const Corners<RelAbs>& radius, const StrokeSides& strokes,
                const Sides<RelAbs>& outset) {
    const Abs left = outset.left.relative_to(size.x), right = outset.right.relative_to(size.x);
    const Abs top = outset.top.relative_to(size.y), bottom = outset.bottom.relative_to(size.y);
    const Size grown{size.x + left + right, size.y + top + bottom};
    // Radii are resolved against the grown size, as in fill_and_stroke, so that the clip follows
    // the drawn border.
    const std::vector<CornerGeometry> cs = corners_of(grown, radius, strokes);
    Curve c;
    for (int k = 0; k < 4; ++k) {
        const CornerGeometry& g = cs[k];
        // The clip runs along the inner edge of the strokes: with both half widths 2 and radius
        // 10, the top-left arc goes from (2, 8) round (8, 8) to (8, 2).
        const double a = g.alpha(), b = g.beta(), l2 = g.inner_radius();
        if (l2 > 0) {
            arc(c, k == 0, g.at(b, l2 + a), g.at(l2 + b, l2 + a), g.at(l2 + b, a));
        } else if (k == 0) {
            c.items.emplace_back(Move{g.at(b, a)});
        } else {
            c.items.emplace_back(Line{g.at(b, a)});
        }
    }
    c.items.emplace_back(Close{});
    // The corners were computed with the grown box at the origin, so the points are moved back
    // here. Growth on the right or bottom alone needs no shift, and Close holds no point to move.
    if (!left.is_zero() || !top.is_zero()) {
        const Point off{-left, -top};
        for (auto& item : c.items) {
            std::visit(
                [&](auto& it) {
                    using T = std::decay_t<decltype(it)>;
                    if constexpr (std::is_same_v<T, Move> || std::is_same_v<T, Line>) {
                        it.point = Point{it.point.x + off.x, it.point.y + off.y};
                    } else if constexpr (std::is_same_v<T, Cubic>) {
                        it.control_start = Point{it.control_start.x + off.x, it.control_start.y + off.y};
                        it.control_end = Point{it.control_end.x + off.x, it.control_end.y + off.y};
                        it.end = Point{it.end.x + off.x, it.end.y + off.y};
                    }
                },
                item);
        }
    }
    return c;
}

}  // namespace morla_layout
