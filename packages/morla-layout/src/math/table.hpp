#pragma once
// The grid of matrices, vectors and cases.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_table(const lib::math::ir::TablePayload& table, MathContext& ctx,
                                const StyleChain& styles, const MathItem& item);

}  // namespace morla_layout::math
