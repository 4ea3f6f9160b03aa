#pragma once
// The divider: a thematic break between sections, shown as a rule across
// the full width with room above and below.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_library::model::divider {

using foundations::content::Content;
namespace el = foundations::element;

struct DividerElem {
    static constexpr el::ElementInfo kInfo{.name = "divider",
                                           .title = "Divider",
                                           .docs = "A divider that separates sections of a document.",
                                           .source_path = "model/divider",
                                           .type_name = "DividerElem"};
    static constexpr auto kFields = std::tuple{};
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

// Its own styles: 2em of block spacing above and below, a line of 100% of
// the width and 0.05em thick.
foundations::styles::Styles divider_style_defaults(const Content& elem,
                                                   const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::divider

MORLA_DECLARE_ELEMENT(morla_library::model::divider::DividerElem)
