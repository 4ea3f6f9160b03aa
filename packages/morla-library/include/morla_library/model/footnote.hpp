#pragma once
// Footnotes: the note in the running text and its entry in the listing at
// the bottom of the page. Declared here with their fields; their rules and
// numbering come with the model.
#include <optional>
#include <tuple>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::model::footnote {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;

// The default separator: a line of length 30% with a 0.05em stroke, built
// once and shared.
Content default_footnote_separator();
// The pattern "1".
numbering::Numbering default_footnote_numbering();

struct FootnoteElem {
    std::optional<numbering::Numbering> numbering;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "footnote",
                                           .title = "Footnote",
                                           .docs = "A footnote.",
                                           .source_path = "model/footnote",
                                           .type_name = "FootnoteElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&FootnoteElem::numbering, args::NumberingCast,
                     [] { return default_footnote_numbering(); }>{"numbering", "How to number footnotes."},
        el::Required<&FootnoteElem::body, args::ContentCast>{"body", "The content to put into the footnote.",
                                                             true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

struct FootnoteEntry {
    Content note = Content::empty();
    std::optional<Content> separator;
    std::optional<layout::Length> clearance;
    std::optional<layout::Length> gap;
    std::optional<layout::Length> indent;

    static constexpr el::ElementInfo kInfo{.name = "entry",
                                           .title = "Footnote Entry",
                                           .docs = "An entry in a footnote list.",
                                           .source_path = "model/footnote",
                                           .type_name = "FootnoteEntry"};
    static constexpr auto kFields = std::tuple{
        el::Required<&FootnoteEntry::note, args::ContentCast>{"note", "The footnote for this entry.", true},
        el::Settable<&FootnoteEntry::separator, args::ContentCast,
                     [] { return default_footnote_separator(); }>{
            "separator", "The separator between the document body and the footnote listing."},
        el::Settable<&FootnoteEntry::clearance, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(1.0)); }>{
            "clearance", "The amount of clearance between the document body and the separator."},
        el::Settable<&FootnoteEntry::gap, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.5)); }>{
            "gap", "The gap between footnote entries."},
        el::Settable<&FootnoteEntry::indent, args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(1.0)); }>{
            "indent", "The indent of each footnote entry."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

}  // namespace morla_library::model::footnote

MORLA_DECLARE_ELEMENT(morla_library::model::footnote::FootnoteElem)
MORLA_DECLARE_ELEMENT(morla_library::model::footnote::FootnoteEntry)
