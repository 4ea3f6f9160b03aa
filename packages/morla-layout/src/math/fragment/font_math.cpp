// The font's MATH data as math layout asks for it.
#include "math/fragment/font_math.hpp"

#include "morla_library/text/font/math_table.hpp"

namespace morla_layout::math {

namespace font = morla_library::text::font;

// The fields stay in font units; update_metrics divides them by the units per em. A font without
// glyph info yields empty values, which it reads as no italic correction and an accent point
// derived from the width.
GlyphMathInfo glyph_math_info(const Font& f, std::uint16_t glyph) {
    const font::MathTable& t = f.math_table();
    GlyphMathInfo info;
    if (!t.has_glyph_info()) return info;
    if (auto i = t.italic_correction(glyph)) info.italic_correction = *i;
    if (auto a = t.top_accent_attachment(glyph)) info.top_accent = *a;
    info.extended_shape = t.is_extended_shape(glyph);
    return info;
}

std::optional<double> glyph_kern(const Font& f, std::uint16_t glyph, Corner corner, double height) {
    // The cast carries the corner's number over unchanged, so renumbering Corner changes which
    // kern is read.
    const auto kern = f.math_table().kern(glyph, static_cast<font::MathKernCorner>(corner));
    if (!kern) return std::nullopt;
    const double upem = f.units_per_em();
    // The height comes in font units and goes on in em, with the units per em beside it.
    return kern->at_height(height / upem, upem);
}

bool glyph_has_construction(const Font& f, std::uint16_t glyph, bool vertical) {
    return f.math_table().construction(glyph, vertical).has_value();
}

std::optional<GlyphBounds> glyph_outline_bounds(const Font& f, std::uint16_t glyph) {
    return f.glyph_bounds(glyph);
}

bool font_has_gsub_feature(const Font& f, std::uint32_t tag) {
    // The tag is unpacked from its high byte down: 0x73737479 becomes 's', 's', 't', 'y'.
    const font::FontTag t{static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                          static_cast<char>(tag >> 8), static_cast<char>(tag)};
    return font::font_gsub_has_feature(f.data().face(), t);
}

}  // namespace morla_layout::math
