#pragma once
// Stroke: how to draw a line. Every part may be unset (inherited, and at the
// end taken from a default); FixedStroke is the resolved form that frames and
// exporters draw with. Carried in values as a Dynamic. Functions live in the
// inline namespace `stroke`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/visualize/paint.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::foundations::content {
struct ElementRecord;
}

namespace morla_library::layout {
class SharedStroke;
}

namespace morla_library::visualize {

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

// One item of a dash array: a length, or a dot (the stroke's thickness,
// written "dot").
struct DashItem {
    bool is_dot = false;
    layout::Length length;
};

struct DashPattern {
    std::vector<DashItem> array;
    layout::Length phase;
};

// The same with absolute lengths ("dot" entries still open).
struct AbsDashItem {
    bool is_dot = false;
    layout::Abs length;
};

struct AbsDashPattern {
    std::vector<AbsDashItem> array;
    layout::Abs phase;
};

// The six parts of a stroke, each unset or set.
template <class L, class D>
struct StrokeParts {
    std::optional<Paint> paint;
    std::optional<L> thickness;
    std::optional<LineCap> cap;
    std::optional<LineJoin> join;
    // Outer: whether set; inner: none means a solid line.
    std::optional<std::optional<D>> dash;
    std::optional<layout::Scalar> miter_limit;
};

struct Stroke : StrokeParts<layout::Length, DashPattern> {};
// A stroke whose lengths are absolute.
struct AbsStroke : StrokeParts<layout::Abs, AbsDashPattern> {};

// The dash pattern as drawn: absolute lengths only.
struct FixedDashPattern {
    std::vector<layout::Abs> array;
    layout::Abs phase;
};

struct FixedStroke {
    Paint paint;
    layout::Abs thickness;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    std::optional<FixedDashPattern> dash;
    double miter_limit = 4.0;

