#pragma once
// A page's header, footer, background or foreground laid out into its area.
#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/dir.hpp"

namespace morla_layout {

// One frame of the area, expanding both ways, with the content aligned in
// it; `locator` is the one the page run's marginals give it by its span.
flow::SourceResult<flow::Frame> layout_marginal(flow::Engine& engine,
                                                morla_library::introspection::locator::Locator locator,
                                                flow::StyleChain styles, const flow::Content& content,
                                                flow::Size area, morla_library::layout::Alignment align);

}  // namespace morla_layout
