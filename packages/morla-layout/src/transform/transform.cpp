// Transforms: moving leaves the frame's size and baseline alone; skewing,
// scaling and rotating wrap the content in a transformed group, and with
// reflow the frame takes the size of the transformed bounds.
#include "transform/transform.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "inline/util.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/transform.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::transform {

namespace lib = morla_library;
using namespace flow;  // NOLINT: the layouter types
namespace el = lib::foundations::element;
using lib::diag::DiagnosticList;
using lib::layout::AxisAlignment;
using lib::layout::Ratio;
using lib::layout::transform::MoveElem;
using lib::layout::transform::RotateElem;
using lib::layout::transform::ScaleElem;
using lib::layout::transform::SkewElem;

namespace {

// NaN becomes 0; a product that is not finite counts as 0 where a factor
// meets an infinite coordinate.
constexpr auto nz = inline_layout::nan_to_zero;
double mul(double a, double b) { return inline_layout::finite_or_zero(a * b); }

// Distance from the start of an extent to the aligned point. For an extent of 80, Start gives 0,
// Center 40 and End 80.
double pos_along(AxisAlignment a, double extent) {
    switch (a) {
        case AxisAlignment::Start:
            return 0.0;
        case AxisAlignment::Center:
            return nz(extent / 2.0);
        case AxisAlignment::End:
            return extent;
    }
    return 0.0;
}

// T' = translate(o) . T . translate(-o).
Transform about(const Transform& t, Point o) {
    // Written out, the translation becomes o + t - L·o, where L is the linear part. Doubling about
    // (50, 20) gives tx = 50 - 100 = -50 and ty = 20 - 40 = -20, so the point (50, 20) maps to
    // itself.
    const double ox = o.x.to_raw(), oy = o.y.to_raw();
    const double sx = t.sx.get(), ky = t.ky.get(), kx = t.kx.get(), sy = t.sy.get();
    Transform out = t;
    // In this row kx multiplies the y coordinate, and in the next ky multiplies x. The four
    // factors stay as copied from t; the translation alone depends on the origin.
    out.tx = Abs::raw(nz(ox + t.tx.to_raw() - nz(mul(sx, ox) + mul(kx, oy))));
    out.ty = Abs::raw(nz(oy + t.ty.to_raw() - nz(mul(ky, ox) + mul(sy, oy))));
    return out;
}

// No transformed content may reach beyond the largest page, and no factor
// may take a point beyond it.
constexpr double kMaxExtent = lib::layout::transform::kMaxExtentPt * 127.0;
// Used as a plain number without a unit: it bounds the absolute value of each linear factor, while
// kMaxExtent bounds lengths.
constexpr double kMaxFactor = lib::layout::transform::kMaxExtentPt;
// Factors below what a PDF number can write count as 0.
constexpr double kMinFactor = 1e-8;

// Rounding noise turns into an exact 0 here: the cosine of a quarter turn comes out near 6e-17 and
// is dropped. The exact comparison with 0 in `wrap` relies on this. An infinite factor passes
// through and is rejected later by `too_large`.
double writable(double f) { return std::abs(f) < kMinFactor ? 0.0 : nz(f); }

// The order is sx, ky, kx, sy, so the y skew comes before the x skew; swapping the two would turn
// a rotation the other way. The translation starts at zero and is filled in by `about`.
Transform make(double sx, double ky, double kx, double sy) {
    return Transform{
        Ratio(writable(sx)), Ratio(writable(ky)), Ratio(writable(kx)), Ratio(writable(sy)), Abs(), Abs()};
}

// The limit itself is allowed. NaN and infinities fail, and the sign does not matter, so mirroring
// factors pass.
bool within(double v, double limit) { return std::isfinite(v) && std::abs(v) <= limit; }

// Content too large for a page, or a factor that takes it beyond one.
bool too_large(const Transform& t, Size size) {
    // The transform has to be anchored at its origin already, because its translation is checked
    // as well and shifts the bounds.
    const Bounds b = transformed_bounds(size, t);
    for (double f : {t.sx.get(), t.ky.get(), t.kx.get(), t.sy.get()})
        if (!within(f, kMaxFactor)) return true;
    // The offset is the negated smallest corner, so together with the size it limits how far the
    // content reaches on both sides of zero.
    for (double v : {t.tx.to_raw(), t.ty.to_raw(), b.offset.x.to_raw(), b.offset.y.to_raw(),
                     b.size.x.to_raw(), b.size.y.to_raw()})
        if (!within(v, kMaxExtent)) return true;
    return false;
}

SourceResult<Frame> too_large_error(const Content& elem) {
    return morla_utils::err(
        lib::diag::error_at_span_list_lib(elem.span(), "the transformed content is too large"));
}

Transform rotation(double a) { return make(std::cos(a), std::sin(a), -std::sin(a), std::cos(a)); }

// Moves every item, not the baseline; the item list is copied when shared.
void move_items(Frame& frame, Point d) {
    // With no items there is nothing to move, and the list is not requested for writing.
    if (frame.is_empty()) return;
    frame.expand_repeats();
    for (auto& e : frame.items_make_mut())
        e.pos = Point{Abs::raw(nz(e.pos.x.to_raw() + d.x.to_raw())),
                      Abs::raw(nz(e.pos.y.to_raw() + d.y.to_raw()))};
}

bool finite(Size s) { return s.x.is_finite() && s.y.is_finite(); }

// Content under a transform that collapses the plane (a factor of 0, an
// angle whose sine and cosine are no numbers) covers no area: it is not
// drawn, and viewers are not handed a matrix they cannot invert. Its
// introspection tags stay.
void wrap(Frame& frame, const Transform& t) {
    // The determinant. A quarter turn has 0·0 - (-1)·1 = 1 and stays visible, while a scale with
    // fx = 0 gives 0 and is hidden. Hiding comes first, while the items still lie directly in the
    // frame.
    if (t.sx.get() * t.sy.get() - t.kx.get() * t.ky.get() == 0.0) frame.hide();
    frame.wrap_with_transform(t);
}

// The arguments a layouter was called with, passed on together. It holds references to the element
// and the engine, so it must not outlive the call it is built for.
struct Transformed {
    const Content& elem;
    Engine& engine;
    Locator locator;
    StyleChain styles;
    SingleRegion region;
};

// Shared end of skewing, rotating and scaling. `t` comes without a translation, since the origin
// is known once the body has a size. `reflow_size` is the room the body is measured in, and it and
// `keep_baseline` are read with reflow alone.
SourceResult<Frame> layout_transformed(const Transformed& in, Size reflow_size, const Content& body,
                                       const Transform& t, lib::layout::ResolvedAlignment origin, bool reflow,
                                       bool keep_baseline) {
    if (!reflow) {
        MORLA_TRY_ASSIGN(Frame frame,
                         flow::layout_single_frame(in.engine, body, in.locator, in.styles, in.region));
        // The origin is taken on the frame that was laid out, not on the region, so Center means
        // the middle of the content.
        const Point o{Abs::raw(pos_along(origin.x, frame.width().to_raw())),
                      Abs::raw(pos_along(origin.y, frame.height().to_raw()))};
        const Transform tt = about(t, o);
        if (too_large(tt, frame.size())) return too_large_error(in.elem);
        wrap(frame, tt);
        return frame;
    }
    // Reflow lays the body out twice. The first pass does not expand, which yields the size the
    // content needs within `reflow_size`; the second expands to exactly that size, so parts of the
    // body that depend on the region see the final one.
    MORLA_TRY_ASSIGN(Frame measured, flow::layout_single_frame(in.engine, body, in.locator, in.styles,
                                                               SingleRegion{reflow_size, {false, false}}));
    const Size s = measured.size();
    MORLA_TRY_ASSIGN(Frame frame, flow::layout_single_frame(in.engine, body, in.locator, in.styles,
                                                            SingleRegion{s, {true, true}}));
    const Point o{Abs::raw(pos_along(origin.x, frame.width().to_raw())),
                  Abs::raw(pos_along(origin.y, frame.height().to_raw()))};
    const Transform tt = about(t, o);
    std::optional<double> baseline;
    // The baseline is followed at the middle of the frame's width, because under a skew its height
    // varies along x. It is computed here while the frame still has its untransformed width and
    // baseline.
    if (keep_baseline && frame.baseline()) {
        const double b = frame.baseline()->to_raw();
        baseline = nz(mul(tt.ky.get(), frame.width().to_raw() / 2.0) + mul(tt.sy.get(), b) + tt.ty.to_raw());
    }
    if (too_large(tt, frame.size())) return too_large_error(in.elem);
    // Must be taken before `set_size` below, as the bounds follow from the untransformed size.
    const Bounds bounds = transformed_bounds(frame.size(), tt);
    wrap(frame, tt);
    // Brings the smallest corner of the transformed content to (0, 0), so that it lies within the
    // new size instead of partly left of or above the frame.
    if (!bounds.offset.x.is_zero() || !bounds.offset.y.is_zero()) move_items(frame, bounds.offset);
    frame.set_size(bounds.size);
    // The baseline moves along with the items. For a height of 20 doubled about its center, ty is
    // -10: a baseline of 15 maps to 30 - 10 = 20, and the offset of 10 brings it to 30.
    if (baseline)
        frame.set_baseline(Abs::raw(nz(*baseline + bounds.offset.y.to_raw())));
    else
        frame.set_baseline(std::nullopt);
    return frame;
}

}  // namespace

