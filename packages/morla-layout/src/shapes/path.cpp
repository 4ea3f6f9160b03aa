// Lines, curves and polygons: points resolved against the region, one
// shape, and a frame as large as the shape's positive extent (strokes do
// not count).
#include <algorithm>
#include <cmath>

#include "inline/util.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/visualize/curve_elem.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_timing/timing.hpp"
#include "shapes/shapes.hpp"

namespace morla_layout::shapes {

namespace lib = morla_library;
using namespace flow;  // NOLINT: the layouter types
namespace el = lib::foundations::element;
namespace vis = lib::visualize;
using lib::diag::DiagnosticList;
using lib::foundations::enums::FillRule;
using lib::layout::Point;
using lib::layout::frame::FrameItem;
using lib::layout::frame::ShapeItem;
using vis::curves::CurveElem;
using vis::curves::PolygonElem;

namespace {

// Short name for the helper that turns NaN into 0 and passes other values through.
constexpr auto nz = inline_layout::nan_to_zero;

// The bases for resolving points: ratios refer to the region's size and em lengths to the
// effective font size.
vis::curves::CurveFrame curve_frame(const StyleChain& styles, const SingleRegion& region) {
    return {region.size, lib::text::effective_font_size(styles)};
}

// Auto strokes only a shape without fill; a given stroke takes what it
// leaves unset from the default stroke.
std::optional<FixedStroke> shape_stroke(const vis::shapes::SmartOptionalStroke& stroke,
                                        const std::optional<Paint>& fill, const StyleChain& styles) {
    // Three cases are kept apart: auto depends on the fill, an explicit none draws no stroke, and
    // a given stroke has its lengths resolved against the styles before the default fills its
    // gaps.
    if (stroke.is_auto()) {
        if (fill) return std::nullopt;
        return FixedStroke::layout_default();
    }
    if (!stroke.get()) return std::nullopt;
    return vis::stroke_resolve_with_default(vis::stroke_resolve_lengths(*stroke.get(), styles),
                                            FixedStroke::layout_default());
}

// Builds a frame of the given size with a single shape at the given point. The size is taken as it
// is, so the shape may reach beyond the frame.
Frame frame_with(Size size, Point at, Shape shape, morla_syntax::Span span) {
    Frame frame = Frame::soft(size);
    frame.push_item(at, FrameItem(ShapeItem{std::move(shape), span}));
    return frame;
}

// The common end of polygons and curves: reads the paint fields of E, which must have fill,
// fill_rule and stroke, and places the shape at the frame's origin.
template <class E>
Frame filled_frame(const E& e, Size size, Curve curve, const StyleChain& styles, morla_syntax::Span span) {
    Shape shape;
    shape.geometry = std::move(curve);
    shape.fill = el::get_resolved<&E::fill>(e, styles);
    shape.fill_rule = el::get_resolved<&E::fill_rule>(e, styles);
    // The stroke has to come after the fill, since an auto stroke looks at shape.fill to decide
    // whether it is drawn.
    shape.stroke = shape_stroke(el::get_resolved<&E::stroke>(e, styles), shape.fill, styles);
    return frame_with(size, Point{}, std::move(shape), span);
}

// The layouters test their size with this before they build a frame, since a ratio or length can
// resolve to infinity in an unbounded region.
bool finite(Size s) { return s.x.is_finite() && s.y.is_finite(); }

}  // namespace

SourceResult<Frame> layout_line(const Content& elem, Engine&, Locator, StyleChain styles,
                                SingleRegion region) {
    morla_timing::TimingScope scope("layout_line", elem.span().raw());
    const vis::LineElem& e = elem.as<vis::LineElem>();
    // Each coordinate refers to its own axis: in a region of 200pt by 100pt, 50% is 100pt across
    // and 50pt down.
    const auto resolve = [&](const vis::RelPoint& p) {
        return Point{rel_abs(p.x, styles).relative_to(region.size.x),
                     rel_abs(p.y, styles).relative_to(region.size.y)};
    };
    const Point s = resolve(el::get_resolved<&vis::LineElem::start>(e, styles));
    Point d;
    // An end point takes precedence over length and angle. The difference d is kept relative to
    // the start: from (10, 10) to (40, 50) it is (30, 40).
    if (const auto end = el::get_resolved<&vis::LineElem::end>(e, styles)) {
        const Point to = resolve(*end);
        d = Point{to.x - s.x, to.y - s.y};
    } else {
        const RelAbs length = rel_abs(el::get_resolved<&vis::LineElem::length>(e, styles), styles);
        const double phi = el::get_resolved<&vis::LineElem::angle>(e, styles).to_rad();
        const double c = nz(std::cos(phi)), si = nz(std::sin(phi));
        // Zero times an infinite length is NaN and becomes 0, so a horizontal line gains no height
        // from it. An infinite product stays infinite and is caught by the size check below.
        const auto part = [](double f, double v) {
            const double p = f * v;
            return std::isfinite(p) ? p : nz(p);
        };
        // Differs from part in that an infinite product also becomes 0: a ratio of an unbounded
        // axis adds nothing and raises no error.
        const auto ratio_part = [](double f, double ratio, Abs whole) {
            const double p = f * ratio * whole.to_raw();
            return std::isfinite(p) ? p : 0.0;
        };
        // The ratio part refers to the width for x and to the height for y. A length of 100% at 30
        // degrees in a region of 200pt by 100pt gives about (173.2pt, 50pt).
        d = Point{Abs::raw(nz(part(c, length.abs.to_raw()) + ratio_part(c, length.ratio, region.size.x))),
                  Abs::raw(nz(part(si, length.abs.to_raw()) + ratio_part(si, length.ratio, region.size.y)))};
    }
    // Covers both ends but not less than zero. With a start at x = 10pt and d.x = -30pt the far
    // end lies at -20pt, and the width is 10pt.
    const Size size{std::max({Abs(), s.x, s.x + d.x}), std::max({Abs(), s.y, s.y + d.y})};
    if (!finite(size))
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(elem.span(), "cannot create line with infinite length"));
    const auto stroke = lib::visualize::stroke_resolve_with_default(
        vis::stroke_resolve_lengths(el::get_resolved<&vis::LineElem::stroke>(e, styles), styles),
        FixedStroke::layout_default());
    Shape shape;
    // The line is drawn from the origin because the start point s is already applied as the
    // shape's position in the frame.
    shape.geometry.items = {vis::curve::Move{Point{}}, vis::curve::Line{d}};
    shape.stroke = stroke;
    return frame_with(size, s, std::move(shape), elem.span());
}

