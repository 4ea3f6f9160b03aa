#pragma once
// The transforms `move`, `skew`, `scale` and `rotate`: their body laid out
// and then moved, or placed under an affine transform about an origin.
#include "morla_layout/flow/fragment.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/layout/frame.hpp"

namespace morla_layout::transform {

using flow::Size;
using morla_library::layout::Point;
using morla_library::layout::frame::Transform;

flow::SingleLayouter layout_move;
flow::SingleLayouter layout_skew;
flow::SingleLayouter layout_scale;
flow::SingleLayouter layout_rotate;

// The offset that brings the transformed box (0, 0)..size into the positive
// quadrant, and the size of its bounds.
struct Bounds {
    Point offset;
    Size size;
};
Bounds transformed_bounds(Size size, const Transform& t);

}  // namespace morla_layout::transform
