#pragma once
// The casts of parameters that take only part of the alignments: a vertical
// edge (top, bottom), a vertical alignment (top, horizon, bottom) and a
// horizontal edge (start, left, right, end); and an alignment back into a
// value.
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::layout {

// "expected `top` or `bottom`, found {}".
diag::HintedResult<VAlignment> outer_vertical_alignment_from_value(foundations::Value v);
// "expected `top`, `horizon`, or `bottom`, found {}".
diag::HintedResult<VAlignment> vertical_alignment_from_value(foundations::Value v);
// "expected `start`, `left`, `right`, or `end`, found {}".
diag::HintedResult<HAlignment> outer_horizontal_alignment_from_value(foundations::Value v);
foundations::Value alignment_into_value(const Alignment& a);

}  // namespace morla_library::layout