SourceResult<Frame> layout_polygon(const Content& elem, Engine&, Locator, StyleChain styles,
                                   SingleRegion region) {
    morla_timing::TimingScope scope("layout_polygon", elem.span().raw());
    const PolygonElem& e = elem.as<PolygonElem>();
    Curve curve = vis::curves::curve_from_vertices(e.vertices, curve_frame(styles, region));
    Size size;
    // The size starts at zero and grows with each point, so negative coordinates do not count:
    // (-5, 0), (20, 10) and (10, 30) give 20 by 30. Items that are neither a move nor a line are
    // passed over.
    for (const auto& item : curve.items) {
        const Point* p = nullptr;
        if (const auto* m = std::get_if<vis::curve::Move>(&item)) p = &m->point;
        if (const auto* l = std::get_if<vis::curve::Line>(&item)) p = &l->point;
        if (!p) continue;
        size.x = std::max(size.x, p->x);
        size.y = std::max(size.y, p->y);
    }
    if (!finite(size))
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(elem.span(), "cannot create polygon with infinite size"));
    // Without vertices there is nothing to paint, so the frame stays empty and fill and stroke are
    // not looked up.
    if (curve.items.empty()) return Frame::soft(size);
    return filled_frame(e, size, std::move(curve), styles, elem.span());
}

SourceResult<Frame> layout_curve(const Content& elem, Engine&, Locator, StyleChain styles,
                                 SingleRegion region) {
    morla_timing::TimingScope scope("layout_curve", elem.span().raw());
    const CurveElem& e = elem.as<CurveElem>();
    // The builder keeps the extent while it adds the components, so unlike for a polygon the items
    // are not walked again here.
    vis::curves::CurveBuildState built =
        vis::curves::curve_from_components(e.components, styles, curve_frame(styles, region));
    if (!finite(built.extent))
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(elem.span(), "cannot create curve with infinite size"));
    // A curve without items yields an empty frame of the extent built so far.
    if (built.items.items.empty()) return Frame::soft(built.extent);
    return filled_frame(e, built.extent, std::move(built.items), styles, elem.span());
}

}  // namespace morla_layout::shapes