// Returns the shift that brings the transformed box to the origin, and the box's size. A size of
// 100 by 20 under a quarter turn (ky = 1, kx = -1) spans x from -20 to 0 and y from 0 to 100,
// which gives an offset of (20, 0) and a size of 20 by 100.
Bounds transformed_bounds(Size size, const Transform& t) {
    const double w = size.x.to_raw(), h = size.y.to_raw();
    const auto map = [&](double x, double y) {
        // NaN products count as 0, so an infinite factor at a zero
        // coordinate contributes nothing.
        const auto m = [](double a, double b) { return nz(a * b); };
        return std::pair{nz(nz(m(t.sx.get(), x) + m(t.kx.get(), y)) + t.tx.to_raw()),
                         nz(nz(m(t.ky.get(), x) + m(t.sy.get(), y)) + t.ty.to_raw())};
    };
    // A linear map turns the rectangle into a parallelogram, whose extremes lie at its corners, so
    // four points are enough.
    const std::pair<double, double> corners[] = {map(0, 0), map(w, 0), map(0, h), map(w, h)};
    // Seeded from a corner rather than from 0: a translation can take the whole box away from the
    // origin, and 0 would then stretch the bounds.
    double min_x = corners[0].first, max_x = min_x, min_y = corners[0].second, max_y = min_y;
    for (const auto& [x, y] : corners) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    return {Point{Abs::raw(nz(-min_x)), Abs::raw(nz(-min_y))},
            Size{Abs::raw(nz(std::abs(max_x - min_x))), Abs::raw(nz(std::abs(max_y - min_y)))}};
}

