#pragma once
// Resolution of the lines, braces, brackets, parentheses and shells under
// and over a body, with their annotations.
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_underline(MathResolveContext& ctx, const Content& elem,
                                           const StyleChain& styles);
// One of the eight delimited elements (`underover::DelimitedElem<Kind>`).
template <class Kind>
diag::SourceResult<void> resolve_underover(MathResolveContext& ctx, const Content& elem,
                                           const StyleChain& styles);

}  // namespace morla_library::math::ir
