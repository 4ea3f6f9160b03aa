#include "frame.hpp"

#include <cmath>
#include <span>
#include <vector>

#include "items.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/transform.hpp"
#include "morla_timing/timing.hpp"
#include "util.hpp"

namespace morla_pdf {

using namespace morla_library::layout::frame;
using morla_library::introspection::tag::Tag;
using morla_library::layout::Point;

namespace {

// Whether what is drawn under `t` stays where a page can hold it: readers
// take no coordinate beyond the largest page, nor a factor that takes a
// point beyond it. (Infinite steps count as 0 when transforms are
// composed.) What lies farther is on no page and is left out.
bool within_extent(double v) {
    constexpr double extent = morla_library::layout::transform::kMaxExtentPt;
    return std::isfinite(v) && std::abs(v) <= extent;
}
bool placeable_linear(const Transform& t) {
    return within_extent(t.sx.get()) && within_extent(t.ky.get()) && within_extent(t.kx.get()) &&
           within_extent(t.sy.get());
}
bool placeable(const Transform& t) {
    return within_extent(t.tx.to_pt()) && within_extent(t.ty.to_pt()) && placeable_linear(t);
}

SourceResult<void> handle_group(const GroupItem& group, ExportContext& ctx, FrameContext& fc,
                                platform_pdf::Surface& surface) {
    bool clipped = false;
    if (group.clip()) {
        platform_pdf::PathBuilder b;
        curve_to_path(*group.clip(), b);
        auto path = b.finish();
        if (path) path = transform_path(*path, writer_transform(fc.top().transform));
        if (path) {
            surface.push_clip(*path, platform_pdf::FillRule::NonZero);
            clipped = true;
        }
    }
    auto r = handle_frame(fc, group.frame, morla_library::layout::Sides<Abs>{}, nullptr, surface, ctx);
    if (clipped) surface.pop();
    return r;
}

SourceResult<void> handle_item(FrameContext& fc, const FrameItem& item, platform_pdf::Surface& surface,
                               ExportContext& ctx) {
    if (const auto* g = item.get_if<GroupItem>()) {
        // A frame laid out for a logical parent is an event of the replay
        // on its way in and out (tilings hold no such frames).
        const bool logical = g->parent().has_value() && !ctx.in_tiling;
        if (logical) tags::tags_advance(ctx.tags, surface);
        fc.states.push_back(fc.top());
        fc.top_mut().transform = pre_concat(fc.top().transform, g->transform());
        auto r = handle_group(*g, ctx, fc, surface);
        fc.states.pop_back();
        if (r.is_ok() && logical) tags::tags_advance(ctx.tags, surface, true);
        return r;
    }
    const bool drawn = item.get_if<TextItem>() || item.get_if<ShapeItem>() || item.get_if<ImageItem>();
    if (drawn && !placeable(fc.top().transform)) return {};
    if (const morla_utils::Arc<TextItem> t = item.shared_if<TextItem>()) return handle_text(fc, t, surface, ctx);
    if (const auto* s = item.get_if<ShapeItem>())
        return handle_shape(fc, s->shape, surface, ctx, s->span, kShapeArtifact);
    if (const auto* i = item.get_if<ImageItem>()) return handle_image_item(ctx, fc, *i, surface);
    if (const auto* l = item.get_if<LinkItem>()) return handle_link(fc, ctx, l->dest, l->size);
    // Tags are handle_entry's.
    return {};
}

// One entry under its own translation.
SourceResult<void> handle_entry(FrameContext& fc, Point pos, const FrameItem& item,
                                platform_pdf::Surface& surface, ExportContext& ctx) {
    // A tag draws nothing: the replay advances without its place (a table
    // has two for every cell).
    if (const auto* tag = item.get_if<Tag>()) {
        if (tag->marks.tagged && !ctx.in_tiling) tags::tags_advance(ctx.tags, surface);
        return {};
    }
    fc.states.push_back(fc.top());
    fc.top_mut().transform = pre_translate(fc.top().transform, pos.x, pos.y);
    auto r = handle_item(fc, item, surface, ctx);
    if (r.is_err()) return r;
    fc.states.pop_back();
    return {};
}

// Whether the copies of a repeated run may be one run: filled with a
// colour, unstroked, and in no marked content of their own (untagged
// output, a tiling, or inside an artifact).
bool plain_text_copies(const TextItem& text, const ExportContext& ctx) {
    return !text.stroke() && std::holds_alternative<morla_library::visualize::Color>(text.fill()) &&
           (ctx.in_tiling || !ctx.tags.tagged || ctx.tags.surface.in_artifact);
}

// Whether every place, translated by `base`, stays where a page can hold
// it, as `placeable` of pre_translate(base, x, y) would find.
bool all_placeable(const Transform& base, std::span<const Point> places) {
    if (!placeable_linear(pre_translate(base, Abs(), Abs()))) return false;
    if (base.sx.get() == 1 && base.ky.get() == 0 && base.kx.get() == 0 && base.sy.get() == 1) {
        // A translation (most pages and boxes): a coordinate's product
        // with 1 is itself, or nothing when it overflows, and with 0 a
        // zero, whose sign no bound sees.
        const double tx = base.tx.to_raw(), ty = base.ty.to_raw();
        const auto along = [](double v, double t) {
            return within_extent(Abs::raw((std::isfinite(v) ? v : 0.0) + t).to_pt());
        };
        for (const Point& pos : places)
            if (!along(pos.x.to_raw(), tx) || !along(pos.y.to_raw(), ty)) return false;
        return true;
    }
    for (const Point& pos : places)
        if (!within_extent(translated_x(base, pos.x, pos.y).to_pt()) ||
            !within_extent(translated_y(base, pos.x, pos.y).to_pt()))
            return false;
    return true;
}

// The copies of a repeat's one text run at `positions`, as one run when
// every copy is placed (handle_entry would draw each); else copy by copy,
// which leaves out those on no page. The copies' places are made in
// `positions`.
SourceResult<void> handle_text_copies(FrameContext& fc, const FrameEntry& c,
                                      const morla_utils::Arc<TextItem>& item, std::span<Point> positions,
                                      platform_pdf::Surface& surface, ExportContext& ctx) {
    if (positions.empty()) return {};
    for (Point& at : positions) {
        const bool origin = at.x.is_zero() && at.y.is_zero();
        at = origin ? c.pos : Point{c.pos.x + at.x, c.pos.y + at.y};
    }
    const std::span<const Point> places = positions;
    // Each copy's place under the transform, checked apart from making
    // them, so that the transform stays in registers.
    const bool placed = all_placeable(fc.top().transform, places);
    if (placed) return handle_text(fc, item, surface, ctx, places);
    for (const Point& pos : places) {
        auto res = handle_entry(fc, pos, c.item, surface, ctx);
        if (res.is_err()) return res;
    }
    return {};
}

// Each entry under its own translation; a repeat item's copies as the
// entries they stand for.
SourceResult<void> handle_entries(FrameContext& fc, const Frame& frame, platform_pdf::Surface& surface,
                                  ExportContext& ctx) {
    const std::size_t n = frame.size_entries();
    for (std::size_t k = 0; k < n; ++k) {
        const FrameEntry& e = frame.entries()[k];
        const auto* r = e.item.get_if<RepeatItem>();
        if (!r) {
            auto res = handle_entry(fc, e.pos, e.item, surface, ctx);
            if (res.is_err()) return res;
            continue;
        }
        // A small soft piece's copies are its entries moved, as `expanded`
        // places them: they are walked where they are, not copied first.
        const Frame& piece = r->piece;
        if (piece.kind() != FrameKind::Soft || piece.holds_repeats() || piece.size_entries() > 5) {
            auto res = handle_entries(fc, r->expanded(), surface, ctx);
            if (res.is_err()) return res;
            continue;
        }
        std::vector<Point> positions = r->positions();
        if (piece.size_entries() == 1) {
            const FrameEntry& c = piece.entries()[0];
            if (const morla_utils::Arc<TextItem> t = c.item.shared_if<TextItem>();
                t && plain_text_copies(*t, ctx)) {
                auto res = handle_text_copies(fc, c, t, positions, surface, ctx);
                if (res.is_err()) return res;
                continue;
            }
        }
        for (const Point& at : positions) {
            const bool origin = at.x.is_zero() && at.y.is_zero();
            for (const FrameEntry& c : piece.entries()) {
                const Point pos = origin ? c.pos : Point{c.pos.x + at.x, c.pos.y + at.y};
                auto res = handle_entry(fc, pos, c.item, surface, ctx);
                if (res.is_err()) return res;
            }
        }
    }
    return {};
}

}  // namespace

SourceResult<void> handle_frame(FrameContext& fc, const Frame& frame,
                                const morla_library::layout::Sides<Abs>& bleed,
                                const morla_library::visualize::Paint* fill, platform_pdf::Surface& surface,
                                ExportContext& ctx) {
    MORLA_TIMING_SCOPE("handle page");
    if (ctx.depth >= kMaxNesting)
        return morla_utils::err(error_detached("maximum layout depth exceeded while exporting to PDF"));
    struct Nested {
        std::size_t& depth;
        explicit Nested(std::size_t& d) : depth(d) { ++depth; }
        ~Nested() { --depth; }
    } nested(ctx.depth);
    const std::size_t depth = fc.states.size();
    fc.states.push_back(fc.top());
    if (frame.kind() == FrameKind::Hard) {
        fc.top_mut().container_transform = fc.top().transform;
        fc.top_mut().container_size = frame.size();
    }
    if (fill) {
        const Size size{frame.width() + bleed.left + bleed.right, frame.height() + bleed.top + bleed.bottom};
        morla_library::visualize::Shape background;
        background.geometry = morla_library::visualize::Curve::rect(size);
        background.fill = *fill;
        auto r = handle_shape(fc, background, surface, ctx, morla_syntax::Span(), kBackgroundArtifact);
        if (r.is_err()) return r;
    }
    fc.states.push_back(fc.top());
    fc.top_mut().transform = pre_translate(fc.top().transform, bleed.left, bleed.top);
    auto r = handle_entries(fc, frame, surface, ctx);
    if (r.is_err()) return r;
    fc.states.resize(depth);
    return {};
}

}  // namespace morla_pdf
