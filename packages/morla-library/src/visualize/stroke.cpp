// Strokes: equality, hashing, the folds, resolution into fixed strokes, the
// casts of strokes and dash patterns, and the `stroke` constructor.
#include "morla_library/visualize/stroke.hpp"

#include <cmath>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::visualize {

// Carries strokes from script values to a drawable form. Casts turn a length, paint, dictionary or
// existing stroke into a Stroke whose parts may be unset, and folds fill unset parts from an outer
// stroke. Resolution turns em lengths into absolute ones with a font size, giving an AbsStroke,
// and stroke_resolve_with_default fills the remaining gaps to give a FixedStroke. Equality and
// hashing of a Stroke skip the same data, so they must change together. For the dash, unset, none
// and a pattern are three separate states that these steps keep apart.
void FixedStroke::hash_into(morla_utils::Hasher& h) const {
    paint_hash(paint, h);
    thickness.hash_into(h);
    h.write_u8(static_cast<std::uint8_t>(cap));
    h.write_u8(static_cast<std::uint8_t>(join));
    // The size is shifted by one so that 0 is free to mean no dash: an empty pattern writes 1 and
    // a two-entry pattern writes 3.
    h.write_usize(dash ? dash->array.size() + 1 : 0);
    if (dash) {
        for (layout::Abs d : dash->array) d.hash_into(h);
        dash->phase.hash_into(h);
    }
    h.write_f64(miter_limit);
}

// The stroke to start from when nothing is set: 1pt thick, butt caps, miter joins, no dash and a
// miter limit of 4. The constructor's parameter docs quote these same defaults, so a change here
// needs one there.
FixedStroke FixedStroke::layout_default() {
    return FixedStroke{Paint(Color()),  layout::Abs::pt(1.0), LineCap::Butt,
                       LineJoin::Miter, std::nullopt,         4.0};
}

// Being inline, this namespace lets code outside reach its members without naming it, as the calls
// to visualize::stroke_repr further down do.
inline namespace stroke {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
using diag::HintedResult;
using diag::HintedString;
using diag::SourceResult;
using fnd::Value;
using fnd::ValueKind;
using fnd::dict::Dict;
using layout::Abs;
using layout::Length;
using morla_utils::err;

// The position in this table is the numeric value of the LineCap. line_cap_name indexes by it and
// smart_named casts the index back, so the order must follow the enum, and kCapDocs must stay
// parallel.
constexpr std::string_view kCapNames[] = {"butt", "round", "square"};
constexpr std::string_view kCapDocs[] = {"Square stroke cap with the edge at the stroke's end point.",
                                         "Circular stroke cap centered at the stroke's end point.",
                                         "Square stroke cap centered at the stroke's end point."};
// Indexed by the value of LineJoin in the same way; the static_assert near the end of the file
// pins those values to 0, 1 and 2.
constexpr std::string_view kJoinNames[] = {"miter", "round", "bevel"};
constexpr std::string_view kJoinDocs[] = {
    "Segments are joined with sharp edges. Sharp bends exceeding the miter\nlimit are bevelled instead.",
    "Segments are joined with circular corners.",
    "Segments are joined with a bevel (a straight edge connecting the butts\nof the joined segments)."};
// These must be the same keys that stroke_from_dict removes, because they are handed to the final
// check there.
constexpr std::string_view kStrokeKeys[] = {"paint", "thickness", "cap", "join", "dash", "miter-limit"};

// The named dash patterns: (name, entries as point lengths, 0 meaning a dot).
struct NamedDash {
    std::string_view name;
    std::string_view docs;
    std::initializer_list<double> entries;
};
// The solid entry has no lengths, so it becomes an empty pattern. That pattern sums to 0, fails
// drawable and ends up as no dash, yet until then it counts as a set value and overrides an outer
// dash in a fold.
const NamedDash kNamedDashes[] = {
    {"solid", "`{()}`", {}},
    {"dotted", "`{(\"dot\", 2pt)}`", {0, 2}},
    {"densely-dotted", "`{(\"dot\", 1pt)}`", {0, 1}},
    {"loosely-dotted", "`{(\"dot\", 4pt)}`", {0, 4}},
    {"dashed", "`{(3pt, 3pt)}`", {3, 3}},
    {"densely-dashed", "`{(3pt, 2pt)}`", {3, 2}},
    {"loosely-dashed", "`{(3pt, 6pt)}`", {3, 6}},
    {"dash-dotted", "`{(3pt, 2pt, \"dot\", 2pt)}`", {3, 2, 0, 2}},
    {"densely-dash-dotted", "`{(3pt, 1pt, \"dot\", 1pt)}`", {3, 1, 0, 1}},
    {"loosely-dash-dotted", "`{(3pt, 4pt, \"dot\", 4pt)}`", {3, 4, 0, 4}},
};

// Builds the list of accepted values for a named enum, one entry per name with its doc text, for
// use in error messages and parameter info. The shared N makes the compiler reject tables of
// different lengths.
template <std::size_t N>
cast::AcceptedTypes names_info(const std::string_view (&names)[N], const std::string_view (&docs)[N],
                               bool with_auto) {
    std::vector<cast::AcceptedTypes> items;
    for (std::size_t i = 0; i < N; ++i)
        items.push_back(cast::AcceptedTypes::of_value(Value::from_str(names[i]), docs[i]));
    if (with_auto) items.push_back(cast::AcceptedTypes::of_type(ty::kAutoType));
    return cast::AcceptedTypes::union_of(std::move(items));
}

// Reads auto as an empty optional, meaning the part stays unset, and a known name as the
// enumerator whose value is its table index: "round" in kCapNames is found at 1 and becomes the
// LineCap with value 1. An unknown string falls through to the same error as a value of another
// type.
template <class E, std::size_t N>
HintedResult<std::optional<E>> smart_named(Value v, const std::string_view (&names)[N],
                                           const std::string_view (&docs)[N]) {
    if (v.is_auto()) return std::optional<E>();
    if (v.is(ValueKind::Str)) {
        for (std::size_t i = 0; i < N; ++i)
            if (v.as_str().view() == names[i]) return std::optional<E>(static_cast<E>(i));
    }
    return err(cast::expected_found_error(names_info(names, docs, true), v));
}

// 0 for what is not finite; a NaN sum counts as 0.
Abs resolve_length(const Length& l, Abs font_size) {
    // Without an em part the font size is not read, which lets stroke_resolve_lengths pass a zero
    // size for such strokes.
    if (l.em.is_zero()) return l.abs;
    // With a 12pt font, 1pt + 0.5em gives 6pt for the product and 7pt for the sum.
    double product = l.em.get() * font_size.to_raw();
    if (!std::isfinite(product)) product = 0.0;
    // Just a NaN is replaced here. An infinite absolute part still comes through, which is why
    // drawable tests its entries for finiteness again.
    const double sum = l.abs.to_raw() + product;
    return Abs::raw(std::isnan(sum) ? 0.0 : sum);
}

// Compares patterns entry by entry. Two dots are equal whatever their length fields hold, since a
// dot's length comes from the stroke's thickness later; stroke_hash likewise leaves out the length
// of a dot.
bool dash_eq(const DashPattern& a, const DashPattern& b) {
    if (a.array.size() != b.array.size() || !(a.phase == b.phase)) return false;
    for (std::size_t i = 0; i < a.array.size(); ++i) {
        if (a.array[i].is_dot != b.array[i].is_dot) return false;
        if (!a.array[i].is_dot && !(a.array[i].length == b.array[i].length)) return false;
    }
    return true;
}

// Whether a pattern can be drawn: finite, none negative, not all zero.
bool drawable(const FixedDashPattern& d) {
    double total = 0.0;
    for (Abs a : d.array) {
        const double v = a.to_raw();
        if (!std::isfinite(v) || v < 0.0) return false;
        total += v;
    }
    // A total of 0 would mean a pattern that makes no progress along the line. The dotted entries
    // {0, 2} pass even for a stroke of zero thickness because the gap still adds 2pt.
    return total > 0.0 && std::isfinite(d.phase.to_raw());
}

}  // namespace