    // Black, 1pt, butt cap, miter join, solid, miter limit 4.
    static FixedStroke layout_default();
    void hash_into(morla_utils::Hasher& h) const;
};

inline namespace stroke {

std::string_view line_cap_name(LineCap cap) noexcept;     // "butt", "round", "square"
std::string_view line_join_name(LineJoin join) noexcept;  // "miter", "round", "bevel"

bool stroke_eq(const Stroke& a, const Stroke& b);
void stroke_hash(const Stroke& s, morla_utils::Hasher& h);

// ---- folds ------------------------------------------------------------------------
// Every part the inner stroke leaves unset comes from the outer one (a dash
// of none counts as set).
Stroke stroke_fold(Stroke inner, const Stroke& outer);
// None or a stroke: two strokes fold, otherwise the inner value.
std::optional<Stroke> fold_optional_stroke_lib(std::optional<Stroke> inner,
                                               const std::optional<Stroke>& outer);
// Auto (outer unset), none or a stroke: an inner auto hides everything older.
using SmartOptionalStroke = std::optional<std::optional<Stroke>>;
SmartOptionalStroke fold_smart_optional_stroke(SmartOptionalStroke inner, const SmartOptionalStroke& outer);
// One side of a per-side stroke (unset, none or a stroke).
using StrokeSideValue = std::optional<std::optional<Stroke>>;
StrokeSideValue fold_stroke_side(StrokeSideValue inner, const StrokeSideValue& outer);

// Walks the chain newest first over the element's field, folding each older
// stroke under the newer, then over `default_value`.
Stroke fold_stroke_from_styles(const foundations::styles::StyleChain& chain,
                               const foundations::content::ElementRecord& element, std::uint8_t field,
                               const Stroke& default_value);

// ---- resolution ---------------------------------------------------------------------
// Font-relative lengths resolved with the chain's font size.
AbsStroke stroke_resolve_lengths(const Stroke& s, const foundations::styles::StyleChain& chain);
// The same, kept as a stroke whose lengths have no font-relative part.
Stroke stroke_lengths_absolute(Stroke s, const foundations::styles::StyleChain& chain);
// Whether a length of the stroke is font-relative.
bool stroke_uses_em(const Stroke& s);
// The same with a known font size.
AbsStroke stroke_resolve_with_font_size(const Stroke& s, layout::Abs font_size);
// Every unset part from `default_value`; a dot takes the final thickness. A
// pattern that cannot be drawn (a negative or non-finite entry, or nothing
// but zeros) draws solid.
FixedStroke stroke_resolve_with_default(AbsStroke s, FixedStroke default_value);

// ---- casts ---------------------------------------------------------------------------
// A length, a paint, a dictionary of stroke keys or a stroke.
diag::HintedResult<Stroke> stroke_from_value(foundations::Value v);
// None, or what `stroke_from_value` takes.
diag::HintedResult<std::optional<Stroke>> optional_stroke_from_value(foundations::Value v);
// "length, color, gradient, tiling, dictionary, stroke, or none" (and auto).
foundations::cast::AcceptedTypes stroke_cast_info();
foundations::cast::AcceptedTypes smart_stroke_cast_info();
diag::HintedResult<std::optional<LineCap>> smart_line_cap_from_value(foundations::Value v);
diag::HintedResult<std::optional<LineJoin>> smart_line_join_from_value(foundations::Value v);
diag::HintedResult<std::optional<layout::Scalar>> smart_miter_limit_from_value(foundations::Value v);
// Unset (auto), none, or a pattern: a name, an array or a dictionary.
diag::HintedResult<std::optional<std::optional<DashPattern>>> dash_from_value(foundations::Value v);
diag::HintedResult<DashPattern> dash_pattern_from_value(foundations::Value v);
diag::HintedResult<std::vector<DashItem>> dash_array_from_value(foundations::Value v);
diag::HintedResult<DashItem> dash_length_from_value(foundations::Value v);
foundations::cast::AcceptedTypes dash_pattern_cast_info();
// A dictionary with "array" (lengths and "dot") and "phase".
foundations::Value dash_pattern_into_value(const DashPattern& d);
// Length entries and phase made absolute; dots kept.
AbsDashPattern dash_pattern_resolve(const DashPattern& d, layout::Abs font_size);

// A stroke value.
foundations::Value stroke_to_value(Stroke s);
// An owned stroke from a shared one, for turning it into a value: taken when
// the handle is the only holder, else copied; none stays none.
std::optional<Stroke> stroke_take_or_clone(std::optional<layout::SharedStroke> s);
// "1pt + red", or the fields in parentheses once it has more than those.
std::string stroke_repr(const Stroke& s);
// `paint + thickness` (either order): `paint` is a colour, gradient or tiling.
foundations::Value stroke_of_paint(const foundations::Value& paint, const layout::Length& thickness);

// `stroke` itself.
extern const foundations::native::NativeFuncRecord kStrokeConstruct;
const foundations::native::NativeFuncRecord* stroke_constructor() noexcept;

}  // namespace stroke

}  // namespace morla_library::visualize

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<visualize::Paint> {
    static Value into_value(const visualize::Paint& p) { return visualize::paint_to_value(p); }
    static bool equals(const visualize::Paint& a, const visualize::Paint& b) {
        return visualize::paint_eq(a, b);
    }
    static void hash(const visualize::Paint& p, morla_utils::Hasher& h) { visualize::paint_hash(p, h); }
};

template <>
struct FieldValue<visualize::Stroke> {
    static Value into_value(const visualize::Stroke& s);
    static bool equals(const visualize::Stroke& a, const visualize::Stroke& b) {
        return visualize::stroke_eq(a, b);
    }
    static void hash(const visualize::Stroke& s, morla_utils::Hasher& h) { visualize::stroke_hash(s, h); }
};

}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<visualize::Stroke> {
    static constexpr std::string_view kTypeName = "morla_library::visualize::Stroke";
    static const ty::TypeRecord& type();
    static morla_utils::CompactStr repr(const visualize::Stroke& s);
    static bool equals(const visualize::Stroke& a, const visualize::Stroke& b) {
        return visualize::stroke_eq(a, b);
    }
    static void hash(const visualize::Stroke& s, morla_utils::Hasher& h) { visualize::stroke_hash(s, h); }
    // `paint`, `thickness`, `cap`, `join`, `dash` and `miter-limit`.
    static std::optional<Value> field(const visualize::Stroke& s, std::string_view name);
};
}  // namespace morla_library::foundations::dynamic
