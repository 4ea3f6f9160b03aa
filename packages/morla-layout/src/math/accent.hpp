#pragma once
// Accents and the braces over or under a base.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_accent(const lib::math::ir::AccentPayload& accent, MathContext& ctx,
                                 const StyleChain& styles, const MathItem& item);

}  // namespace morla_layout::math