// Tells whether resolving the stroke needs a font size. It has to look at the same lengths that
// resolution converts: the thickness, the dash phase and the dash entries that are not dots. If a
// new length part were left out here, its em share would be resolved against a size of zero.
bool stroke_uses_em(const Stroke& s) {
    if (s.thickness && !s.thickness->em.is_zero()) return true;
    // The first test asks whether the dash is set, the second whether it is a pattern and not
    // none.
    if (s.dash && *s.dash) {
        const DashPattern& d = **s.dash;
        if (!d.phase.em.is_zero()) return true;
        for (const DashItem& i : d.array)
            if (!i.is_dot && !i.length.em.is_zero()) return true;
    }
    return false;
}

std::string_view line_cap_name(LineCap cap) noexcept { return kCapNames[static_cast<std::size_t>(cap)]; }
std::string_view line_join_name(LineJoin join) noexcept { return kJoinNames[static_cast<std::size_t>(join)]; }

// ---- equality, hashing --------------------------------------------------------------

bool stroke_eq(const Stroke& a, const Stroke& b) {
    if (!optional_paint_eq(a.paint, b.paint)) return false;
    if (a.thickness != b.thickness || a.cap != b.cap || a.join != b.join) return false;
    // The outer optional separates an unset dash from a set one, the inner separates none from a
    // pattern. Both levels must agree before the patterns themselves may be dereferenced.
    if (a.dash.has_value() != b.dash.has_value()) return false;
    if (a.dash) {
        if (a.dash->has_value() != b.dash->has_value()) return false;
        if (a.dash->has_value() && !dash_eq(**a.dash, **b.dash)) return false;
    }
    return a.miter_limit == b.miter_limit;
}

