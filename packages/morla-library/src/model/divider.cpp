// The divider element and its built-in styles.
#include "morla_library/model/divider.hpp"

#include "morla_library/layout/container.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/visualize/line.hpp"

// Gives the divider its built-in look purely through styles: the defaults set the spacing of
// blocks and the length and stroke of lines. They reach the styling code through the ShowSettable
// capability, the only one answered here.
MORLA_DEFINE_ELEMENT(morla_library::model::divider::DividerElem)

namespace morla_library::model::divider {

namespace fnd = foundations;
using foundations::smart::Smart;
using layout::Em;
using layout::Length;
using layout::Rel;
using layout::Spacing;

fnd::styles::Styles divider_style_defaults(const Content&, const fnd::styles::StyleChain&) {
    using layout::container::BlockElem;
    using visualize::LineElem;
    // Both lengths are in em and so scale with the text size: at 10pt the gaps are 20pt and the
    // line is 0.5pt thick.
    const Rel two_em = Rel::from_length(Length::from_em(Em(2.0)));
    visualize::Stroke stroke;
    stroke.thickness = Length::from_em(Em(0.05));
    fnd::styles::Styles out;
    // The index is derived from the member itself, so reordering the block's fields cannot
    // redirect the property.
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::above>()>(
        Smart<Spacing>::custom(Spacing::rel(two_em))));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::below>()>(
        Smart<Spacing>::custom(Spacing::rel(two_em))));
    out.push(el::property<LineElem, el::field_index_of<LineElem, &LineElem::length>()>(
        Rel::from_ratio(layout::Ratio::one())));
    out.push(el::property<LineElem, el::field_index_of<LineElem, &LineElem::stroke>()>(stroke));
    return out;
}

const void* DividerElem::capability(fnd::content::CapabilityId id) noexcept {
    static constexpr fnd::content::ShowSettable kShowSet{&divider_style_defaults};
    return id == &fnd::content::ShowSettable::kTag ? &kShowSet : nullptr;
}

}  // namespace morla_library::model::divider
