// The layout group of the standard library.
#include "morla_library/layout/layout.hpp"

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/hide.hpp"
#include "morla_library/layout/measure.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/layout/transform.hpp"

namespace morla_library::layout {

namespace {

// Binds an element under the name held in its own record, so the name in the scope follows the
// record and not the C++ type or its namespace.
template <class E>
void define_elem(foundations::scope::Scope& scope) {
    const foundations::content::ElementRecord& record = foundations::content::element_of<E>();
    scope.define_func(record.name, foundations::func::Func::element(record));
}

}  // namespace

void define_layout_module(foundations::scope::Scope& global) {
    namespace ty = foundations::ty;
    // The category is set before the first definition and put back after the last, so a new layout
    // definition belongs between the two calls.
    global.set_category(foundations::scope::Category::Layout);
    // The list holds pointers, so the loop visits the type records themselves without copying
    // them.
    for (const ty::TypeRecord* t : {&ty::kLengthType, &ty::kAngleType, &ty::kRatioType, &ty::kRelativeType,
                                    &ty::kFractionType, &ty::kDirectionType, &ty::kAlignmentType}) {
        global.define_type(t->name, *t);
    }
    // Elements are not discovered automatically: a new one needs its own line here to enter the
    // scope.
    define_elem<PageElem>(global);
    define_elem<PagebreakElem>(global);
    define_elem<spacing::VElem>(global);
    define_elem<spacing::HElem>(global);
    define_elem<container::BoxElem>(global);
    define_elem<container::BlockElem>(global);
    define_elem<stack::StackElem>(global);
    define_elem<grid::GridElem>(global);
    define_elem<ColumnsElem>(global);
    define_elem<ColbreakElem>(global);
    define_elem<place::PlaceElem>(global);
    define_elem<align::AlignElem>(global);
    define_elem<pad::PadElem>(global);
    define_elem<repeat::RepeatElem>(global);
    define_elem<transform::MoveElem>(global);
    define_elem<transform::ScaleElem>(global);
    define_elem<transform::RotateElem>(global);
    define_elem<transform::SkewElem>(global);
    define_elem<hide::HideElem>(global);
    // These two are native functions, not elements, so they are wrapped from function records and
    // their names are written out here instead of being read from a record.
    global.define_func("measure", foundations::func::Func::native(kMeasure));
    global.define_func("layout", foundations::func::Func::native(kLayout));
    // The scope belongs to the caller and outlives this call, so the Layout category must not stay
    // set for whatever is defined next.
    global.set_category(foundations::scope::Category::None);
}

}  // namespace morla_library::layout
