/*
 * Describes the repeating element by its body, the gap between copies and a justify flag, with
 * casts and defaults held in the field tuple. The one function defined here answers capability
 * lookups.
 */
#pragma once
// `repeat` repeats its body to fill the available space.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"

namespace morla_library::layout::repeat {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

struct RepeatElem {
    Content body = Content::empty();
    // Left empty when not given; the default is a zero length, so copies follow one another
    // without a gap.
    std::optional<Length> gap;
    // An unset flag does not mean false: the default in `kFields` is true, so code reading this
    // member directly must treat empty and false differently.
    std::optional<bool> justify;

    static constexpr el::ElementInfo kInfo{.name = "repeat",
                                           .title = "Repeat",
                                           .docs = "Repeats content to the available space.",
                                           .source_path = "layout/repeat",
                                           .type_name = "RepeatElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&RepeatElem::body, args::ContentCast>{"body", "The content to repeat."},
        el::Settable<&RepeatElem::gap, args::LengthCast, [] { return Length(); }>{
            "gap", "The gap between each instance of the body."},
        el::Settable<&RepeatElem::justify, args::BoolCast, [] { return true; }>{
            "justify", "Whether to widen the gaps so that the instances fill the available space."},
    };

    // Passes the id on with `Taggable` as the one capability named, so the result depends on the
    // id alone and not on any instance.
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

}  // namespace morla_library::layout::repeat

MORLA_DECLARE_ELEMENT(morla_library::layout::repeat::RepeatElem)
