#pragma once
// A standard library made of what the library provides so far (its types
// with their methods, `calc`, `sys`, `repr`, `range`, `type`), with the
// evaluator's routines. For tests and tools until the library's own
// assembly exists; built once, shared by all threads.
#include "morla_eval/lib.hpp"

namespace morla_eval {

const Library& foundations_library();

// The routines record with the evaluator's slots filled in.
const morla_library::engine::Routines& eval_routines() noexcept;

}  // namespace morla_eval