// Writes a presence flag ahead of each part, so that a stroke with just a cap and one with just a
// join of the same numeric value feed different input. Parts go in a fixed order, and changing it
// changes the hashes.
void stroke_hash(const Stroke& s, morla_utils::Hasher& h) {
    h.write_usize(s.paint ? 1 : 0);
    if (s.paint) paint_hash(*s.paint, h);
    h.write_usize(s.thickness ? 1 : 0);
    if (s.thickness) s.thickness->hash_into(h);
    h.write_usize(s.cap ? 1 : 0);
    if (s.cap) h.write_u8(static_cast<std::uint8_t>(*s.cap));
    h.write_usize(s.join ? 1 : 0);
    if (s.join) h.write_u8(static_cast<std::uint8_t>(*s.join));
    // Three states share one number: 0 for unset, 1 for none and 2 for a pattern. Strokes that
    // stroke_eq tells apart by their dash state thus differ here as well.
    h.write_usize(s.dash ? (s.dash->has_value() ? 2 : 1) : 0);
    if (s.dash && s.dash->has_value()) {
        const DashPattern& d = **s.dash;
        h.write_usize(d.array.size());
        for (const DashItem& item : d.array) {
            h.write_bool(item.is_dot);
            if (!item.is_dot) item.length.hash_into(h);
        }
        d.phase.hash_into(h);
    }
    h.write_usize(s.miter_limit ? 1 : 0);
    if (s.miter_limit) s.miter_limit->hash_into(h);
}

// ---- folds ---------------------------------------------------------------------------

Stroke stroke_fold(Stroke inner, const Stroke& outer) {
    if (!inner.paint) inner.paint = outer.paint;
    if (!inner.thickness) inner.thickness = outer.thickness;
    if (!inner.cap) inner.cap = outer.cap;
    if (!inner.join) inner.join = outer.join;
    // The dash is taken as a whole, without mixing entries or phase. An inner dash of none counts
    // as set, so it switches off an outer pattern.
    if (!inner.dash) inner.dash = outer.dash;
    if (!inner.miter_limit) inner.miter_limit = outer.miter_limit;
    return inner;
}

// Merges two strokes when both are present and otherwise keeps the inner value. An inner none
// therefore stays none, even over a present outer stroke.
std::optional<Stroke> fold_optional_stroke_lib(std::optional<Stroke> inner,
                                               const std::optional<Stroke>& outer) {
    if (inner && outer) return stroke_fold(std::move(*inner), *outer);
    return inner;
}

// An unset inner value stays unset here, and the outer one is not consulted for it. When both are
// set, the result is set too, possibly to none.
SmartOptionalStroke fold_smart_optional_stroke(SmartOptionalStroke inner, const SmartOptionalStroke& outer) {
    if (inner && outer) return fold_optional_stroke_lib(std::move(*inner), *outer);
    return inner;
}

// Unlike fold_smart_optional_stroke, an unset inner side takes the outer value as it is, including
// none. A side explicitly set to none still stays none.
StrokeSideValue fold_stroke_side(StrokeSideValue inner, const StrokeSideValue& outer) {
    if (!inner) return outer;
    if (outer) return fold_optional_stroke_lib(std::move(*inner), *outer);
    return inner;
}

Stroke fold_stroke_from_styles(const fnd::styles::StyleChain& chain,
                               const fnd::content::ElementRecord& element, std::uint8_t field,
                               const Stroke& default_value) {
    // The lambda gives style_chain_fold the merge rule, so strokes from the chain combine part by
    // part through stroke_fold instead of replacing one another whole.
    return fnd::styles::style_chain_fold<Stroke>(
        chain, element, field, default_value,
        [](Stroke inner, const Stroke& outer) { return stroke_fold(std::move(inner), outer); });
}

// ---- resolution -------------------------------------------------------------------------

AbsDashPattern dash_pattern_resolve(const DashPattern& d, Abs font_size) {
    // Turns the em lengths of a pattern into absolute ones. Dots keep their flag and get a
    // placeholder length of zero, because the final thickness is not known until
    // stroke_resolve_with_default.
    AbsDashPattern out;
    out.array.reserve(d.array.size());
    for (const DashItem& i : d.array)
        out.array.push_back({i.is_dot, i.is_dot ? Abs() : resolve_length(i.length, font_size)});
    out.phase = resolve_length(d.phase, font_size);
    return out;
}

// Resolves the lengths and copies the other parts, leaving unset parts unset so that a default can
// still fill them. The font size matters just when stroke_uses_em holds for the stroke.
AbsStroke stroke_resolve_with_font_size(const Stroke& s, Abs font_size) {
    AbsStroke out;
    out.paint = s.paint;
    if (s.thickness) out.thickness = resolve_length(*s.thickness, font_size);
    out.cap = s.cap;
    out.join = s.join;
    if (s.dash) {
        if (*s.dash) {
            out.dash = std::optional<AbsDashPattern>(dash_pattern_resolve(**s.dash, font_size));
        } else {
            // The empty optional is spelled with its type so that the outer level becomes set
            // while the inner stays empty, which means none. Assigning a bare nullopt would clear
            // the outer level and turn none into unset.
            out.dash = std::optional<AbsDashPattern>();
        }
    }
    out.miter_limit = s.miter_limit;
    return out;
}