SourceResult<Frame> layout_move(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region) {
    morla_timing::TimingScope scope("layout_move", elem.span().raw());
    const MoveElem& e = elem.as<MoveElem>();
    // The body is laid out in the full region first; the shift has no influence on its layout.
    MORLA_TRY_ASSIGN(Frame frame, flow::layout_single_frame(engine, e.body, locator, styles, region));
    // Relative parts refer to the region, not to the body: 25% in a region 200 wide moves by 50
    // whatever the body's width.
    const Abs dx = rel_abs(el::get_resolved<&MoveElem::dx>(e, styles), styles).relative_to(region.size.x);
    const Abs dy = rel_abs(el::get_resolved<&MoveElem::dy>(e, styles), styles).relative_to(region.size.y);
    if (!within(dx.to_raw(), kMaxExtent) || !within(dy.to_raw(), kMaxExtent))
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(elem.span(), "the content is moved too far"));
    if (!dx.is_zero() || !dy.is_zero()) move_items(frame, Point{dx, dy});
    return frame;
}

SourceResult<Frame> layout_skew(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region) {
    morla_timing::TimingScope scope("layout_skew", elem.span().raw());
    const SkewElem& e = elem.as<SkewElem>();
    const double ax = el::get_resolved<&SkewElem::ax>(e, styles).to_rad();
    const double ay = el::get_resolved<&SkewElem::ay>(e, styles).to_rad();
    const auto origin =
        lib::layout::alignment_resolve(el::get_resolved<&SkewElem::origin>(e, styles), styles);
    const bool reflow = el::get_resolved<&SkewElem::reflow>(e, styles);
    // The x angle sets how far a point moves sideways per unit of height: at 45 degrees kx is 1,
    // and a point at y = 20 moves by 20. At 90 degrees the computed tangent is huge but finite, so
    // a test for infinity would not be enough.
    const double kx = nz(std::tan(ax)), ky = nz(std::tan(ay));
    // Near a right angle the tangent has no bound: the content would
    // stretch without end.
    if (!within(kx, kMaxFactor) || !within(ky, kMaxFactor))
        return morla_utils::err(lib::diag::error_at_span_list_lib(
            elem.span(), lib::diag::HintedString("cannot skew by a right angle",
                                                 {"a skew angle must stay away from 90deg and -90deg"})));
    const Transform t = make(1.0, ky, kx, 1.0);
    // One unbounded side is enough to measure the body without bounds on both axes, since skewing
    // mixes the two coordinates.
    const Size reflow_size =
        finite(region.size) ? transformed_bounds(region.size, t).size : Size{Abs::inf(), Abs::inf()};
    return layout_transformed({elem, engine, locator, styles, region}, reflow_size, e.body, t, origin, reflow,
                              true);
}

