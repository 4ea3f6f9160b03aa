#pragma once
// What math layout reads of a font's MATH glyph info and variants.
#include <cstdint>
#include <optional>

#include "math/fragment/fragment.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_layout::math {

using morla_library::text::font::Font;
using morla_library::text::font::GlyphBounds;

struct GlyphMathInfo {
    std::optional<double> italic_correction;  // font units
    std::optional<double> top_accent;         // font units
    bool extended_shape = false;
};
GlyphMathInfo glyph_math_info(const Font& font, std::uint16_t glyph);
// The kern at a corner for a height (both font units); none without one.
std::optional<double> glyph_kern(const Font& font, std::uint16_t glyph, Corner corner, double height);
// Whether the glyph has a construction (that reads) on the axis.
bool glyph_has_construction(const Font& font, std::uint16_t glyph, bool vertical);
// The outline box, cached per font.
std::optional<GlyphBounds> glyph_outline_bounds(const Font& font, std::uint16_t glyph);

}  // namespace morla_layout::math

namespace morla_layout::math {
// Whether the font's GSUB lists a feature with the tag.
bool font_has_gsub_feature(const Font& font, std::uint32_t tag);
}  // namespace morla_layout::math
