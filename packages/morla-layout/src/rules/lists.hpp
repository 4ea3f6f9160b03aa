#pragma once
// The paged rules of bullet lists, numbered lists and term lists.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::rules {

flow::SourceResult<flow::Content> list_rule(const flow::Content& elem, flow::Engine& engine,
                                            const flow::StyleChain& styles);
flow::SourceResult<flow::Content> enum_rule(const flow::Content& elem, flow::Engine& engine,
                                            const flow::StyleChain& styles);
flow::SourceResult<flow::Content> terms_rule(const flow::Content& elem, flow::Engine& engine,
                                             const flow::StyleChain& styles);

}  // namespace morla_layout::rules
