#pragma once
// The `bibliography` element: its sources, loaded and decoded when it is
// built, its citation style, and what the rest of the document asks of it
// (is a label one of its keys, the heading above the listing).
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/model/bibliography/sources.hpp"
#include "morla_library/model/bibliography/styles.hpp"
#include "morla_library/model/outline.hpp"  // the field form of selectors
#include "morla_library/text/lang.hpp"

namespace morla_library::model::bibliography {

// The `sources` as given, with the bibliography decoded from them.
using BibliographySources = Derived<std::vector<loading::DataInput>, morla_utils::Arc<Bibliography>>;

Value bibliography_sources_into_value(const BibliographySources& sources);
bool bibliography_sources_eq(const BibliographySources& a, const BibliographySources& b);
void bibliography_sources_hash(const BibliographySources& sources, morla_utils::Hasher& h);

}  // namespace morla_library::model::bibliography

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::bibliography::BibliographySources> {
    static Value into_value(const model::bibliography::BibliographySources& v) {
        return model::bibliography::bibliography_sources_into_value(v);
    }
    static bool equals(const model::bibliography::BibliographySources& a,
                       const model::bibliography::BibliographySources& b) {
        return model::bibliography::bibliography_sources_eq(a, b);
    }
    static void hash(const model::bibliography::BibliographySources& v, morla_utils::Hasher& h) {
        model::bibliography::bibliography_sources_hash(v, h);
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::bibliography {

using foundations::content::Content;
namespace el = foundations::element;
namespace ar = foundations::args;

// The `sources` argument: one data source or an array of them, with the
// span of the argument (files are found relative to it).
using BibliographySourcesCast = ar::SyntaxesCast;

struct BibliographyElem {
    BibliographySources sources;
    std::optional<foundations::smart::Smart<std::optional<Content>>> title;
    std::optional<bool> full;
    std::optional<CslStyleField> style;
    std::optional<foundations::smart::Smart<foundations::selector::Selector>> target;
    std::optional<std::optional<foundations::smart::Smart<foundations::Str>>> group;
    // The text locale where the bibliography stands; written by synthesis.
    std::optional<text::lang::Lang> lang;
    std::optional<std::optional<text::lang::Region>> region;

    static constexpr el::ElementInfo kInfo{
        .name = "bibliography",
        .title = "Bibliography",
        .docs =
            "A bibliography / reference listing.\n\nYou can create a new bibliography by calling this "
            "function with a path to a bibliography file in either one of two formats: a YAML file "
            "(`.yml` or `.yaml`) or a BibLaTeX file (`.bib`).\n\nAs soon as you add a bibliography "
            "somewhere in your document, you can start citing things by reference syntax "
            "(`[@key]`) or explicit calls to the citation function (`[#cite(<key>)]`). The "
            "bibliography will only show entries for works that were referenced in the document.",
        .source_path = "model/bibliography",
        .type_name = "BibliographyElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&BibliographyElem::sources, BibliographySourcesCast>{
            "sources",
            "One or more paths to, or raw bytes of, YAML (`.yml`, `.yaml`) and BibLaTeX (`.bib`) "
            "bibliography files."},
        el::Settable<&BibliographyElem::title, ar::SmartOptionalContentCast,
                     [] { return foundations::smart::Smart<std::optional<Content>>::auto_(); }>{
            "title",
            "The title of the bibliography.\n\n- When set to `auto`, an appropriate title for the text "
            "language will be used. This is the default.\n- When set to `none`, the bibliography will "
            "not have a title.\n- A custom title can be set by passing content."},
        el::Settable<&BibliographyElem::full, ar::BoolCast, [] { return false; }>{
            "full",
            "Whether to include all works from the given bibliography files, even those that "
            "weren't cited in the document."},
        el::Settable<&BibliographyElem::style, ar::BibliographyStyleCast, [] { return default_csl_style(); }>{
            "style",
            "The bibliography style: a built-in style name, a path to a CSL file, or raw bytes "
            "of one."},
        el::Settable<&BibliographyElem::target, ar::SmartLocatableSelectorCast,
                     [] { return foundations::smart::Smart<foundations::selector::Selector>::auto_(); }>{
            "target",
            "Which citations this bibliography includes: first those its selector includes; with "
            "`auto`, those whose key it contains and that no other bibliography takes, the closest "
            "following bibliography first, then the closest preceding one."},
        el::Settable<&BibliographyElem::group, ar::OptionalSmartStrCast,
                     [] {
                         return std::optional<foundations::smart::Smart<foundations::Str>>(
                             foundations::smart::Smart<foundations::Str>::auto_());
                     }>{"group",
                        "The numbering group: `none` numbers the bibliography on its own; `auto` and a "
                        "string number it on from the bibliographies before it with the same group."},
        el::Synthesized<&BibliographyElem::lang>{"lang", "The language setting where the bibliography is."},
        el::Synthesized<&BibliographyElem::region>{"region", "The region setting where the bibliography is."},
    };

    static diag::SourceResult<Content> construct(engine::Engine& engine, ar::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, ar::Args& args);
    // The term "bibliography" in the language and region.
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// The bibliography decoded from the element's sources.
inline const Bibliography& bibliography_of(const BibliographyElem& elem) { return *elem.sources.derived; }

// The style in force: the element's own, else the chain's, else "ieee".
CslStyleField bibliography_style(const BibliographyElem& elem, const foundations::styles::StyleChain& chain);

// The heading above the listing: none for a title of none; else the title,
// or with `auto` the term "bibliography" of the text language; depth 1, at
// the element's span.
std::optional<Content> bibliography_title_heading(const Content& bibliography,
                                                  const foundations::styles::StyleChain& chain);

// Whether a bibliography of the document holds `key`; the question is
// recorded (a query for every bibliography, at `span`).
bool bibliography_has_key(engine::Engine& engine, foundations::Label key, morla_syntax::Span span);

// The styles the element's show rules see: unnumbered headings, pads of
// 1em on the left.
foundations::styles::Styles bibliography_style_defaults(const Content& bibliography,
                                                        const foundations::styles::StyleChain& chain);

// Writes the text language ("en" when the chain sets none) and region of
// the chain into the bibliography.
diag::SourceResult<void> bibliography_synthesize(Content& elem, engine::Engine& engine,
                                                 const foundations::styles::StyleChain& chain);

// The synthesized locale of a citation or bibliography into a hash: whether
// each part is set, and then its value.
void locale_fields_hash(const std::optional<text::lang::Lang>& lang,
                        const std::optional<std::optional<text::lang::Region>>& region,
                        morla_utils::Hasher& h);

// The locale a citation processor is given: the language, then "-" and the
// region when there is one ("de-AT", "en", "fil-PH").
std::string citation_locale_code(text::lang::Lang lang, const std::optional<text::lang::Region>& region);

}  // namespace morla_library::model::bibliography

MORLA_DECLARE_ELEMENT(morla_library::model::bibliography::BibliographyElem)