// Does the same conversion as stroke_resolve_lengths but keeps the Stroke type, so the result can
// still be folded while it no longer depends on the font size of this chain.
Stroke stroke_lengths_absolute(Stroke s, const fnd::styles::StyleChain& chain) {
    // Returning early also spares the style lookup below for strokes given in absolute lengths.
    if (!stroke_uses_em(s)) return s;
    const Abs size = fnd::element::get_from_styles<text::TextElem, text::TextElem::kSize>(chain).abs;
    if (s.thickness) *s.thickness = Length::from_abs(resolve_length(*s.thickness, size));
    if (s.dash && *s.dash) {
        DashPattern& d = **s.dash;
        // Dots have no length of their own to convert, and skipping them matches stroke_uses_em.
        for (DashItem& i : d.array)
            if (!i.is_dot) i.length = Length::from_abs(resolve_length(i.length, size));
        d.phase = Length::from_abs(resolve_length(d.phase, size));
    }
    return s;
}

AbsStroke stroke_resolve_lengths(const Stroke& s, const fnd::styles::StyleChain& chain) {
    // The font size is looked up only when a length needs it.
    const Abs size = stroke_uses_em(s)
                         ? fnd::element::get_from_styles<text::TextElem, text::TextElem::kSize>(chain).abs
                         : Abs();
    // The zero size passed for a stroke without em parts has no effect, since resolve_length
    // returns the absolute part before reading it.
    return stroke_resolve_with_font_size(s, size);
}

// Overlays the set parts of s on the default d and gives a stroke with nothing left open. An unset
// dash keeps the default's pattern, whose dots were already turned into lengths and do not follow
// a new thickness.
FixedStroke stroke_resolve_with_default(AbsStroke s, FixedStroke d) {
    FixedStroke out = std::move(d);
    // The thickness has to be settled before the dash, because dots below take their length from
    // it.
    if (s.thickness) out.thickness = *s.thickness;
    if (s.dash) {
        if (!*s.dash) {
            out.dash.reset();
        } else {
            FixedDashPattern pattern;
            pattern.array.reserve((*s.dash)->array.size());
            // A dot becomes a dash as long as the stroke is thick. The dotted pattern on a 3pt
            // stroke turns into {3pt, 2pt}, and on the default 1pt into {1pt, 2pt}.
            for (const AbsDashItem& i : (*s.dash)->array)
                pattern.array.push_back(i.is_dot ? out.thickness : i.length);
            pattern.phase = (*s.dash)->phase;
            out.dash = std::move(pattern);
        }
    }
    // A pattern that cannot be drawn is drawn solid.
    if (out.dash && !drawable(*out.dash)) out.dash.reset();
    if (s.paint) out.paint = std::move(*s.paint);
    if (s.cap) out.cap = *s.cap;
    if (s.join) out.join = *s.join;
    if (s.miter_limit) out.miter_limit = s.miter_limit->get();
    return out;
}

// ---- casts --------------------------------------------------------------------------------

cast::AcceptedTypes dash_pattern_cast_info() {
    std::vector<cast::AcceptedTypes> items;
    for (const NamedDash& n : kNamedDashes)
        items.push_back(cast::AcceptedTypes::of_value(Value::from_str(n.name), n.docs));
    items.push_back(cast::AcceptedTypes::of_type(ty::kArrayType));
    items.push_back(cast::AcceptedTypes::of_type(ty::kDictType));
    return cast::AcceptedTypes::union_of(std::move(items));
}

// Reads one entry of a pattern: a length as it is, em part included, or the string "dot". The sign
// is not checked here; a negative length is caught by drawable, which makes the stroke solid.
HintedResult<DashItem> dash_length_from_value(Value v) {
    if (v.is(ValueKind::Length)) return DashItem{false, v.as_length()};
    if (v.is(ValueKind::Str) && v.as_str().view() == "dot") return DashItem{true, Length()};
    return err(cast::expected_found_error(
        cast::AcceptedTypes::union_of({cast::AcceptedTypes::of_value(Value::from_str("dot")),
                                       cast::AcceptedTypes::of_type(ty::kLengthType)}),
        v));
}

// Converts entry by entry and stops with the error of the first entry that does not fit. An empty
// array is accepted and later drawn solid.
HintedResult<std::vector<DashItem>> dash_array_from_value(Value v) {
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    std::vector<DashItem> out;
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
        MORLA_TRY_ASSIGN(DashItem d, dash_length_from_value(item));
        out.push_back(d);
    }
    return out;
}

