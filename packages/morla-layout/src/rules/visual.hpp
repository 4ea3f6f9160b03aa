#pragma once
// The paged show rules of transforms, shapes, images and dividers: each
// wraps its element into an unbreakable block around its layouter.
#include "morla_library/diag.hpp"
#include "morla_library/engine.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/styles.hpp"

namespace morla_layout::rules {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

SourceResult<Content> move_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> scale_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> rotate_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> skew_rule(const Content& elem, Engine& engine, const StyleChain& styles);

SourceResult<Content> image_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> line_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> rect_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> square_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> ellipse_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> circle_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> polygon_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> curve_rule(const Content& elem, Engine& engine, const StyleChain& styles);

// A divider shows as a line with every field unset; its style defaults give
// the length, the stroke and the spacing around it.
SourceResult<Content> divider_rule(const Content& elem, Engine& engine, const StyleChain& styles);

}  // namespace morla_layout::rules
