#pragma once
// The numbered list and its item: numbering of the items, and the numbers
// of the enclosing items that item bodies carry in their styles.
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::model::enum_ {

using foundations::content::Content;
using foundations::smart::Smart;

namespace el = foundations::element;
namespace ar = foundations::args;

// The pattern "1.", parsed once.
const numbering::Numbering& enum_default_numbering();

struct EnumItem {
    std::optional<Smart<std::uint64_t>> number;  // auto: the list counts
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Numbered List Item",
                                           .docs = "A numbered list item.",
                                           .source_path = "model/enum",
                                           .type_name = "EnumItem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&EnumItem::number, ar::SmartNonNegativeIntCast,
                     [] { return Smart<std::uint64_t>::auto_(); }>{"number", "The item's number.", true},
        el::Required<&EnumItem::body, ar::ContentCast>{"body", "The item's body."},
    };

    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

// A numbered list: realisation gathers adjacent items into one.
struct EnumElem {
    std::optional<bool> tight;
    std::optional<numbering::Numbering> numbering;
    std::optional<Smart<std::uint64_t>> start;
    std::optional<bool> full;
    std::optional<bool> reversed;
    std::optional<layout::Length> indent;
    std::optional<layout::Length> body_indent;
    std::optional<Smart<layout::Length>> spacing;
    std::optional<layout::Alignment> number_align;
    morla_utils::CowVec<Content> children;

    // The numbers of the enclosing items: an internal property past the
    // field table, one number per entry.
    static constexpr std::uint8_t kParentsIndex = 10;

    static constexpr el::ElementInfo kInfo{.name = "enum",
                                           .title = "Numbered List",
                                           .docs = "A numbered list.",
                                           .source_path = "model/enum",
                                           .type_name = "EnumElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&EnumElem::tight, ar::BoolCast, [] { return true; }>{
            "tight", "Whether the list is tight: compact spacing, no paragraph break after item bodies."},
        el::Settable<&EnumElem::numbering, ar::NumberingCast, [] { return enum_default_numbering(); }>{
            "numbering", "How to number the items: a pattern or a function of the number(s)."},
        el::Settable<&EnumElem::start, ar::SmartNonNegativeIntCast,
                     [] { return Smart<std::uint64_t>::auto_(); }>{"start", "The number of the first item."},
        el::Settable<&EnumElem::full, ar::BoolCast, [] { return false; }>{
            "full", "Whether to show the numbers of the enclosing items too."},
        el::Settable<&EnumElem::reversed, ar::BoolCast, [] { return false; }>{
            "reversed", "Whether the numbers count down."},
        el::Settable<&EnumElem::indent, ar::LengthCast, [] { return layout::Length(); }>{
            "indent", "The indent of each item."},
        el::Settable<&EnumElem::body_indent, ar::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.5)); }>{
            "body-indent", "The space between the number and the body of each item."},
        el::Settable<&EnumElem::spacing, ar::SmartLengthCast, [] { return Smart<layout::Length>::auto_(); }>{
            "spacing", "The spacing between the items."},
        el::Settable<&EnumElem::number_align, ar::AlignmentCast,
                     [] { return layout::Alignment::horizontal(layout::HAlignment::End); },
                     layout::kFoldAlignment>{
            "number-align", "The alignment of the numbers in their column and against the item."},
        el::Required<&EnumElem::children, ar::EnumItemCast>{"children", "The numbered list's children.", true,
                                                            true},
    };
    // Warns about array children before they are converted.
    static diag::SourceResult<Content> construct(engine::Engine& engine, ar::Args& args);
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable,
                                                       foundations::content::Taggable>(id);
    }
};

// The numbers of the enumeration items around content laid out under the
// chain, outermost first.
std::vector<std::uint64_t> enum_parents_from_styles(const foundations::styles::StyleChain& chain);
// The item's number, for the styles of its body.
foundations::styles::Property enum_parents_property(std::uint64_t number);

// What writes the numbers of items at nesting level `level`: the pattern's
// counting symbol of that level (the last one for deeper levels), between
// the first prefix and the suffix. Made once for a list's items.
numbering::NumberingPattern enum_item_pattern(const numbering::NumberingPattern& pattern, std::size_t level);
// `n` written with an item pattern (`enum_item_pattern`); a number its
// symbol cannot write warns at `span`.
foundations::Str enum_item_number_format(const numbering::NumberingPattern& item_pattern,
                                         engine::Engine& engine, morla_syntax::Span span, std::uint64_t n);

}  // namespace morla_library::model::enum_

MORLA_DECLARE_ELEMENT(morla_library::model::enum_::EnumItem)
MORLA_DECLARE_ELEMENT(morla_library::model::enum_::EnumElem)
