#pragma once
// Images: the area an image takes in its region, and how it fits there.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::image {

using flow::Content;
using flow::Engine;
using flow::Frame;
using flow::Locator;
using flow::Size;
using flow::SourceResult;
using flow::StyleChain;
SourceResult<Frame> layout_image(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                 flow::SingleRegion region);

}  // namespace morla_layout::image
