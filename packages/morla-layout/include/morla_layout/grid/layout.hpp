#pragma once
// Grids and tables laid out over their resolved cell grids, one frame per
// region used.
#include <vector>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"

namespace morla_layout::grid {

// The layouters of the `grid` and `table` elements; the element carries its
// cell grid, resolved before layout.
flow::SourceResult<flow::Fragment> layout_grid(const flow::Content& elem, flow::Engine& engine,
                                               flow::Locator locator, flow::StyleChain styles,
                                               flow::Regions regions);
flow::SourceResult<flow::Fragment> layout_table(const flow::Content& elem, flow::Engine& engine,
                                                flow::Locator locator, flow::StyleChain styles,
                                                flow::Regions regions);

// One cell's body laid out into the regions, a grid or table cell given a
// location of its own and marked by start and end tags in its frames.
flow::SourceResult<flow::Fragment> layout_grid_cell(const morla_library::layout::grid::Cell& cell,
                                                    flow::Engine& engine, flow::Locator locator,
                                                    flow::StyleChain styles, flow::Regions regions,
                                                    bool is_repetition);

// Takes `amount` off the end of a list of region heights, removing the
// heights it covers whole; answers the shortened last height, or 0.
flow::Abs subtract_trailing_heights(std::vector<flow::Abs>& heights, flow::Abs amount);

}  // namespace morla_layout::grid
