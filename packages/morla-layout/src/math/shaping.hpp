#pragma once
// Shaping the text of formulas: one piece, script Math, left to right; a
// font shows all of it or none, the whole text moving on to the next family.
#include <optional>
#include <string_view>
#include <vector>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/resolve.hpp"

struct hb_language_impl_t;

namespace morla_layout::math {

namespace lib = morla_library;
using lib::text::font::Font;

struct MathShapingContext {
    lib::engine::Engine& engine;
    std::vector<Font> used;
    lib::text::font::FontVariant variant;
    lib::layout::Abs size;
    lib::text::font::FontVariations variations;
    const lib::text::ShapingFeatures* features = nullptr;
    const hb_language_impl_t* language = nullptr;
    bool fallback = true;
    std::vector<lib::layout::frame::Glyph> glyphs;
    std::optional<Font> font;  // the font the text was set in
};

// Appends the glyphs of the text and sets the context's font.
void shape_segment_with_fallback(MathShapingContext& ctx, std::string_view text,
                                 const lib::text::FontFamilies& families);

// The family's font for the variant, none when it has none, it does not
// load, or the family is restricted to some characters.
std::optional<Font> math_font_for_family(lib::engine::Engine& engine, const lib::text::FontFamily& family,
                                         lib::text::font::FontVariant variant, lib::layout::Abs size,
                                         const lib::text::font::FontVariations& variations);

}  // namespace morla_layout::math
