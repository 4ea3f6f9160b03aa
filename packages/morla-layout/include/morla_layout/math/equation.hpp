#pragma once
// Equations laid out: a display equation as numbered frames, one per
// region, and an inline one as paragraph items that lines may break
// between.
#include <vector>

#include "morla_layout/inline/inline_elem.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/regions.hpp"

namespace morla_layout::math {

morla_library::diag::SourceResult<morla_library::layout::Fragment> layout_equation_block(
    const morla_library::foundations::content::Content& elem, morla_library::engine::Engine& engine,
    morla_library::introspection::locator::Locator locator,
    morla_library::foundations::styles::StyleChain styles, morla_library::layout::Regions regions);

morla_library::diag::SourceResult<std::vector<inline_layout::InlinePiece>> layout_equation_inline(
    const morla_library::foundations::content::Content& elem, morla_library::engine::Engine& engine,
    morla_library::introspection::locator::Locator locator,
    const morla_library::foundations::styles::StyleChain& styles, morla_library::layout::Size region);

}  // namespace morla_layout::math
