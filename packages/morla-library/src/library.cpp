// Assembly of the standard library.
#include "morla_library/library.hpp"

#include <array>
#include <mutex>
#include <string_view>

#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/numbers/calc.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/scope/foundations.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/symbols/symbol_catalogue.hpp"
#include "morla_library/foundations/scope/sys.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/runtime/upcalls.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/state.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/layout.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/loading/plugin.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/model/model.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/case.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/visualize/curve_elem.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_library/visualize/rect.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_library/visualize/tiling.hpp"

namespace morla_library::library {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
using fnd::Value;
using fnd::scope::Category;
using fnd::scope::Scope;

// Assembles the global scope from groups of types, elements, native functions and modules, and
// wraps it into a Library. The scope carries a current category that is switched between groups,
// so the order of set_category and the definitions matters. build_global_module runs install
// first, fills the scope, turns it into a module and then collects that module with math, the std
// binding and the native rules. install connects hooks and type members once per process.
template <class E>
void bind_element(Scope& s) {
    const fnd::content::ElementRecord& r = fnd::content::element_of<E>();
    s.define_func(r.name, fnd::func::Func::element(r));
}

// Takes the inputs by value because they are moved on into the sys module, the only user of them
// here.
void define_foundations(Scope& s, fnd::dict::Dict inputs) {
    s.set_category(Category::Foundations);
    for (const ty::TypeRecord* t :
         {&ty::kBoolType,     &ty::kIntType,     &ty::kFloatType,  &ty::kStrType,      &ty::kLabelType,
          &ty::kBytesType,    &ty::kContentType, &ty::kArrayType,  &ty::kDictType,     &ty::kFuncType,
          &ty::kArgsType,     &ty::kTypeType,    &ty::kModuleType, &ty::kRegexType,    &ty::kSelectorType,
          &ty::kDatetimeType, &ty::kDecimalType, &ty::kSymbolType, &ty::kDurationType, &ty::kVersionType,
          &ty::kPathType}) {
        // Each type is bound under the name in its own record, so renaming a type there also
        // renames the global.
        s.define_type(t->name, *t);
    }
    for (const fnd::native::NativeFuncRecord* r :
         {&fnd::repr::repr_native_record(), &fnd::kPanic, &fnd::kAssert, &fnd::kEval, &fnd::plugin::kPlugin, &fnd::kTarget}) {
        s.define_native(*r);
    }
    s.define_value("calc", Value::from_module(fnd::calc::define_calc_module()));
    s.define_value("sys", Value::from_module(fnd::sys::define_sys_module(std::move(inputs))));
}

void define_text(Scope& s) {
    s.set_category(Category::Text);
    bind_element<text::TextElem>(s);
    bind_element<text::LinebreakElem>(s);
    bind_element<text::smartquote::SmartQuoteElem>(s);
    bind_element<text::SubElem>(s);
    bind_element<text::SuperElem>(s);
    bind_element<text::deco::UnderlineElem>(s);
    bind_element<text::deco::OverlineElem>(s);
    bind_element<text::deco::StrikeElem>(s);
    bind_element<text::HighlightElem>(s);
    bind_element<text::SmallcapsElem>(s);
    bind_element<text::RawElem>(s);
    s.define_native(text::kLower);
    s.define_native(text::kUpper);
    s.define_native(text::kLorem);
}

void define_visualize(Scope& s) {
    s.set_category(Category::Visualize);
    for (const ty::TypeRecord* t :
         {&ty::kColorType, &ty::kGradientType, &ty::kTilingType, &ty::kStrokeType}) {
        s.define_type(t->name, *t);
    }
    bind_element<visualize::image::ImageElem>(s);
    bind_element<visualize::LineElem>(s);
    bind_element<visualize::shapes::RectElem>(s);
    bind_element<visualize::shapes::SquareElem>(s);
    bind_element<visualize::shapes::EllipseElem>(s);
    bind_element<visualize::shapes::CircleElem>(s);
    bind_element<visualize::curves::PolygonElem>(s);
    bind_element<visualize::curves::CurveElem>(s);
}

void define_constants(Scope& s) {
    // Clears the category left by the previous group, so the colors, directions and alignments
    // below are not filed under it.
    s.set_category(Category::None);
    visualize::define_predefined_colors(s);
    // Members of type scopes that are also global names, sharing their records.
    for (const fnd::native::NativeFuncRecord* r :
         {&visualize::kColorLuma, &visualize::kColorOklab, &visualize::kColorOklch, &visualize::kColorRgb,
          &visualize::kColorCmyk, &fnd::array::kArrayRange}) {
        s.define_native(*r);
    }

    layout::define_dir_values(s);
    layout::define_alignment_values(s);
}

}  // namespace

