#pragma once
// Memoised work over the document's updates (a state's values, a counter's
// numbers): the engine's introspector, world, sink and route are tracked
// arguments, and the body runs with an engine built from them, one route
// level below the read (update functions are called in it).
#include <optional>
#include <utility>

#include "morla_library/foundations/runtime/engine.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::introspection::detail {

template <class R, class F>
R memo_with_engine(platform_memo::Memo<R>& memo, morla_utils::Hash128 key, engine::Engine& engine, F&& body) {
    const engine::Routines* routines = engine.routines;
    return memo.call(
        key,
        [&body, routines](const engine::TrackedIntrospector& introspector, const engine::TrackedWorld& world,
                          const engine::TrackedSink& sink, const engine::TrackedRoute& route) {
            const engine::Route inner_route(route, std::nullopt, 1);
            engine::Engine inner;
            inner.routines = routines;
            inner.world = world;
            inner.introspector = introspector;
            inner.sink = sink;
            inner.route = engine::TrackedRoute(inner_route);
            return body(inner);
        },
        engine.introspector, engine.world, engine.sink, engine.route);
}

}  // namespace morla_library::introspection::detail
