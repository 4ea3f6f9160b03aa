#pragma once
// Repeat: copies of the body side by side across the region's width.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::repeat {

// At most this many copies are placed.
inline constexpr std::size_t kMaxRepeatCopies = 1000;

flow::SourceResult<flow::Frame> layout_repeat(const flow::Content& elem, flow::Engine& engine,
                                              flow::Locator locator, flow::StyleChain styles,
                                              flow::SingleRegion region);

}  // namespace morla_layout::repeat
