// Per-corner relative lengths.
#include "morla_library/layout/corners.hpp"

#include <string_view>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::layout {

using foundations::Str;
using foundations::Value;

// The reading rule is the argument family's radius cast.
diag::HintedResult<RelCorners> rel_corners_from_value(Value v) {
    return foundations::args::RadiusCast::cast(std::move(v));
}

Value rel_corners_to_value(const RelCorners& c) {
    // The first test matters: four unset corners also compare equal, but there would be no length
    // to return. They fall through and give an empty dictionary instead.
    if (c.top_left && c.top_left == c.top_right && c.top_left == c.bottom_right &&
        c.top_left == c.bottom_left) {
        return Value::from_rel(*c.top_left);
    }
    foundations::Dict d;
    auto put = [&](std::string_view key, const std::optional<Rel>& r) {
        // Unset corners are left out, so the dictionary names only the corners that hold a length.
        if (r) d.insert(Str(key), Value::from_rel(*r));
    };
    put("top-left", c.top_left);
    put("top-right", c.top_right);
    put("bottom-right", c.bottom_right);
    put("bottom-left", c.bottom_left);
    return Value::from_dict(std::move(d));
}

// Each corner is settled by itself: if the newer value sets only top-left to 2pt and the older
// sets all four to 4pt, the result is 2pt at top-left and 4pt elsewhere.
RelCorners rel_corners_fold(RelCorners newer, const RelCorners& older) {
    if (!newer.top_left) newer.top_left = older.top_left;
    if (!newer.top_right) newer.top_right = older.top_right;
    if (!newer.bottom_right) newer.bottom_right = older.bottom_right;
    if (!newer.bottom_left) newer.bottom_left = older.bottom_left;
    return newer;
}

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {

void FieldValue<layout::RelCorners>::hash(const layout::RelCorners& c, morla_utils::Hasher& h) {
    for (const auto* corner : {&c.top_left, &c.top_right, &c.bottom_right, &c.bottom_left}) {
        // The marker is written for unset corners too. Without it, the same length at top-left
        // alone and at top-right alone would feed the hasher the same data.
        h.write_usize(*corner ? 1 : 0);
        if (*corner) (*corner)->hash_into(h);
    }
}

}  // namespace morla_library::foundations::field_value
