#pragma once
// The paged show rules of transforms, shapes, images and dividers: each
// wraps its element into an unbreakable block around its layouter.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_layout::rules {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

// A native show rule of the paged target.
using Rule = SourceResult<Content>(const Content& elem, Engine& engine, const StyleChain& styles);

Rule move_rule;
Rule scale_rule;
Rule rotate_rule;
Rule skew_rule;

Rule image_rule;
Rule line_rule;
Rule rect_rule;
Rule square_rule;
Rule ellipse_rule;
Rule circle_rule;
Rule polygon_rule;
Rule curve_rule;
// Display equations become breakable blocks, inline ones inline items.
Rule equation_rule;

// A divider shows as a line with every field unset; its style defaults give
// the length, the stroke and the spacing around it.
Rule divider_rule;

}  // namespace morla_layout::rules
