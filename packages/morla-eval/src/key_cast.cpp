// The string cast of keys.
#include "key_cast.hpp"

#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_eval::detail {

using morla_library::foundations::ValueKind;

// Takes the value by copy or move, so the string can be moved out without touching the caller's.
morla_library::diag::HintedResult<morla_library::foundations::Str> key_from_value(
    morla_library::foundations::Value value) {
    if (value.is(ValueKind::Str)) return std::move(value.as_str());
    if (value.is(ValueKind::Symbol)) return morla_library::foundations::symbol::symbol_get(value.as_symbol());
    // No other conversion is tried: an integer key such as 1 does not become "1" but yields the
    // error that names the expected string type and the value found.
    return morla_utils::err(morla_library::foundations::cast::expected_found_type(
        morla_library::foundations::ty::kStrType, value));
}

}  // namespace morla_eval::detail
