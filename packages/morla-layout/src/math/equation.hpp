#pragma once
// The math font of an equation and the pieces both entries share.
#include <vector>

#include "math/fragment/fragment.hpp"
#include "morla_layout/inline/inline_elem.hpp"
#include "morla_layout/math/equation.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/text/font/font.hpp"

namespace morla_layout::math {

using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::text::font::Font;

// The first family of the styles' math list that gives a font; "no font
// could be found" at the span otherwise.
SourceResult<Font> find_math_font(Engine& engine, const StyleChain& styles, morla_syntax::Span span);
void warn_if_not_math_font(const Font& font, Engine& engine, morla_syntax::Span span);
// The equation's script percentages as the font gives them.
lib::foundations::styles::Property script_scale_style(const Font& font);

// A run of an inline equation cut after binary operators and relations:
// frames with weak spaces between them, the only break opportunities.
std::vector<inline_layout::InlinePiece> math_fragments_into_inline_items(std::vector<MathFragment> fragments);

}  // namespace morla_layout::math