Library build_global_module(const LibraryBuilder& builder) {
    // Runs before any module is built, so the hooks and type members are already in place.
    // Repeated builds are fine, since the work behind it is done only once.
    install();
    fnd::module::Module math = math::define_math_module();

    Scope global(Category::Foundations);
    // The builder is const, so its inputs are copied here; without inputs, sys gets an empty
    // dictionary.
    define_foundations(global, builder.inputs.value_or(fnd::dict::Dict()));
    global.set_category(Category::None);
    model::define_model_module(global, builder.features);
    define_text(global);
    layout::define_layout_module(global);
    define_visualize(global);
    introspection::define_introspection_module(global);
    // The category for the loaders is set here by the caller, as it is for the symbol tree below.
    // It is reset afterwards so that the math, pdf and html modules do not end up under Symbols.
    global.set_category(Category::DataLoading);
    loading::define_loaders(global);
    global.set_category(Category::Symbols);
    symbols::define_symbol_tree(global);
    global.set_category(Category::None);
    // Passes math as an lvalue, because the same module is still needed for the Library returned
    // at the end.
    global.define_value("math", Value::from_module(math));
    global.define_value("pdf", Value::from_module(pdf::define_pdf_module(builder.features)));
    // The html module needs the feature switched on, a routines table and a non-null html_module
    // entry in it. The table pointer is tested before it is dereferenced, so the order of the
    // conditions matters.
    if (builder.features.has(Features::kHtml) && builder.routines && builder.routines->html_module)
        global.define_value("html", Value::from_module(builder.routines->html_module()));
    define_constants(global);

    // Moves the scope into the module, so every global has to be defined above this line.
    fnd::module::Module global_module = fnd::module::module_from_scope("global", std::move(global));
    // Binds the finished global module as a value of its own, outside the scope it wraps. It has
    // to be made before global_module is moved into the Library below.
    fnd::scope::Binding std_binding(Value::from_module(global_module), morla_syntax::Span());
    native_rules::NativeRuleMap rules;
    // Without a routines table or its native_rules entry, the map stays as default-constructed.
    if (builder.routines && builder.routines->native_rules) rules = builder.routines->native_rules();
    // The moves come last, after math and global_module have been used for the bindings above. The
    // style chain starts out empty.
    return Library{std::move(global_module), std::move(math),       std::move(std_binding), std::move(rules),
                   builder.routines,         fnd::styles::Styles(), builder.features};
}

}  // namespace morla_library::library

namespace morla_library {

void install() {
    // With call_once, concurrent first callers wait until the setup has finished, and later calls
    // do nothing. If the setup throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        // Hands the foundations code pointers to text and visualize functions, which it reaches
        // through this table.
        foundations::upcalls::install({.text = &text::text_elem_from_str,
                                       .raw_inline = &text::raw_elem_inline,
                                       .stroke = &visualize::stroke_of_paint});
        namespace ty = foundations::ty;
        // The second argument supplies the type's scope and the third its constructor, with null
        // where a type gets none here. Gradient gets only a scope, stroke only a constructor, and
        // counter and state get both.
        ty::install_natives(ty::kLengthType, &layout::length_scope, nullptr);
        ty::install_natives(ty::kAngleType, &layout::angle_scope, nullptr);
        ty::install_natives(ty::kGradientType, &visualize::gradient_scope, nullptr);
        ty::install_natives(ty::kTilingType, nullptr, &visualize::tiling_constructor);
        ty::install_natives(ty::kDirectionType, &layout::dir_scope, nullptr);
        ty::install_natives(ty::kStrokeType, nullptr, &visualize::stroke_constructor);
        ty::install_natives(ty::kLocationType, &introspection::query::location_scope, nullptr);
        ty::install_natives(ty::kCounterType, &introspection::counter::counter_scope,
                            &introspection::counter::constructor_record);
        ty::install_natives(ty::kStateType, &introspection::state::state_scope,
                            &introspection::state::constructor_record);
    });
}

}  // namespace morla_library
