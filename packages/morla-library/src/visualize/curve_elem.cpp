// The curve and polygon elements, `polygon.regular`, and the walk from a
// curve's components to its outline.
#include "morla_library/visualize/curve_elem.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args_ops.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

// These stand outside any namespace, so the type names are written in full.
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveMove)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveLine)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveQuad)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveCubic)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveClose)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::CurveElem)
MORLA_DEFINE_ELEMENT(morla_library::visualize::curves::PolygonElem)

namespace morla_library::foundations::args {

// Narrows in two steps: the value must be castable to content, and the content must then be one of
// the five curve components. The first failure names the expected type, the second asks for a
// curve element.
HintedResult<content::Content> CurveComponentCast::cast(Value&& v) {
    if (!cast::is_content_castable(v)) return morla_utils::err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(content::Content c, cast::content_from_value(std::move(v)));
    namespace cv = visualize::curves;
    if (c.is<cv::CurveMove>() || c.is<cv::CurveLine>() || c.is<cv::CurveQuad>() || c.is<cv::CurveCubic>() ||
        c.is<cv::CurveClose>()) {
        return c;
    }
    return morla_utils::err(diag::HintedString("expecting a curve element"));
}
// Looks only at whether the value can become content, so an admitted value may still be refused by
// `cast`.
bool CurveComponentCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }
cast::AcceptedTypes CurveComponentCast::input() { return cast::AcceptedTypes::of_type(ty::kContentType); }

}  // namespace morla_library::foundations::args

