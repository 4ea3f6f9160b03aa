#pragma once
// Fractions stacked over a rule or without one, and skewed fractions.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_fraction(const lib::math::ir::FractionPayload& frac, MathContext& ctx,
                                   const StyleChain& styles, const MathItem& item);
SourceResult<void> layout_skewed_fraction(const lib::math::ir::SkewedFractionPayload& frac, MathContext& ctx,
                                          const StyleChain& styles, const MathItem& item);

// The paint of a rule drawn with the text: the text fill, a gradient or
// tiling relative to the parent.
lib::visualize::Paint rule_paint(const StyleChain& styles);
// A stroked line from the origin to `to`, butt capped and solid.
lib::visualize::Shape rule_line(Point to, lib::visualize::Paint paint, Abs thickness);

}  // namespace morla_layout::math
