// Paints placed for the writer: colours, gradients fitted to their box and
// tilings drawn on content streams of their own.
#include "paint.hpp"

#include <cmath>
#include <numbers>

#include "frame.hpp"
#include "morla_library/visualize/tiling_data.hpp"

namespace morla_pdf {

using morla_library::layout::Point;
using morla_library::layout::Ratio;
namespace frame = morla_library::layout::frame;

// Spans the points of the curve, control points included, so for a cubic the box can be larger
// than the curve itself. With `with_stroke` it grows by half the stroke's thickness on each side.
ShapeBox shape_bounding_box(const vz::Shape& shape, bool with_stroke) {
    using namespace vz::curve;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto add = [&](Point p) {
        // The running bound comes first because `std::min` and `std::max` then keep it when the
        // coordinate is NaN.
        x0 = std::min(x0, p.x.to_raw());
        y0 = std::min(y0, p.y.to_raw());
        x1 = std::max(x1, p.x.to_raw());
        y1 = std::max(y1, p.y.to_raw());
    };
    for (const CurveItem& item : shape.geometry.items) {
        if (const auto* m = std::get_if<Move>(&item)) add(m->point);
        if (const auto* l = std::get_if<Line>(&item)) add(l->point);
        if (const auto* c = std::get_if<Cubic>(&item)) {
            add(c->control_start);
            add(c->control_end);
            add(c->end);
        }
    }
    // No point was added, so the bounds are still inverted infinities; an empty shape gets a zero
    // box at the origin.
    if (x0 > x1) x0 = x1 = y0 = y1 = 0;
    if (with_stroke && shape.stroke) {
        double half = shape.stroke->thickness.to_raw() / 2;
        if (std::isfinite(half) && half > 0) {
            x0 -= half;
            y0 -= half;
            x1 += half;
            y1 += half;
        }
    }
    return {Point{Abs::raw(x0), Abs::raw(y0)}, Point{Abs::raw(x1), Abs::raw(y1)}};
}

namespace {

frame::Transform from_vz(const vz::Transform& t) { return {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty}; }
vz::Transform to_vz(const frame::Transform& t) { return {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty}; }

// A value that is NaN or infinite as a float becomes 0, so scales and pattern sizes stay finite.
float f32_or_zero(double v) {
    float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

// The base transform of a paint placed relative to the parent container.
frame::Transform base_transform(bool parent, const GraphicsState& state) {
    if (!parent) return frame::Transform();
    auto inv = vz::transform_invert(to_vz(state.transform));
    // A transform without an inverse draws the paint as if self-relative.
    if (!inv) return frame::Transform();
    // The inverse undoes the item's own transform: combined with `state.transform` the result is
    // `container_transform`, so items in one container share one continuous paint.
    return frame::transform_pre_concat(from_vz(*inv), state.container_transform);
}

// Unless the paint says otherwise, text follows its parent container and shapes their own box.
bool is_parent(std::optional<vz::RelativeTo> relative, bool on_text) {
    if (!relative) return on_text;
    return *relative == vz::RelativeTo::Parent;
}

// Picks the box to fill (the container, the shape's bounds, or a unit box when there is neither),
// then maps the gradient onto it. Linear and radial gradients are built in a unit square and
// stretched by `scale`; the conic one is built at the box's size.
platform_pdf::Paint gradient_paint(const vz::Gradient& g, bool on_text, const GraphicsState& state,
                                   const vz::Shape* shape, bool include_stroke) {
    const bool parent = is_parent(g.relative(), on_text);
    Point origin{};
    double bw = 0, bh = 0;
    if (parent) {
        bw = state.container_size.x.to_raw();
        bh = state.container_size.y.to_raw();
    } else if (shape) {
        ShapeBox box = shape_bounding_box(*shape, include_stroke);
        origin = box.min;
        bw = box.max.x.to_raw() - box.min.x.to_raw();
        bh = box.max.y.to_raw() - box.min.y.to_raw();
        if (bw != bw) bw = 0;
        if (bh != bh) bh = 0;
    }
    // An extent of zero, as for a horizontal line, would make the ratio and scale degenerate; 127
    // makes the factor below exactly 1.
    if (bw == 0) bw = 127;
    if (bh == 0) bh = 127;
    const frame::Transform base = base_transform(parent, state);
    const float w = f32_or_zero(bw / 127.0), h = f32_or_zero(bh / 127.0);
    const frame::Transform scale = frame::Transform::scale(Ratio(w), Ratio(h));
    const frame::Transform translate = frame::Transform::translate(origin.x, origin.y);
    auto stops = gradient_stops_to_writer(g);
    switch (g.kind()) {
        case vz::GradientKind::Linear: {
            const double theta = g.linear().angle.to_rad();
            const double r = bw / bh;
            // Corrects the angle for the later stretch, so that the colour bands end up
            // perpendicular to the angle asked for. In a box twice as wide as high, 45 degrees
            // gives atan2(0.354, 0.707), about 26.6 degrees.
            double alpha = std::atan2(std::sin(theta) / std::fabs(r), std::cos(theta));
            if (alpha != alpha) alpha = 0;
            alpha = std::fmod(alpha, 2 * std::numbers::pi);
            // `atan2` yields -180 to 180 degrees, but the corner choice below needs 0 to 360: -90
            // becomes 270.
            if (alpha < 0) alpha += 2 * std::numbers::pi;
            double d = std::fmod(alpha * 180 / std::numbers::pi, 360.0);
            if (d < 0) d += 360;
            double sx = 0, sy = 0;
            // The line starts at the corner its direction leads away from: (0, 0) up to 90
            // degrees, then (1, 0), (1, 1) and (0, 1).
            if (d <= 90) {
            } else if (d <= 180) {
                sx = 1;
            } else if (d <= 270) {
                sx = 1;
                sy = 1;
            } else {
                sy = 1;
            }
            // The unit square's extent along the direction, which lets the last stop meet the
            // opposite corner. At 26.6 degrees f is 0.447 + 0.894, about 1.342, and the line runs
            // from (0, 0) to (1.2, 0.6).
            const double f = std::fabs(std::sin(alpha)) + std::fabs(std::cos(alpha));
            platform_pdf::LinearGradient lg;
            lg.x1 = static_cast<float>(sx);
            lg.y1 = static_cast<float>(sy);
            lg.x2 = static_cast<float>(sx + f * std::cos(alpha));
            lg.y2 = static_cast<float>(sy + f * std::sin(alpha));
            lg.transform = writer_transform(
                frame::transform_pre_concat(frame::transform_pre_concat(base, translate), scale));
            lg.stops = std::move(stops);
            lg.anti_alias = g.anti_alias();
            return lg;
        }
        case vz::GradientKind::Radial: {
            const auto& rg = g.radial();
            platform_pdf::RadialGradient out;
            // Centres and radii are fractions of the unit square, so in a box that is not square
            // `scale` turns the circles into ellipses.
            out.fx = static_cast<float>(rg.focal_center.x.get());
            out.fy = static_cast<float>(rg.focal_center.y.get());
            out.fr = static_cast<float>(rg.focal_radius.get());
            out.cx = static_cast<float>(rg.center.x.get());
            out.cy = static_cast<float>(rg.center.y.get());
            out.cr = static_cast<float>(rg.radius.get());
            out.transform = writer_transform(
                frame::transform_pre_concat(frame::transform_pre_concat(base, translate), scale));
            out.stops = std::move(stops);
            out.anti_alias = g.anti_alias();
            return out;
        }
        case vz::GradientKind::Conic: {
            const auto& cg = g.conic();
            // The centre is scaled here and the transform left without `scale`, as stretching
            // would distort the sweep's angles.
            const float cx = static_cast<float>(cg.center.x.get() * w);
            const float cy = static_cast<float>(cg.center.y.get() * h);
            // The gradient's angle goes into a rotation, with half a turn added, so the sweep
            // itself can run from 0 to 360.
            const auto rot = from_vz(vz::transform_rotate_at(
                morla_library::layout::Angle::rad(cg.angle.to_rad() + std::numbers::pi),
                Abs::raw(f32_or_zero(cx * 127.0)), Abs::raw(f32_or_zero(cy * 127.0))));
            platform_pdf::SweepGradient out;
            out.cx = cx;
            out.cy = cy;
            out.start_angle = 0;
            out.end_angle = 360;
            out.transform = writer_transform(
                frame::transform_pre_concat(frame::transform_pre_concat(base, rot), translate));
            out.stops = std::move(stops);
            out.anti_alias = g.anti_alias();
            return out;
        }
    }
    morla_utils::panic("unknown gradient kind");
}

// Draws the tile's frame on a stream of its own, with a fresh `FrameContext`, and wraps the
// finished stream as a pattern. An error inside the tile is passed on.
SourceResult<platform_pdf::Paint> tiling_paint(ExportContext& ctx, const vz::Tiling& tiling, bool on_text,
                                               const GraphicsState& state) {
    const vz::TilingData& t = tiling.data();
    const frame::Transform base = base_transform(is_parent(t.relative, on_text), state);
    platform_pdf::Surface tile = ctx.writer.start_stream();
    FrameContext fc(std::nullopt, t.frame.size());
    // Tagging is off while a tile is drawn, so nothing inside is marked.
    const bool was = ctx.in_tiling;
    ctx.in_tiling = true;
    auto done = handle_frame(fc, t.frame, morla_library::layout::Sides<Abs>{}, nullptr, tile, ctx);
    // Restored before the error check, so a failed tile does not leave the flag set. The old value
    // is put back, not false, because a tile may itself be drawn inside another.
    ctx.in_tiling = was;
    if (done.is_err()) return morla_utils::err(std::move(done).error());
    platform_pdf::TilingPattern pattern;
    pattern.content = ctx.writer.finish_stream(std::move(tile));
    pattern.transform = writer_transform(
        frame::transform_pre_concat(base, frame::Transform::translate(t.offset.x, t.offset.y)));
    // The step includes the spacing, so the gaps between tiles belong to the pattern cell.
    pattern.width = f32_or_zero((t.size.x.to_raw() + t.spacing.x.to_raw()) / 127.0);
    pattern.height = f32_or_zero((t.size.y.to_raw() + t.spacing.y.to_raw()) / 127.0);
    return platform_pdf::Paint(pattern);
}

}  // namespace

// Returns the paint with an opacity from 0 to 255. A solid colour hands over its alpha there;
// gradients and tilings report 255. `shape` serves gradients to find their box and may be null.
SourceResult<std::pair<platform_pdf::Paint, std::uint8_t>> paint_to_writer(
    ExportContext& ctx, const vz::Paint& paint, bool on_text, platform_pdf::Surface&,
    const GraphicsState& state, const vz::Shape* shape, bool include_stroke) {
    using Out = std::pair<platform_pdf::Paint, std::uint8_t>;
    if (const auto* c = std::get_if<vz::Color>(&paint)) {
        auto [color, alpha] = solid_to_writer(*c);
        return Out{platform_pdf::Paint(std::move(color)), alpha};
    }
    if (const auto* g = std::get_if<vz::Gradient>(&paint))
        return Out{gradient_paint(*g, on_text, state, shape, include_stroke), 255};
    auto tiled = tiling_paint(ctx, std::get<vz::Tiling>(paint), on_text, state);
    if (tiled.is_err()) return morla_utils::err(std::move(tiled).error());
    return Out{std::move(tiled).value(), 255};
}

SourceResult<platform_pdf::Stroke> stroke_to_writer(ExportContext& ctx, const vz::FixedStroke& stroke,
                                                    bool on_text, platform_pdf::Surface& surface,
                                                    const GraphicsState& state, const vz::Shape* shape) {
    // `true` counts the stroke into the box, so a self-relative gradient reaches the outline's
    // outer edge instead of ending at its middle.
    auto paint = paint_to_writer(ctx, stroke.paint, on_text, surface, state, shape, true);
    if (paint.is_err()) return morla_utils::err(std::move(paint).error());
    platform_pdf::Stroke out;
    out.paint = std::move(paint.value().first);
    out.opacity = paint.value().second / 255.0f;
    out.width = to_pt(stroke.thickness);
    out.miter_limit = static_cast<float>(stroke.miter_limit);
    // Cast by value, so the cap and join enums on both sides must number their cases alike.
    out.cap = static_cast<platform_pdf::LineCap>(stroke.cap);
    out.join = static_cast<platform_pdf::LineJoin>(stroke.join);
    if (stroke.dash) {
        platform_pdf::Dash dash;
        for (Abs a : stroke.dash->array) dash.array.push_back(to_pt(a));
        dash.phase = to_pt(stroke.dash->phase);
        out.dash = std::move(dash);
    }
    return out;
}

}  // namespace morla_pdf
