// The `math` module, the alignment point and the casts the math elements
// share.
#include "morla_library/math/math.hpp"

#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/scope.hpp"
#include "morla_library/foundations/symbol_catalogue.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/math/style.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::AlignPointElem)

namespace morla_library::math {

namespace fnd = foundations;
using fnd::scope::Category;
using fnd::scope::Scope;

namespace {

template <class E>
void bind_element(Scope& s) {
    const fnd::content::ElementRecord& r = fnd::content::element_of<E>();
    s.define_func(r.name, fnd::func::Func::element(r));
}

}  // namespace

fnd::module::Module define_math_module() {
    Scope s(Category::Math);
    // The element functions, in the module's order. Still to come in their
    // places: mid (after lr); stretch, scripts, limits, accent and the
    // under/over family, cancel (after attach); binom (after frac); vec
    // (before mat); cases (after mat); class and op (after root).
    bind_element<equation::EquationElem>(s);
    bind_element<text::TextElem>(s);
    bind_element<lr::LrElem>(s);
    bind_element<attach::AttachElem>(s);
    bind_element<accent::AccentElem>(s);
    bind_element<frac::FracElem>(s);
    bind_element<matrix::MatElem>(s);
    bind_element<root::RootElem>(s);
    bind_element<attach::PrimesElem>(s);
    // The native functions: abs, norm, round and sqrt still to come here,
    // then the alphabet and size functions.
    for (const fnd::native::NativeFuncRecord* f :
         {&style::kUpright, &style::kBold, &style::kItalic, &style::kSerif, &style::kSans, &style::kScr,
          &style::kCal, &style::kFrak, &style::kMono, &style::kBb, &style::kDisplay, &style::kInline,
          &style::kScript, &style::kSscript})
        s.define_native(*f);
    // Next come the text operators and the spacing constants thin, med,
    // thick, quad and wide, as their records and the `h` element arrive.
    symbols::define_symbol_tree(s, symbols::sym_table());
    return fnd::module::module_from_scope("math", std::move(s));
}

Content align_point_content() {
    static const Content* const kAlignPoint = new Content(fnd::content::content_new(AlignPointElem{}));
    return *kAlignPoint;
}

fnd::cast::AcceptedTypes returns_content() {
    return fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType);
}

void runtime_func_init(RuntimeFunc& f, std::string title, std::string docs,
                       fnd::native::NativeCallWithData call, std::uint64_t data,
                       std::vector<fnd::native::ParamInfo> (*params)()) {
    f.title = std::move(title);
    f.docs = std::move(docs);
    f.record.call_with_data = call;
    f.record.data = data;
    f.record.name = "(..) => ..";
    f.record.title = f.title;
    f.record.docs = f.docs;
    f.record.params = params;
    f.record.returns = &returns_content;
}

}  // namespace morla_library::math