// Accepts a known name, an array of entries or a dictionary with an array and an optional phase.
// Names and plain arrays start at phase zero. A string that matches no name falls through to the
// error at the end.
HintedResult<DashPattern> dash_pattern_from_value(Value v) {
    if (v.is(ValueKind::Str)) {
        for (const NamedDash& n : kNamedDashes) {
            if (v.as_str().view() != n.name) continue;
            DashPattern d;
            // An entry of 0 in the table stands for a dot, so "dotted" with {0, 2} becomes a dot
            // followed by a 2pt length.
            for (double e : n.entries)
                d.array.push_back(e == 0 ? DashItem{true, Length()}
                                         : DashItem{false, Length::from_abs(Abs::pt(e))});
            return d;
        }
    }
    if (v.is(ValueKind::Array)) {
        MORLA_TRY_ASSIGN(std::vector<DashItem> items, dash_array_from_value(std::move(v)));
        return DashPattern{std::move(items), Length()};
    }
    if (v.is(ValueKind::Dict)) {
        // Moving out of v is fine here because this branch returns on every path, so the error at
        // the end does not see the emptied value.
        Dict d = std::move(v.as_dict());
        std::optional<Value> array = d.remove("array");
        if (!array) return err(HintedString(diag::dict_missing_key("array")));
        DashPattern out;
        MORLA_TRY_ASSIGN(out.array, dash_array_from_value(std::move(*array)));
        if (std::optional<Value> phase = d.remove("phase")) {
            if (!phase->is(ValueKind::Length)) return err(cast::expected_found_type(ty::kLengthType, *phase));
            out.phase = phase->as_length();
        }
        static constexpr std::string_view kKeys[] = {"array", "phase"};
        // Both known keys have been removed by now, so what finish receives holds just the keys
        // that were not understood. It has to come after the removals.
        MORLA_TRY(fnd::dict::finish(d, kKeys));
        return out;
    }
    return err(cast::expected_found_error(dash_pattern_cast_info(), v));
}

// Maps auto to an unset dash, none to a set but empty one and the rest to a pattern. The two empty
// results differ in which optional level is empty, and folding relies on that difference.
HintedResult<std::optional<std::optional<DashPattern>>> dash_from_value(Value v) {
    using Out = std::optional<std::optional<DashPattern>>;
    if (v.is_auto()) return Out();
    if (v.is_none()) return Out(std::optional<DashPattern>());
    bool named = false;
    if (v.is(ValueKind::Str)) {
        // Names are checked up front so that an unknown string gets the error below, which also
        // offers none and auto. The error from dash_pattern_from_value would leave those two out.
        for (const NamedDash& n : kNamedDashes) named = named || v.as_str().view() == n.name;
    }
    if (named || v.is(ValueKind::Array) || v.is(ValueKind::Dict)) {
        MORLA_TRY_ASSIGN(DashPattern d, dash_pattern_from_value(std::move(v)));
        return Out(std::optional<DashPattern>(std::move(d)));
    }
    cast::AcceptedTypes info = cast::accepted_types_union(
        dash_pattern_cast_info(), cast::accepted_types_of({&ty::kNoneType, &ty::kAutoType}));
    return err(cast::expected_found_error(info, v));
}

// Writes the dictionary form that dash_pattern_from_value reads back, with dots as strings and the
// phase present even when zero. A pattern given by name comes out as its entries, because the name
// is not stored.
Value dash_pattern_into_value(const DashPattern& d) {
    morla_utils::CowVec<Value> items;
    items.reserve(d.array.size());
    for (const DashItem& item : d.array)
        items.push_back(item.is_dot ? Value::from_str("dot") : Value::from_length(item.length));
    fnd::dict::DictMap map;
    map.insert("array", Value::from_array(std::move(items)));
    map.insert("phase", Value::from_length(d.phase));
    return Value::from_dict(Dict(std::move(map)));
}

HintedResult<std::optional<LineCap>> smart_line_cap_from_value(Value v) {
    return smart_named<LineCap>(std::move(v), kCapNames, kCapDocs);
}
HintedResult<std::optional<LineJoin>> smart_line_join_from_value(Value v) {
    return smart_named<LineJoin>(std::move(v), kJoinNames, kJoinDocs);
}

// Accepts integers as well as floats, so 4 and 4.0 give the same limit. Auto leaves the part
// unset.
HintedResult<std::optional<layout::Scalar>> smart_miter_limit_from_value(Value v) {
    if (v.is_auto()) return std::optional<layout::Scalar>();
    if (v.is(ValueKind::Int))
        return std::optional<layout::Scalar>(layout::Scalar(static_cast<double>(v.as_int())));
    // Scalar stores a NaN as 0.
    if (v.is(ValueKind::Float)) return std::optional<layout::Scalar>(layout::Scalar(v.as_float()));
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kFloatType, &ty::kAutoType}), v));
}

namespace {

HintedResult<std::optional<Length>> smart_thickness(Value v) {
    if (v.is_auto()) return std::optional<Length>();
    if (v.is(ValueKind::Length)) return std::optional<Length>(v.as_length());
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kLengthType, &ty::kAutoType}), v));
}

