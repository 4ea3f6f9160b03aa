#include "morla_layout/marginal.hpp"

#include "flow/flow.hpp"
#include "morla_library/layout/align_elem.hpp"

namespace morla_layout {

namespace lib = morla_library;

flow::SourceResult<flow::Frame> layout_marginal(flow::Engine& engine,
                                                lib::introspection::locator::Locator locator,
                                                flow::StyleChain styles, const flow::Content& content,
                                                flow::Size area, lib::layout::Alignment align) {
    const flow::Content aligned = lib::foundations::styles::content_styled(
        content, lib::foundations::element::property<lib::layout::align::AlignElem, 0>(align));
    // Laid out without an entry of its own, what its body makes kept as
    // usual: its key (its place on its page) comes again only in a later
    // pass, and a footer reads its page's number, which mostly changed by
    // then; each entry held the footer's reads, apart from every other
    // page's, for every page of the document until the pass after.
    const flow::Regions regions = flow::Regions::one({area, {true, true}});
    MORLA_TRY_ASSIGN(flow::Fragment frags,
                     flow::layout_fragment_in_block(engine, aligned, locator, styles, regions));
    return lib::layout::fragment_into_single_frame(std::move(frags));
}

}  // namespace morla_layout
