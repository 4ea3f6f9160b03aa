#pragma once
// Per-side values: one value for all four sides of a box, or a dictionary
// that sets sides one by one (left, top, right, bottom, x, y, rest); and
// per-corner values (the radii of rounded boxes).
#include <optional>
#include <string>
#include <string_view>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/rel_cast.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::layout {

template <class T>
struct Sides {
    T left;
    T top;
    T right;
    T bottom;

    static Sides splat(const T& v) { return {v, v, v, v}; }
    friend bool operator==(const Sides&, const Sides&) = default;
};

// The four corners of a box; each slot unset or a value, as for sides.
template <class T>
struct Corners {
    T top_left;
    T top_right;
    T bottom_right;
    T bottom_left;

    static Corners splat(const T& v) { return {v, v, v, v}; }
    friend bool operator==(const Corners&, const Corners&) = default;
};

// A stroke shared by reference: a dynamic value known to hold a Stroke, so
// that four sides share one allocation and it turns back into a value as is.
class SharedStroke {
public:
    explicit SharedStroke(visualize::Stroke s);
    const visualize::Stroke& get() const noexcept { return *d_.downcast<visualize::Stroke>(); }
    const visualize::Stroke* operator->() const noexcept { return &get(); }
    bool ptr_eq(const SharedStroke& o) const noexcept { return d_.ptr_eq(o.d_); }
    foundations::Value to_value() const { return foundations::Value::from_dynamic(d_); }
    // The stroke itself when this handle is its only holder, else a copy.
    visualize::Stroke take_or_clone() && {
        if (d_.is_unique()) return std::move(*d_.downcast_mut<visualize::Stroke>());
        return get();
    }

private:
    foundations::dynamic::Dynamic d_;
};

// Outer optional: whether the side is set; inner: none (no stroke) or a stroke.
using SharedStrokeSide = std::optional<std::optional<SharedStroke>>;
// The strokes of the four sides, shared: copying them copies four handles.
using StrokeSides = Sides<SharedStrokeSide>;

// The stroke with its font-relative lengths made absolute with the chain's
// font size; the same handle when it has none.
SharedStroke shared_stroke_resolve(SharedStroke s, const foundations::styles::StyleChain& chain);
std::optional<SharedStroke> shared_stroke_resolve(std::optional<SharedStroke> s,
                                                  const foundations::styles::StyleChain& chain);
Sides<SharedStrokeSide> stroke_sides_resolve(Sides<SharedStrokeSide> s,
                                             const foundations::styles::StyleChain& chain);
// Unset or a relative length.
using RelSide = std::optional<Rel>;
// Auto (empty) or a relative length.
using SmartRel = std::optional<Rel>;

using diag::HintedResult;

// The expected names of a per-side dictionary, in message order.
inline constexpr std::string_view kSideKeys[] = {"left", "top", "right", "bottom", "x", "y", "rest"};
// The expected names of a per-corner dictionary, in message order.
inline constexpr std::string_view kCornerKeys[] = {
    "top-left", "top-right", "bottom-right", "bottom-left", "left", "top", "right", "bottom", "rest"};

// One stroke or none for every side, or a dictionary of sides (left, top,
// right, bottom, x, y, rest), each a stroke or none.
HintedResult<StrokeSides> stroke_sides_from_value(foundations::Value v);
// The error of a dictionary without a side (or corner) key where one value
// for every side is no dictionary: "unexpected key(s)" and its keys, no list
// of valid keys.
diag::HintedString unexpected_keys_of(const foundations::dict::Dict& d);
HintedResult<Sides<RelSide>> rel_sides_from_value(foundations::Value v);

// Take the key out of the dictionary and cast its value; an absent key is
// unset.
HintedResult<SharedStrokeSide> dict_take_stroke(foundations::dict::Dict& d, std::string_view key);
HintedResult<RelSide> dict_take_rel_length(foundations::dict::Dict& d, std::string_view key);
// Outer optional: present; inner: auto or a relative length.
HintedResult<std::optional<SmartRel>> dict_take_smart_rel(foundations::dict::Dict& d, std::string_view key);

HintedResult<SmartRel> smart_rel_from_value(foundations::Value v);

// Insert "key: value" when the side is set (none stays none).
void sides_insert_stroke(foundations::dict::Dict& d, std::string_view key, const SharedStrokeSide& side);

bool sides_is_uniform(const StrokeSides& s);
bool stroke_side_eq(const SharedStrokeSide& a, const SharedStrokeSide& b);
void stroke_side_hash(const SharedStrokeSide& s, morla_utils::Hasher& h);

// One side, the more specific (a cell over its grid, a newer rule over an
// older one) over the other: an unset side takes the other; a none on
// either side keeps the inner one; two strokes fold part by part (a stroke
// held by nobody else is reused).
SharedStrokeSide fold_side_stroke(SharedStrokeSide inner, const SharedStrokeSide& outer);
StrokeSides fold_stroke_sides(StrokeSides inner, const StrokeSides& outer);

// One value when all sides are set and equal, else a dictionary with the
// set sides under left, top, right, bottom (no set side: the empty one).
foundations::Value stroke_sides_to_value(const StrokeSides& s);
foundations::Value sides_rel_to_value(const Sides<RelSide>& s);

// "Sides::splat(...)" when uniform, else "Sides { left: ..., ... }".
std::string sides_debug(const StrokeSides& s);

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::StrokeSides> {
    static Value into_value(const layout::StrokeSides& s) { return layout::stroke_sides_to_value(s); }
    static bool equals(const layout::StrokeSides& a, const layout::StrokeSides& b) {
        return layout::stroke_side_eq(a.left, b.left) && layout::stroke_side_eq(a.top, b.top) &&
               layout::stroke_side_eq(a.right, b.right) && layout::stroke_side_eq(a.bottom, b.bottom);
    }
    static void hash(const layout::StrokeSides& s, morla_utils::Hasher& h) {
        layout::stroke_side_hash(s.left, h);
        layout::stroke_side_hash(s.top, h);
        layout::stroke_side_hash(s.right, h);
        layout::stroke_side_hash(s.bottom, h);
    }
};
}  // namespace morla_library::foundations::field_value
