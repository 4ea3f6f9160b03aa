#pragma once
// The item of a bullet list.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/smart.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_utils/cow_vec.hpp"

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

// A bullet list: realisation gathers adjacent items into one.
struct ListElem {
    std::optional<bool> tight;
    std::optional<layout::Length> indent;
    std::optional<layout::Length> body_indent;
    std::optional<foundations::smart::Smart<layout::Length>> spacing;
    morla_utils::CowVec<Content> children;

    static constexpr el::ElementInfo kInfo{.name = "list",
                                           .title = "Bullet List",
                                           .docs = "A bullet list.",
                                           .source_path = "model/list",
                                           .type_name = "ListElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&ListElem::tight, foundations::args::BoolCast, [] { return true; }>{
            "tight", "Whether the list is tight: compact spacing, no paragraph break after item bodies."},
        el::Settable<&ListElem::indent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "indent", "The indent of each item."},
        el::Settable<&ListElem::body_indent, foundations::args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.5)); }>{
            "body-indent", "The spacing between the marker and the body of each item."},
        el::Settable<&ListElem::spacing, foundations::args::SmartLengthCast,
                     [] { return foundations::smart::Smart<layout::Length>::auto_(); }>{
            "spacing", "The spacing between the items of the list."},
        el::Required<&ListElem::children, foundations::args::ListItemCast>{
            "children", "The bullet list's children.", true, true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable,
                                                       foundations::content::Taggable>(id);
    }
};
}  // namespace morla_library::model::list

MORLA_DECLARE_ELEMENT(morla_library::model::list::ListItem)
MORLA_DECLARE_ELEMENT(morla_library::model::list::ListElem)
