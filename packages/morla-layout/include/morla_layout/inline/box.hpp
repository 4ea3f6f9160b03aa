#pragma once
// Inline boxes, and the inset arithmetic that boxes share with sized shapes.
#include "morla_layout/inline/collect.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/layout/sides.hpp"

namespace morla_layout::inline_layout {

using morla_library::layout::Size;

// A side of an inset: a ratio of the size and an absolute part.
using morla_layout::RelAbs;
using InsetSides = morla_library::layout::Sides<RelAbs>;

bool rel_quad_is_zero(const InsetSides& s) noexcept;
// The size less the inset (ratios of the size itself).
Size shrink_by_inset(Size size, const InsetSides& inset) noexcept;
// Grows a finished frame back by the inset (ratios of the grown size).
void grow_by_inset(Frame& frame, const InsetSides& inset);
// "relative insets of opposite sides must sum to less than 100%" when they
// do not, at the element's span.
morla_library::diag::SourceResult<void> check_inset_ratios(const InsetSides& inset, morla_syntax::Span span);

morla_library::diag::SourceResult<Frame> layout_box(const Content& elem, Engine& engine, Locator locator,
                                                    const StyleChain& styles, Size base);

// Moves an inline frame by the text's baseline and script shift.
void apply_script_shift(Engine& engine, Frame& frame, const StyleChain& styles);

}  // namespace morla_layout::inline_layout
