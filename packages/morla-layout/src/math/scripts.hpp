#pragma once
// Attachments around a base (scripts, pre-scripts and limits) and runs of
// primes.
#include "math/context.hpp"

namespace morla_layout::math {

SourceResult<void> layout_scripts(const lib::math::ir::ScriptsPayload& scripts, MathContext& ctx,
                                  const StyleChain& styles, const MathItem& item);
SourceResult<void> layout_primes(const lib::math::ir::PrimesPayload& primes, MathContext& ctx,
                                 const StyleChain& styles, const MathItem& item);

// The kern between a base and a script at one of the base's corners: the
// larger of the two sums at the script's and the base's correction heights.
Abs attachment_kern(const MathFragment& base, const MathFragment& script, Abs shift, Corner corner);

}  // namespace morla_layout::math
