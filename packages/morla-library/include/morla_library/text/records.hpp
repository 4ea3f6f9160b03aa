#pragma once
// The records other elements write into the internal fields of the text
// style: decorations (underline, overline, strike, highlight), the shift of
// sub- and superscripts, the letter case, small capitals, the weight delta
// of strong emphasis and the italic toggle of emphasis. The edges of text
// (TopEdge, BottomEdge) are the casts' (foundations/cast.hpp, enums.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/corners.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/small_vec.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::text {

using foundations::cast::TopEdge;
using foundations::enums::BottomEdge;
using layout::Abs;

// ---- decorations ---------------------------------------------------------------

// A line's stroke has absolute lengths; parts still auto are filled when the
// line is drawn. An offset of none means the font's metric; it is positive
// downwards.
struct UnderlineLine {
    visualize::Stroke stroke;
    std::optional<Abs> offset;
    bool evade = true;
    bool background = false;
};
struct StrikethroughLine {
    visualize::Stroke stroke;
    std::optional<Abs> offset;
    bool background = false;
};
struct OverlineLine {
    visualize::Stroke stroke;
    std::optional<Abs> offset;
    bool evade = true;
    bool background = false;
};
// A background behind the text: the highlight element's resolved settings.
struct HighlightLine {
    std::optional<visualize::Paint> fill;
    layout::Sides<std::optional<visualize::Stroke>> stroke;
    TopEdge top_edge;
    BottomEdge bottom_edge;
    layout::Corners<layout::Rel> radius;
};
// The variant index is the decoration kind: 0 underline, 1 strikethrough,
// 2 overline, 3 highlight.
using DecorationLine = std::variant<UnderlineLine, StrikethroughLine, OverlineLine, HighlightLine>;

struct Decoration {
    DecorationLine line;
    // How far the line reaches beyond the run at each side (negative:
    // shorter); already absolute.
    Abs extent;
};

bool decoration_eq(const Decoration& a, const Decoration& b);
void decoration_hash(const Decoration& d, morla_utils::Hasher& h);
std::string decoration_debug(const Decoration& d);

// The `decorations` field: drawn in list order; one entry inline.
using Decorations = SmallVec<Decoration, 1>;

// ---- shifts ------------------------------------------------------------------------

enum class ShiftKind : std::uint8_t { Sub = 0, Super = 1 };

// What `sub` and `super` hand to shaping.
struct ShiftSettings {
    bool typographic = true;
    // The upward shift in em of the current size; auto: the font's metric.
    foundations::smart::Smart<double> shift;
    // The synthesized size in em of the current size; auto: the font's.
    foundations::smart::Smart<double> size;
    ShiftKind kind = ShiftKind::Sub;
    friend bool operator==(const ShiftSettings&, const ShiftSettings&) = default;
};

// ---- the other internal values --------------------------------------------------------

// Letter case applied when a paragraph collects the text.
enum class Case : std::uint8_t { Lower = 0, Upper = 1 };
// Small capitals: lower-case letters only, or all letters.
enum class Smallcaps : std::uint8_t { Minuscules = 0, All = 1 };

// Added to the font weight; summed over the chain.
struct WeightDelta {
    std::int64_t value = 0;
    friend constexpr bool operator==(WeightDelta, WeightDelta) noexcept = default;
};
// Toggles italic; combined by exclusive or over the chain.
struct ItalicToggle {
    bool value = false;
    friend constexpr bool operator==(ItalicToggle, ItalicToggle) noexcept = default;
};

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<text::Decorations> {
    static Value into_value(const text::Decorations& d);
    static bool equals(const text::Decorations& a, const text::Decorations& b);
    static void hash(const text::Decorations& d, morla_utils::Hasher& h);
    static void debug(const text::Decorations& d, std::string& out);
};
template <>
struct FieldValue<text::ShiftSettings> {
    static Value into_value(const text::ShiftSettings& s);
    static void hash(const text::ShiftSettings& s, morla_utils::Hasher& h);
};
template <>
struct FieldValue<text::Case> {
    static Value into_value(text::Case c) {
        return Value::from_str(c == text::Case::Upper ? "upper" : "lower");
    }
    static void hash(text::Case c, morla_utils::Hasher& h) { h.write_variant(static_cast<std::size_t>(c)); }
};
template <>
struct FieldValue<text::Smallcaps> {
    static Value into_value(text::Smallcaps s) {
        return Value::from_str(s == text::Smallcaps::All ? "all" : "minuscules");
    }
    static void hash(text::Smallcaps s, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(s));
    }
};
template <>
struct FieldValue<text::WeightDelta> {
    static Value into_value(text::WeightDelta d) { return Value::from_int(d.value); }
    static void hash(text::WeightDelta d, morla_utils::Hasher& h) { h.write_i64(d.value); }
};
template <>
struct FieldValue<text::ItalicToggle> {
    static Value into_value(text::ItalicToggle t) { return Value::from_bool(t.value); }
    static void hash(text::ItalicToggle t, morla_utils::Hasher& h) { h.write_bool(t.value); }
};

}  // namespace morla_library::foundations::field_value
