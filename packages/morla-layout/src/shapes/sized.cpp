// Sized shapes: a rectangle, square, ellipse or circle of the block's
// region, or grown around its body by the inset; rectangles and squares
// draw per-side strokes and rounded corners, ellipses and circles one
// stroke around their outline.
#include <algorithm>
#include <cmath>

#include "morla_layout/inline/box.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/visualize/rect.hpp"
#include "morla_timing/timing.hpp"
#include "shapes/shapes.hpp"

namespace morla_layout::shapes {

namespace lib = morla_library;
using namespace flow;  // NOLINT: the layouter types
namespace el = lib::foundations::element;
namespace vis = lib::visualize;
using inline_layout::InsetSides;
using lib::layout::Point;
using lib::layout::frame::FrameEntry;
using lib::layout::frame::FrameItem;
using lib::layout::frame::ShapeItem;
using vis::shapes::CircleElem;
using vis::shapes::EllipseElem;
using vis::shapes::RectElem;
using vis::shapes::SquareElem;

namespace {

// The values carry meaning: an even value has equal sides, and a value of 2 or more is elliptical.
// Circle is 2 and so both, Rect is 1 and so neither. Reordering the kinds would break the two
// helpers below.
enum class SizedShapeKind : std::uint8_t { Square = 0, Rect = 1, Circle = 2, Ellipse = 3 };
bool equal_sides(SizedShapeKind k) { return (static_cast<std::uint8_t>(k) & 1) == 0; }
bool elliptical(SizedShapeKind k) { return static_cast<std::uint8_t>(k) >= 2; }

// The element's fields after resolution, in a form that the four shapes share, so that
// layout_sized_shape needs no element type.
struct SizedShape {
    SizedShapeKind kind;
    std::optional<Content> body;
    std::optional<Paint> fill;
    // None: automatic (the default stroke when there is no fill).
    std::optional<StrokeSides> strokes;
    InsetSides inset;
    Sides<RelAbs> outset;
    // Used by rectangles and squares; ellipses and circles leave it empty.
    Corners<RelAbs> radius;
};

Abs min_abs(Abs a, Abs b) { return std::min(a, b); }

// The side of a square or circle chosen from which axes are fixed.
Abs fixed_side(const SingleRegion& r, Abs fallback) {
    // With both axes fixed the smaller one wins, so that the square fits: 80pt by 50pt gives 50pt.
    // With one fixed axis that one decides, even if the other is smaller.
    if (r.expand.x && r.expand.y) return min_abs(r.size.x, r.size.y);
    if (r.expand.x) return r.size.x;
    if (r.expand.y) return r.size.y;
    return fallback;
}

// Works in two stages: first the frame gets its size, from the body or from the region and default
// sizes, then fill and stroke are added to it. Errors can come only from the inset check and the
// body's layout.
SourceResult<Frame> layout_sized_shape(Engine& engine, Locator locator, StyleChain styles,
                                       SingleRegion region, SizedShape s, morla_syntax::Span span) {
    Frame frame;
    if (s.body) {
        InsetSides inset = s.inset;
        // Each side's ratio grows by about 0.146, on top of the shape's own inset. In a circle
        // 100pt wide that leaves about 70.7pt for the body, the side of the inscribed square.
        if (elliptical(s.kind)) {
            // The inscribed rectangle of an ellipse: its body keeps clear of
            // the curve.
            for (RelAbs* side : {&inset.left, &inset.top, &inset.right, &inset.bottom})
                side->ratio += 0.5 - std::sqrt(2.0) / 4.0;
        }
        const bool has_inset = !inline_layout::rel_quad_is_zero(inset);
        // Checked with the ellipse's share included and before the ratios are used to shrink or
        // grow anything, so a rejected inset ends the layout with an error at the element.
        if (has_inset) MORLA_TRY(inline_layout::check_inset_ratios(inset, span));
        SingleRegion inner = region;
        // Just the size shrinks; the expand flags stay those of the region, so a fixed axis
        // remains fixed for the body.
        if (has_inset) inner.size = inline_layout::shrink_by_inset(region.size, inset);
        if (equal_sides(s.kind)) {
            Abs side;
            // With no axis fixed, the body is first laid out freely to find its natural size. The
            // side is its larger dimension, capped by the smaller one available: 30pt by 50pt in a
            // space of 200pt by 40pt gives 40pt.
            if (!inner.expand.x && !inner.expand.y) {
                MORLA_TRY_ASSIGN(Frame natural,
                                 flow::layout_single_frame(engine, *s.body, locator, styles, inner));
                side =
                    min_abs(std::max(natural.width(), natural.height()), min_abs(inner.size.x, inner.size.y));
            } else {
                // At least one axis is fixed here, so the zero passed as fallback is not used.
                side = fixed_side(inner, Abs());
            }
            // The final layout, with both axes fixed to the side. After a free measurement this is
            // the body's second layout, and that first frame is dropped.
            MORLA_TRY_ASSIGN(frame, flow::layout_single_frame(engine, *s.body, locator, styles,
                                                              SingleRegion{{side, side}, {true, true}}));
        } else {
            MORLA_TRY_ASSIGN(frame, flow::layout_single_frame(engine, *s.body, locator, styles, inner));
        }
        // Gives back what the shrinking took: a body frame of about 70.7pt in a circle grows to
        // 100pt again. It must use the same adjusted inset as above.
        if (has_inset) inline_layout::grow_by_inset(frame, inset);
    } else {
        // A shape without a body and without a fixed size is 45pt by 30pt, cut down to the region
        // where that is smaller.
        const Abs dw = min_abs(region.size.x, Abs::pt(45)), dh = min_abs(region.size.y, Abs::pt(30));
        Size size;
        if (equal_sides(s.kind)) {
            // The default side is the smaller default dimension, normally 30pt; in a region 20pt
            // high with no fixed axis it is 20pt.
            const Abs side = fixed_side(region, min_abs(dw, dh));
            size = {side, side};
        } else {
            size = {region.expand.x ? region.size.x : dw, region.expand.y ? region.size.y : dh};
        }
        frame = Frame::soft(size);
    }

    StrokeSides strokes;
    // None means auto: the default stroke on all sides if there is no fill, otherwise no stroke.
    // An explicit none arrives as sides without strokes and takes the other branch, so it does not
    // fall back to the default.
    if (!s.strokes) {
        if (!s.fill) strokes = StrokeSides::splat(FixedStroke::layout_default());
    } else {
        strokes = *s.strokes;
    }
    // With nothing to paint, the frame is returned with just its body, or empty but with its size
    // kept.
    if (!s.fill && !any_stroke(strokes)) return frame;
    if (!elliptical(s.kind)) {
        fill_and_stroke(frame, s.fill, strokes, s.outset, s.radius, span);
        return frame;
    }
    // Ratios refer to the finished frame, after the inset has been added, and not to the region.
    const Abs left = s.outset.left.relative_to(frame.width()),
              right = s.outset.right.relative_to(frame.width());
    const Abs top = s.outset.top.relative_to(frame.height()),
              bottom = s.outset.bottom.relative_to(frame.height());
    Shape shape;
    // The outset enlarges the drawn ellipse around the frame: a frame of 100pt by 50pt with 10pt
    // on each side gives an ellipse of 120pt by 70pt, placed at (-10pt, -10pt). The body stays
    // where it is.
    shape.geometry = Curve::ellipse(Size{frame.width() + left + right, frame.height() + top + bottom});
    shape.fill = s.fill;
    // Any side would do, because elliptic_shape and the default above put the same stroke on all
    // four.
    shape.stroke = strokes.left;
    std::vector<FrameEntry> entries;
    entries.emplace_back(Point{-left, -top}, FrameItem(ShapeItem{std::move(shape), span}));
    // Put in front of the existing items so that the shape is painted first and lies behind the
    // body.
    frame.prepend_items(std::move(entries));
    return frame;
}

// The fields every sized shape has.
template <class E>
SizedShape common_fields(const E& e, SizedShapeKind kind, const StyleChain& styles) {
    // The values are matched to the struct's fields by position, so this order must follow
    // SizedShape. The strokes start as none, meaning auto, and the radius empty; the two functions
    // below fill in what their shapes have.
    return SizedShape{kind,
                      el::get_resolved<&E::body>(e, styles),
                      el::get_resolved<&E::fill>(e, styles),
                      std::nullopt,
                      resolve_sides(el::get_resolved<&E::inset>(e, styles), styles),
                      resolve_sides(el::get_resolved<&E::outset>(e, styles), styles),
                      {}};
}

// Rectangles and squares: a stroke per side, folded over the chain's, and
// rounded corners.
template <class E>
SizedShape rect_shape(const E& e, SizedShapeKind kind, const StyleChain& styles) {
    SizedShape s = common_fields(e, kind, styles);
    s.radius = resolve_corners(el::get_resolved<&E::radius>(e, styles), styles);
    const auto stroke = el::get_resolved<&E::stroke>(e, styles);
    // An auto stroke is left as none, so that layout_sized_shape can decide by the fill. Anything
    // else, an explicit none included, goes through resolve_strokes.
    if (!stroke.is_auto()) s.strokes = resolve_strokes(stroke.get(), styles);
    return s;
}

// Ellipses and circles: one stroke for the whole outline, no corners.
template <class E>
SizedShape elliptic_shape(const E& e, SizedShapeKind kind, const StyleChain& styles) {
    SizedShape s = common_fields(e, kind, styles);
    const auto stroke = el::get_resolved<&E::stroke>(e, styles);
    if (!stroke.is_auto()) {
        // Stays empty for an explicit none. Splatting the empty value still sets s.strokes, which
        // marks the choice as made; left unset, a shape without fill would get the default stroke.
        std::optional<FixedStroke> one;
        if (stroke.get())
            one = vis::stroke_resolve_with_default(vis::stroke_resolve_lengths(*stroke.get(), styles),
                                                   FixedStroke::layout_default());
        s.strokes = StrokeSides::splat(one);
    }
    return s;
}

}  // namespace

// The four entry points differ in the element type they read and the kind they pass. The kind
// alone selects the rules for equal sides and for the curve in layout_sized_shape.
SourceResult<Frame> layout_rect(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region) {
    morla_timing::TimingScope scope("layout_rect", elem.span().raw());
    return layout_sized_shape(engine, locator, styles, region,
                              rect_shape(elem.as<RectElem>(), SizedShapeKind::Rect, styles), elem.span());
}

SourceResult<Frame> layout_square(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region) {
    morla_timing::TimingScope scope("layout_square", elem.span().raw());
    return layout_sized_shape(engine, locator, styles, region,
                              rect_shape(elem.as<SquareElem>(), SizedShapeKind::Square, styles), elem.span());
}

// The inscribed rectangle for the body follows from the kind, so the element's inset is passed on
// unchanged.
SourceResult<Frame> layout_ellipse(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   SingleRegion region) {
    morla_timing::TimingScope scope("layout_ellipse", elem.span().raw());
    return layout_sized_shape(engine, locator, styles, region,
                              elliptic_shape(elem.as<EllipseElem>(), SizedShapeKind::Ellipse, styles),
                              elem.span());
}

// Circle combines both special cases: equal sides as for a square, and the added inset and single
// outline of an ellipse.
SourceResult<Frame> layout_circle(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region) {
    morla_timing::TimingScope scope("layout_circle", elem.span().raw());
    return layout_sized_shape(engine, locator, styles, region,
                              elliptic_shape(elem.as<CircleElem>(), SizedShapeKind::Circle, styles),
                              elem.span());
}

}  // namespace morla_layout::shapes
