// A standard library of the parts that exist so far.
#include "morla_eval/foundations_library.hpp"

#include "morla_library/foundations/array_ops.hpp"
#include "morla_library/foundations/calc.hpp"
#include "morla_library/foundations/dict.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/sys.hpp"
#include "morla_library/foundations/ty.hpp"

namespace morla_eval {

namespace {

namespace foundations = morla_library::foundations;
namespace ty = foundations::ty;

struct Built {
    foundations::module::Module global;
    foundations::scope::Binding std_binding;
    Library library;

    Built() : global(foundations::module::module_from_scope("global", global_scope())) {
        std_binding = foundations::scope::Binding(foundations::Value::from_module(global),
                                                  morla_syntax::span::span_detached());
        library.scopes.global = &global.scope();
        library.scopes.std_binding = &std_binding;
        library.routines = &eval_routines();
    }

    static foundations::scope::Scope global_scope() {
        foundations::scope::Scope s;
        for (const ty::TypeRecord* record : ty::all_type_records()) {
            // `none` and `auto` are keywords; style lists are no user type.
            if (record == &ty::kNoneType || record == &ty::kAutoType || record == &ty::kStylesType) continue;
            s.define_type(record->name, *record);
        }
        s.define_native(foundations::repr::repr_native_record());
        s.define_native(foundations::array::kArrayRange);
        s.define_value("calc", foundations::Value::from_module(foundations::calc::define_calc_module()));
        s.define_value("sys", foundations::Value::from_module(foundations::sys::define_sys_module({})));
        return s;
    }
};

}  // namespace

const morla_library::engine::Routines& eval_routines() noexcept {
    static const morla_library::engine::Routines kRoutines = [] {
        morla_library::engine::Routines r;
        r.call_closure = &call_closure;
        return r;
    }();
    return kRoutines;
}

const Library& foundations_library() {
    // Kept for the life of the process, never destroyed: values must not be
    // dropped after the threads' own storage is gone at exit.
    static const Built* const kBuilt = new Built();
    return kBuilt->library;
}

}  // namespace morla_eval
