#pragma once
// The global functions that belong to the runtime rather than to a data
// type: `assert` (with `assert.eq` and `assert.ne` in its scope), `panic`,
// `eval` and `target`. `repr` (repr.hpp) and the `path` constructor
// (path.hpp) live with their types.
//
// Every call entry reads its parameters, finishes the argument list and then
// runs its body; a failing body is reported at the span of the whole list.
#include <span>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/native.hpp"
#include "morla_library/foundations/target.hpp"
#include "morla_library/foundations/value.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::foundations {

// ---- bodies ---------------------------------------------------------------------

// "panicked", or "panicked with: " and the values joined by ", " (a string
// as its text, anything else as its representation). Always fails.
diag::HintedString panic_impl(std::span<const Value> values);

// The export target in force in the chain: its newest `target` property of
// the target element, else "paged".
target::Target target_from_styles(const styles::StyleChain& chain);

// ---- the records -----------------------------------------------------------------

// `assert` (its scope holds `eq` and `ne`), `assert::eq`, `assert::ne`,
// `panic`, `eval`, `target`.
extern const native::NativeFuncRecord kAssert, kAssertEq, kAssertNe, kPanic, kEval, kTarget;

}  // namespace morla_library::foundations
