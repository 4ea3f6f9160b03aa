#pragma once
// Helpers shared by the two halves of the calc module (private).
#include <variant>

#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "number_casts.hpp"

namespace morla_library::foundations::calc::detail {

using cast::AcceptedTypes;

inline constexpr std::string_view kSource = "foundations/calc";

inline double to_f64(const cast::IntOrFloat& n) noexcept {
    return n.index() == 0 ? static_cast<double>(std::get<0>(n)) : std::get<1>(n);
}

inline AcceptedTypes number_types() { return cast::accepted_types_of({&ty::kIntType, &ty::kFloatType}); }
inline AcceptedTypes number_or_decimal_types() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kDecimalType});
}
inline AcceptedTypes int_type() { return AcceptedTypes::of_type(ty::kIntType); }
inline AcceptedTypes float_type() { return AcceptedTypes::of_type(ty::kFloatType); }

}  // namespace morla_library::foundations::calc::detail

// The record of calc function `fn`, with its parameters from `fn##_params`;
// used where the function's source file has `kSource` and `NativeFuncRecord`
// in scope.
#define MORLA_CALC_RECORD(fn, lang, title_text, docs_text, result) \
    const NativeFuncRecord fn##_record = {                         \
        .call = &fn,                                               \
        .name = lang,                                              \
        .title = title_text,                                       \
        .docs = docs_text,                                         \
        .source_path = kSource,                                    \
        .qualified_name = #fn,                                     \
        .params = &fn##_params,                                    \
        .returns = &result,                                        \
    };
