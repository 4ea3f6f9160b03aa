#pragma once
// The word space of a paragraph. Markup spaces all share one instance.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::text {

using foundations::content::Content;

struct SpaceElem {
    static constexpr foundations::element::ElementInfo kInfo{.name = "space",
                                                             .title = "Space",
                                                             .docs = "A text space.",
                                                             .source_path = "text/space",
                                                             .type_name = "SpaceElem"};
    static constexpr std::tuple<> kFields{};

    // "[ ]".
    static morla_utils::CompactStr repr(const Content& c);
    static const void* capability(foundations::content::CapabilityId id);
};

// The one space content of the process, built on first use; every call
// hands out a new reference to it.
Content space_content();

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::SpaceElem)
