#pragma once
// Resolution of the lines, braces, brackets, parentheses and shells under
// and over a body, with their annotations.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/underover.hpp"

namespace morla_library::math::ir {

diag::SourceResult<void> resolve_underline(MathResolveContext& ctx, const Content& elem,
                                           const StyleChain& styles);

// An accent item of the body and the stretched delimiter, inside a scripts
// item when there is an annotation.
diag::SourceResult<void> resolve_underover_delimiter(MathResolveContext& ctx, const Content& body,
                                                     const std::optional<Content>& annotation,
                                                     char32_t delimiter, underover::Position side, Span span,
                                                     const StyleChain& styles);

// One of the eight delimited elements (`underover::DelimitedElem<Kind>`).
template <class Kind>
diag::SourceResult<void> resolve_underover(MathResolveContext& ctx, const Content& elem,
                                           const StyleChain& styles) {
    using Elem = underover::DelimitedElem<Kind>;
    const auto& e = elem.as<Elem>();
    return resolve_underover_delimiter(ctx, e.body,
                                       foundations::element::get_resolved<&Elem::annotation>(e, styles),
                                       Elem::kDelimiter, Elem::kPosition, elem.span(), styles);
}

}  // namespace morla_library::math::ir
