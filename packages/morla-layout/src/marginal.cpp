#include "morla_layout/marginal.hpp"

#include "layout_hash.hpp"
#include "morla_library/layout/align_elem.hpp"

namespace morla_layout {

namespace lib = morla_library;

flow::SourceResult<std::optional<flow::Frame>> layout_marginal(
    flow::Engine& engine, lib::introspection::locator::SiblingLocator& locator, flow::StyleChain styles,
    const std::optional<flow::Content>& content, flow::Size area, lib::layout::Alignment align) {
    if (!content) return std::optional<flow::Frame>();
    const flow::Content aligned = lib::foundations::styles::content_styled(
        *content, lib::foundations::element::property<lib::layout::align::AlignElem, 0>(align));
    MORLA_TRY_ASSIGN(flow::Frame frame,
                     flow::layout_single_frame(engine, aligned, locator.next(span_key(content->span())),
                                               styles, flow::SingleRegion{area, {true, true}}));
    return std::optional<flow::Frame>(std::move(frame));
}

}  // namespace morla_layout
