// The engine's handles.
#include "morla_library/engine.hpp"

#include "morla_utils/panic.hpp"

namespace morla_library::engine {

const Routines& Engine::routines_ref() const {
    if (!routines) morla_utils::panic("engine without routines");
    return *routines;
}

diag::Sink& Engine::sink_ref() const {
    if (!sink) morla_utils::panic("engine without a sink");
    return *sink;
}

void engine_push_warning(Engine& engine, diag::Diagnostic warning) {
    diag::push_warning_once(engine.sink_ref(), std::move(warning));
}

}  // namespace morla_library::engine
