#pragma once
// The leaves of an equation: symbols become styled glyphs, text becomes
// text and number items.
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

// Pushes one glyph per cluster of the symbol's text.
void resolve_symbol(MathResolveContext& ctx, const Content& symbol, const StyleChain& styles);
// Pushes a text or number item, or lines of them.
void resolve_text(MathResolveContext& ctx, const Content& text, const StyleChain& styles);

}  // namespace morla_library::math::ir
