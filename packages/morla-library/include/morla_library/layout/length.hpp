#pragma once
// Lengths in use: the font-relative part resolved against styles, the
// checked conversion to an absolute length, the tolerances layouters compare
// extents with, and the methods of the length and angle types.
#include <string_view>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations {
class Value;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::layout {

// The amount times the effective font size; 0 for a zero amount (the
// styles are then not read) and for a product that is not finite.
Abs resolve_em(Em em, const foundations::styles::StyleChain& styles);
// abs + the resolved em part.
Abs length_resolve(const Length& length, const foundations::styles::StyleChain& styles);

// The absolute part of a length whose em part is zero; otherwise "cannot
// convert a length with non-zero em units (`..`) to {unit}" with two hints.
diag::HintedResult<Abs> length_to_abs_checked(const Length& length, std::string_view unit);

// Extents within this many raw units count as equal.
inline constexpr double kAbsEpsilon = 0.0001;
inline bool abs_fits(Abs available, Abs needed) noexcept {
    return needed <= Abs::raw((available.scalar() + Scalar(kAbsEpsilon)).get());
}
inline bool abs_approx_empty(Abs extent) noexcept {
    const double v = extent.to_raw();
    return (v < 0 ? -v : v) < kAbsEpsilon;
}

// `pt`, `mm`, `cm`, `inches`, `to-absolute`.
foundations::scope::Scope length_scope();
// `deg`, `rad`.
foundations::scope::Scope angle_scope();

}  // namespace morla_library::layout
