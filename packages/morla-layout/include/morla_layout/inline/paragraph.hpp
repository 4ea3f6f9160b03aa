#pragma once
// Paragraph layout: the inline children of one paragraph, laid out into
// lines of the region's width.
#include <span>

#include "morla_library/diag.hpp"
#include "morla_library/engine.hpp"
#include "morla_library/foundations/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/regions.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/realize.hpp"

namespace morla_layout::inline_layout {

// The paragraph's children come from realisation in paragraph mode; `shared`
// is the chain all of them share. The result has one frame per line group
// the paragraph was cut into (one frame for a paragraph laid out whole).
morla_library::diag::SourceResult<morla_library::layout::Fragment> layout_paragraph(
    morla_library::engine::Engine& engine, std::span<const morla_library::realize::StyledPiece> children,
    morla_library::introspection::locator::Locator locator,
    morla_library::foundations::styles::StyleChain shared, morla_library::layout::Abs width,
    morla_library::layout::Abs height, bool expand);

}  // namespace morla_layout::inline_layout
