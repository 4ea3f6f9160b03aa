// Cancel lines: the body struck through along its diagonal, at a fixed
// angle or at one a function gives, once or crossed.
#include "math/cancel.hpp"

#include <cmath>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace fnd = lib::foundations;
namespace vis = lib::visualize;
using lib::layout::Ratio;
using lib::layout::frame::ShapeItem;
using lib::layout::frame::Transform;

namespace {

// The angle from the vertical (radians), before any inversion.
SourceResult<double> cancel_angle(Engine& engine, const lib::math::ir::CancelPayload& cancel, Size body,
                                  const StyleChain& styles, morla_syntax::Span span) {
    // Width over height, so a 30 by 40 body gives atan(0.75), the lean of its diagonal. A zero
    // height gives an infinite quotient and a quarter turn; 0 / 0 is NaN and counts as 0.
    const double q = body.x.to_raw() / body.y.to_raw();
    const double automatic = std::isnan(q) ? 0.0 : std::atan(q);
    const auto* given = cancel.angle.get_if();
    if (!given) return automatic;
    if (const auto* a = std::get_if<lib::layout::Angle>(given)) return a->to_rad();
    // A function receives the automatic angle as its argument and must return an angle; another
    // kind of value is an error at span.
    const fnd::context::Context context(std::nullopt, &styles);
    MORLA_TRY_ASSIGN(fnd::Value v, fnd::func::call_func_with_value(
                                       std::get<fnd::func::Func>(*given), engine, context,
                                       fnd::Value::from_angle(lib::layout::Angle::rad(automatic))));
    if (!v.is(fnd::ValueKind::Angle))
        return morla_utils::err(
            lib::diag::error_at_span_list_lib(span, fnd::cast::expected_found_type(fnd::ty::kAngleType, v)));
    return v.as_angle().to_rad();
}

}  // namespace

SourceResult<Frame> draw_cancel_line(Engine& engine, const lib::math::ir::CancelPayload& cancel,
                                     bool inverted, Size body, const StyleChain& styles,
                                     morla_syntax::Span span) {
    MORLA_TRY_ASSIGN(double angle, cancel_angle(engine, cancel, body, styles, span));
    // The flip comes after the choice of angle, so it also mirrors an angle given outright or
    // returned by a function.
    if (inverted) angle = -angle;
    // The relative part is measured on the diagonal: a ratio of 1 with 3 absolute on a 30 by 40
    // body gives 50 + 3 = 53.
    const double diagonal = std::hypot(body.x.to_raw(), body.y.to_raw());
    const Abs length =
        finite_abs(finite_or_zero(cancel.length_ratio * diagonal) + cancel.length_abs.to_raw());

    if (!body.x.is_finite() || !body.y.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");
    Frame frame = Frame::soft(body);
    vis::Shape line;
    // The line is built upright around the origin, so the rotation below turns it about its own
    // centre.
    line.geometry = vis::Curve::line(Point{Abs::zero(), length / 2.0}, Point{Abs::zero(), -length / 2.0});
    line.stroke = cancel.stroke;
    frame.push_item(Point::zero(), ShapeItem{std::move(line), span});
    // An infinite angle has no sine or cosine: its factors count 0.
    const double c = finite_or_zero(std::cos(angle));
    const double s = finite_or_zero(std::sin(angle));
    // For a 30 by 40 body and the automatic angle, c is 0.8 and s is 0.6: a line of length 50 has
    // its upper end at (0, -25), which turns to 15 across and 20 up, a corner of the body.
    frame.wrap_with_transform(Transform{Ratio(c), Ratio(s), Ratio(-s), Ratio(c), Abs::zero(), Abs::zero()});
    return frame;
}

SourceResult<void> layout_cancel(const lib::math::ir::CancelPayload& cancel, MathContext& ctx,
                                 const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math cancel layout", item.props().span.raw());
    MORLA_TRY_ASSIGN(MathFragment body, ctx.layout_into_fragment(cancel.body, styles));
    const WrappedMetrics kept(body);
    Frame frame = math_fragment_into_frame(std::move(body));
    const Size size = frame.size();
    const Point centre{size.x / 2.0, size.y / 2.0};
    MORLA_TRY_ASSIGN(Frame first,
                     draw_cancel_line(ctx.engine, cancel, cancel.inverted, size, styles, item.props().span));
    // The second line is drawn by a call of its own, so an angle function runs twice for a crossed
    // body.
    if (cancel.cross) {
        MORLA_TRY_ASSIGN(Frame second,
                         draw_cancel_line(ctx.engine, cancel, true, size, styles, item.props().span));
        frame.push_child(centre, std::move(first));
        frame.push_child(centre, std::move(second));
    } else {
        frame.push_child(centre, std::move(first));
    }
    // No size is set after the lines go in: the struck body takes the room of the bare one, and a
    // longer line overhangs it.
    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    kept.apply_to(f);
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
