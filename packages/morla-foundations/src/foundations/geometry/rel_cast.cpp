/*
 * Converts a loosely typed value into a relative length, or a two-item array into one such length
 * per axis. The array conversion checks kind and size before it reads an item, then hands both
 * items to the single-value conversion, so a bad item is reported just as a bad lone value would
 * be.
 */
#include "morla_library/foundations/geometry/rel_cast.hpp"

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::layout {

using diag::HintedResult;
using foundations::Value;
using foundations::ValueKind;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

// A plain length or ratio is widened to a relative length; the other kinds fail with the expected
// type named.
HintedResult<Rel> rel_from_value(Value v) {
    switch (v.kind()) {
        case ValueKind::Length:
            return Rel::from_length(v.as_length());
        case ValueKind::Ratio:
            return Rel::from_ratio(v.as_ratio());
        case ValueKind::Relative:
            return v.as_rel();
        default:
            return err(cast::expected_found_type(ty::kRelativeType, v));
    }
}

HintedResult<Axes<Rel>> axes_rel_from_value(Value v) {
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    const foundations::Array& items = v.as_array();
    if (items.size() != 2) {
        return err(diag::HintedString("array must contain exactly two items",
                                      {"the first item determines the value for the X axis and the second "
                                       "item the value for the Y axis"}));
    }
    // X is converted before Y, so when both items are bad the error is about the first.
    MORLA_TRY_ASSIGN(Rel x, rel_from_value(items[0]));
    MORLA_TRY_ASSIGN(Rel y, rel_from_value(items[1]));
    return Axes<Rel>{x, y};
}

}  // namespace morla_library::layout
