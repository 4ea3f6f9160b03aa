#pragma once
// Engine: what every evaluation, call and layout step receives: the world,
// the introspector of the previous pass, the routines into higher packages,
// the sink and the route. Held as pointers so that a later stage can turn
// them into tracked handles without changing what callers write.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/context.hpp"
#include "morla_library/foundations/styles.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_syntax/path.hpp"

namespace morla_library::world {
class World;
}
namespace morla_library::introspection::introspector {
class Introspector;
}

namespace morla_library::engine {

class Engine;
using foundations::context::Context;

// The entry points into higher packages (the evaluator fills them in when the
// library is assembled). A slot left empty is a broken invariant when used.
struct Routines {
    // Calls a closure with its arguments (binding, defaults and leftovers are
    // the evaluator's business).
    diag::SourceResult<foundations::Value> (*call_closure)(const foundations::func::Func& func,
                                                           Engine& engine, const Context& context,
                                                           foundations::args::Args& args) = nullptr;
};

// One segment of the chain of evaluations: the cyclic-import check and the
// depth limits walk it.
struct Route {
    // Nested function calls (closures) before "maximum function call depth
    // exceeded".
    static constexpr std::size_t kMaxCallDepth = 80;
    // Nested show-rule applications.
    static constexpr std::size_t kMaxShowRuleDepth = 64;

    const Route* outer = nullptr;
    std::optional<morla_syntax::path::PathId> id;  // the file this segment evaluates
    std::size_t len = 0;                           // depth this segment adds
    // Cached bound of the depth below this segment; lowered only by
    // compare-and-exchange.
    mutable std::atomic<std::size_t> upper{std::numeric_limits<std::size_t>::max()};

    Route() noexcept = default;
    Route(const Route* outer_, std::optional<morla_syntax::path::PathId> id_, std::size_t len_) noexcept
        : outer(outer_), id(id_), len(len_) {}
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;
};

class Engine {
public:
    const Routines* routines = nullptr;
    const world::World* world = nullptr;
    const introspection::introspector::Introspector* introspector = nullptr;
    diag::Sink* sink = nullptr;
    const Route* route = nullptr;

    const Routines& routines_ref() const;
    diag::Sink& sink_ref() const;
};

// Pushes a warning once into the engine's sink.
void engine_push_warning(Engine& engine, diag::Diagnostic warning);

}  // namespace morla_library::engine

namespace morla_library::diag {

struct TracedValue {
    foundations::Value value;
    // The styles active at the traced span, when the evaluator knew them.
    std::optional<foundations::styles::Styles> styles;
};

}  // namespace morla_library::diag
