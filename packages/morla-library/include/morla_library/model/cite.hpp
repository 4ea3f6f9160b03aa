#pragma once
// Citations and the groups realisation gathers them into. Which work a
// citation names and what a group shows come with the bibliography.
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/model/bibliography/styles.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::model::cite {
// How a citation shows: normal, prose, full, author or year.
using foundations::enums::CiteForm;
}  // namespace morla_library::model::cite

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::cite::CiteForm> {
    static Value into_value(model::cite::CiteForm f) { return Value::from_str(enums::enum_name(f)); }
    static void hash(model::cite::CiteForm f, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(f));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::cite {

using foundations::content::Content;
namespace el = foundations::element;
namespace ar = foundations::args;

struct CiteElem {
    foundations::Label key;
    std::optional<std::optional<Content>> supplement;
    std::optional<std::optional<CiteForm>> form;
    std::optional<foundations::smart::Smart<bibliography::CslStyleField>> style;
    // The text locale where the citation stands; written by synthesis.
    std::optional<text::lang::Lang> lang;
    std::optional<std::optional<text::lang::Region>> region;

    static constexpr el::ElementInfo kInfo{.name = "cite",
                                           .title = "Cite",
                                           .docs = "Cite a work from the bibliography.",
                                           .source_path = "model/cite",
                                           .type_name = "CiteElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CiteElem::key, ar::LabelCast>{"key", "The citation key that identifies the work."},
        el::Settable<&CiteElem::supplement, ar::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "supplement", "A supplement for the citation such as page or chapter number."},
        el::Settable<&CiteElem::form, ar::OptionalCiteFormCast,
                     [] { return std::optional<CiteForm>(CiteForm::Normal); }>{
            "form",
            "The kind of citation to produce. Different forms are useful in different scenarios: A "
            "normal citation is useful as a source at the end of a sentence, while a \"prose\" "
            "citation is more suitable for inclusion in the flow of text.\n\nIf set to `none`, the "
            "cited work is included in the bibliography, but nothing will be displayed."},
        el::Settable<&CiteElem::style, ar::CiteStyleCast,
                     [] { return foundations::smart::Smart<bibliography::CslStyleField>::auto_(); }>{
            "style", "The citation style. When set to `auto`, the style of the bibliography is used."},
    };
    // Both read `supplement`, `form` and `style` in that order; a given
    // style is loaded at once.
    static diag::SourceResult<Content> construct(engine::Engine& engine, ar::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, ar::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept;
    void hash_internal(morla_utils::Hasher& h) const;
};

// A run of adjacent citations with the spaces between them.
struct CiteGroup {
    morla_utils::CowVec<Content> children;

    static constexpr el::ElementInfo kInfo{.name = "cite-group",
                                           .title = "Cite Group",
                                           .docs = "A group of citations.",
                                           .source_path = "model/cite",
                                           .type_name = "CiteGroup"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CiteGroup::children, el::ContentArrayCast>{"children", "The citations."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable>(id);
    }
};

// Writes the text language ("en" when the chain sets none) and region of
// the chain into the citation.
diag::SourceResult<void> cite_synthesize(Content& elem, engine::Engine& engine,
                                         const foundations::styles::StyleChain& chain);

// The citation a reference to a bibliography key stands for: the target as
// its key, the reference's supplement when that is content (else none),
// the locale of `chain`; other fields unset, span detached.
Content cite_from_reference(const Content& ref, const foundations::styles::StyleChain& chain);

// The accepted values of `form`: the five forms with their texts, then none.
const foundations::cast::AcceptedTypes& cite_form_cast_info();

}  // namespace morla_library::model::cite

MORLA_DECLARE_ELEMENT(morla_library::model::cite::CiteElem)
MORLA_DECLARE_ELEMENT(morla_library::model::cite::CiteGroup)
