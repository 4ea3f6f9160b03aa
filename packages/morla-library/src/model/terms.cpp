// The term list and its item.
#include "morla_library/model/terms.hpp"

#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/spacing.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::terms::TermItem)
MORLA_DEFINE_ELEMENT(morla_library::model::terms::TermsElem)

namespace morla_library::model::terms {

namespace fnd = foundations;

Content TermsElem::default_separator() {
    static const Content* const separator = [] {
        layout::spacing::HElem h;
        h.amount = layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(0.6))));
        // The heading spacing is built on the first call and never freed, so the reference stays
        // good until the process ends. Initialising a local static is guarded by the language, so
        // callers on several threads still build it once.
        h.weak = true;
        return new Content(fnd::content::content_new(std::move(h)));
    }();
    return *separator;
}

diag::SourceResult<Content> TermsElem::construct(engine::Engine& engine, fnd::args::Args& args) {
    namespace d = fnd::element::detail;
    // The fields are read from the arguments in index order, and a failing read ends the
    // construction with its error.
    TermsElem e;
    MORLA_TRY((d::construct_field<TermsElem, 0>(e, args)));
    MORLA_TRY((d::construct_field<TermsElem, 1>(e, args)));
    MORLA_TRY((d::construct_field<TermsElem, 2>(e, args)));
    MORLA_TRY((d::construct_field<TermsElem, 3>(e, args)));
    MORLA_TRY((d::construct_field<TermsElem, 4>(e, args)));
    // The check looks at the arguments after fields 0 to 4 are read and before field 5 is, so its
    // place in this order decides which arguments it sees.
    fnd::elem_casts::warn_array_children(engine, args, "terms", "terms.item(term, description)");
    MORLA_TRY((d::construct_field<TermsElem, 5>(e, args)));
    return fnd::content::content_new(std::move(e));
}

fnd::scope::Scope TermsElem::scope() {
    fnd::scope::Scope s;
    s.define_func("item", fnd::func::Func::element(fnd::content::element_of<TermItem>()));
    return s;
}

// The element, the index and the value type bool must stay the same as in
// within_terms_from_styles, which reads this property back.
fnd::styles::Property within_terms_property() {
    return fnd::styles::Property::make<bool>(fnd::content::element_of<TermsElem>(),
                                             TermsElem::kWithinTermsIndex, true);
}

bool within_terms_from_styles(const fnd::styles::StyleChain& chain) {
    const bool* v = fnd::styles::style_chain_get<bool>(chain, fnd::content::element_of<TermsElem>(),
                                                       TermsElem::kWithinTermsIndex);
    // A chain without the property gives a null pointer, which counts as false, just like a stored
    // false.
    return v && *v;
}

}  // namespace morla_library::model::terms
