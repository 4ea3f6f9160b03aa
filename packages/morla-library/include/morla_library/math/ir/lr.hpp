#pragma once
// Resolution of left/right groups and of the middle delimiters they claim,
// and the stretch request that delimiters, accents and annotations write.
#include <optional>

#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_lr(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);
diag::SourceResult<void> resolve_mid(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);

// A first request in one direction: single, `requested` as written,
// `accumulated` resolved, nothing measured yet, explicit; the target is
// kept.
void write_single_stretch(GlyphStretch& s, GlyphStretch::Size accumulated, std::optional<Rel> requested,
                          double short_fall);

}  // namespace morla_library::math::ir