// The six parts from a dictionary, each key taken out in part order.
HintedResult<Stroke> stroke_from_dict(Dict d) {
    Stroke s;
    // A key set to auto and a missing key both leave the part empty, so they fold alike.
    if (auto v = d.remove("paint")) {
        MORLA_TRY_ASSIGN(s.paint, smart_paint_from_value(std::move(*v)));
    }
    if (auto v = d.remove("thickness")) {
        MORLA_TRY_ASSIGN(s.thickness, smart_thickness(std::move(*v)));
    }
    if (auto v = d.remove("cap")) {
        MORLA_TRY_ASSIGN(s.cap, smart_line_cap_from_value(std::move(*v)));
    }
    if (auto v = d.remove("join")) {
        MORLA_TRY_ASSIGN(s.join, smart_line_join_from_value(std::move(*v)));
    }
    if (auto v = d.remove("dash")) {
        MORLA_TRY_ASSIGN(s.dash, dash_from_value(std::move(*v)));
    }
    if (auto v = d.remove("miter-limit")) {
        MORLA_TRY_ASSIGN(s.miter_limit, smart_miter_limit_from_value(std::move(*v)));
    }
    // Runs last, after the six keys have been taken out, so that leftovers in the dictionary are
    // what it gets to see.
    MORLA_TRY(fnd::dict::finish(d, kStrokeKeys));
    return s;
}

}  // namespace

// Covers strokes that may be switched off with none; smart_stroke_cast_info builds on it and adds
// auto.
cast::AcceptedTypes stroke_cast_info() {
    return cast::accepted_types_union(fnd::args::StrokeCast::input(),
                                      cast::AcceptedTypes::of_type(ty::kNoneType));
}

cast::AcceptedTypes smart_stroke_cast_info() {
    return cast::accepted_types_union(stroke_cast_info(), cast::AcceptedTypes::of_type(ty::kAutoType));
}

// Chooses by the kind of value and sets as little as possible: a length gives just a thickness and
// a color, gradient or tiling just a paint, so the other parts can still be inherited through
// stroke_fold.
HintedResult<Stroke> stroke_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Length: {
            Stroke s;
            s.thickness = v.as_length();
            return s;
        }
        case ValueKind::Color:
        case ValueKind::Gradient:
        case ValueKind::Tiling: {
            Stroke s;
            MORLA_TRY_ASSIGN(Paint p, paint_from_value(std::move(v)));
            s.paint = std::move(p);
            return s;
        }
        case ValueKind::Dict:
            return stroke_from_dict(std::move(v.as_dict()));
        case ValueKind::Dyn:
            // A value made by stroke_to_value comes back here. The pointer refers into v, so the
            // stroke is copied out before v goes away; a dynamic value of another type falls to
            // the error.
            if (const auto* s = v.as_dynamic().downcast<Stroke>()) return *s;
            break;
        default:
            break;
    }
    return err(cast::expected_found_error(fnd::args::StrokeCast::input(), v));
}

HintedResult<std::optional<Stroke>> optional_stroke_from_value(Value v) {
    if (v.is_none()) return std::optional<Stroke>();
    // Tested first so that a value of the wrong type gets an error that lists none too. An
    // admitted value can still fail below, such as a dictionary with a bad cap.
    if (!fnd::args::StrokeCast::admits(v)) return err(cast::expected_found_error(stroke_cast_info(), v));
    MORLA_TRY_ASSIGN(Stroke s, stroke_from_value(std::move(v)));
    return std::optional<Stroke>(std::move(s));
}

// Consumes the shared handle through an rvalue call and hands back a plain Stroke the caller may
// change. An empty handle gives an empty result.
std::optional<Stroke> stroke_take_or_clone(std::optional<layout::SharedStroke> s) {
    if (!s) return std::nullopt;
    return std::move(*s).take_or_clone();
}

Value stroke_to_value(Stroke s) { return Value::from_dynamic(fnd::dynamic::Dynamic::make(std::move(s))); }

// Uses the short form when nothing beyond paint and thickness is set, and otherwise a dictionary
// form that lists the set parts. A stroke with a round cap alone prints as (cap: "round"), without
// mention of the unset parts.
std::string stroke_repr(const Stroke& s) {
    if (!s.cap && !s.join && !s.dash && !s.miter_limit) {
        // A stroke with no part set still needs some text, so it shows default values here.
        if (!s.paint && !s.thickness) return "1pt + black";
        if (!s.paint) return fnd::repr::length_repr(*s.thickness);
        if (!s.thickness) return paint_repr(*s.paint).to_string();
        return fnd::repr::length_repr(*s.thickness) + " + " + paint_repr(*s.paint).to_string();
    }
    std::vector<std::string> fields;
    if (s.paint) fields.push_back("paint: " + paint_repr(*s.paint).to_string());
    if (s.thickness) fields.push_back("thickness: " + fnd::repr::length_repr(*s.thickness));
    if (s.cap) fields.push_back("cap: " + fnd::repr::string_repr(line_cap_name(*s.cap)));
    if (s.join) fields.push_back("join: " + fnd::repr::string_repr(line_join_name(*s.join)));
    if (s.dash) {
        // An unset dash is left out of the text, while none is printed, since the two fold
        // differently.
        if (!*s.dash) {
            fields.push_back("dash: none");
        } else {
            const DashPattern& d = **s.dash;
            std::string f = "dash: (array: (";
            for (std::size_t i = 0; i < d.array.size(); ++i) {
                if (i) f += ", ";
                f += d.array[i].is_dot ? fnd::repr::string_repr("dot")
                                       : fnd::repr::length_repr(d.array[i].length);
            }
            f += "), phase: " + fnd::repr::length_repr(d.phase) + ")";
            fields.push_back(std::move(f));
        }
    }
    if (s.miter_limit)
        fields.push_back("miter-limit: " +
                         fnd::repr::format_float(s.miter_limit->get(), std::nullopt, true, ""));
    std::string out = "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        out += fields[i];
    }
    out += ")";
    return out;
}

