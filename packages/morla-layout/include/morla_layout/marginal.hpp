#pragma once
// A page's header, footer, background or foreground laid out into its area.
#include <optional>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/dir.hpp"

namespace morla_layout {

// None without content; else one frame of the area, expanding both ways,
// with the content aligned in it and located by its span.
flow::SourceResult<std::optional<flow::Frame>> layout_marginal(
    flow::Engine& engine, morla_library::introspection::locator::SiblingLocator& locator,
    flow::StyleChain styles, const std::optional<flow::Content>& content, flow::Size area,
    morla_library::layout::Alignment align);

}  // namespace morla_layout