namespace morla_library::visualize::curves {

namespace fnd = foundations;
using layout::Abs;
using layout::Point;
using layout::Rel;

// Makes the component elements available under short names in the scope of the curve element.
fnd::scope::Scope CurveElem::scope() {
    fnd::scope::Scope s;
    s.define_func("move", fnd::func::Func::element(fnd::content::element_of<CurveMove>()));
    s.define_func("line", fnd::func::Func::element(fnd::content::element_of<CurveLine>()));
    s.define_func("quad", fnd::func::Func::element(fnd::content::element_of<CurveQuad>()));
    s.define_func("cubic", fnd::func::Func::element(fnd::content::element_of<CurveCubic>()));
    s.define_func("close", fnd::func::Func::element(fnd::content::element_of<CurveClose>()));
    return s;
}

// ---- polygon.regular --------------------------------------------------------------------------

namespace {

// Lengths compare by their absolute parts when neither has an em part, by
// their em parts when neither has an absolute part; otherwise not at all.
std::optional<bool> length_less(const layout::Length& a, const layout::Length& b) {
    // Without a font size, 10pt and 1em cannot be ordered; such a pair reaches the nullopt below,
    // and callers must decide what that means.
    if (a.em.is_zero() && b.em.is_zero()) return a.abs.to_raw() < b.abs.to_raw();
    if (a.abs.is_zero() && b.abs.is_zero()) return a.em.get() < b.em.get();
    return std::nullopt;
}

layout::Length scaled(const layout::Length& l, double f) { return layout::Length{l.abs * f, l.em * f}; }
layout::Length plus(const layout::Length& a, const layout::Length& b) {
    return layout::Length{a.abs + b.abs, a.em + b.em};
}
layout::Length minus(const layout::Length& a, const layout::Length& b) {
    return layout::Length{a.abs - b.abs, a.em - b.em};
}
// Needed for a polygon of zero vertices, where 0 / 0 gives NaN.
double zero_nan(double v) { return std::isnan(v) ? 0.0 : v; }

// Adds an upper limit to the plain integer cast, since regular_call allocates and computes one
// point per vertex.
struct RegularVerticesCast {
    using Output = std::uint64_t;
    static fnd::args::HintedResult<Output> cast(Value&& v) {
        MORLA_TRY_ASSIGN(std::uint64_t n, fnd::args::NonNegativeIntCast::cast(std::move(v)));
        if (n > static_cast<std::uint64_t>(kMaxRegularVertices)) {
            return morla_utils::err(diag::HintedString(morla_utils::CompactStr(
                "a regular polygon can have at most " + std::to_string(kMaxRegularVertices) + " vertices")));
        }
        return n;
    }
    static bool admits(const Value& v) noexcept { return fnd::args::NonNegativeIntCast::admits(v); }
    static fnd::cast::AcceptedTypes input() { return fnd::args::NonNegativeIntCast::input(); }
};

// Places the vertices on a circle of radius r around (r, r), then shifts them so that the smallest
// x and y become 0. A triangle of size 10pt gives, rounded, (8.66, 7.5), (0, 7.5), (4.33, 0) and
// the first point again.
diag::SourceResult<Value> regular_call(engine::Engine&, const fnd::context::Context&, fnd::args::Args& args) {
    const morla_syntax::Span span = args.span;
    MORLA_TRY_ASSIGN(auto fill, fnd::args::take_named<fnd::args::OptionalPaintCast>(args, "fill"));
    MORLA_TRY_ASSIGN(auto stroke, fnd::args::take_named<fnd::args::SmartOptionalStrokeCast>(args, "stroke"));
    MORLA_TRY_ASSIGN(auto size, fnd::args::take_named<fnd::args::LengthCast>(args, "size"));
    MORLA_TRY_ASSIGN(auto vertices, fnd::args::take_named<RegularVerticesCast>(args, "vertices"));
    MORLA_TRY(args.finish());

    // The defaults of 1em and three vertices are repeated in default_regular_size and
    // default_regular_vertices; keep them equal.
    const layout::Length diameter = size.value_or(layout::Length::from_em(layout::Em(1.0)));
    const layout::Length r = scaled(diameter, 0.5);
    const std::uint64_t n = vertices.value_or(3);
    const double nf = static_cast<double>(n);

    std::vector<layout::Axes<layout::Length>> points;
    points.reserve(n + 1);
    // The bound is inclusive, so n + 1 points arise and the last falls on the first, up to
    // rounding. With n = 0 there is still one point.
    for (std::uint64_t i = 0; i <= n; ++i) {
        const double q = zero_nan(static_cast<double>(i) / nf);
        // The offset puts the first two vertices symmetrically about a quarter turn, which makes
        // the edge between them horizontal: for n = 3 the angles are 30, 150, 270 and 390 degrees.
        // For n = 0 the angle is infinite and the point falls on the centre.
        const double theta = zero_nan(2.0 * std::numbers::pi * q + (0.5 - 1.0 / nf) * std::numbers::pi);
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        // A product of an infinite angle's NaN cosine counts as zero.
        const layout::Length rc = std::isnan(c) ? layout::Length() : scaled(r, c);
        const layout::Length rs = std::isnan(s) ? layout::Length() : scaled(r, s);
        points.push_back({plus(rc, r), plus(rs, r)});
    }
    // The search starts at the centre, not at a vertex; as soon as a point compares as smaller or
    // equal, it takes over.
    layout::Length min_x = r;
    layout::Length min_y = r;
    for (const auto& p : points) {
        const std::optional<bool> lx = length_less(min_x, p.x);
        // The new point wins unless the current minimum is known to be smaller, so ties and
        // lengths that cannot be compared also replace it.
        if (!(lx && *lx)) min_x = p.x;
        const std::optional<bool> ly = length_less(min_y, p.y);
        if (!(ly && *ly)) min_y = p.y;
    }

    PolygonElem poly;
    poly.vertices.reserve(points.size());
    for (const auto& p : points) {
        poly.vertices.push_back({Rel::from_length(minus(p.x, min_x)), Rel::from_length(minus(p.y, min_y))});
    }
    // An argument that was not given leaves the field untouched, which keeps it distinct from an
    // explicit `none`.
    if (fill) poly.fill = std::move(*fill);
    if (stroke) poly.stroke = std::move(*stroke);
    fnd::content::Content c = fnd::content::content_new(std::move(poly));
    c.set_span(span);
    return Value::from_content(std::move(c));
}

Value default_regular_size() { return Value::from_length(layout::Length::from_em(layout::Em(1.0))); }
Value default_regular_vertices() { return Value::from_int(3); }

std::vector<fnd::native::ParamInfo> regular_params() {
    using fnd::native::param_named;
    // `vertices` is described as a plain non-negative integer; the upper limit is enforced only in
    // RegularVerticesCast.
    return {
        param_named("fill", fnd::args::OptionalPaintCast::input(),
                    "How to fill the polygon. See the general "
                    "polygon's documentation for more details.",
                    nullptr, "PolygonElem::regular::fill"),
        param_named("stroke", fnd::args::SmartOptionalStrokeCast::input(),
                    "How to stroke the polygon. See "
                    "the general polygon's documentation for more details.",
                    nullptr, "PolygonElem::regular::stroke"),
        param_named("size", fnd::args::LengthCast::input(),
                    "The diameter of the circumcircle of the regular polygon.", &default_regular_size,
                    "PolygonElem::regular::size"),
        param_named("vertices", fnd::args::NonNegativeIntCast::input(),
                    "The number of vertices in the polygon.", &default_regular_vertices,
                    "PolygonElem::regular::vertices"),
    };
}

const fnd::native::NativeFuncRecord kRegular = {
    .call = &regular_call,
    .name = "regular",
    .title = "Regular Polygon",
    .docs = "A regular polygon, defined by its size and number of vertices.",
    .source_path = "visualize/polygon",
    .qualified_name = "PolygonElem::regular",
    .params = &regular_params,
    .returns = &fnd::native::returns_content,
};

}  // namespace

fnd::scope::Scope PolygonElem::scope() {
    fnd::scope::Scope s;
    s.define_native(kRegular);
    return s;
}

// ---- the outline of a curve ---------------------------------------------------------------------

namespace {

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double f) { return {a.x * f, a.y * f}; }
// 2a - b: the reflection of b about a.
Point reflect(Point a, Point b) { return sub(mul(a, 2.0), b); }

// Sums the absolute, em and ratio parts: 10pt + 2em + 50% with a font size of 10pt and an extent
// of 200pt gives 10 + 20 + 100 = 130pt.
Abs resolve_coord(const Rel& r, Abs font_size, Abs extent) {
    const double em = r.abs.em.get() * font_size.to_raw();
    const double ratio = r.rel.get() * extent.to_raw();
    // A ratio of an infinite extent is infinite, or NaN for 0%, and would spoil the whole
    // coordinate; such a part counts as 0 while the others are kept.
    return r.abs.abs + Abs::raw(std::isfinite(em) ? em : 0.0) + Abs::raw(std::isfinite(ratio) ? ratio : 0.0);
}

Point resolve_point(const RelPoint& p, const CurveFrame& frame) {
    return {resolve_coord(p.x, frame.font_size, frame.region.x),
            resolve_coord(p.y, frame.font_size, frame.region.y)};
}

double nz(double v) { return std::isnan(v) ? 0.0 : v; }

// The extent taken to include a point; NaN coordinates count as 0.
void include(Size& extent, Point p) {
    // The extent only grows and is measured from the origin, so points with negative coordinates
    // leave it as it is.
    extent.x = Abs::raw(std::max(extent.x.to_raw(), nz(p.x.to_raw())));
    extent.y = Abs::raw(std::max(extent.y.to_raw(), nz(p.y.to_raw())));
}

// The largest coordinate of one axis of a cubic Bezier segment: its ends
// and the points where the derivative along the axis vanishes.
double cubic_axis_max(double p0, double p1, double p2, double p3) {
    // The derivative is 3 * (a t^2 + b t + c) with these coefficients.
    const double d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
    // For the values 0, 10, 10, 0 these are a = 0, b = -20 and c = 10; the derivative vanishes at
    // t = 0.5, where the curve reaches 7.5, although the controls lie at 10.
    const double a = d0 - 2 * d1 + d2, b = 2 * (d1 - d0), c = d0;
    double best = std::max(nz(p0), nz(p3));
    const auto at = [&](double t) {
        // Written as a negation so that a NaN parameter is rejected too. The ends themselves are
        // already in `best`.
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t;
        const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        if (!std::isnan(v)) best = std::max(best, v);
    };
    // The quadratic formula divides by 2a, so a vanishing a is solved as a linear equation. If b
    // is 0 as well, the derivative is constant and the ends suffice.
    if (std::abs(a) < 1e-12) {
        if (b != 0) at(-c / b);
    } else {
        const double disc = b * b - 4 * a * c;
        // With a negative discriminant the derivative has no real root, so the largest value is at
        // one of the ends.
        if (disc >= 0) {
            const double r = std::sqrt(disc);
            at((-b + r) / (2 * a));
            at((-b - r) / (2 * a));
        }
    }
    return best;
}

// Adds moves, lines and closes to the shared state, while cubics go through curve_cubic_to. A move
// is only noted as pending and is written when the first segment follows, so the outline holds no
// subpaths without segments.
struct Builder {
    CurveBuildState& st;

