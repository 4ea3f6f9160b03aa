#pragma once
// Inline content that lays itself out (an inline equation, for example):
// the stored layouter of an `inline` element and what it yields.
#include <variant>
#include <vector>

#include "morla_layout/inline/collect.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"

namespace morla_layout::inline_layout {

// Spacing or a frame, in order.
using InlinePiece = std::variant<AbsoluteItem, Frame>;

// The function an `inline` element stores as its layouter.
using InlineLayouter = morla_library::diag::SourceResult<std::vector<InlinePiece>> (*)(
    const Content& elem, Engine& engine, Locator locator, const StyleChain& styles,
    morla_library::layout::Size region);

// Calls the element's layouter.
morla_library::diag::SourceResult<std::vector<InlinePiece>> layout_inline_elem(
    const Content& elem, Engine& engine, Locator locator, const StyleChain& styles,
    morla_library::layout::Size region);

}  // namespace morla_layout::inline_layout
