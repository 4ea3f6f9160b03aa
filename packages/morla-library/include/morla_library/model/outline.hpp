#pragma once
// What outlines need of the elements they list: the outline capability.
#include <cstdint>

#include "morla_library/foundations/content.hpp"
#include "morla_library/model/reference.hpp"

namespace morla_library::model::outline {

using foundations::content::Content;

// An element that outlines can list. Its table begins with the three
// operations of the referencing capability, with the same implementations.
struct Outlinable {
    static const foundations::content::CapabilityTag kTag;
    reference::Referenceable refable;  // supplement, counter, numbering
    // Whether outlines list the element.
    bool (*outlined)(const Content& elem);
    // The element's nesting level in an outline, at least 1.
    std::uint64_t (*level)(const Content& elem);
    // What an entry shows in front of the body, from the element's counter
    // value already displayed with its numbering.
    Content (*prefix)(const Content& elem, Content numbers);
    // The text of the element's outline entry.
    Content (*body)(const Content& elem);
};

}  // namespace morla_library::model::outline
