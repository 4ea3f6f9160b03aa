#pragma once
// The entries through which any layouter lays content out: into regions
// (one frame per region), into columns, or into exactly one region.
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/regions.hpp"

namespace morla_layout::flow {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::content::Content;
using morla_library::foundations::styles::StyleChain;
using morla_library::introspection::locator::Locator;
using morla_library::layout::Abs;
using morla_library::layout::Axes;
using morla_library::layout::Fragment;
using morla_library::layout::Regions;
using morla_library::layout::Size;
using morla_library::layout::frame::Frame;

// One region: a size and whether the result must fill it per axis.
struct SingleRegion {
    Size size;
    Axes<bool> expand{false, false};
};

// A column gutter: a ratio of the region width plus an absolute part.
struct Gutter {
    double ratio = 0.0;
    Abs abs;
};

// The layouters a block's body may hold instead of content, called with
// the element they were made for.
using SingleLayouter = SourceResult<Frame>(const Content& elem, Engine& engine, Locator locator,
                                           StyleChain styles, SingleRegion region);
using SingleLayouterFn = SingleLayouter*;
using MultiLayouterFn = SourceResult<Fragment> (*)(const Content& elem, Engine& engine, Locator locator,
                                                   StyleChain styles, Regions regions);

// The body of a `columns` element, in its columns.
SourceResult<Fragment> layout_columns(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                      Regions regions);

// Nested layout stops at this depth.
inline constexpr std::size_t kMaxLayoutDepth = 72;

SourceResult<Fragment> layout_fragment(Engine& engine, const Content& content, Locator locator,
                                       StyleChain styles, Regions regions);
SourceResult<Fragment> layout_fragment_in_columns(Engine& engine, const Content& content, Locator locator,
                                                  StyleChain styles, Regions regions, std::size_t count,
                                                  Gutter gutter);
SourceResult<Frame> layout_single_frame(Engine& engine, const Content& content, Locator locator,
                                        StyleChain styles, SingleRegion region);

}  // namespace morla_layout::flow
