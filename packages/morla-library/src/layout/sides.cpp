// Per-side readers: the one reading rule shared by strokes and insets, and
// the conversion of per-side strokes back to values.
#include "morla_library/layout/sides.hpp"

#include <vector>

#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::layout {

using foundations::Value;
using foundations::ValueKind;
using foundations::dict::Dict;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

namespace {

// Reads strokes and insets that may differ by side, and folds, compares and writes back the
// strokes. One template holds the reading rule; its callers supply how a key is taken and how a
// single value is spread over all sides. A stroke side has three states: unset, explicitly none,
// or a stroke. Folding, comparing and hashing keep them apart, because an unset side can still be
// filled from an outer one while none is a decision of its own.
bool has_side_key(const Dict& d) {
    for (std::string_view k : kSideKeys)
        if (d.contains(k)) return true;
    return false;
}

// The reading rule. `take` casts one key's value into a set side.
template <class Side, class Take, class Splat>
HintedResult<Sides<Side>> read_sides(Value v, Take take, Splat splat) {
    if (v.is(ValueKind::Dict)) {
        Dict d = std::move(v.as_dict());
        // An empty dictionary means that no side is given; it is not passed on to splat as a
        // single value.
        if (d.empty()) return Sides<Side>{};
        // One side key is enough to choose this reading, and finish then deals with whatever keys
        // remain. A dictionary with no side key may itself be the single value, such as a stroke
        // described by its fields, so it goes to splat.
        if (has_side_key(d)) {
            MORLA_TRY_ASSIGN(Side rest, take(d, "rest"));
            MORLA_TRY_ASSIGN(Side x, take(d, "x"));
            // This tests whether the key was given, not what it holds: for strokes, an x of none
            // is set and is not replaced by rest. With rest 1pt, x 2pt and top 3pt, left and right
            // are 2pt, top is 3pt and bottom is 1pt.
            if (!x) x = rest;
            MORLA_TRY_ASSIGN(Side y, take(d, "y"));
            if (!y) y = rest;
            Sides<Side> s;
            MORLA_TRY_ASSIGN(s.left, take(d, "left"));
            if (!s.left) s.left = x;
            MORLA_TRY_ASSIGN(s.top, take(d, "top"));
            if (!s.top) s.top = y;
            MORLA_TRY_ASSIGN(s.right, take(d, "right"));
            if (!s.right) s.right = x;
            MORLA_TRY_ASSIGN(s.bottom, take(d, "bottom"));
            if (!s.bottom) s.bottom = y;
            MORLA_TRY(foundations::dict::finish(d, kSideKeys));
            return s;
        }
        // The dictionary was moved out of v above, so it has to be put back before v is used
        // again.
        v = Value::from_dict(std::move(d));
    }
    return splat(std::move(v));
}

std::string side_debug(const SharedStrokeSide& side) {
    if (!side) return "unset";
    if (!*side) return "none";
    return visualize::stroke_repr((*side)->get());
}

Value stroke_side_value(const SharedStrokeSide& side) {
    // Unset and none both become none here. Callers that must keep them apart test for unset
    // first, as sides_insert_stroke does.
    if (!side || !*side) return Value::none();
    return (*side)->to_value();
}

}  // namespace

SharedStroke::SharedStroke(visualize::Stroke s) : d_(foundations::dynamic::Dynamic::make(std::move(s))) {}

SharedStroke shared_stroke_resolve(SharedStroke s, const foundations::styles::StyleChain& chain) {
    // A stroke without em lengths is returned as it is, which keeps it shared and avoids a copy.
    if (!visualize::stroke_uses_em(s.get())) return s;
    return SharedStroke(visualize::stroke_lengths_absolute(std::move(s).take_or_clone(), chain));
}

std::optional<SharedStroke> shared_stroke_resolve(std::optional<SharedStroke> s,
                                                  const foundations::styles::StyleChain& chain) {
    if (s) s = shared_stroke_resolve(std::move(*s), chain);
    return s;
}

