#pragma once
// The failure of a compile or an export as the render tools print it:
// "error", "hint", "ranges S-E..." and "issue" lines.
#include "dorvex_render/compile.hpp"

namespace dvx_render_tool {

// Prints the failure and gives exit code 1.
int print_failure(const dorvex_render::RenderFailure& failure);

}  // namespace dvx_render_tool
