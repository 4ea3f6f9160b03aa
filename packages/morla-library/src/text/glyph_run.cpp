// Width and outline box of a text item.
#include "morla_library/text/glyph_run.hpp"

#include <algorithm>
#include <cmath>

#include "platform_memo/memo.hpp"

namespace morla_library::layout::frame {

void Glyph::hash_into(morla_utils::Hasher& h) const {
    h.write_u16(id);
    x_advance.hash_into(h);
    x_offset.hash_into(h);
    y_advance.hash_into(h);
    y_offset.hash_into(h);
    h.write_u16(range.first);
    h.write_u16(range.second);
    span.first.hash_into(h);
    h.write_u16(span.second);
}

void TextItem::hash_into(morla_utils::Hasher& h) const {
    font.hash_into(h);
    size.hash_into(h);
    visualize::paint_hash(fill, h);
    h.write_usize(stroke ? 1 : 0);
    if (stroke) stroke->hash_into(h);
    lang.hash_into(h);
    h.write_usize(region ? 1 : 0);
    if (region) h.write_str(region->as_str());
    h.write_str(text.view());
    h.write_usize(glyphs.size());
    for (const Glyph& g : glyphs) g.hash_into(h);
}

}  // namespace morla_library::layout::frame

namespace morla_library::text {

namespace {

using layout::Abs;

// An em value at a size; a product that is not finite counts as 0.
double at(double em, Abs size) {
    const double v = em * size.to_raw();
    return std::isfinite(v) ? v : 0.0;
}

double finite_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

Abs text_item_width(const layout::frame::TextItem& item) {
    double sum = 0;
    for (const auto& g : item.glyphs) sum += g.x_advance.get();
    if (std::isnan(sum)) sum = 0;
    return Abs::raw(at(sum, item.size));
}

GlyphRunBox text_item_bbox(const layout::frame::TextItem& item) {
    static platform_memo::Memo<GlyphRunBox> memo("text_item_bbox");
    return memo.call(platform_memo::hash_of(item), [&] {
        double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
        double pen_x = 0, pen_y = 0;
        const double upem = item.font.units_per_em();
        for (const auto& g : item.glyphs) {
            if (const auto b = item.font.glyph_bounds(g.id)) {
                const double ox = pen_x + at(g.x_offset.get(), item.size);
                const double oy = pen_y + at(g.y_offset.get(), item.size);
                auto conv = [&](double units) { return at(finite_or_zero(units / upem), item.size); };
                min_x = std::min(min_x, ox + conv(b->x_min));
                min_y = std::min(min_y, oy + conv(b->y_min));
                max_x = std::max(max_x, ox + conv(b->x_max));
                max_y = std::max(max_y, oy + conv(b->y_max));
            }
            pen_x += at(g.x_advance.get(), item.size);
            pen_y += at(g.y_advance.get(), item.size);
        }
        return GlyphRunBox{{Abs::raw(min_x), Abs::raw(min_y)}, {Abs::raw(max_x), Abs::raw(max_y)}};
    });
}

}  // namespace morla_library::text
