#pragma once
// Paragraph layout: the inline children of one paragraph, laid out into
// lines of the region's width.
#include <optional>
#include <span>

#include "morla_layout/inline/collect.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/regions.hpp"

namespace morla_layout::inline_layout {

// The paragraph's children come from realisation in paragraph mode; `shared`
// is the chain all of them share. The result has one frame per line.
morla_library::diag::SourceResult<morla_library::layout::Fragment> layout_inline(
    morla_library::engine::Engine& engine, std::span<const morla_library::realize::StyledPiece> children,
    morla_library::introspection::locator::Locator locator,
    morla_library::foundations::styles::StyleChain shared, morla_library::layout::Abs width,
    morla_library::layout::Abs height, bool expand, std::optional<ParSituation> situation,
    const ParBase& base);

// Inline content that is not a paragraph element: the base settings come
// from `shared`, and there is no situation (so no indents).
morla_library::diag::SourceResult<morla_library::layout::Fragment> layout_paragraph(
    morla_library::engine::Engine& engine, std::span<const morla_library::realize::StyledPiece> children,
    morla_library::introspection::locator::Locator locator,
    morla_library::foundations::styles::StyleChain shared, morla_library::layout::Abs width,
    morla_library::layout::Abs height, bool expand);

// The base settings of a paragraph element: its own values, else those of
// `styles`.
ParBase par_base_of(const morla_library::model::par::ParElem& own,
                    const morla_library::foundations::styles::StyleChain& styles);
// The base settings of inline content under `shared`.
ParBase par_base_from_styles(const morla_library::foundations::styles::StyleChain& shared);

}  // namespace morla_layout::inline_layout
