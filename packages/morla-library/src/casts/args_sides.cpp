// The members of per-side and per-corner parameters. The per-side readings
// are the conversions of layout/sides; the per-corner one is the member's
// own.
#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using layout::Rel;
using morla_utils::err;

using internal::kRelKinds;

// None is tested apart from what StrokeCast admits, and stroke_input adds the none type to the
// same cast's list. The two have to change together, or messages would list other types than those
// accepted.
bool stroke_admits(const Value& v) noexcept { return v.is_none() || StrokeCast::admits(v); }
AcceptedTypes stroke_input() { return detail::accepted_then(StrokeCast::input(), ty::kNoneType); }

using RelCorner = std::optional<Rel>;

// The key's value as a relative length; an absent key is unset.
HintedResult<RelCorner> take_rel(dict::Dict& d, std::string_view key) {
    // The key is removed and not just read, so that dict::finish later finds in the dictionary
    // what nobody has taken.
    std::optional<Value> v = d.remove(key);
    // An absent key is no error, but a present key with a wrong value is one, so a mistyped corner
    // does not quietly fall back to a side.
    if (!v) return RelCorner();
    MORLA_TRY_ASSIGN(Rel r, layout::rel_from_value(std::move(*v)));
    return RelCorner(r);
}

// This has to be asked before the first take_rel, since taking keys out would change the answer.
bool has_corner_key(const dict::Dict& d) {
    for (std::string_view k : layout::kCornerKeys)
        if (d.contains(k)) return true;
    return false;
}

// The result refers to one of the arguments, so it must be copied while they live; the callers
// below assign it to a corner at once. If both are unset, the result is unset too.
const RelCorner& first_set(const RelCorner& a, const RelCorner& b) { return a ? a : b; }

}  // namespace

HintedResult<StrokeSidesCast::Output> StrokeSidesCast::cast(Value&& v) {
    return layout::stroke_sides_from_value(std::move(v));
}
bool StrokeSidesCast::admits(const Value& v) noexcept { return stroke_admits(v); }
AcceptedTypes StrokeSidesCast::input() { return stroke_input(); }

HintedResult<RelSidesCast::Output> RelSidesCast::cast(Value&& v) {
    return layout::rel_sides_from_value(std::move(v));
}
bool RelSidesCast::admits(const Value& v) noexcept {
    // Dictionaries are admitted by kind; their keys and values are judged in rel_sides_from_value.
    return v.in_mask(kRelKinds | kind_bit(ValueKind::Dict));
}
AcceptedTypes RelSidesCast::input() { return cast::accepted_types_of({&ty::kRelativeType, &ty::kDictType}); }

HintedResult<RadiusCast::Output> RadiusCast::cast(Value&& v) {
    if (v.is(ValueKind::Dict)) {
        // The dictionary is moved out so that keys can be taken from it. From here on the messages
        // have to look at d, as v no longer holds the entries.
        dict::Dict d = std::move(v.as_dict());
        // An empty dictionary is valid and leaves the four corners unset. Without this line it
        // would find no corner key and end in the error for unexpected keys.
        if (d.empty()) return Output{};
        if (has_corner_key(d)) {
            // A corner's own key wins over a side; a vertical side (top,
            // bottom) over a horizontal one; `rest` reaches corners only
            // through the sides.
            MORLA_TRY_ASSIGN(RelCorner rest, take_rel(d, "rest"));
            MORLA_TRY_ASSIGN(RelCorner left, take_rel(d, "left"));
            if (!left) left = rest;
            MORLA_TRY_ASSIGN(RelCorner top, take_rel(d, "top"));
            if (!top) top = rest;
            MORLA_TRY_ASSIGN(RelCorner right, take_rel(d, "right"));
            if (!right) right = rest;
            MORLA_TRY_ASSIGN(RelCorner bottom, take_rel(d, "bottom"));
            if (!bottom) bottom = rest;
            // With rest 1pt, top 3pt and top-left 5pt, the sides are now left 1pt, top 3pt, right
            // 1pt and bottom 1pt. The corners become top-left 5pt, top-right 3pt, and 1pt for both
            // bottom ones.
            Output c;
            MORLA_TRY_ASSIGN(c.top_left, take_rel(d, "top-left"));
            if (!c.top_left) c.top_left = first_set(top, left);
            MORLA_TRY_ASSIGN(c.top_right, take_rel(d, "top-right"));
            if (!c.top_right) c.top_right = first_set(top, right);
            MORLA_TRY_ASSIGN(c.bottom_right, take_rel(d, "bottom-right"));
            if (!c.bottom_right) c.bottom_right = first_set(bottom, right);
            MORLA_TRY_ASSIGN(c.bottom_left, take_rel(d, "bottom-left"));
            if (!c.bottom_left) c.bottom_left = first_set(bottom, left);
            // This comes after the last take_rel, so what is still in d are keys that no step
            // above asked for.
            MORLA_TRY(dict::finish(d, layout::kCornerKeys));
            return c;
        }
        // Nothing has been taken from d on this path, so the message can be built from the full
        // set of keys.
        return err(layout::unexpected_keys_of(d));
    }
    if (v.in_mask(kRelKinds)) {
        MORLA_TRY_ASSIGN(Rel r, layout::rel_from_value(std::move(v)));
        // One length stands for the four corners, each of them set.
        return Output::splat(RelCorner(r));
    }
    return err(cast::expected_found_error(input(), v));
}
bool RadiusCast::admits(const Value& v) noexcept { return v.in_mask(kRelKinds | kind_bit(ValueKind::Dict)); }
AcceptedTypes RadiusCast::input() { return cast::accepted_types_of({&ty::kRelativeType, &ty::kDictType}); }

}  // namespace morla_library::foundations::args
