#pragma once
// The compile loop: lays a document out again and again, each pass against
// the introspector built from the one before, until every read of the
// previous pass answers the same on the new one. At most five passes; a
// document still unsettled after the fifth keeps the fifth and carries the
// convergence warnings.
//
// How a pass lays the document out is the caller's step, so that the real
// compile and a driver that only realises share this one loop.
#include <cstddef>
#include <functional>
#include <memory>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/introspector.hpp"

namespace morla {

using morla_library::introspection::introspector::Introspector;

inline constexpr std::size_t kMaxPasses = 5;

// One pass. The engine it is given carries the previous pass's introspector
// and a sink of the pass's own; the step keeps the document it made and
// gives back the introspector built from it.
using LayoutStep = std::function<morla_library::diag::SourceResult<std::shared_ptr<const Introspector>>(
    morla_library::engine::Engine& engine)>;

// Runs the passes with the routines, world and route of `base`. The last
// pass's sink goes into `sink` with the convergence warnings; a layout error
// ends the loop with it, and errors delayed into the sinks (the last pass's
// or the compilation's) make the compile fail. Gives the number of passes.
//
// With `replay`, a step that lays the document out as `layout` does but
// keeps nothing of it, the introspector of pass N goes as pass N + 2 starts
// (no later pass reads it), so a long document holds two at a time rather
// than every pass's; should the fifth pass not settle, the analysis makes
// the ones it lost again with `replay` before it asks them.
morla_library::diag::SourceResult<std::size_t> compile_loop(const morla_library::engine::Engine& base,
                                                            morla_library::diag::Sink& sink,
                                                            const LayoutStep& layout,
                                                            const LayoutStep* replay = nullptr);

}  // namespace morla
