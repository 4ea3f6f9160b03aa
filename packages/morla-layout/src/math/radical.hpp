#pragma once
// Roots: the sign grown to the radicand, the overline and the index.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_radical(const lib::math::ir::RadicalPayload& root, MathContext& ctx,
                                  const StyleChain& styles, const MathItem& item);

}  // namespace morla_layout::math
