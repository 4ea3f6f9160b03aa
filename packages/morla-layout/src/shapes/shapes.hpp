#pragma once
// The shapes: lines, curves and polygons, each one shape in a frame that
// covers its positive extent; and the sized shapes (rectangle, square,
// ellipse, circle) around an optional body. Each is a single-region
// layouter (see flow::SingleLayouter).
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::shapes {

flow::SingleLayouter layout_line;
flow::SingleLayouter layout_polygon;
flow::SingleLayouter layout_curve;

flow::SingleLayouter layout_rect;
flow::SingleLayouter layout_square;
flow::SingleLayouter layout_ellipse;
flow::SingleLayouter layout_circle;

}  // namespace morla_layout::shapes
