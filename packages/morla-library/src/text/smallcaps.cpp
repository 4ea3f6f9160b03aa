// Small capitals.
#include "morla_library/text/smallcaps.hpp"

#include "morla_library/text/text.hpp"

// Shows small capitals by putting the body under a single style property, which covers either all
// letters or just the lowercase ones, and leaves the text itself as it is.
MORLA_DEFINE_ELEMENT(morla_library::text::SmallcapsElem)

namespace morla_library::text {

diag::SourceResult<Content> smallcaps_show(const Content& elem, engine::Engine&,
                                           const foundations::styles::StyleChain& styles) {
    const auto& e = elem.as<SmallcapsElem>();
    const bool all = foundations::element::get_resolved<&SmallcapsElem::all>(e, styles);
    return foundations::styles::content_styled(
        e.body, text_smallcaps_property(all ? Smallcaps::All : Smallcaps::Minuscules));
}

}  // namespace morla_library::text
