// Citations and citation groups.
#include "morla_library/model/cite.hpp"

#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::cite::CiteElem)
MORLA_DEFINE_ELEMENT(morla_library::model::cite::CiteGroup)

namespace morla_library::foundations::enums {
namespace {
constexpr EnumEntry kCiteForm[] = {
    {"normal", "Display in the standard way for the active style."},
    {"prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {"full", "Mimics a bibliography entry, with full information about the cited work."},
    {"author", "Shows only the cited work's author(s)."},
    {"year", "Shows only the cited work's year."},
};
}  // namespace
template <>
std::span<const EnumEntry> enum_entries<model::cite::CiteForm>() noexcept {
    return kCiteForm;
}
}  // namespace morla_library::foundations::enums

namespace morla_library::model::cite {

namespace fnd = foundations;

const void* CiteElem::capability(fnd::content::CapabilityId id) noexcept {
    static constexpr fnd::content::Synthesizable kSynthesizable{&cite_synthesize};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

void CiteElem::hash_internal(morla_utils::Hasher& h) const {
    h.write_usize(lang ? 1 : 0);
    if (lang) fnd::field_value::field_hash(*lang, h);
    h.write_usize(region ? 1 : 0);
    if (region) fnd::field_value::field_hash(*region, h);
}

diag::SourceResult<void> cite_synthesize(Content& elem, engine::Engine&,
                                         const fnd::styles::StyleChain& chain) {
    const fnd::content::ElementRecord& text = fnd::content::element_of<text::TextElem>();
    const auto* lang = fnd::styles::style_chain_get<text::lang::Lang>(chain, text, text::TextElem::kLang);
    const auto* region =
        fnd::styles::style_chain_get<std::optional<text::lang::Region>>(chain, text, text::TextElem::kRegion);
    CiteElem& cite = elem.as_mut<CiteElem>();
    cite.lang = lang ? *lang : text::lang::Lang::english();
    cite.region = region ? *region : std::nullopt;
    return {};
}

}  // namespace morla_library::model::cite
