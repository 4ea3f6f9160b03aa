#pragma once
// Resolution of fractions, binomials and roots' shared pieces: made-up
// delimiter symbols and their stretch records.
#include <string_view>

#include "morla_library/math/ir/resolve.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_frac(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);
// A stacked fraction, or with `binom` a barless one in parentheses; several
// denominators are joined by commas.
diag::SourceResult<void> resolve_frac_like(MathResolveContext& ctx, const StyleChain& styles,
                                           const Content& num, const morla_utils::CowVec<Content>& denoms,
                                           bool binom, Span span);

// A symbol of `text` with `span`, stored and resolved under `styles`.
diag::SourceResult<MathItem> resolve_made_symbol(MathResolveContext& ctx, std::string_view text, Span span,
                                                 const StyleChain& styles);
// The records of a delimiter that stretches vertically to its body: not
// horizontally, vertically once at 100 %; both explicit.
void write_delimiter_stretch(MathItem& item, double short_fall);

}  // namespace morla_library::math::ir
