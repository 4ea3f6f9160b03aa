// Shapes and page backgrounds: one path drawn with its fill and stroke.
#include "items.hpp"
#include "morla_timing/timing.hpp"
#include "paint.hpp"
#include "util.hpp"

namespace morla_pdf {

// Runs in a fixed order: open the item's scope, mark the content as an artifact, build the path,
// resolve the paints, draw. A failing fill or stroke is returned as an error before anything is
// drawn, and a shape with an empty path, or with neither fill nor stroke, succeeds without
// drawing.
SourceResult<void> handle_shape(FrameContext& fc, const vz::Shape& shape, platform_pdf::Surface& surface,
                                ExportContext& ctx, morla_syntax::Span span, std::uint8_t artifact_kind) {
    MORLA_TIMING_SCOPE("handle shape");
    const ItemScope scope(surface, fc.top().transform, span);
    // Shapes are artifacts; they still widen the boxes of the figures and
    // tables they sit in.
    bool marked = false;
    // Inside a tiling no marked content is opened and no box is widened, so marked stays false and
    // the guard below does nothing.
    if (!ctx.in_tiling) {
        const auto type = static_cast<tags::ArtifactType>(artifact_kind);
        marked = tags::begin_shape_artifact(ctx.tags, surface, type);
        if (fc.page_index && type != tags::ArtifactType::Background && tags::wants_bboxes(ctx.tags)) {
            // The box takes the stroke into account even when its thickness is zero and the stroke
            // is later left out.
            const auto b = shape.geometry.bbox(shape.stroke ? &*shape.stroke : nullptr);
            // The corner goes into the transform and only the size is passed on: a box from (10,
            // 5) to (30, 15) becomes a 20 by 10 rectangle at an origin moved by (10, 5).
            const Transform at = pre_translate(fc.top().transform, b.min.x, b.min.y);
            tags::extend_bboxes(ctx.tags, *fc.page_index,
                                transformed_bounds(at, Size{b.max.x - b.min.x, b.max.y - b.min.y}));
        }
    }
    // Closes the marked content on each return path below, the error returns included. Being
    // declared after scope, it is destroyed first, so the marking ends before the item's scope
    // does.
    struct EndMarked {
        platform_pdf::Surface& s;
        bool on;
        ~EndMarked() {
            if (on) s.end_marked();
        }
    } end_marked{surface, marked};

    platform_pdf::PathBuilder builder;
    curve_to_path(shape.geometry, builder);
    auto path = builder.finish();
    if (!path) return {};

    std::optional<platform_pdf::Fill> fill;
    if (shape.fill) {
        auto paint = paint_to_writer(ctx, *shape.fill, false, surface, fc.top(), &shape, false);
        if (paint.is_err()) return morla_utils::err(std::move(paint).error());
        // The second half of the pair is an opacity byte, scaled here to 0 to 1: 255 gives 1, 51
        // gives 0.2.
        fill = platform_pdf::Fill{std::move(paint.value().first),
                                  shape.fill_rule == morla_library::foundations::enums::FillRule::EvenOdd
                                      ? platform_pdf::FillRule::EvenOdd
                                      : platform_pdf::FillRule::NonZero,
                                  paint.value().second / 255.0f};
    }
    std::optional<platform_pdf::Stroke> stroke;
    if (shape.stroke && to_pt(shape.stroke->thickness) > 0) {
        auto s = stroke_to_writer(ctx, *shape.stroke, false, surface, fc.top(), &shape);
        if (s.is_err()) return morla_utils::err(std::move(s).error());
        stroke = std::move(s).value();
    }
    if (!fill && !stroke) return {};
    // Both are set even when one is empty, so that a shape with only a stroke also passes on that
    // it has no fill.
    surface.set_fill(std::move(fill));
    surface.set_stroke(std::move(stroke));
    surface.draw_path(*path);
    return {};
}

}  // namespace morla_pdf
