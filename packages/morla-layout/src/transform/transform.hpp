#pragma once
// The transforms `move`, `skew`, `scale` and `rotate`: their body laid out
// and then moved, or placed under an affine transform about an origin.
#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/geometry.hpp"

namespace morla_layout::transform {

using flow::Content;
using flow::Engine;
using flow::Frame;
using flow::Locator;
using flow::SingleRegion;
using flow::Size;
using flow::SourceResult;
using flow::StyleChain;
using morla_library::layout::Point;
using morla_library::layout::frame::Transform;

SourceResult<Frame> layout_move(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region);
SourceResult<Frame> layout_skew(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region);
SourceResult<Frame> layout_scale(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                 SingleRegion region);
SourceResult<Frame> layout_rotate(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region);

// The offset that brings the transformed box (0, 0)..size into the positive
// quadrant, and the size of its bounds.
struct Bounds {
    Point offset;
    Size size;
};
Bounds transformed_bounds(Size size, const Transform& t);

}  // namespace morla_layout::transform
