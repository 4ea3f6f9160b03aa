// The dash-length casts of stroke dash arrays.
#include "morla_library/text/shared_casts.hpp"

#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::text {

namespace fnd = foundations;
using fnd::ValueKind;
using morla_utils::err;

// Reads stroke dash arrays, where an item is either a length or the string "dot". The array cast
// checks for an array and then runs the item cast on its elements.
HintedResult<visualize::DashItem> dash_length_from_value(Value v) {
    if (v.is(ValueKind::Length)) return visualize::DashItem{false, v.as_length()};
    // A dot carries a zero length next to its flag, so the flag alone tells it from a real length
    // of zero. Strings other than "dot" fall through to the error, which names both accepted
    // forms.
    if (v.is(ValueKind::Str) && v.as_str().view() == "dot")
        return visualize::DashItem{true, layout::Length()};
    return err(fnd::cast::expected_found_error(
        fnd::cast::accepted_types_union(fnd::cast::AcceptedTypes::of_value(Value::from_str("dot")),
                                        fnd::cast::AcceptedTypes::of_type(fnd::ty::kLengthType)),
        v));
}

HintedResult<std::vector<visualize::DashItem>> dash_array_from_value(Value v) {
    if (!v.is(ValueKind::Array)) return err(fnd::cast::expected_found_type(fnd::ty::kArrayType, v));
    return list_from_array<visualize::DashItem>(
        std::move(v.as_array()), [](Value item) { return dash_length_from_value(std::move(item)); });
}

}  // namespace morla_library::text