    // Writes the pending Move, if there is one, and must run before the first segment is pushed. A
    // straight first segment has no handle, so the start mirror is the start point itself.
    void open_with_line() {
        if (!st.move_pending) return;
        st.items.items.push_back(curve::Move{st.start});
        st.open = true;
        st.move_pending = false;
        st.start_mirror = st.start;
    }
    void move(Point p) {
        // The point counts towards the extent at once, even if no segment ever follows and no Move
        // is written.
        include(st.extent, p);
        // All four points are reset, so that no handle from the previous subpath reaches into the
        // new one.
        st.start = st.start_mirror = st.current = st.last_mirror = p;
        st.open = true;
        st.move_pending = true;
    }
    void line(Point p) {
        open_with_line();
        st.items.items.push_back(curve::Line{p});
        include(st.extent, p);
        // A line has no handle to continue, so an automatic control point after it falls on its
        // end.
        st.current = st.last_mirror = p;
    }
    void close(bool smooth) {
        // Without a drawn segment there is nothing to close, so a close directly after a move or
        // another close adds no items.
        if (st.open && !st.move_pending) {
            // The smooth variant adds a cubic back to the start, using the mirrored handles of the
            // last and first segments so that both joints are free of corners.
            if (smooth) curve_cubic_to(st, st.last_mirror, st.start_mirror, st.start);
            st.items.items.push_back(curve::Close{});
            st.current = st.last_mirror = st.start;
        }
        st.open = false;
        // The start point is kept, so a segment that follows without a move opens a new subpath
        // there, with its own Move.
        st.move_pending = true;
    }
};

}  // namespace