// Joins a paint and a thickness into one stroke value. The other parts stay unset, so stroke_repr
// prints it in the short form with a plus sign.
Value stroke_of_paint(const Value& paint, const layout::Length& thickness) {
    Stroke s;
    // The caller has checked that `paint` is one.
    s.paint = paint_from_value(paint).value();
    s.thickness = thickness;
    return stroke_to_value(std::move(s));
}

// ---- the constructor ---------------------------------------------------------------------

namespace {

namespace native = fnd::native;
using fnd::args::Args;
using fnd::args::FnCast;

// Works in two modes. With a positional argument, that value is cast as a whole by
// stroke_from_value and the named arguments are not read; otherwise the stroke is put together
// from the named arguments, in the same part order as stroke_from_dict.
SourceResult<Value> stroke_construct_call(native::Engine&, const native::Context&, Args& args) {
    if (args.first_positional()) {
        using ValueCast = FnCast<Stroke, &stroke_from_value>;
        MORLA_TRY_ASSIGN(Stroke s, fnd::args::expect_positional<ValueCast>(args, "value"));
        return stroke_to_value(std::move(s));
    }
    Stroke s;
    MORLA_TRY_ASSIGN(
        auto paint,
        (fnd::args::take_named<FnCast<std::optional<Paint>, &smart_paint_from_value>>(args, "paint")));
    // There are two levels here: the outer says whether the argument was given, the inner is empty
    // for auto. An omitted argument and auto both leave the part unset.
    if (paint) s.paint = std::move(*paint);
    MORLA_TRY_ASSIGN(auto thickness, (fnd::args::take_named<FnCast<std::optional<Length>, &smart_thickness>>(
                                         args, "thickness")));
    if (thickness) s.thickness = *thickness;
    MORLA_TRY_ASSIGN(
        auto cap,
        (fnd::args::take_named<FnCast<std::optional<LineCap>, &smart_line_cap_from_value>>(args, "cap")));
    if (cap) s.cap = *cap;
    MORLA_TRY_ASSIGN(
        auto join,
        (fnd::args::take_named<FnCast<std::optional<LineJoin>, &smart_line_join_from_value>>(args, "join")));
    if (join) s.join = *join;
    using DashCast = FnCast<std::optional<std::optional<DashPattern>>, &dash_from_value>;
    MORLA_TRY_ASSIGN(auto dash, fnd::args::take_named<DashCast>(args, "dash"));
    // Three levels meet here. Removing the outer one, which says whether the argument was given,
    // leaves the unset, none or pattern state that Stroke stores.
    if (dash) s.dash = std::move(*dash);
    MORLA_TRY_ASSIGN(
        auto limit,
        (fnd::args::take_named<FnCast<std::optional<layout::Scalar>, &smart_miter_limit_from_value>>(
            args, "miter-limit")));
    if (limit) s.miter_limit = *limit;
    return stroke_to_value(std::move(s));
}

cast::AcceptedTypes with_auto(cast::AcceptedTypes a) {
    return cast::accepted_types_union(std::move(a), cast::AcceptedTypes::of_type(ty::kAutoType));
}

// Describes the parameters of the constructor. The names have to match the strings
// stroke_construct_call takes, and the accepted types for cap, join and dash come from the same
// tables the casts use, so a new name added there shows up here too.
std::vector<native::ParamInfo> stroke_params() {
    auto param = [](std::string_view name, cast::AcceptedTypes a, std::string_view docs, std::string_view q) {
        return native::param_positional(name, std::move(a), docs, q);
    };
    return {
        param("paint", with_auto(fnd::args::PaintCast::input()),
              "The color or gradient to use for the stroke.\n\nIf set to `{auto}`, the value is inherited, "
              "defaulting to `{black}`.",
              "Stroke::construct::paint"),
        param("thickness", with_auto(cast::AcceptedTypes::of_type(ty::kLengthType)),
              "The stroke's thickness.\n\nIf set to `{auto}`, the value is inherited, defaulting to `{1pt}`.",
              "Stroke::construct::thickness"),
        param("cap", names_info(kCapNames, kCapDocs, true),
              "How the ends of the stroke are rendered.\n\nIf set to `{auto}`, the value is inherited, "
              "defaulting to\n`{\"butt\"}`.",
              "Stroke::construct::cap"),
        param("join", names_info(kJoinNames, kJoinDocs, true),
              "How sharp turns are rendered.\n\nIf set to `{auto}`, the value is inherited, defaulting "
              "to\n`{\"miter\"}`.",
              "Stroke::construct::join"),
        param(
            "dash",
            cast::accepted_types_union(dash_pattern_cast_info(),
                                       cast::accepted_types_of({&ty::kNoneType, &ty::kAutoType})),
            "The dash pattern to use.\n\nIf set to `{auto}`, the value is inherited, defaulting to `{none}`.",
            "Stroke::construct::dash"),
        param(
            "miter-limit", with_auto(cast::AcceptedTypes::of_type(ty::kFloatType)),
            "Number at which protruding sharp bends are rendered with a bevel\ninstead or a miter join: the "
            "maximum ratio between the\ncorner's protrusion length and the stroke's thickness. Only "
            "applicable "
            "if `join` is \"miter\".\n\nIf set to `{auto}`, the value is inherited, defaulting to `{4.0}`.",
            "Stroke::construct::miter_limit"),
    };
}

cast::AcceptedTypes returns_stroke() { return cast::AcceptedTypes::of_type(ty::kStrokeType); }

}  // namespace

