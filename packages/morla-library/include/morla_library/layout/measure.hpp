#pragma once
// The two natives of the layout group: `measure` (the laid-out size of
// content) and `layout` (content built from the size of its container).
#include "morla_library/foundations/func/native.hpp"

namespace morla_library::layout {

extern const foundations::native::NativeFuncRecord kMeasure;
extern const foundations::native::NativeFuncRecord kLayout;

}  // namespace morla_library::layout
