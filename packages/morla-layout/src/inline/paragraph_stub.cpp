// Stands in for paragraph layout until it is built.
#include "morla_layout/inline/paragraph.hpp"

namespace morla_layout::inline_layout {

// Fails for every paragraph without laying anything out. The error points at the first child's
// span, or at a default span when there are no children, because front() needs a non-empty span.
morla_library::diag::SourceResult<morla_library::layout::Fragment> layout_paragraph(
    morla_library::engine::Engine&, std::span<const morla_library::realize::StyledPiece> children,
    morla_library::introspection::locator::Locator, morla_library::foundations::styles::StyleChain,
    morla_library::layout::Abs, morla_library::layout::Abs, bool) {
    const morla_syntax::Span span =
        children.empty() ? morla_syntax::Span() : children.front().content->span();
    return morla_utils::err(
        morla_library::diag::error_at_span_list(span, "paragraph layout is not available yet"));
}

}  // namespace morla_layout::inline_layout
