#pragma once
// Page margins and bleed: four optional sides and the two-sided flag, their
// casts from a relative length or a dictionary of sides, the fold of the
// margin over set rules, and the automatic margin.
#include <optional>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::layout {

// A four-sided page margin. An absent side was not given by the setting
// that produced the value. `two_sided` is absent when the setting named
// none of left, right, inside, outside; when true the left side is the
// inside (binding) margin and the right side the outside one.
template <class T>
struct Margin {
    Sides<std::optional<T>> sides;
    std::optional<bool> two_sided;
    friend bool operator==(const Margin&, const Margin&) = default;
};

// The `margin` of pages: each side absent, auto (empty) or a relative length.
using PageMargin = Margin<SmartRel>;
// The `margin` field as a whole: auto or a margin.
using SmartMargin = foundations::smart::Smart<PageMargin>;
// The `bleed` of pages: each side absent or a relative length.
using Bleed = Margin<Rel>;

// The keys of a margin or bleed dictionary, in the order the
// unexpected-key error lists them.
inline constexpr std::string_view kMarginKeys[] = {"left",   "top", "right", "bottom", "outside",
                                                   "inside", "x",   "y",     "rest"};

// Auto, a relative length for every side, or a dictionary of sides (each auto
// or a relative length).
diag::HintedResult<SmartMargin> margin_from_value(foundations::Value v);
// A relative length for every side, or a dictionary of sides.
diag::HintedResult<Bleed> bleed_from_value(foundations::Value v);

// The fold of two margin settings, the newer first: a newer auto wins whole;
// an older auto is skipped; else every side the newer leaves absent comes
// from the older. The flag is always the newer one's.
SmartMargin fold_margin(SmartMargin inner, const SmartMargin& outer);

// Back into a language value: auto, one value when not two-sided and all
// sides are present and equal, else a dictionary of the present sides (top,
// bottom, then inside/outside or left/right).
foundations::Value margin_into_value(const SmartMargin& m);
foundations::Value margin_sides_into_value(const Bleed& m);

// The margin an auto or absent side gets on a page of that size: 2.5/21 of
// the smaller dimension, or 2.5 cm when that one is infinite.
Abs auto_margin(Abs width, Abs height) noexcept;

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::PageMargin> {
    static Value into_value(const layout::PageMargin& m) {
        return layout::margin_into_value(layout::SmartMargin::custom(m));
    }
};
template <>
struct FieldValue<layout::Bleed> {
    static Value into_value(const layout::Bleed& m) { return layout::margin_sides_into_value(m); }
};
}  // namespace morla_library::foundations::field_value