Sides<SharedStrokeSide> stroke_sides_resolve(Sides<SharedStrokeSide> s,
                                             const foundations::styles::StyleChain& chain) {
    for (SharedStrokeSide* side : {&s.left, &s.top, &s.right, &s.bottom})
        if (*side && **side) **side = shared_stroke_resolve(std::move(***side), chain);
    return s;
}

HintedResult<SmartRel> smart_rel_from_value(Value v) {
    // An empty SmartRel stands for auto.
    if (v.is(ValueKind::Auto)) return SmartRel();
    if (v.is(ValueKind::Length) || v.is(ValueKind::Ratio) || v.is(ValueKind::Relative)) {
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
        return SmartRel(r);
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kRelativeType, &ty::kAutoType}), v));
}

HintedResult<SharedStrokeSide> dict_take_stroke(Dict& d, std::string_view key) {
    auto v = d.remove(key);
    // A missing key gives an unset side, whereas a value of none, further down, gives a set side
    // without a stroke.
    if (!v) return SharedStrokeSide();
    MORLA_TRY_ASSIGN(std::optional<visualize::Stroke> s,
                     visualize::optional_stroke_from_value(std::move(*v)));
    if (!s) return SharedStrokeSide(std::optional<SharedStroke>());
    return SharedStrokeSide(SharedStroke(std::move(*s)));
}

HintedResult<RelSide> dict_take_rel_length(Dict& d, std::string_view key) {
    auto v = d.remove(key);
    if (!v) return RelSide();
    MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(*v)));
    return RelSide(r);
}

HintedResult<std::optional<SmartRel>> dict_take_smart_rel(Dict& d, std::string_view key) {
    auto v = d.remove(key);
    if (!v) return std::optional<SmartRel>();
    MORLA_TRY_ASSIGN(SmartRel r, smart_rel_from_value(std::move(*v)));
    // An auto value is wrapped as a present side, so `x`, `y` or `rest` will not replace it.
    return std::optional<SmartRel>(r);
}

HintedResult<StrokeSides> stroke_sides_from_value(Value v) {
    return read_sides<SharedStrokeSide>(
        std::move(v), dict_take_stroke, [](Value one) -> HintedResult<StrokeSides> {
            MORLA_TRY_ASSIGN(std::optional<visualize::Stroke> s,
                             visualize::optional_stroke_from_value(std::move(one)));
            // A single none sets all four sides to none; it does not leave them unset.
            if (!s) return StrokeSides::splat(SharedStrokeSide(std::optional<SharedStroke>()));
            return StrokeSides::splat(SharedStrokeSide(SharedStroke(std::move(*s))));
        });
}

HintedResult<Sides<RelSide>> rel_sides_from_value(Value v) {
    return read_sides<RelSide>(
        std::move(v), dict_take_rel_length, [](Value one) -> HintedResult<Sides<RelSide>> {
            if (one.is(ValueKind::Length) || one.is(ValueKind::Ratio) || one.is(ValueKind::Relative)) {
                MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(one)));
                return Sides<RelSide>::splat(RelSide(r));
            }
            // A dictionary that gets here is not empty and has no side key, so all its keys are
            // unexpected. Naming them says more than a type error that lists dictionaries as
            // accepted.
            if (one.is(ValueKind::Dict)) return err(unexpected_keys_of(one.as_dict()));
            return err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kRelativeType, &ty::kDictType}), one));
        });
}

diag::HintedString unexpected_keys_of(const Dict& d) {
    std::vector<std::string_view> keys;
    keys.reserve(d.size());
    // The views borrow the key text from d, which outlives the call that builds the message.
    for (const auto& e : d) keys.push_back(e.first.view());
    return diag::hinted_from_message(foundations::dict::unexpected_keys_error(keys, nullptr));
}

void sides_insert_stroke(Dict& d, std::string_view key, const SharedStrokeSide& side) {
    if (side) d.insert(foundations::Str(key), stroke_side_value(side));
}

