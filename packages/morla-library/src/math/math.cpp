// The `math` module, the alignment point and the casts the math elements
// share.
#include "morla_library/math/math.hpp"

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol_catalogue.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/math/op.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/math/style.hpp"
#include "morla_library/math/underover.hpp"
#include "morla_library/text/text.hpp"

// Fills one scope with the contents of the `math` module and hands it over as a finished module.
// define_math_module drives this: element functions, native functions, operators, spacing
// constants and the symbol tree go into the same Scope one after another, and the scope is then
// moved into the module. Besides this there is a shared alignment point and two helpers for
// function records: returns_content, which the records of the root and style functions point to as
// well, and runtime_func_init, which fills in a function made at run time.
MORLA_DEFINE_ELEMENT(morla_library::math::AlignPointElem)

namespace morla_library::math {

namespace fnd = foundations;
using fnd::scope::Category;
using fnd::scope::Scope;

namespace {

// The name in the scope and the callable come from the same element record, so a binding cannot
// drift from the name the element declares.
template <class E>
void bind_element(Scope& s) {
    const fnd::content::ElementRecord& r = fnd::content::element_of<E>();
    s.define_func(r.name, fnd::func::Func::element(r));
}

// `thin` … `wide`: pure em spacing whose weakness is left to set rules.
void define_spacing_constants(Scope& s) {
    // In eighteenths of an em these are 3, 4, 5, 18 and 36, so `med` sits exactly between `thin`
    // and `thick`.
    constexpr std::pair<std::string_view, double> kSpaces[] = {
        {"thin", 1.0 / 6.0}, {"med", 2.0 / 9.0}, {"thick", 5.0 / 18.0}, {"quad", 1.0}, {"wide", 2.0}};
    for (const auto& [name, em] : kSpaces) {
        layout::spacing::HElem h;
        // The amount is kept in em, not as an absolute length, so the space scales with the font
        // size where it is used.
        h.amount = layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(em))));
        s.define_value(name, Value::from_content(fnd::content::content_new(std::move(h))));
    }
}

}  // namespace

fnd::module::Module define_math_module() {
    // Takes no scope and returns nothing that is used here, so its effect lies outside the module
    // being built.
    lr::install_symbol_calls();
    Scope s(Category::Math);
    // The element functions, in the module's order.
    bind_element<equation::EquationElem>(s);
    // The text element belongs to the text module; it is bound here too so that it can be reached
    // by name from within math.
    bind_element<text::TextElem>(s);
    bind_element<lr::LrElem>(s);
    bind_element<lr::MidElem>(s);
    bind_element<attach::AttachElem>(s);
    bind_element<attach::StretchElem>(s);
    bind_element<attach::ScriptsElem>(s);
    bind_element<attach::LimitsElem>(s);
    bind_element<accent::AccentElem>(s);
    bind_element<underover::UnderlineElem>(s);
    bind_element<underover::OverlineElem>(s);
    bind_element<underover::UnderbraceElem>(s);
    bind_element<underover::OverbraceElem>(s);
    bind_element<underover::UnderbracketElem>(s);
    bind_element<underover::OverbracketElem>(s);
    bind_element<underover::UnderparenElem>(s);
    bind_element<underover::OverparenElem>(s);
    bind_element<underover::UndershellElem>(s);
    bind_element<underover::OvershellElem>(s);
    bind_element<cancel::CancelElem>(s);
    bind_element<frac::FracElem>(s);
    bind_element<frac::BinomElem>(s);
    bind_element<matrix::VecElem>(s);
    bind_element<matrix::MatElem>(s);
    bind_element<matrix::CasesElem>(s);
    bind_element<root::RootElem>(s);
    bind_element<class_::ClassElem>(s);
    bind_element<op::OpElem>(s);
    bind_element<attach::PrimesElem>(s);
    // The native functions.
    s.define_native(lr::kAbs);
    s.define_native(lr::kNorm);
    s.define_native(lr::kRound);
    s.define_native(root::kSqrt);
    // The list holds addresses, so the loop copies no record.
    for (const fnd::native::NativeFuncRecord* f :
         {&style::kUpright, &style::kBold, &style::kItalic, &style::kSerif, &style::kSans, &style::kScr,
          &style::kCal, &style::kFrak, &style::kMono, &style::kBb, &style::kDisplay, &style::kInline,
          &style::kScript, &style::kSscript})
        s.define_native(*f);
    op::define_operators(s);
    define_spacing_constants(s);
    symbols::define_symbol_tree(s, symbols::sym_table());
    // The scope is moved out here, so further definitions have to go above this line.
    return fnd::module::module_from_scope("math", std::move(s));
}

Content align_point_content() {
    // Built on the first call and then shared. The object is allocated and not deleted, so no
    // destructor runs for it at exit and code running during shutdown can still use it.
    static const Content* const kAlignPoint = new Content(fnd::content::content_new(AlignPointElem{}));
    return *kAlignPoint;
}

fnd::cast::AcceptedTypes returns_content() {
    return fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType);
}

void runtime_func_init(RuntimeFunc& f, std::string title, std::string docs,
                       fnd::native::NativeCallWithData call, std::uint64_t data,
                       std::vector<fnd::native::ParamInfo> (*params)()) {
    // Title and docs are moved into `f` first, and the record below is filled from `f`, because
    // the parameters no longer hold their text after the move.
    f.title = std::move(title);
    f.docs = std::move(docs);
    f.record.call_with_data = call;
    f.record.data = data;
    // Functions set up here share this placeholder as their record name; the title is what tells
    // them apart.
    f.record.name = "(..) => ..";
    f.record.title = f.title;
    f.record.docs = f.docs;
    f.record.params = params;
    f.record.returns = &returns_content;
}

}  // namespace morla_library::math
