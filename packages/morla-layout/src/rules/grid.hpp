#pragma once
// The paged rules of grids, tables and their cells.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/grid/per_cell.hpp"

namespace morla_layout::rules {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;

SourceResult<Content> grid_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> grid_cell_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> table_rule(const Content& elem, Engine& engine, const StyleChain& styles);
SourceResult<Content> table_cell_rule(const Content& elem, Engine& engine, const StyleChain& styles);

// Whether a cell's body is padded by this inset: it is not auto and some
// side is not zero.
bool inset_pads(
    const morla_library::foundations::smart::Smart<morla_library::layout::grid::InsetSides>& inset);

// Whether the cell element's show rule pads its body (its inset as the rule
// resolves it pads).
bool cell_body_padded(const Content& cell, const StyleChain& styles);

// The body padded by the inset (unless auto or all zero), then styled with
// the alignment (unless auto).
Content pad_and_align_cell_body(
    Content body,
    const morla_library::foundations::smart::Smart<morla_library::layout::grid::InsetSides>& inset,
    const morla_library::layout::grid::SmartAlign& align);

}  // namespace morla_layout::rules
