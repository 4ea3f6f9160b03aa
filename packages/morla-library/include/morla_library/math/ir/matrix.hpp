#pragma once
// Resolution of matrices, vectors and cases: a table of cells between
// stretched delimiters.
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/matrix.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_mat(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);
diag::SourceResult<void> resolve_vec(MathResolveContext& ctx, const Content& elem, const StyleChain& styles);
diag::SourceResult<void> resolve_cases(MathResolveContext& ctx, const Content& elem,
                                       const StyleChain& styles);

// Pushes a fenced item of `body` between the delimiters that are given,
// each stretched to 110 % of the body's height.
diag::SourceResult<void> fence_with_delimiters(MathResolveContext& ctx, const StyleChain& styles,
                                               MathItem body, matrix::Delimiter open, matrix::Delimiter close,
                                               Span span);

}  // namespace morla_library::math::ir
