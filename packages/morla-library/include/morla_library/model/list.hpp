#pragma once
// The bullet list and its item; the marker setting, the marker chosen by
// nesting depth, and the depth that item bodies carry in their styles.
#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::model::list {

using foundations::content::Content;
namespace el = foundations::element;

// What introduces each item: markers chosen by depth (never empty), or a
// function of the depth.
class ListMarker {
public:
    ListMarker(morla_utils::CowVec<Content> markers) noexcept : v_(std::move(markers)) {}  // NOLINT
    ListMarker(foundations::func::Func func) noexcept : v_(std::move(func)) {}             // NOLINT

    const morla_utils::CowVec<Content>* markers() const noexcept {
        return std::get_if<morla_utils::CowVec<Content>>(&v_);
    }
    const foundations::func::Func* func() const noexcept { return std::get_if<foundations::func::Func>(&v_); }

private:
    std::variant<morla_utils::CowVec<Content>, foundations::func::Func> v_;
};

// The three text markers "•", "‣" and "–", built once.
const ListMarker& list_default_marker();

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
    std::optional<ListMarker> marker;
    std::optional<layout::Length> indent;
    std::optional<layout::Length> body_indent;
    std::optional<foundations::smart::Smart<layout::Length>> spacing;
    std::optional<layout::Alignment> marker_align;
    morla_utils::CowVec<Content> children;

    // The nesting depth: an internal property past the field table.
    static constexpr std::uint8_t kDepthIndex = 7;

    static constexpr el::ElementInfo kInfo{.name = "list",
                                           .title = "Bullet List",
                                           .docs = "A bullet list.",
                                           .source_path = "model/list",
                                           .type_name = "ListElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&ListElem::tight, foundations::args::BoolCast, [] { return true; }>{
            "tight", "Whether the list is tight: compact spacing, no paragraph break after item bodies."},
        el::Settable<&ListElem::marker, foundations::args::ListMarkerCast,
                     [] { return list_default_marker(); }>{
            "marker", "The marker that introduces each item: one, one per nesting depth, or a function."},
        el::Settable<&ListElem::indent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "indent", "The indent of each item."},
        el::Settable<&ListElem::body_indent, foundations::args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.5)); }>{
            "body-indent", "The spacing between the marker and the body of each item."},
        el::Settable<&ListElem::spacing, foundations::args::SmartLengthCast,
                     [] { return foundations::smart::Smart<layout::Length>::auto_(); }>{
            "spacing", "The spacing between the items of the list."},
        el::Settable<&ListElem::marker_align, foundations::args::AlignmentCast,
                     [] { return layout::Alignment::horizontal(layout::HAlignment::End); },
                     layout::kFoldAlignment>{
            "marker-align", "The alignment of the markers in their column and against the item."},
        el::Required<&ListElem::children, foundations::args::ListItemCast>{
            "children", "The bullet list's children.", true, true},
    };
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable,
                                                       foundations::content::Taggable>(id);
    }
};

// The number of bullet lists around content laid out under the chain.
std::uint64_t list_depth_from_styles(const foundations::styles::StyleChain& chain);
// One more level of nesting, for the styles of an item body.
foundations::styles::Property list_depth_property();

// The marker at a depth: cycled through the markers, or the function's
// result called with the depth; the call's error is returned.
diag::SourceResult<Content> list_marker_for_depth(const ListMarker& marker, engine::Engine& engine,
                                                  const foundations::styles::StyleChain& chain,
                                                  std::uint64_t depth);

}  // namespace morla_library::model::list

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::list::ListMarker> {
    // The function, the single marker, or an array of the markers.
    static Value into_value(const model::list::ListMarker& m);
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::list::ListItem)
MORLA_DECLARE_ELEMENT(morla_library::model::list::ListElem)