// Appends a cubic and updates the state that later components rely on. It writes a pending Move
// itself rather than through open_with_line, because the start mirror has to come from c1 here.
void curve_cubic_to(CurveBuildState& st, Point c1, Point c2, Point e) {
    if (st.move_pending) {
        st.items.items.push_back(curve::Move{st.start});
        st.open = true;
        st.move_pending = false;
        // Kept for a later smooth close: with the start at (0, 0) and c1 at (10, 0), the closing
        // curve arrives through (-10, 0).
        st.start_mirror = reflect(st.start, c1);
    }
    st.items.items.push_back(curve::Cubic{c1, c2, e});
    const Point p0 = st.current;
    // A NaN end point falls back to the start of the segment.
    const double ex = std::isnan(e.x.to_raw()) ? p0.x.to_raw() : e.x.to_raw();
    // The fallback serves the extent only; the item and the current point keep the end as given.
    const double ey = std::isnan(e.y.to_raw()) ? p0.y.to_raw() : e.y.to_raw();
    // Measures how far the curve itself reaches; the control points may lie well outside it.
    include(st.extent, Point{Abs::raw(cubic_axis_max(p0.x.to_raw(), c1.x.to_raw(), c2.x.to_raw(), ex)),
                             Abs::raw(cubic_axis_max(p0.y.to_raw(), c1.y.to_raw(), c2.y.to_raw(), ey))});
    st.current = e;
    // The handle for a smooth continuation: an end at (10, 0) with c2 at (8, 2) gives (12, -2).
    st.last_mirror = reflect(e, c2);
}

