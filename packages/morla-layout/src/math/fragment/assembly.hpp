#pragma once
// Stretching one glyph of a font along an axis: the variant search, then,
// when no variant is large enough, an assembly of the construction's parts
// with its overlaps spread to reach the target. Pure functions of the font,
// the glyph and plain lengths; the caller turns the result into a fragment
// and pushes the warnings (once per span).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/math_table.hpp"

namespace morla_layout::math {

namespace font = morla_library::text::font;
using morla_library::layout::Abs;

// An assembly never has more glyphs than this: past it the construction's
// largest variant stands in. With the usual half-em extenders that is about
// 4000 em, three times the tallest PDF page at 10 pt, and 8192 glyphs still
// build in well under 100 us (about 330 KB of run).
inline constexpr std::size_t kAssemblyGlyphBudget = 8192;
// At most this many repetitions of each extender.
inline constexpr std::uint32_t kAssemblyMaxRepeats = 1024;

inline constexpr std::string_view kAssemblyOverlapWarning =
    "glyph has assembly parts with overlap less than minConnectorOverlap";
inline constexpr std::string_view kAssemblyOverlapHint =
    "its rendering may appear broken - this is probably a font bug";
inline constexpr std::string_view kAssemblyBudgetWarning = "stretched glyph needs too many parts";
inline constexpr std::string_view kAssemblyBudgetHint = "its largest variant is used instead";

// What a stretch raised; each is pushed once per span.
struct GlyphStretchWarnings {
    bool low_overlap = false;  // parts overlap by less than minConnectorOverlap
    bool over_budget = false;  // the assembly would pass kAssemblyGlyphBudget
};

// The variant search's pick: the first variant at least `wanted` along the
// axis, else the last, else the glyph itself at its current size.
struct GlyphVariantPick {
    std::uint16_t glyph = 0;
    Abs advance;
};
GlyphVariantPick glyph_variant_search(const font::MathGlyphConstruction& construction, std::uint16_t glyph,
                                      Abs current, Abs wanted, double units_per_em, Abs font_size);

// One glyph of an assembled run, in em of the font size.
struct AssemblyGlyph {
    std::uint16_t glyph = 0;
    double advance = 0;   // x advance (horizontal) or y advance (vertical)
    double y_offset = 0;  // vertical: lifts the part's ink onto the pen line
};

// An assembled run, bottom to top or left to right.
struct GlyphAssemblyRun {
    std::vector<AssemblyGlyph> glyphs;
    bool vertical = false;
    Abs full;  // the size along the axis: the sum of the advances
    Abs width;
    Abs height;
    std::optional<Abs> baseline;  // horizontal only: the greatest ascent
    Abs italic_correction;
    std::optional<Abs> accent_attach;  // horizontal: full / 2 (top and bottom)
    double ratio = 0;                  // how much of the growable overlap was spent
    std::uint32_t repeats = 0;
};

// The assembly of `assembly` reaching `target` along the axis at
// `font_size`, the extenders repeated as few times as suffice (at most
// kAssemblyMaxRepeats). None past the glyph budget (warnings.over_budget).
std::optional<GlyphAssemblyRun> glyph_assembly(const font::Font& font,
                                               const font::MathGlyphAssembly& assembly, bool vertical,
                                               Abs target, Abs font_size, GlyphStretchWarnings& warnings);

// The outcome of stretching a glyph.
struct GlyphStretch {
    enum class Kind : std::uint8_t {
        Unchanged,  // large enough already, or nothing to stretch with
        Variant,    // one glyph replaces the run
        Assembly,   // `assembly` replaces the run
    };
    Kind kind = Kind::Unchanged;
    // Variant: the glyph and its advances in em (y: from the vertical
    // metrics, 0 without them).
    std::uint16_t glyph = 0;
    double x_advance = 0;
    double y_advance = 0;
    GlyphAssemblyRun assembly;
    GlyphStretchWarnings warnings;
};

// Stretches `glyph` (currently `current` along the axis) to `target` with
// `short_fall`, at `font_size`.
GlyphStretch glyph_stretch(const font::Font& font, std::uint16_t glyph, bool vertical, Abs current,
                           Abs target, Abs short_fall, Abs font_size);

}  // namespace morla_layout::math
