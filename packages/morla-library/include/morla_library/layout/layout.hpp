#pragma once
// The layout part of the standard library.
#include "morla_library/foundations/scope/scope.hpp"

namespace morla_library::layout {

// Binds the layout group with category 2 (the types length, angle, ratio,
// relative, fraction, direction, alignment, then the layout elements and
// `measure` and `layout`), then resets the category.
void define_layout_module(foundations::scope::Scope& global);

}  // namespace morla_library::layout
