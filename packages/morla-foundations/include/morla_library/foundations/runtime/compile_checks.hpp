#pragma once
// The checks a compilation runs at its ends: a main file that cannot be read
// becomes one helpful error, and the errors of a failed compilation lose
// their repeats.
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"

namespace morla_library::compile_checks {

// One error with the file error's text at the detached span. A main file
// that is not valid UTF-8 gets a hint about its extension unless it is
// "mrl", and one suggesting the ".mrl" file next to it when the world has
// that source (asked through the tracked world, so the compilation depends
// on it).
diag::DiagnosticList check_main_file(const engine::TrackedWorld& world, const world::FileError& error,
                                     morla_syntax::path::PathId main);

// The list with repeats removed: a diagnostic whose place and message
// (the warning key) came before is dropped; the first occurrence survives
// and the order is kept. A shared list is copied first.
diag::DiagnosticList deduplicate_diagnostics(diag::DiagnosticList diagnostics);

}  // namespace morla_library::compile_checks
