#pragma once
// The paged rules of layout containers that become a block around their
// layouter: pad, columns, stack, repeat and layout.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::rules {

flow::SourceResult<flow::Content> pad_rule(const flow::Content& elem, flow::Engine& engine,
                                           const flow::StyleChain& styles);
flow::SourceResult<flow::Content> columns_rule(const flow::Content& elem, flow::Engine& engine,
                                               const flow::StyleChain& styles);
flow::SourceResult<flow::Content> stack_rule(const flow::Content& elem, flow::Engine& engine,
                                             const flow::StyleChain& styles);
flow::SourceResult<flow::Content> repeat_rule(const flow::Content& elem, flow::Engine& engine,
                                              const flow::StyleChain& styles);
flow::SourceResult<flow::Content> layout_rule(const flow::Content& elem, flow::Engine& engine,
                                              const flow::StyleChain& styles);

// The `layout` element's layouter: its function called with the region's
// width and full height, the result laid out into the regions.
flow::SourceResult<flow::Fragment> layout_layout(const flow::Content& elem, flow::Engine& engine,
                                                 flow::Locator locator, flow::StyleChain styles,
                                                 flow::Regions regions);

}  // namespace morla_layout::rules
