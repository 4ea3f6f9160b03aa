#pragma once
// The standard library (`morla_library::library::build_global_module`) with
// the evaluator's routines, for tests and tools. Built once, shared by all
// threads.
#include "morla_eval/lib.hpp"

namespace morla_eval {

const Library& foundations_library();

// The routines record with the evaluator's slots filled in.
const morla_library::engine::Routines& eval_routines() noexcept;

}  // namespace morla_eval
