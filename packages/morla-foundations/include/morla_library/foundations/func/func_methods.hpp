#pragma once
// The methods of the type `function`: `with` (arguments applied in advance)
// and `where` (an element selector with field filters).
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::dict {
class Dict;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::foundations::selector {
class Selector;
}

namespace morla_library::foundations::func {

// `self` with `arguments` applied before those of every later call; the
// span of `self`.
Func func_with(Func self, args::Args arguments);
// The selector of `self`'s elements whose fields (the name "label": the
// label) equal the given values, in the given order. Fails for functions
// that are no element functions and for unknown fields.
diag::HintedResult<selector::Selector> func_where(const Func& self, const dict::Dict& fields);

// `Func::with`, `Func::where_`.
extern const native::NativeFuncRecord kFuncWith, kFuncWhere;

// The scope of the type `function`: `with`, `where`.
scope::Scope func_scope();

}  // namespace morla_library::foundations::func
