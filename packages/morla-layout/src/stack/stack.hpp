#pragma once
// Stack layout: children one after the other along an axis, with spacing
// between them, over as many regions as needed. Lists stack their items
// with the same state.
#include <vector>

#include "morla_layout/flow/fragment.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/spacing.hpp"

namespace morla_layout::stack {

using flow::Abs;
using flow::Content;
using flow::Engine;
using flow::Fragment;
using flow::Frame;
using flow::Locator;
using flow::Regions;
using flow::Size;
using flow::SourceResult;
using flow::StyleChain;
using morla_library::layout::Dir;
using morla_library::layout::Fr;
using morla_library::layout::ResolvedAlignment;
using morla_library::layout::Spacing;

// One entry of the current region: absolute spacing (as resolved, before
// it was limited to the room left), fractional spacing, or a frame.
struct StackEntry {
    enum class Kind : std::uint8_t { Abs, Fr, Frame } kind;
    Abs abs;
    Fr fr;
    Frame frame;
    ResolvedAlignment align{};
    // The frame was made for this stack alone: its entries move into the
    // region's frame rather than staying a group of their own.
    bool owned = false;
};

struct StackLayoutState {
    Regions regions;
    Size initial;
    Abs used_main;
    Abs used_cross;
    Fr fr_total;
    std::vector<StackEntry> entries;
    Fragment finished;
    morla_syntax::Span span;
    StyleChain styles;
    morla_library::layout::Axes<bool> expand;
    Dir dir = Dir::Ttb;

    // Expansion along the axis is switched off for the children; `expand`
    // keeps it as given for the size of each region's frame.
    StackLayoutState(Regions regions, Dir dir, StyleChain styles, morla_syntax::Span span);
    bool horizontal() const noexcept { return dir == Dir::Ltr || dir == Dir::Rtl; }
};

void stack_push_spacing(StackLayoutState& state, Spacing spacing);
// `owned`: the frames were made for the stack and nothing else holds them
// (a list's items), so their entries go into the region's frame in place.
SourceResult<void> stack_push_fragment(StackLayoutState& state, Fragment fragment, ResolvedAlignment align,
                                       bool owned = false);
SourceResult<void> stack_finish_region(StackLayoutState& state);
SourceResult<Fragment> stack_finish(StackLayoutState& state);

// Whether children of plain text skip their realisation (on unless a test
// compares the two ways).
void set_direct_children(bool on) noexcept;

// The `stack` element's layouter.
SourceResult<Fragment> layout_stack(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions);

}  // namespace morla_layout::stack
