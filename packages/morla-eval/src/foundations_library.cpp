// The standard library with the evaluator's routines.
#include "morla_eval/foundations_library.hpp"

#include "morla_library/library.hpp"

namespace morla_eval {

namespace {

struct Built {
    morla_library::library::Library global;
    Library library;

    Built() : global(build()) {
        library.scopes = global.scopes();
        library.routines = &eval_routines();
    }

    static morla_library::library::Library build() {
        morla_library::library::LibraryBuilder builder;
        builder.routines = &eval_routines();
        return morla_library::library::build_global_module(builder);
    }
};

// The library's `eval` function: a text evaluated against this library,
// every node of it at the caller's span.
SourceResult<Value> eval_string_routine(Engine& engine, const Context& context, std::string_view text,
                                        Span span, EvalMode mode, const Scope& scope) {
    return eval_string_in(engine, foundations_library(), context, text, SpanSingle{span}, mode, scope);
}

}  // namespace

const morla_library::engine::Routines& eval_routines() noexcept {
    static const morla_library::engine::Routines kRoutines = [] {
        morla_library::engine::Routines r;
        r.call_closure = &call_closure;
        r.call_closure_values = &call_closure_values;
        r.eval_string = &eval_string_routine;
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
