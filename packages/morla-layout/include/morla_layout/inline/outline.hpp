#pragma once
// Glyph outlines in frame units (the font size applied, y pointing down),
// and the crossings of an outline with a horizontal line, for decorations
// that evade glyphs.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_layout::inline_layout {

using morla_library::layout::Point;

struct OutlineMove {
    Point point;
};
struct OutlineLine {
    Point point;
};
struct OutlineQuad {
    Point control;
    Point end;
};
struct OutlineCubic {
    Point control_start;
    Point control_end;
    Point end;
};
struct OutlineClose {};
using OutlineItem = std::variant<OutlineMove, OutlineLine, OutlineQuad, OutlineCubic, OutlineClose>;

// The sink of a glyph outline walk: converts font units to lengths at
// `size`, shifts by `x_offset` and flips the vertical axis.
struct GlyphOutlineBuilder {
    std::vector<OutlineItem> items;
    double units_per_em = 1000;
    morla_library::layout::Abs size;
    morla_library::layout::Abs x_offset;

    Point convert(float x, float y) const noexcept;
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();
};

// The glyph's outline (empty for a glyph without one).
std::vector<OutlineItem> glyph_outline(const morla_library::text::font::Font& font, std::uint16_t glyph,
                                       morla_library::layout::Abs size, morla_library::layout::Abs x_offset);

// Appends the x of every crossing of the outline with the line y = `y`
// between x0 and x1 (raw units).
void outline_crossings(const std::vector<OutlineItem>& outline, double y, double x0, double x1,
                       std::vector<double>& out);

}  // namespace morla_layout::inline_layout
