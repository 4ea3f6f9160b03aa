// Anchors of the located elements of an HTML document.
#include "morla_html/introspector.hpp"

#include <string>

namespace morla_html {

namespace isp = morla_library::introspection::introspector;

namespace {

// Gives each located element of an HTML document an anchor name and answers lookups by location.
// One walk over the input builds a map from location hash to anchor, taking the label of an
// element if it has one and otherwise loc- with a running number. The map is built before the
// input moves on to the base class, and lookups only read it.
std::unordered_map<morla_utils::Hash128, morla_utils::CompactStr> anchors_of(
    const isp::PagedIntrospectorInput& input) {
    std::unordered_map<morla_utils::Hash128, morla_utils::CompactStr> out;
    out.reserve(input.elements.size());
    std::size_t index = 0;
    for (const isp::PagedElement& e : input.elements) {
        const std::optional<morla_library::introspection::location::Location> loc =
            e.location ? e.location : e.content.location();
        if (!loc) continue;
        morla_utils::CompactStr anchor;
        if (const auto label = e.content.label()) {
            anchor = morla_utils::CompactStr(morla_utils::pico::pico_resolve(*label).view());
        } else {
            anchor = morla_utils::CompactStr("loc-" + std::to_string(index));
        }
        // Labelled elements are counted too: if the second of three located elements has a label,
        // the others get loc-0 and loc-2.
        ++index;
        // emplace keeps the first anchor if a location hash comes up again.
        out.emplace(loc->hash(), std::move(anchor));
    }
    return out;
}

}  // namespace

HtmlIntrospector::HtmlIntrospector(isp::PagedIntrospectorInput input)
    : HtmlIntrospector(anchors_of(input), std::move(input)) {}

// input is taken by rvalue reference, so the std::move in the delegating call moves nothing yet
// and anchors_of can read the input in whichever order the arguments are evaluated.
HtmlIntrospector::HtmlIntrospector(std::unordered_map<morla_utils::Hash128, morla_utils::CompactStr> anchors,
                                   isp::PagedIntrospectorInput&& input)
    : PagedIntrospector(std::move(input)), anchors_(std::move(anchors)) {}

std::optional<morla_utils::CompactStr> HtmlIntrospector::anchor(
    morla_library::introspection::location::Location location) const {
    const auto it = anchors_.find(location.hash());
    if (it == anchors_.end()) return std::nullopt;
    return it->second;
}

}  // namespace morla_html
