#pragma once
// Citations and the groups realisation gathers them into. Which work a
// citation names and what a group shows come with the bibliography.
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/enums.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::model::cite {

// How a citation shows.
enum class CiteForm : std::uint8_t { Normal, Prose, Full, Author, Year };

}  // namespace morla_library::model::cite

namespace morla_library::foundations::enums {
template <>
std::span<const EnumEntry> enum_entries<model::cite::CiteForm>() noexcept;
}  // namespace morla_library::foundations::enums

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::cite::CiteForm> {
    static Value into_value(model::cite::CiteForm f) { return Value::from_str(enums::enum_name(f)); }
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
        el::Settable<&CiteElem::form, ar::OptionalCast<ar::EnumCast<CiteForm>>,
                     [] { return std::optional<CiteForm>(CiteForm::Normal); }>{
            "form", "The kind of citation to produce."},
    };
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

}  // namespace morla_library::model::cite

MORLA_DECLARE_ELEMENT(morla_library::model::cite::CiteElem)
MORLA_DECLARE_ELEMENT(morla_library::model::cite::CiteGroup)