bool stroke_side_eq(const SharedStrokeSide& a, const SharedStrokeSide& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->has_value() != b->has_value()) return false;
    // Both sides are in the same state here, so the dereferences hold. Two none sides are equal,
    // and the pointer test spares a full comparison when both share one stroke.
    return !*a || (*a)->ptr_eq(**b) || visualize::stroke_eq((*a)->get(), (*b)->get());
}

void stroke_side_hash(const SharedStrokeSide& s, morla_utils::Hasher& h) {
    // The three states get the tags 0, 1 and 2, so unset and none feed different input to the
    // hasher, in line with stroke_side_eq.
    h.write_usize(!s ? 0 : (*s ? 2 : 1));
    if (s && *s) visualize::stroke_hash((*s)->get(), h);
}

bool sides_is_uniform(const StrokeSides& s) {
    // Three comparisons cover all four sides, since equality carries along the chain. Four unset
    // sides count as uniform too.
    return stroke_side_eq(s.left, s.top) && stroke_side_eq(s.top, s.right) &&
           stroke_side_eq(s.right, s.bottom);
}

// An unset inner side takes the outer one. If the outer is unset, or either is none, the inner
// stays: none over a 2pt stroke remains none, and a stroke over none is kept unchanged. Only two
// real strokes are folded together, with the inner as the newer.
SharedStrokeSide fold_side_stroke(SharedStrokeSide inner, const SharedStrokeSide& outer) {
    if (!inner) return outer;
    if (!outer || !*inner || !*outer) return inner;
    return SharedStrokeSide(
        SharedStroke(visualize::stroke_fold(std::move(**inner).take_or_clone(), (*outer)->get())));
}

StrokeSides fold_stroke_sides(StrokeSides inner, const StrokeSides& outer) {
    inner.left = fold_side_stroke(std::move(inner.left), outer.left);
    inner.top = fold_side_stroke(std::move(inner.top), outer.top);
    inner.right = fold_side_stroke(std::move(inner.right), outer.right);
    inner.bottom = fold_side_stroke(std::move(inner.bottom), outer.bottom);
    return inner;
}

Value stroke_sides_to_value(const StrokeSides& s) {
    // The test of s.left keeps four unset sides from being written as none. They give an empty
    // dictionary instead, which read_sides turns back into unset sides.
    if (s.left && sides_is_uniform(s)) return stroke_side_value(s.left);
    Dict d;
    sides_insert_stroke(d, "left", s.left);
    sides_insert_stroke(d, "top", s.top);
    sides_insert_stroke(d, "right", s.right);
    sides_insert_stroke(d, "bottom", s.bottom);
    return Value::from_dict(std::move(d));
}

Value sides_rel_to_value(const Sides<RelSide>& s) {
    // Equal optionals may both be empty, so left must be present before it is dereferenced.
    if (s.left && s.left == s.top && s.top == s.right && s.right == s.bottom) return Value::from_rel(*s.left);
    Dict d;
    if (s.left) d.insert(foundations::Str("left"), Value::from_rel(*s.left));
    if (s.top) d.insert(foundations::Str("top"), Value::from_rel(*s.top));
    if (s.right) d.insert(foundations::Str("right"), Value::from_rel(*s.right));
    if (s.bottom) d.insert(foundations::Str("bottom"), Value::from_rel(*s.bottom));
    return Value::from_dict(std::move(d));
}

std::string sides_debug(const StrokeSides& s) {
    // Unlike the conversion to a value, four unset sides are written in the short form here, as
    // Sides::splat(unset).
    if (sides_is_uniform(s)) return "Sides::splat(" + side_debug(s.left) + ")";
    return "Sides { left: " + side_debug(s.left) + ", top: " + side_debug(s.top) +
           ", right: " + side_debug(s.right) + ", bottom: " + side_debug(s.bottom) + " }";
}

}  // namespace morla_library::layout
