#pragma once
// Delimiters grown around what they enclose, with the middle delimiters of
// the body.
#include <cstdint>

#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_fenced(const lib::math::ir::FencedPayload& fence, MathContext& ctx,
                                 const StyleChain& styles, const MathItem& item);

// What a delimiter must cover of one body fragment: its height, or
// (balanced) the smallest box centred on the axis that holds it.
Abs fragment_fence_measure(const MathFragment& f, bool balanced, const MathContext& ctx,
                           const StyleChain& styles);

// How many bodies this thread's fences have laid out (tests count them).
std::uint64_t& fence_body_layouts() noexcept;

}  // namespace morla_layout::math
