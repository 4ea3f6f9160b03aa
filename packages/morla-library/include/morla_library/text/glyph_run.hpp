#pragma once
// Measuring a text item in its own coordinates (origin at the start of the
// run on its baseline, y growing upward): its advance width and the bounding
// box of its glyph outlines.
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace morla_library::text {

// The sum of the glyphs' advances at the item's size.
layout::Abs text_item_width(const layout::frame::TextItem& item);

// The box of the glyph outlines; (+inf, +inf)-(-inf, -inf) when no glyph
// has an outline, so that it adds nothing when united with other boxes.
struct GlyphRunBox {
    layout::Point min;
    layout::Point max;
};
// Memoised by the whole item.
GlyphRunBox text_item_bbox(const layout::frame::TextItem& item);

}  // namespace morla_library::text
