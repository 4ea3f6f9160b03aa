#pragma once
// The shapes: lines, curves and polygons, each one shape in a frame that
// covers its positive extent; and the sized shapes (rectangle, square,
// ellipse, circle) around an optional body.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::shapes {

using flow::Content;
using flow::Engine;
using flow::Frame;
using flow::Locator;
using flow::SingleRegion;
using flow::Size;
using flow::SourceResult;
using flow::StyleChain;

SourceResult<Frame> layout_line(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region);
SourceResult<Frame> layout_polygon(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   SingleRegion region);
SourceResult<Frame> layout_curve(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                 SingleRegion region);

SourceResult<Frame> layout_rect(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                SingleRegion region);
SourceResult<Frame> layout_square(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region);
SourceResult<Frame> layout_ellipse(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   SingleRegion region);
SourceResult<Frame> layout_circle(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                  SingleRegion region);

}  // namespace morla_layout::shapes