// Walks the components in order, each starting from the current point and mirrored handle that the
// one before left behind, so order matters. Returns the whole state, extent included. Content of
// another type is skipped.
CurveBuildState curve_from_components(const std::vector<Content>& components, const StyleChain& chain,
                                      const CurveFrame& frame) {
    CurveBuildState st;
    Builder b{st};
    for (const Content& c : components) {
        if (const CurveMove* m = c.to_packed<CurveMove>()) {
            Point p = resolve_point(m->start, frame);
            // The current point is still the one from before the move, which is what a relative
            // start is measured from.
            if (el::get_resolved<&CurveMove::relative>(*m, chain)) p = add(p, st.current);
            b.move(p);
        } else if (const CurveLine* l = c.to_packed<CurveLine>()) {
            Point p = resolve_point(l->end, frame);
            if (el::get_resolved<&CurveLine::relative>(*l, chain)) p = add(p, st.current);
            b.line(p);
        } else if (const CurveQuad* q = c.to_packed<CurveQuad>()) {
            const bool rel = el::get_resolved<&CurveQuad::relative>(*q, chain);
            // Taken once, before the segment is added, so the control and the end are both
            // relative to the segment's start and not to each other.
            const Point shift = rel ? st.current : Point{};
            const Point e = add(resolve_point(q->end, frame), shift);
            Point ctrl;
            if (q->control.is_auto()) {
                // Chosen so that the conversion below gives back the mirrored handle as c1. With
                // the current x at 10 and the mirror at 13, ctrl is 14.5 and c1 is (10 + 29) / 3 =
                // 13, which makes the joint smooth.
                ctrl = sub(mul(st.last_mirror, 1.5), mul(st.current, 0.5));
            } else if (!q->control.get()) {
                // With no control point the end stands in for it, and the segment traces a
                // straight line.
                ctrl = e;
            } else {
                ctrl = add(resolve_point(*q->control.get(), frame), shift);
            }
            // Raises the quadratic to a cubic of identical shape: 0, 30 and 60 along one axis
            // become 0, 20, 40 and 60.
            const Point c1 = mul(add(st.current, mul(ctrl, 2.0)), 1.0 / 3.0);
            const Point c2 = mul(add(e, mul(ctrl, 2.0)), 1.0 / 3.0);
            curve_cubic_to(st, c1, c2, e);
        } else if (const CurveCubic* k = c.to_packed<CurveCubic>()) {
            const bool rel = el::get_resolved<&CurveCubic::relative>(*k, chain);
            const Point shift = rel ? st.current : Point{};
            const Point e = add(resolve_point(k->end, frame), shift);
            // A missing end control collapses onto the end, so the mirrored handle left for the
            // next segment is the end point as well.
            const Point c2 = k->control_end ? add(resolve_point(*k->control_end, frame), shift) : e;
            Point c1;
            if (!k->control_start) {
                // No start control means no handle at the start, whereas `auto` continues smoothly
                // from the segment before.
                c1 = st.current;
            } else if (k->control_start->is_auto()) {
                c1 = st.last_mirror;
            } else {
                c1 = add(resolve_point(k->control_start->get(), frame), shift);
            }
            curve_cubic_to(st, c1, c2, e);
        } else if (const CurveClose* cl = c.to_packed<CurveClose>()) {
            b.close(el::get_resolved<&CurveClose::mode>(*cl, chain) == CurveCloseMode::Smooth);
        }
    }
    return st;
}

// Joins the vertices by straight lines and always closes the result. No vertices give an empty
// curve, a case that must return before front() is called; a single vertex gives a Move and a
// Close.
Curve curve_from_vertices(const std::vector<RelPoint>& vertices, const CurveFrame& frame) {
    Curve out;
    if (vertices.empty()) return out;
    out.items.reserve(vertices.size() + 1);
    out.items.push_back(curve::Move{resolve_point(vertices.front(), frame)});
    for (std::size_t i = 1; i < vertices.size(); ++i)
        out.items.push_back(curve::Line{resolve_point(vertices[i], frame)});
    out.items.push_back(curve::Close{});
    return out;
}

}  // namespace morla_library::visualize::curves
