#pragma once
// Resolution of cancel lines.
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

// The body with the line's length, stroke and angle resolved for layout.
diag::SourceResult<void> resolve_cancel(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles);

}  // namespace morla_library::math::ir
