// The layout group of the standard library.
#include "morla_library/layout/layout.hpp"

#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/page.hpp"

namespace morla_library::layout {

void define_layout_module(foundations::scope::Scope& global) {
    namespace ty = foundations::ty;
    global.set_category(foundations::scope::Category::Layout);
    for (const ty::TypeRecord* t : {&ty::kLengthType, &ty::kAngleType, &ty::kRatioType, &ty::kRelativeType,
                                    &ty::kFractionType, &ty::kDirectionType, &ty::kAlignmentType}) {
        global.define_type(t->name, *t);
    }
    global.define_func("grid",
                       foundations::func::Func::element(foundations::content::element_of<grid::GridElem>()));
    global.define_func("page", foundations::func::Func::element(foundations::content::element_of<PageElem>()));
    global.define_func("pagebreak",
                       foundations::func::Func::element(foundations::content::element_of<PagebreakElem>()));
    global.define_func("colbreak",
                       foundations::func::Func::element(foundations::content::element_of<ColbreakElem>()));
    global.define_func("columns",
                       foundations::func::Func::element(foundations::content::element_of<ColumnsElem>()));
    global.set_category(foundations::scope::Category::None);
}

}  // namespace morla_library::layout
