#pragma once
// Lines over and under a body.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_line_item(const lib::math::ir::LinePayload& line, MathContext& ctx,
                                    const StyleChain& styles, const MathItem& item);

}  // namespace morla_layout::math
