// The font's MATH data as math layout asks for it.
#include "math/fragment/font_math.hpp"

#include <hb-ot.h>

namespace morla_layout::math {

GlyphMathInfo glyph_math_info(const Font&, std::uint16_t) { return {}; }

std::optional<double> glyph_kern(const Font&, std::uint16_t, Corner, double) { return std::nullopt; }

bool glyph_has_construction(const Font&, std::uint16_t, bool) { return false; }

std::optional<GlyphBounds> glyph_outline_bounds(const Font& font, std::uint16_t glyph) {
    return font.glyph_bounds(glyph);
}

bool font_has_gsub_feature(const Font& font, std::uint32_t tag) {
    hb_face_t* face = hb_font_get_face(font.shaping_face());
    unsigned int count = 64;
    hb_tag_t tags[64];
    for (unsigned int start = 0;; start += count) {
        count = 64;
        const unsigned int total =
            hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, start, &count, tags);
        for (unsigned int i = 0; i < count; ++i)
            if (tags[i] == tag) return true;
        if (count == 0 || start + count >= total) return false;
    }
}

}  // namespace morla_layout::math
