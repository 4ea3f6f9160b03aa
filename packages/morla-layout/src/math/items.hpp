#pragma once
// The leaf items that put characters on the page: glyphs, numbers, text.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_glyph_item(const lib::math::ir::GlyphItem& glyph, MathContext& ctx,
                                     const StyleChain& styles, const MathItem& item);
SourceResult<void> layout_number_item(const lib::math::ir::NumberPayload& number, MathContext& ctx,
                                      const StyleChain& styles, const MathItem& item);
SourceResult<void> layout_text_item(const lib::math::ir::TextPayload& text, MathContext& ctx,
                                    const StyleChain& styles, const MathItem& item);

}  // namespace morla_layout::math
