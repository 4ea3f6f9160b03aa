#pragma once
// Glyph fragments: a character (or short text) of math shaped in the math
// font, with the metrics of the font's MATH table; and their construction,
// which carries out a glyph's stretch requests through the font's variants
// and assemblies.
#include <optional>
#include <string_view>

#include "math/fragment/fragment.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/math/ir/item.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_syntax/span.hpp"

namespace morla_layout::math {

using lib::engine::Engine;
// A glyph item's request on one axis.
using StretchRequest = lib::math::ir::GlyphStretch;
using lib::text::ShapingFeatures;
using morla_syntax::Span;

// Shapes `text` in the styles' math font families; none when no font sets
// it. Memoised by styles, features, text, class and size.
std::optional<GlyphFragment> shape_glyph(Engine& engine, const StyleChain& styles,
                                         const ShapingFeatures& features, std::string_view text,
                                         MathClass class_, MathSize size);

// One character with its fixed or Unicode class, at the styles' size.
std::optional<GlyphFragment> glyph_from_char(Engine& engine, const StyleChain& styles, char32_t c, Span span);

// The metrics again from the run's first glyph.
void update_metrics(GlyphFragment& glyph);

// The outcome of one axis's request.
struct AxisNeed {
    enum class Kind : std::uint8_t { None, Stretch, TooSmall };
    Kind kind = Kind::None;
    Abs target;
    Abs short_fall;
};
// What to do with a shaped glyph.
struct StretchDecision {
    enum class Kind : std::uint8_t { None = 0, Stretch = 1, Both = 2, Impossible = 3 };
    Kind kind = Kind::None;
    bool vertical = false;
    Abs target;
    Abs short_fall;
};

// One axis (vertical or not) of a glyph's requests.
AxisNeed check_glyph_stretch(const GlyphFragment& glyph, const StretchRequest& request, bool has_construction,
                             bool vertical);
// Both axes together.
StretchDecision math_glyph_stretch_axis(const GlyphFragment& glyph, const StretchRequest& horizontal,
                                        const StretchRequest& vertical);

// The glyph item's fragment: shaped (memoised, with the flattened and
// script-style forms tried when the first cannot stretch), then stretched.
std::optional<GlyphFragment> construct_glyph(Engine& engine, std::string_view text,
                                             const StretchRequest& horizontal, const StretchRequest& vertical,
                                             const StyleChain& styles, Span span, MathClass class_,
                                             MathSize size);

// Stretches along one axis to `target` with `short_fall`, then (vertical)
// centres on the axis.
void stretch_glyph(Engine& engine, GlyphFragment& glyph, bool vertical, Abs target, Abs short_fall,
                   Span span);

// Moves the baseline so that the glyph sits centred on the math axis; the
// ink stays where it is.
void center_on_axis(GlyphFragment& glyph);

}  // namespace morla_layout::math
