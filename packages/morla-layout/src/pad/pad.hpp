#pragma once
// Padding: the body laid out in regions shrunk by the padding, each frame
// grown back around it.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::pad {

flow::SourceResult<flow::Fragment> layout_pad(const flow::Content& elem, flow::Engine& engine,
                                              flow::Locator locator, flow::StyleChain styles,
                                              flow::Regions regions);

}  // namespace morla_layout::pad
