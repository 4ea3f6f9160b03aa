// The quote element and its built-in styles.
#include "morla_library/model/quote.hpp"

#include "morla_library/layout/container.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/spacing.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::quote::QuoteElem)

namespace morla_library::model::quote {

namespace fnd = foundations;
using layout::Em;
using layout::Length;
using layout::Rel;
using layout::Spacing;

fnd::styles::Styles quote_show_set(const Content& elem, const fnd::styles::StyleChain& chain) {
    if (!el::get_resolved<&QuoteElem::block>(elem.as<QuoteElem>(), chain)) return {};
    using layout::container::BlockElem;
    using layout::pad::PadElem;
    auto em = [](double v) { return Rel::from_length(Length::from_em(Em(v))); };
    fnd::styles::Styles out;
    out.push(el::property<PadElem, el::field_index_of<PadElem, &PadElem::left>()>(em(1.0)));
    out.push(el::property<PadElem, el::field_index_of<PadElem, &PadElem::right>()>(em(1.0)));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::above>()>(
        Smart<Spacing>::custom(Spacing::rel(em(2.4)))));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::below>()>(
        Smart<Spacing>::custom(Spacing::rel(em(1.8)))));
    return out;
}

const void* QuoteElem::capability(fnd::content::CapabilityId id) noexcept {
    static constexpr fnd::content::ShowSettable kShowSet{&quote_show_set};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

}  // namespace morla_library::model::quote
