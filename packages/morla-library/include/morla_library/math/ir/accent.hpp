#pragma once
// Resolution of accents.
#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_accent(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles);

// An accent or an under/over delimiter: class diacritic, and a glyph
// stretches horizontally along its base, never vertically.
void make_diacritic(MathItem& item, GlyphStretch::Size accumulated, double short_fall);

}  // namespace morla_library::math::ir
