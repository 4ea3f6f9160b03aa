#pragma once
// Relative lengths from language values, as the argument casts and the
// elements read them.
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::layout {

// A length, ratio or relative length as a relative length.
diag::HintedResult<Rel> rel_from_value(foundations::Value v);
// An array of exactly two relative lengths, x then y.
diag::HintedResult<Axes<Rel>> axes_rel_from_value(foundations::Value v);

}  // namespace morla_library::layout
