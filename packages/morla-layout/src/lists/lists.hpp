#pragma once
// Bullet and numbered lists: a column of markers (or numbers) beside the
// item bodies, each marker on the first baseline of its body, the items
// stacked top to bottom.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::lists {

using flow::Content;
using flow::Engine;
using flow::Fragment;
using flow::Locator;
using flow::Regions;
using flow::SourceResult;
using flow::StyleChain;

// Whether plain numbers are laid out without their realisation (on; off
// for tests that compare the two).
void set_direct_markers(bool on) noexcept;
// How many list and enumeration items have been laid out so far, in this
// process (for tests: what a long list's layout costs).
std::uint64_t items_laid_out() noexcept;
// Whether a list laid out again by a flow that takes only one of its
// regions goes on from a state of its layout two regions back (on; off for
// tests that compare the two).
void set_resumed_layouts(bool on) noexcept;

SourceResult<Fragment> layout_list(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions);
SourceResult<Fragment> layout_enum(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions);

}  // namespace morla_layout::lists
