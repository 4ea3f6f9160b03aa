#include "morla_layout/marginal.hpp"

#include "morla_library/layout/align_elem.hpp"

namespace morla_layout {

namespace lib = morla_library;

flow::SourceResult<flow::Frame> layout_marginal(flow::Engine& engine,
                                                lib::introspection::locator::Locator locator,
                                                flow::StyleChain styles, const flow::Content& content,
                                                flow::Size area, lib::layout::Alignment align) {
    const flow::Content aligned = lib::foundations::styles::content_styled(
        content, lib::foundations::element::property<lib::layout::align::AlignElem, 0>(align));
    return flow::layout_single_frame(engine, aligned, locator, styles,
                                     flow::SingleRegion{area, {true, true}});
}

}  // namespace morla_layout
