/*
 * Declares a term list as two element types that are mostly tables: plain structs hold the values,
 * and `kFields` ties each member to its argument name, its cast and, where it may be left out, its
 * default. The pairs of term and description are `TermItem` contents, which a `TermsElem` keeps in
 * `children`. Whether some content sits inside a term list is not stored in either struct; it
 * travels through the style chain as a property of its own.
 */
#pragma once
// The item of a term list: a term and its description.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::model::terms {

using foundations::content::Content;
namespace el = foundations::element;

// Both members are required entries in `kFields`, so neither is an optional: the empty content is
// only the value they hold until they are filled in.
struct TermItem {
    Content term = Content::empty();
    Content description = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Term List Item",
                                           .docs = "A term list item.",
                                           .source_path = "model/terms",
                                           .type_name = "TermItem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&TermItem::term, foundations::args::ContentCast>{"term",
                                                                      "The term described by the list item."},
        el::Required<&TermItem::description, foundations::args::ContentCast>{"description",
                                                                             "The description of the term."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

// A term list: realisation gathers adjacent items into one.
struct TermsElem {
    // Empty means that this element was not given the setting, which differs from an explicit
    // `false`; the default of `true` lives in `kFields`, not here.
    std::optional<bool> tight;
    // The default goes into the table as a function, because content is built at run time and the
    // table is a constant expression.
    std::optional<Content> separator;
    std::optional<layout::Length> indent;
    // The default of 2em follows the text size: 20pt at 10pt text, 24pt at 12pt.
    std::optional<layout::Length> hanging_indent;
    // Three states: not given, an explicit `auto`, and a length. Dropping the outer optional would
    // make the first two look alike.
    std::optional<foundations::smart::Smart<layout::Length>> spacing;
    // Typed as general content, so code that reads a child's term must still make sure that it is
    // a `TermItem`. Copies share one buffer until one of them is written to.
    morla_utils::CowVec<Content> children;

    // A weak horizontal spacing of 0.6em, built once.
    static Content default_separator();

    static constexpr el::ElementInfo kInfo{.name = "terms",
                                           .title = "Term List",
                                           .docs = "A list of terms and their descriptions.",
                                           .source_path = "model/terms",
                                           .type_name = "TermsElem"};
    // The six entries take positions 0 (`tight`) to 5 (`children`), and `kWithinTermsIndex` is the
    // next free one, 6. A seventh entry would take 6 itself, so that constant has to move up with
    // it.
    static constexpr auto kFields = std::tuple{
        el::Settable<&TermsElem::tight, foundations::args::BoolCast, [] { return true; }>{
            "tight", "Whether the list is tight: compact spacing, no paragraph break after items."},
        el::Settable<&TermsElem::separator, foundations::args::ContentCast, &default_separator>{
            "separator", "The separator between a term and its description."},
        el::Settable<&TermsElem::indent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "indent", "The indentation of each item."},
        el::Settable<&TermsElem::hanging_indent, foundations::args::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(2.0)); }>{
            "hanging-indent", "The hanging indent of the description after the first line."},
        el::Settable<&TermsElem::spacing, foundations::args::SmartLengthCast,
                     [] { return foundations::smart::Smart<layout::Length>::auto_(); }>{
            "spacing", "The spacing between the items."},
        el::Required<&TermsElem::children, foundations::args::TermItemCast>{
            "children", "The term list's children.", true, true},
    };
    // Marks everything inside a term list's output: an internal property
    // past the field table.
    static constexpr std::uint8_t kWithinTermsIndex = 6;

    // Warns about array children before they are converted.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable,
                                                       foundations::content::Taggable>(id);
    }
};

// The property that marks content as inside a term list.
foundations::styles::Property within_terms_property();
// The answer depends on the chain passed in, so ask with the chain of the content in question, not
// with that of the list around it.
bool within_terms_from_styles(const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::terms

MORLA_DECLARE_ELEMENT(morla_library::model::terms::TermItem)
MORLA_DECLARE_ELEMENT(morla_library::model::terms::TermsElem)
