#pragma once
// The heading element: a section title with a nesting level. Outlines,
// references and the heading counter find it through its capabilities.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/value/shared_field.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/reference.hpp"

namespace morla_library::model::heading {

using foundations::Str;
using foundations::content::Content;
using foundations::smart::Smart;
using numbering::Numbering;
using reference::Supplement;

namespace el = foundations::element;
namespace ar = foundations::args;

// The defaults of the boxed fields, one box each.
const foundations::Shared<std::optional<Numbering>>& no_numbering();
const foundations::Shared<Smart<std::optional<Supplement>>>& auto_supplement();

struct HeadingElem {
    std::optional<Smart<std::int64_t>> level;  // auto or a positive integer
    std::optional<std::int64_t> depth;         // positive
    std::optional<std::uint64_t> offset;
    // Boxed: realisation fills both into every located copy of a heading
    // (an outline holds two or three copies of each at once), where most
    // headings share one numbering and one supplement.
    std::optional<foundations::Shared<std::optional<Numbering>>> numbering;
    std::optional<foundations::Shared<Smart<std::optional<Supplement>>>> supplement;
    std::optional<bool> outlined;
    std::optional<Smart<bool>> bookmarked;
    std::optional<Smart<layout::Length>> hanging_indent;
    Content body = Content::empty();
    // The plain text of the heading's number, filled in by its synthesis; no
    // field record, so it cannot be named.
    std::optional<Str> numbers;

    static constexpr el::ElementInfo kInfo{.name = "heading",
                                           .title = "Heading",
                                           .docs = "A section heading.",
                                           .source_path = "model/heading",
                                           .type_name = "HeadingElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&HeadingElem::level, ar::SmartCast<ar::PositiveIntCast>,
                     [] { return Smart<std::int64_t>::auto_(); }>{
            "level", "The absolute nesting depth of the heading, starting from one."},
        el::Settable<&HeadingElem::depth, ar::PositiveIntCast, [] { return std::int64_t{1}; }>{
            "depth", "The relative nesting depth of the heading, starting from one."},
        el::Settable<&HeadingElem::offset, ar::NonNegativeIntCast, [] { return std::uint64_t{0}; }>{
            "offset", "The starting offset of each heading's level."},
        el::Settable<&HeadingElem::numbering, foundations::args::OptionalNumberingCast,
                     [] { return no_numbering(); }>{"numbering", "How to number the heading."},
        el::Settable<&HeadingElem::supplement, foundations::args::SupplementCast,
                     [] { return auto_supplement(); }>{"supplement", "A supplement for the heading."},
        el::Settable<&HeadingElem::outlined, foundations::args::BoolCast, [] { return true; }>{
            "outlined", "Whether the heading should appear in the outline."},
        el::Settable<&HeadingElem::bookmarked, ar::SmartCast<foundations::args::BoolCast>,
                     [] { return Smart<bool>::auto_(); }>{
            "bookmarked", "Whether the heading should appear as a bookmark in the exported PDF's outline."},
        el::Settable<&HeadingElem::hanging_indent, ar::SmartCast<ar::LengthCast>,
                     [] { return Smart<layout::Length>::auto_(); }>{
            "hanging-indent", "The indent all but the first line of a heading should have."},
        el::Required<&HeadingElem::body, foundations::args::ContentCast>{"body", "The heading's title."},
    };

    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// The level in force: the heading's or the chain's `level` when it is a
// number, otherwise offset + depth.
std::uint64_t heading_effective_level(const HeadingElem& heading,
                                      const foundations::styles::StyleChain& chain);

// The heading's built-in show-set styles: a size and amount above by level,
// bold weight, the spacing below, and a sticky block.
foundations::styles::Styles heading_show_set_styles(const foundations::content::Content& heading,
                                                    const foundations::styles::StyleChain& chain);

// The supplement in force: the heading's own, else the chain's, else auto.
Smart<std::optional<Supplement>> heading_effective_supplement(const HeadingElem& heading,
                                                              const foundations::styles::StyleChain& chain);

// Fills the resolved supplement (auto: the translated word "heading"), the
// plain text of the number and the effective level.
diag::SourceResult<void> heading_synthesize(Content& elem, engine::Engine& engine,
                                            const foundations::styles::StyleChain& chain);

// The counter that counts headings: one value for the whole process, so
// that a display need not copy it.
const introspection::counter::Counter& heading_counter();

// The number of a shown heading as its numbering displays it at its place,
// with the heading's span where the display has none; nothing when the
// heading is not numbered.
diag::SourceResult<std::optional<Content>> heading_number_display(const Content& elem, engine::Engine& engine,
                                                                 const foundations::styles::StyleChain& styles);

}  // namespace morla_library::model::heading

MORLA_DECLARE_ELEMENT(morla_library::model::heading::HeadingElem)
