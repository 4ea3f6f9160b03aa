#pragma once
// Resolution of roots.
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_root(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);

}  // namespace morla_library::math::ir
