#pragma once
// Per-corner values: one value for all four corners of a box, or a
// dictionary that sets corners one by one (top-left, top-right,
// bottom-right, bottom-left, or two at a time by side: left, top, right,
// bottom; rest for the corners not named otherwise).
#include <optional>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_library::layout {

// Unset or a relative length, per corner.
using RelCorners = Corners<std::optional<Rel>>;

// A relative length for all corners, or a dictionary of corners (a named
// corner wins over its side, a side over `rest`).
diag::HintedResult<RelCorners> rel_corners_from_value(foundations::Value v);
// One relative length when all four are given and equal, else a dictionary
// of the given corners under top-left, top-right, bottom-right, bottom-left.
foundations::Value rel_corners_to_value(const RelCorners& c);
// Per corner, a newer given corner wins over the older one.
RelCorners rel_corners_fold(RelCorners newer, const RelCorners& older);

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::RelCorners> {
    static Value into_value(const layout::RelCorners& c) { return layout::rel_corners_to_value(c); }
    static void hash(const layout::RelCorners& c, morla_utils::Hasher& h);
};
}  // namespace morla_library::foundations::field_value
