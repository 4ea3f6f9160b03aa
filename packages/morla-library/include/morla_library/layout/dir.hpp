#pragma once
// Directions, and the small conversions that turn style settings into what
// layout needs: the text direction of a style chain, alignments fixed for
// it, the top and bottom edges of a line of text, relative lengths with
// their font-relative parts resolved, and the fold of justification limits.
// None of them fails on user input.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::layout {

// ---- directions -------------------------------------------------------------------

// The four directions in which content runs; ltr and ttb are positive (they
// run along their axis's coordinate).
enum class Dir : std::uint8_t { Ltr = 0, Rtl = 1, Ttb = 2, Btt = 3 };

constexpr bool dir_is_positive(Dir d) noexcept { return d == Dir::Ltr || d == Dir::Ttb; }
constexpr bool dir_is_horizontal(Dir d) noexcept { return d == Dir::Ltr || d == Dir::Rtl; }
// "ltr", "rtl", "ttb", "btt".
std::string_view dir_name(Dir d) noexcept;

// A direction value, and the direction inside one (or null).
foundations::Value dir_value(Dir d);
const Dir* value_as_dir(const foundations::Value& v) noexcept;

// The `dir` setting of text: auto, or a horizontal direction. A vertical one
// fails with "text direction must be horizontal"; any other value with the
// cast error naming direction and auto.
using TextDir = foundations::smart::Smart<Dir>;
diag::HintedResult<TextDir> text_dir_from_value(foundations::Value v);

// Binds `ltr`, `rtl`, `ttb`, `btt`: the global scope and the type's scope
// both hold them.
void define_dir_values(foundations::scope::Scope& s);

// The four directions, then the methods of the direction type: `from` and
// `to` (by side), `axis`, `sign`, `start` and `end` (the alignments of its
// end points), `inv`.
foundations::scope::Scope dir_scope();

// The four sides of a rectangle, in the order of `Sides`.
enum class Side : std::uint8_t { Left = 0, Top = 1, Right = 2, Bottom = 3 };

constexpr Dir dir_inv(Dir d) noexcept { return static_cast<Dir>(static_cast<std::uint8_t>(d) ^ 1u); }
// The direction that starts at a side, and the one that ends there.
Dir dir_from_side(Side s) noexcept;
inline Dir dir_to_side(Side s) noexcept { return dir_inv(dir_from_side(s)); }

// `left`, `top`, `right` or `bottom` as a side; any other alignment fails
// with "cannot convert this alignment to a side", another value with the
// cast error naming alignment.
diag::HintedResult<Side> side_from_alignment(foundations::Value v);

// The direction text runs in under the chain: its newest `dir` when set and
// not auto, else right to left for a right-to-left `lang` (default "en"),
// else left to right.
Dir text_dir_from_styles(const foundations::styles::StyleChain& styles);

// ---- alignments fixed for the text direction ---------------------------------------

// An alignment fixed on one axis.
enum class AxisAlignment : std::uint8_t { Start = 0, Center = 1, End = 2 };

// A horizontal alignment at an edge: no center.
enum class OuterHAlignment : std::uint8_t { Start = 0, Left = 1, Right = 2, End = 3 };
// A vertical alignment at an edge: no horizon.
enum class OuterVAlignment : std::uint8_t { Top = 0, Bottom = 1 };

// Where a number sits (of pages and equations): a horizontal part, a
// vertical part, or both; the layouter completes a missing part.
struct NumberAlignment {
    std::optional<HAlignment> x;
    std::optional<VAlignment> y;
    friend constexpr bool operator==(const NumberAlignment&, const NumberAlignment&) noexcept = default;
};

struct ResolvedAlignment {
    AxisAlignment x;
    AxisAlignment y;
    friend constexpr bool operator==(const ResolvedAlignment&, const ResolvedAlignment&) noexcept = default;
};

// Both components fixed for the text direction of the styles; an absent
// horizontal part counts as start, an absent vertical one as top.
ResolvedAlignment alignment_resolve(const Alignment& alignment,
                                    const foundations::styles::StyleChain& styles);
// Left is Start and right End always; start and end follow the direction.
AxisAlignment outer_alignment_resolve(OuterHAlignment alignment,
                                      const foundations::styles::StyleChain& styles);
// The same two with the direction already known.
ResolvedAlignment alignment_resolve_in(const Alignment& alignment, Dir dir) noexcept;
AxisAlignment outer_alignment_resolve_in(OuterHAlignment alignment, Dir dir) noexcept;

// ---- text edges ---------------------------------------------------------------------

using foundations::cast::TopEdge;
using foundations::cast::TopEdgeMetric;
using foundations::enums::BottomEdge;
using foundations::enums::BottomEdgeMetric;

// What edge resolution reads of a font: the vertical metrics as fractions of
// the em.
struct FontEdgeMetrics {
    double units_per_em = 1000.0;
    Em ascender;
    Em cap_height;
    Em x_height;
    Em descender;  // below the baseline: usually negative
};

// A glyph's bounding box, vertical part, in font units (y upwards).
struct GlyphBox {
    double top = 0.0;
    double bottom = 0.0;
};

// What the `bounds` edges measure: nothing, a glyph of the font (by id), or
// a laid-out frame (its baseline, when it has one, and its height).
struct EdgeGlyph {
    std::uint16_t id = 0;
};
struct EdgeFrame {
    std::optional<Abs> baseline;
    Abs height;
};
using EdgeBounds = std::variant<std::monostate, EdgeGlyph, EdgeFrame>;

