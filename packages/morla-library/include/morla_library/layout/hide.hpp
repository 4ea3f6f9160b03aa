#pragma once
// `hide` hides its body while layout still takes its size into account.
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::layout::hide {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

struct HideElem {
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "hide",
                                           .title = "Hide",
                                           .docs = "Hides content without affecting layout.",
                                           .source_path = "layout/hide",
                                           .type_name = "HideElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&HideElem::body, args::ContentCast>{"body", "The content to hide."},
    };

    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

// The internal style property of `hide` (no field record) that its show
// rule sets to true on the hidden body.
inline constexpr std::uint8_t kHiddenIndex = 1;
foundations::styles::Property hidden_property();
// Whether content laid out under `chain` is hidden.
bool is_hidden(const foundations::styles::StyleChain& chain);

}  // namespace morla_library::layout::hide

MORLA_DECLARE_ELEMENT(morla_library::layout::hide::HideElem)