// Parameter and return info are given as function pointers, so those lists are built when asked
// for and not while this object is initialized.
const native::NativeFuncRecord kStrokeConstruct = {
    .call = &stroke_construct_call,
    .name = "stroke",
    .title = "Construct",
    .docs =
        "Converts a value to a stroke or constructs a stroke with the given\nparameters.\n\nConversion "
        "is usually automatic: a length, a color or a dictionary is a stroke where a stroke is expected.",
    .source_path = "visualize/stroke",
    .qualified_name = "Stroke::construct",
    .params = &stroke_params,
    .returns = &returns_stroke,
};

// The record has static storage, so the pointer stays valid for the rest of the program and the
// caller must not free it.
const native::NativeFuncRecord* stroke_constructor() noexcept { return &kStrokeConstruct; }

}  // namespace stroke

}  // namespace morla_library::visualize

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<visualize::Stroke>::type() { return ty::kStrokeType; }

morla_utils::CompactStr DynamicTraits<visualize::Stroke>::repr(const visualize::Stroke& s) {
    return morla_utils::CompactStr(visualize::stroke_repr(s));
}

// Gives access to the parts by the names that the dictionary form uses. An unset part reads as
// auto, while a name that is not a part gives an empty optional, so the caller can tell the two
// apart.
std::optional<Value> DynamicTraits<visualize::Stroke>::field(const visualize::Stroke& s,
                                                             std::string_view name) {
    if (name == "paint") return s.paint ? visualize::paint_to_value(*s.paint) : Value::auto_();
    if (name == "thickness") return s.thickness ? Value::from_length(*s.thickness) : Value::auto_();
    if (name == "cap") return s.cap ? Value::from_str(visualize::line_cap_name(*s.cap)) : Value::auto_();
    if (name == "join") return s.join ? Value::from_str(visualize::line_join_name(*s.join)) : Value::auto_();
    if (name == "dash") {
        // Auto, none and the dictionary mirror the three dash states, and dash_from_value turns
        // them back into the same states.
        if (!s.dash) return Value::auto_();
        if (!s.dash->has_value()) return Value::none();
        const visualize::DashPattern& d = **s.dash;
        Array items;
        items.reserve(d.array.size());
        for (const visualize::DashItem& item : d.array) {
            items.push_back(item.is_dot ? Value::from_str("dot") : Value::from_length(item.length));
        }
        dict::DictMap map;
        // This dictionary has the same shape as the one from dash_pattern_into_value, so the two
        // should change together.
        map.insert("array", Value::from_array(std::move(items)));
        map.insert("phase", Value::from_length(d.phase));
        return Value::from_dict(dict::Dict(std::move(map)));
    }
    if (name == "miter-limit") {
        return s.miter_limit ? Value::from_float(s.miter_limit->get()) : Value::auto_();
    }
    return std::nullopt;
}

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::field_value {

// Passing s by value to stroke_to_value makes a copy, so the field itself is left unchanged.
Value FieldValue<visualize::Stroke>::into_value(const visualize::Stroke& s) {
    return visualize::stroke_to_value(s);
}

}  // namespace morla_library::foundations::field_value

// The names of LineJoin, as settings spell them.
namespace morla_library::foundations::enums {
namespace {
// An entry's position is the value of its LineJoin, and the names repeat those in kJoinNames, so
// both tables must be edited together.
constexpr EnumEntry kLineJoin[] = {
    {"miter", "Sharp edges; bends beyond the miter limit are bevelled."},
    {"round", "Circular corners."},
    {"bevel", "A straight edge connecting the butts of the joined segments."},
};
}  // namespace
// Reordering the enumerators breaks the build here instead of silently pairing names with the
// wrong joins, both in kLineJoin and in kJoinNames. It does not notice a newly added enumerator.
static_assert(static_cast<int>(visualize::LineJoin::Miter) == 0 &&
              static_cast<int>(visualize::LineJoin::Round) == 1 &&
              static_cast<int>(visualize::LineJoin::Bevel) == 2);
template <>
std::span<const EnumEntry> enum_entries<visualize::LineJoin>() noexcept {
    // The span points into a constant with static storage, so it may be kept without copying the
    // entries.
    return kLineJoin;
}
}  // namespace morla_library::foundations::enums
