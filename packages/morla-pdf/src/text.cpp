// Text runs: shaped glyphs in one font, filled and stroked.
#include <cmath>
#include <cstring>
#include <optional>

#include "items.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_timing/timing.hpp"
#include "paint.hpp"
#include "platform_memo/memo.hpp"
#include "util.hpp"

namespace morla_pdf {

namespace {

using morla_library::layout::Point;
using morla_library::text::font::Font;

struct WriterFont {
    morla_utils::Arc<platform_pdf::Font> font;
    std::string error;
};

morla_utils::Hash128 font_key(const Font& font) {
    morla_utils::Hasher h;
    font.hash_into(h);
    return h.finish128();
}

// One blob for all the instances of a font file, so that the writer
// hashes its bytes once.
morla_utils::Arc<platform_pdf::Blob> font_blob(const morla_library::foundations::bytes::Bytes& bytes) {
    static platform_memo::Memo<morla_utils::Arc<platform_pdf::Blob>>& memo =
        *new platform_memo::Memo<morla_utils::Arc<platform_pdf::Blob>>("morla_pdf::font_blob");
    return memo.call(bytes.content_hash(), [&] { return bytes_blob(bytes); });
}

// Made once per process for each data, index and coordinates.
WriterFont writer_font(const Font& font, morla_utils::Hash128 key) {
    static platform_memo::Memo<WriterFont>& memo =
        *new platform_memo::Memo<WriterFont>("morla_pdf::writer_font");
    return memo.call(key, [&] {
        std::vector<platform_pdf::Variation> coords;
        for (const auto& c : font.coords())
            coords.push_back({platform_pdf::font_tag(c.tag[0], c.tag[1], c.tag[2], c.tag[3]), c.value});
        auto r = platform_pdf::Font::create(font_blob(font.data().data()), font.data().index(), coords);
        if (r.is_err()) return WriterFont{{}, std::move(r).error()};
        return WriterFont{std::move(r).value(), {}};
    });
}

bool same_fill_key(const FillKey& a, const FillKey& b) {
    return a.valid && b.valid && a.space == b.space &&
           std::memcmp(a.components.data(), b.components.data(), sizeof a.components) == 0;
}

}  // namespace

std::optional<double> copies_step(std::span<const Point> copies) {
    constexpr double kTolerance = 1e-6;
    if (copies.size() < 2) return std::nullopt;
    const double x0 = copies[0].x.to_pt(), y0 = copies[0].y.to_pt();
    const double step = (copies.back().x.to_pt() - x0) / static_cast<double>(copies.size() - 1);
    if (!(step > 0) || !std::isfinite(step)) return std::nullopt;
    for (std::size_t k = 1; k < copies.size(); ++k) {
        const Point& at = copies[k];
        if (!(std::fabs(at.x.to_pt() - (x0 + static_cast<double>(k) * step)) <= kTolerance) ||
            !(std::fabs(at.y.to_pt() - y0) <= kTolerance))
            return std::nullopt;
    }
    return step;
}

SourceResult<void> handle_text(FrameContext& fc,
                               const morla_utils::Arc<morla_library::layout::frame::TextItem>& item,
                               platform_pdf::Surface& surface, ExportContext& ctx,
                               std::span<const morla_library::layout::Point> copies) {
    MORLA_TIMING_SCOPE("handle text");
    const morla_library::layout::frame::TextItem& text = *item;
    // Tagged output would collect bounding boxes, text attributes and the
    // run's language here.
    // The same font object (held by `last_font`, so no other can take its
    // address).
    if (!ctx.last_font || &ctx.last_font->data() != &text.font().data()) {
        const morla_utils::Hash128 key = font_key(text.font());
        auto found = ctx.fonts.find(key);
        if (found == ctx.fonts.end()) {
            WriterFont wf = writer_font(text.font(), key);
            if (!wf.font) {
                return morla_utils::err(
                    error_detached("failed to process " + font_display_name(&text.font())));
            }
            found = ctx.fonts.emplace(key, wf.font).first;
            ctx.fonts_back.insert_or_assign(wf.font->identity(), text.font());
        }
        ctx.last_font = text.font();
        ctx.last_writer_font = found->second;
    }
    // A copy: a tiling fill below may write text runs of its own.
    const morla_utils::Arc<platform_pdf::Font> font = ctx.last_writer_font;

    // Grown and never shrunk: each run overwrites its glyphs, so that they
    // are not cleared first.
    std::vector<platform_pdf::Glyph>& glyph_room = ctx.glyphs;
    std::optional<platform_pdf::Stroke> stroke;
    if (ctx.last_text.get() != &text) {
        ctx.last_text = {};
        // A process colour converts alike wherever it is drawn: a run in
        // the colour of the run converted last takes its conversion.
        const auto* color = std::get_if<morla_library::visualize::Color>(&text.fill());
        const bool process = color && !color->is_spot();
        const FillKey key = process ? FillKey{true, color->space(), color->components()} : FillKey{};
        // Without a stroke to convert (a tiling's runs could change the
        // last fill) the last fill stays as it is.
        const bool same_fill = process && same_fill_key(ctx.last_fill_key, key);
        const bool keep_fill = same_fill && !text.stroke();
        // None when the last fill stays (most runs).
        std::optional<std::pair<platform_pdf::Paint, std::uint8_t>> fill;
        if (same_fill && !keep_fill) {
            fill.emplace(ctx.last_text_fill, ctx.last_text_alpha);
        } else if (!same_fill) {
            auto converted = paint_to_writer(ctx, text.fill(), true, surface, fc.top(), nullptr, false);
            if (converted.is_err()) return morla_utils::err(std::move(converted).error());
            fill.emplace(std::move(converted).value());
        }
        if (text.stroke()) {
            auto s = stroke_to_writer(ctx, *text.stroke(), true, surface, fc.top(), nullptr);
            if (s.is_err()) return morla_utils::err(std::move(s).error());
            stroke = std::move(s).value();
        }
        if (glyph_room.size() < text.glyphs.size()) glyph_room.resize(text.glyphs.size());
        platform_pdf::Glyph* out = glyph_room.data();
        // Runs without marks pass their offsets as constants: nothing is
        // checked for them here.
        bool moved = false;
        text.glyphs.for_each_placement([&out, &moved](std::uint16_t id, double x_advance, double x_offset,
                                                      double y_advance, double y_offset, std::uint16_t start,
                                                      std::uint16_t end) {
            *out++ = {id,
                      static_cast<float>(x_advance),
                      static_cast<float>(x_offset),
                      static_cast<float>(y_advance),
                      static_cast<float>(y_offset),
                      start,
                      end};
            moved |= x_offset != 0 || y_advance != 0 || y_offset != 0;
        });
        ctx.glyphs_flat = !moved;
        if (fill) {
            ctx.last_text_fill = std::move(fill->first);
            ctx.last_text_alpha = fill->second;
        }
        ctx.last_fill_key = key;
        // A colour converts alike wherever it is drawn.
        if (!text.stroke() && std::holds_alternative<morla_library::visualize::Color>(text.fill()))
            ctx.last_text = item;
    }
    const std::span<const platform_pdf::Glyph> glyphs(glyph_room.data(), text.glyphs.size());
    const float size = to_pt(text.size());

    std::optional<tags::OpenContent> marked;
    // Untagged output marks no content and keeps no boxes.
    if (!ctx.in_tiling && ctx.tags.tagged) {
        marked =
            tags::begin_text_content(ctx.tags, surface, text.lang(), text.region(), text.size().to_raw());
        if (fc.page_index && !text.glyphs.empty() && tags::wants_bboxes(ctx.tags)) {
            double width = 0;
            text.glyphs.for_each_placement([&width](std::uint16_t, double x_advance, double, double, double,
                                                    std::uint16_t, std::uint16_t) { width += x_advance; });
            // The em box of the run: from the ascender line to the descender.
            const Abs w = Abs::raw(width * text.size().to_raw());
            const Abs h = text.size();
            // Each copy's box as its own run would give it.
            const Transform& base = fc.top().transform;
            const auto extend = [&](const Transform& t) {
                const Transform up = pre_translate(t, Abs(), -text.size() * 0.8);
                tags::extend_bboxes(ctx.tags, *fc.page_index, transformed_bounds(up, Size{w, h}));
            };
            if (copies.empty()) extend(base);
            for (const Point& at : copies) extend(pre_translate(base, at.x, at.y));
        }
    }
    surface.set_fill_paint(ctx.last_text_fill, platform_pdf::FillRule::NonZero, ctx.last_text_alpha / 255.0f);
    if (!copies.empty()) {
        if (marked || stroke) morla_utils::panic("copies of a run that is marked or stroked");
        surface.set_stroke(std::nullopt);
        const auto at_copies = writer_transform(pre_translate(fc.top().transform, copies[0].x, copies[0].y));
        // A glyph at a fixed step along the line (a row of dots): one
        // string, each copy advanced by the step.
        if (const std::optional<double> step = copies_step(copies);
            step && glyphs.size() == 1 && glyphs[0].y_advance == 0) {
            surface.draw_glyph_copies_at(at_copies, font, size, glyphs[0], text.text.view(), copies.size(),
                                         *step);
            return {};
        }
        // The first copy's glyphs where its own run puts them; each next
        // copy's moved along the line by its distance from the first, each
        // glyph placed by its offset alone, so that no pen sums the
        // distances. Each copy keeps its own text.
        const std::string_view one = text.text.view();
        const double x0 = copies[0].x.to_pt(), y0 = copies[0].y.to_pt();
        std::vector<platform_pdf::Glyph>& run = ctx.copy_glyphs;
        run.clear();
        run.reserve(copies.size() * glyphs.size());
        // The copies' texts one after the other (a fill's is mostly one
        // character).
        if (one.size() == 1) {
            ctx.copy_text.assign(copies.size(), one[0]);
        } else {
            ctx.copy_text.clear();
            ctx.copy_text.reserve(copies.size() * one.size());
            for (std::size_t k = 0; k < copies.size(); ++k) ctx.copy_text.append(one);
        }
        std::uint32_t text_at = 0;
        for (const Point& at : copies) {
            const float dx = static_cast<float>((at.x.to_pt() - x0) / size);
            const float dy = static_cast<float>((y0 - at.y.to_pt()) / size);
            float x = 0, y = 0;
            for (const platform_pdf::Glyph& g : glyphs) {
                platform_pdf::Glyph c = g;
                c.x_offset = dx + (x + g.x_offset);
                c.y_offset = dy + (y + g.y_offset);
                c.x_advance = 0;
                c.y_advance = 0;
                c.text_start = text_at + g.text_start;
                c.text_end = text_at + g.text_end;
                run.push_back(c);
                x += g.x_advance;
                y += g.y_advance;
            }
            text_at += static_cast<std::uint32_t>(one.size());
        }
        surface.draw_glyphs_at(at_copies, font, size, run, ctx.copy_text);
        return {};
    }
    const bool separate = stroke && !surface.fill_is_opaque();
    if (!separate) {
        surface.set_stroke(stroke);
        surface.draw_glyphs_at(writer_transform(fc.top().transform), font, size, glyphs, text.text.view(),
                               ctx.glyphs_flat);
        tags::end_content(ctx.tags, surface, std::move(marked));
        return {};
    }
    // A stroke over a fill that shows through would show the fill's
    // overlap twice: each glyph's outline is stroked on its own.
    surface.push_transform(writer_transform(fc.top().transform));
    surface.set_stroke(std::nullopt);
    surface.draw_glyphs(font, size, glyphs, text.text.view());
    surface.set_fill(std::nullopt);
    surface.set_stroke(stroke);
    const float scale = size / static_cast<float>(font->units_per_em());
    // The pen moves as in the run: y advances and offsets upward.
    float x = 0, y = 0;
    for (const auto& g : glyphs) {
        platform_pdf::Transform t{scale, 0, 0, -scale, x + g.x_offset * size, -(y + g.y_offset * size)};
        surface.draw_glyph_outline(font, g.id, t);
        x += g.x_advance * size;
        y += g.y_advance * size;
    }
    surface.pop();
    tags::end_content(ctx.tags, surface, std::move(marked));
    return {};
}

}  // namespace morla_pdf
