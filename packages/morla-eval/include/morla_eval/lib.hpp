#pragma once
// The evaluator's entry points: a parsed source file into a module, a string
// of Morla text into a value, and the call of a closure (the closure slot of
// the library's `Routines`).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::world {
class World;
}

namespace morla_eval {

using morla_library::diag::SourceResult;
using morla_library::diag::WideSpan;
using morla_library::engine::Engine;
using morla_library::engine::Route;
using morla_library::foundations::Value;
using morla_library::foundations::args::Args;
using morla_library::foundations::context::Context;
using morla_library::foundations::func::Func;
using morla_library::foundations::module::Module;
using morla_library::foundations::scope::Scope;
using morla_library::world::World;
using morla_syntax::Source;
using morla_syntax::Span;
using morla_syntax::path::PathId;

// The standard library as the evaluator sees it: the scopes that name lookup
// falls back to and the routines into the higher packages. Both must live as
// long as anything evaluated against them.
std::uint64_t next_library_identity() noexcept;

struct Library {
    morla_library::foundations::scope::LibraryScopes scopes;
    const morla_library::engine::Routines* routines = nullptr;
    // What memo keys take the scopes by, as their addresses differ between
    // runs: a number from a counter, given when a library is made (in the
    // same order in every run) and kept by its copies, which share its
    // scopes. The routines go in by their own identity.
    std::uint64_t identity = next_library_identity();
};

// Names at most one span of a compilation whose values are wanted.
class Traced {
public:
    Traced() noexcept = default;
    explicit Traced(Span span) noexcept : span_(span) {}
    // The traced span when it lies in the file `id`.
    std::optional<Span> get(PathId id) const noexcept;

private:
    std::optional<Span> span_;
};

// The syntax mode of an evaluated string: markup (as a file), math (as the
// inside of an equation) or code (as after a hash).
using EvalMode = morla_syntax::lexer::LexMode;

// How the tree of an evaluated string gets its spans.
struct SpanSingle {
    Span span;  // every node gets it (detached leaves them detached)
};
struct SpanNumbered {
    morla_syntax::OffsetMapper mapper;  // text offsets to offsets in its file
    Span error_span;                    // where a too short mapper is reported
};
using SpanSpec = std::variant<SpanSingle, SpanNumbered>;

// Evaluates a source file into a module named after the file. `route` is the
// caller's chain of files; the source's file must not be on it. Memoised: a
// cached module is reused while the world, the route and the traced holder
// answer as before, and its warnings are pushed into `sink` again.
SourceResult<Module> eval(const World& world, const Library& library, const Traced& traced,
                          morla_library::diag::Sink& sink, const Route& route, const Source& source);
// The same through a caller's tracked handles (an import inside an
// evaluation), so that the caller's memoised evaluation depends on what the
// imported file read and replays what it pushed.
SourceResult<Module> eval_tracked(const Library& library, const morla_library::engine::TrackedWorld& world,
                                  const Traced& traced, const morla_library::engine::TrackedSink& sink,
                                  const morla_library::engine::TrackedRoute& route, const Source& source);

// Evaluates a text in the given mode with the bindings of `scope` visible.
// `route` is the caller's: calls made by the text count towards the caller's
// call depth, so that a text cannot start the depth count afresh. Memoised
// under the library, the text, the span given, the mode and the scope (by
// what the text can observe of it); a cached value is reused while the
// world, the introspector, the context and the route answer as before, and
// its warnings are pushed into `sink` again. Only values that took enough
// evaluation steps are kept; cheaper ones are computed again.
SourceResult<Value> eval_string(const World& world, const Library& library, morla_library::diag::Sink& sink,
                                const morla_library::introspection::introspector::Introspector* introspector,
                                const Context& context, const Route& route, std::string_view text,
                                const SpanSpec& span, EvalMode mode, const Scope& scope);
// The same, with the world, sink, introspector and route of a caller's
// engine (the way the library's `eval` function reaches it).
SourceResult<Value> eval_string_in(Engine& engine, const Library& library, const Context& context,
                                   std::string_view text, const SpanSpec& span, EvalMode mode,
                                   const Scope& scope);

// Calls a closure value with its arguments (consumed). The closure slot of
// the `Routines` record. Memoised under the function value (its closure's
// hash and its span), the library and the arguments (spans, names and
// values by what the body can observe of them); a cached value is reused
// while the engine's world, introspector and route and the context answer
// as before, and its warnings are pushed into the engine's sink again. Only
// calls that took enough evaluation steps are kept, and a closure whose
// recent calls were all cheap is called without the cache.
SourceResult<Value> call_closure(const Func& func, Engine& engine, const Context& context, Args& args);
// The same with positional values alone (moved from), as if pushed at the
// function's span: the `call_closure_values` slot of the `Routines` record.
SourceResult<Value> call_closure_values(const Func& func, Engine& engine, const Context& context,
                                        std::span<Value> values);
// Whether those calls bind the values in order where they can (on by
// default); off, every one goes through the general call, for tests.
void bind_values_in_order(bool on) noexcept;

// The byte range of a span within its file: a range span directly, a
// numbered span through the source the world gives; none for detached spans,
// spans of no file and files the world cannot provide.
std::optional<morla_library::diag::SpanRange> span_byte_range(
    const morla_library::engine::TrackedWorld& world, Span span);
// The same, narrowed to a diagnostic's stored sub-range.
std::optional<morla_library::diag::SpanRange> spanned_byte_range(
    const morla_library::engine::TrackedWorld& world, const WideSpan& span);

}  // namespace morla_eval
