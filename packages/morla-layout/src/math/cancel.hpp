#pragma once
// Lines that strike a body through.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_cancel(const lib::math::ir::CancelPayload& cancel, MathContext& ctx,
                                 const StyleChain& styles, const MathItem& item);

// One line through the centre of a body of `body` size, as a frame whose
// origin is that centre.
SourceResult<Frame> draw_cancel_line(Engine& engine, const lib::math::ir::CancelPayload& cancel,
                                     bool inverted, Size body, const StyleChain& styles,
                                     morla_syntax::Span span);

}  // namespace morla_layout::math
