// The test elements' records and the corner helpers.
#include "test_elements.hpp"

#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

MORLA_DEFINE_ELEMENT(test_elements::ProbeElem)

namespace test_elements {

// Each corner is settled by itself: inner {tl 5} over outer {tl 1, tr 2} gives {tl 5, tr 2} with
// br and bl still unset. A given 0 counts as set and is kept, since the test is for presence and
// not for the number.
Corners corners_fold(Corners inner, const Corners& outer) {
    if (!inner.tl) inner.tl = outer.tl;
    if (!inner.tr) inner.tr = outer.tr;
    if (!inner.br) inner.br = outer.br;
    if (!inner.bl) inner.bl = outer.bl;
    return inner;
}

// An integer for all corners, or a dictionary with "top-left" alone.
morla_library::diag::HintedResult<Corners> CornersCast::cast(Value&& v) {
    using morla_library::foundations::ValueKind;
    // One integer sets all four corners, so 7 becomes {7, 7, 7, 7} and a later fold finds no gap
    // to fill from an outer value.
    if (v.kind() == ValueKind::Int) {
        std::int64_t x = v.as_int();
        return Corners{x, x, x, x};
    }
    if (v.kind() == ValueKind::Dict) {
        Corners c;
        // Without the key all four corners stay unset, which is a valid result and not an error;
        // folding can then take them from the outer value.
        if (const Value* tl = v.as_dict().get("top-left")) c.tl = tl->as_int();
        return c;
    }
    return morla_utils::err(
        morla_library::foundations::cast::expected_found_type(morla_library::foundations::ty::kIntType, v));
}

}  // namespace test_elements

namespace morla_library::foundations::field_value {

Value FieldValue<test_elements::Corners>::into_value(const test_elements::Corners& c) {
    dict::Dict d;
    auto put = [&](const char* k, const std::optional<std::int64_t>& x) {
        // An unset corner leaves no key behind, so a value with no corners becomes an empty
        // dictionary, while a corner of 0 is still written.
        if (x) d.insert(Str(k), Value::from_int(*x));
    };
    put("top-left", c.tl);
    put("top-right", c.tr);
    put("bottom-right", c.br);
    put("bottom-left", c.bl);
    return Value::from_dict(std::move(d));
}

}  // namespace morla_library::foundations::field_value
