// The term list and its item.
#include "morla_library/model/terms.hpp"

#include "morla_library/layout/spacing.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::terms::TermItem)
MORLA_DEFINE_ELEMENT(morla_library::model::terms::TermsElem)

namespace morla_library::model::terms {

Content TermsElem::default_separator() {
    layout::spacing::HElem h;
    h.amount = layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(0.6))));
    h.weak = true;
    return foundations::content::content_new(std::move(h));
}

}  // namespace morla_library::model::terms
