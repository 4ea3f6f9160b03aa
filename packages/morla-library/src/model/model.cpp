// The model group of the standard library.
#include "morla_library/model/model.hpp"

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/library.hpp"
#include "morla_library/model/asset.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/model/title.hpp"

namespace morla_library::model {

namespace {
// Fills the global scope with the elements and the one native function of the model group. The
// helper looks up an element's record and binds its constructor function under the name stored in
// that record, so a name is never repeated here. define_model_module marks the scope with the
// Model category, makes the bindings through the helper, and clears the category at the end.
template <class E>
void bind_element(foundations::scope::Scope& s) {
    const foundations::content::ElementRecord& r = foundations::content::element_of<E>();
    s.define_func(r.name, foundations::func::Func::element(r));
}
}  // namespace

void define_model_module(foundations::scope::Scope& global, const library::Features& features) {
    // The category is state of the scope, so it has to be set before the first binding.
    global.set_category(foundations::scope::Category::Model);
    bind_element<document::DocumentElem>(global);
    // The asset element is bound just when the bundle feature is on; otherwise its name is not
    // defined by this function.
    if (features.has(library::Features::kBundle)) bind_element<asset::AssetElem>(global);
    bind_element<par::ParElem>(global);
    bind_element<par::ParbreakElem>(global);
    bind_element<strong::StrongElem>(global);
    bind_element<emph::EmphElem>(global);
    // ListItem gets no global name in this function; ListElem::scope offers it as the item entry
    // of the list.
    bind_element<list::ListElem>(global);
    bind_element<enum_::EnumElem>(global);
    bind_element<terms::TermsElem>(global);
    bind_element<link::LinkElem>(global);
    bind_element<title::TitleElem>(global);
    bind_element<heading::HeadingElem>(global);
    bind_element<divider::DividerElem>(global);
    bind_element<figure::FigureElem>(global);
    bind_element<quote::QuoteElem>(global);
    bind_element<footnote::FootnoteElem>(global);
    bind_element<outline::OutlineElem>(global);
    bind_element<reference::RefElem>(global);
    bind_element<cite::CiteElem>(global);
    bind_element<bibliography::BibliographyElem>(global);
    bind_element<table::TableElem>(global);
    // This is a plain native function with a static record, not an element, so it does not go
    // through bind_element.
    global.define_native(numbering::kNumbering);
    // Resetting the category keeps later definitions in the same scope from being filed under
    // Model.
    global.set_category(foundations::scope::Category::None);
}

}  // namespace morla_library::model