SourceResult<Frame> layout_rotate(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region) {
    morla_timing::TimingScope scope("layout_rotate", elem.span().raw());
    const RotateElem& e = elem.as<RotateElem>();
    // An angle that is not a number counts as no rotation.
    const double a = nz(el::get_resolved<&RotateElem::angle>(e, styles).to_rad());
    const auto origin =
        lib::layout::alignment_resolve(el::get_resolved<&RotateElem::origin>(e, styles), styles);
    const bool reflow = el::get_resolved<&RotateElem::reflow>(e, styles);
    // Turns the region back into the body's own directions: under a quarter turn, a region of 200
    // by 100 offers the body 100 by 200.
    const Size reflow_size = finite(region.size) ? transformed_bounds(region.size, rotation(-a)).size
                                                 : Size{Abs::inf(), Abs::inf()};
    // With reflow a rotated frame ends up without a baseline.
    return layout_transformed({elem, engine, locator, styles, region}, reflow_size, e.body, rotation(a),
                              origin, reflow, false);
}

SourceResult<Frame> layout_scale(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                 SingleRegion region) {
    morla_timing::TimingScope scope("layout_scale", elem.span().raw());
    const ScaleElem& e = elem.as<ScaleElem>();
    const auto x = el::get_resolved<&ScaleElem::x>(e, styles);
    const auto y = el::get_resolved<&ScaleElem::y>(e, styles);
    // An auto axis copies the factor of the other one, so at least one has to be given.
    if (x.is_auto() && y.is_auto())
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(elem.span(), "x and y cannot both be auto"));

    // The body's natural size, measured once and only for a length factor.
    std::optional<Size> measured;
    // Turns one axis's amount into a factor. A ratio is used as it is; a length is divided by the
    // body's natural extent, so 50 over a width of 200 gives 0.25.
    const auto factor = [&](const lib::layout::transform::SmartScale& s,
                            bool horizontal) -> SourceResult<double> {
        // A placeholder, replaced by the other axis's factor once both calls are done.
        if (s.is_auto()) return 0.0;
        const auto& amount = s.get();
        const std::string axis = horizontal ? "width" : "height";
        const auto too_large_factor = [&]() -> SourceResult<double> {
            return morla_utils::err(lib::diag::error_at_span_list_lib(
                elem.span(), "the scale factor for the " + axis + " is too large"));
        };
        if (const auto* r = std::get_if<Ratio>(&amount)) {
            if (!within(r->get(), kMaxFactor)) return too_large_factor();
            return r->get();
        }
        const Abs length = lib::layout::length_resolve(std::get<lib::layout::Length>(amount), styles);
        // Measured without expansion, as an expanded frame would report the region's size instead
        // of the content's. When both axes are lengths, the second call reuses this size.
        if (!measured) {
            MORLA_TRY_ASSIGN(Frame f, flow::layout_single_frame(engine, e.body, locator, styles,
                                                                SingleRegion{region.size, {false, false}}));
            measured = f.size();
        }
        const double extent = horizontal ? measured->x.to_raw() : measured->y.to_raw();
        // A length of zero over an extent of zero is NaN and becomes a factor of 0, so it passes
        // the check below; any other length over zero is infinite and reported.
        const double q = nz(length.to_raw() / extent);
        // A length over an extent of zero asks for an infinite factor.
        if (!std::isfinite(q) && extent == 0.0)
            return morla_utils::err(lib::diag::error_at_span_list_lib(
                elem.span(), "cannot scale content of zero " + axis + " to a length"));
        if (!within(q, kMaxFactor)) return too_large_factor();
        return q;
    };
    MORLA_TRY_ASSIGN(double fx, factor(x, true));
    MORLA_TRY_ASSIGN(double fy, factor(y, false));
    // Has to come before the reflow size and the matrix, which both need the final factors.
    // Copying the signed factor keeps the proportions and mirrors both axes when it is negative.
    if (x.is_auto()) fx = fy;
    if (y.is_auto()) fy = fx;

    // The room along one axis in the body's own scale: a region of 300 at factor 2 leaves 150, and
    // at factor -0.5 the absolute value gives 600. A factor of 0 makes the inverse infinite, and
    // the room becomes 0.
    const auto reflow_extent = [](Abs d, double f) {
        // An unbounded axis stays unbounded whatever the factor, even 0.
        if (!d.is_finite()) return Abs::inf();
        const double inv = nz(1.0 / f);
        const double p = inv * d.to_raw();
        return Abs::raw(nz(std::abs(std::isfinite(p) ? p : 0.0)));
    };
    const Size reflow_size{reflow_extent(region.size.x, fx), reflow_extent(region.size.y, fy)};
    const auto origin =
        lib::layout::alignment_resolve(el::get_resolved<&ScaleElem::origin>(e, styles), styles);
    const bool reflow = el::get_resolved<&ScaleElem::reflow>(e, styles);
    // A negative fy turns the content upside down, and with reflow its baseline is then dropped.
    return layout_transformed({elem, engine, locator, styles, region}, reflow_size, e.body,
                              make(fx, 0, 0, fy), origin, reflow, fy >= 0);
}

}  // namespace morla_layout::transform
