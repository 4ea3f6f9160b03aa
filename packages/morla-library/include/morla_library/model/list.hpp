#pragma once
// The item of a bullet list.
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"

namespace morla_library::model::list {

using foundations::content::Content;
namespace el = foundations::element;

struct ListItem {
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Bullet List Item",
                                           .docs = "A bullet list item.",
                                           .source_path = "model/list",
                                           .type_name = "ListItem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&ListItem::body, foundations::args::ContentCast>{"body", "The item's body."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

}  // namespace morla_library::model::list

MORLA_DECLARE_ELEMENT(morla_library::model::list::ListItem)