// The top and bottom edge from the baseline, top upwards and bottom
// downwards. `glyph_box` is the box of the glyph of `bounds` (none: the
// glyph has no outline); it is read only for a glyph and a bounds edge.
std::pair<Abs, Abs> text_edge_resolve_with(const FontEdgeMetrics& font, const TopEdge& top,
                                           const BottomEdge& bottom, Abs font_size, const EdgeBounds& bounds,
                                           const std::optional<GlyphBox>& glyph_box);

// A font that edge resolution can read: its metrics and the boxes of glyphs.
template <class F>
concept EdgeFont = requires(const F& font, std::uint16_t glyph) {
    { font.edge_metrics() } -> std::convertible_to<FontEdgeMetrics>;
    { font.glyph_box(glyph) } -> std::convertible_to<std::optional<GlyphBox>>;
};

constexpr bool top_edge_is_bounds(const TopEdge& e) noexcept {
    const TopEdgeMetric* m = std::get_if<TopEdgeMetric>(&e);
    return m && *m == TopEdgeMetric::Bounds;
}
constexpr bool bottom_edge_is_bounds(const BottomEdge& e) noexcept {
    const BottomEdgeMetric* m = std::get_if<BottomEdgeMetric>(&e);
    return m && *m == BottomEdgeMetric::Bounds;
}

// The edges for a font: the glyph's box is looked up once, and only when an
// edge measures bounds.
template <EdgeFont F>
std::pair<Abs, Abs> text_edge_resolve(const F& font, const TopEdge& top, const BottomEdge& bottom,
                                      Abs font_size, const EdgeBounds& bounds) {
    std::optional<GlyphBox> box;
    if (const EdgeGlyph* g = std::get_if<EdgeGlyph>(&bounds)) {
        if (top_edge_is_bounds(top) || bottom_edge_is_bounds(bottom)) box = font.glyph_box(g->id);
    }
    return text_edge_resolve_with(font.edge_metrics(), top, bottom, font_size, bounds, box);
}

// ---- relative lengths ---------------------------------------------------------------

// Each font-relative part turned into an absolute one at the effective font
// size of the styles; the ratios pass through.
std::pair<Rel, Rel> rel_axes_resolve(const std::pair<Rel, Rel>& rels,
                                     const foundations::styles::StyleChain& styles);
// One relative length at a known font size.
Rel rel_resolve_at(const Rel& rel, Abs font_size) noexcept;

// ---- justification limits -------------------------------------------------------------

template <class T>
struct MinMax {
    T min;
    T max;
    friend constexpr bool operator==(const MinMax&, const MinMax&) noexcept = default;
};

// The paragraph's `justification-limits`: how far word spacing (relative to
// the normal space) and tracking may shrink and stretch; unset parts take
// the paragraph's defaults.
struct JustificationLimits {
    std::optional<MinMax<Rel>> spacing;
    std::optional<MinMax<Length>> tracking;
    friend constexpr bool operator==(const JustificationLimits&,
                                     const JustificationLimits&) noexcept = default;
};

// Each part from the newer value when it has one, else from the older.
JustificationLimits justification_limits_fold(JustificationLimits newer, const JustificationLimits& older);

}  // namespace morla_library::layout

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<layout::Dir> {
    static constexpr std::string_view kTypeName = "morla_library::layout::Dir";
    static const ty::TypeRecord& type();
    static morla_utils::CompactStr repr(layout::Dir d);
    static void hash(layout::Dir d, morla_utils::Hasher& h) { h.write_u8(static_cast<std::uint8_t>(d)); }
};
}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<layout::OuterVAlignment> {
    static foundations::Value into_value(layout::OuterVAlignment a);
    static void hash(layout::OuterVAlignment a, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(a));
    }
};
template <>
struct FieldValue<layout::HAlignment> {
    static foundations::Value into_value(layout::HAlignment h);
    static void hash(layout::HAlignment h, morla_utils::Hasher& hasher) {
        hasher.write_u8(static_cast<std::uint8_t>(h));
    }
};
template <>
struct FieldValue<layout::OuterHAlignment> {
    static foundations::Value into_value(layout::OuterHAlignment a);
    static void hash(layout::OuterHAlignment a, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(a));
    }
};
template <>
struct FieldValue<layout::NumberAlignment> {
    static foundations::Value into_value(const layout::NumberAlignment& a);
    static void hash(const layout::NumberAlignment& a, morla_utils::Hasher& h);
};

template <>
struct FieldValue<layout::Dir> {
    static foundations::Value into_value(layout::Dir d) { return layout::dir_value(d); }
    static void hash(layout::Dir d, morla_utils::Hasher& h) { h.write_u8(static_cast<std::uint8_t>(d)); }
};

// A metric as its name, a length as itself.
template <>
struct FieldValue<cast::TopEdge> {
    static foundations::Value into_value(const cast::TopEdge& e);
    static void hash(const cast::TopEdge& e, morla_utils::Hasher& h);
};
template <>
struct FieldValue<enums::BottomEdge> {
    static foundations::Value into_value(const enums::BottomEdge& e);
    static void hash(const enums::BottomEdge& e, morla_utils::Hasher& h);
};

}  // namespace morla_library::foundations::field_value
