// The evaluator's entry points.
#include "morla_eval/lib.hpp"

#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>

#include "call_history.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/markup.hpp"
#include "morla_eval/math.hpp"
#include "morla_eval/vm.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_eval {

std::uint64_t next_library_identity() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::diag::Sink;
using morla_library::diag::SpanRange;
using morla_library::engine::TrackedIntrospector;
using morla_library::engine::TrackedRoute;
using morla_library::engine::TrackedSink;
using morla_library::engine::TrackedWorld;
using morla_library::foundations::scope::Scopes;
using morla_syntax::SyntaxNode;
using morla_syntax::node::node_span;
using morla_utils::err;

namespace {

const morla_library::introspection::introspector::Introspector& empty_introspector() {
    static const morla_library::introspection::introspector::EmptyIntrospector kEmpty;
    return kEmpty;
}

// A syntax error or warning of the tree as a diagnostic.
Diagnostic diagnostic_of(const morla_syntax::SyntaxError& e, morla_library::diag::DiagnosticLevel level) {
    Diagnostic d;
    d.span = e.span;
    d.message = e.message;
    d.severity = level;
    for (const morla_syntax::SyntaxErrorHint& h : e.hints)
        d.hints.push_back(morla_library::diag::Hint{h.span, h.text});
    return d;
}

// Pushes the tree's warnings and gives its errors.
DiagnosticList syntax_diagnostics(const SyntaxNode& root, const TrackedSink& sink) {
    morla_syntax::SyntaxErrors found = morla_syntax::node::node_errors(root);
    for (const morla_syntax::SyntaxError& w : found.warnings) {
        sink.warn(diagnostic_of(w, morla_library::diag::DiagnosticLevel::Warning));
    }
    DiagnosticList errors;
    for (const morla_syntax::SyntaxError& e : found.errors) {
        errors.push_back(diagnostic_of(e, morla_library::diag::DiagnosticLevel::Error));
    }
    return errors;
}

// A broken invariant ends this evaluation with one error, not the process.
// A value past the value layer's limits is the user's, even where no
// expression took it up.
DiagnosticList internal_error(const morla_utils::InternalError& e) {
    if (dynamic_cast<const morla_library::foundations::ValueLimitError*>(&e)) {
        return morla_library::diag::error_at_span_list(morla_syntax::span::span_detached(), e.message());
    }
    return morla_library::diag::error_at_span_list(
        morla_syntax::span::span_detached(), morla_library::diag::concat({"internal error: ", e.message()}));
}

// ---- memoisation inputs -------------------------------------------------------

std::optional<Span> traced_get(const Traced& traced, std::uint16_t raw) { return traced.get(PathId(raw)); }

class TrackedTraced : public platform_memo::Tracked<Traced> {
public:
    using Tracked::Tracked;
    std::optional<Span> get(PathId id) const { return call<&traced_get>(id.raw()); }
};

// The evaluation depth a call has left: the nesting depth on this thread
// when it began. A cached result is reused only when the depth it went to
// would fit (or overflow) alike from where the caller stands.
struct DepthBudget {
    std::size_t entry = 0;
    bool allows(std::size_t used) const noexcept { return entry + used <= vm::kMaxEvalDepth; }
};

class TrackedBudget : public platform_memo::Tracked<DepthBudget> {
public:
    using Tracked::Tracked;
    bool allows(std::size_t used) const { return call<&DepthBudget::allows>(used); }
};

using history::kWorthKeeping;

// A memoised result with the evaluation depth it went to below its caller
// and the steps it took.
template <class T>
struct Measured {
    SourceResult<T> result;
    std::size_t depth_used = 0;
    std::uint64_t steps = 0;
};

// Nothing computed past a step limit is kept: it may have failed for it.
template <class T>
bool worth_keeping(const Measured<T>& outcome) noexcept {
    return outcome.steps >= kWorthKeeping && !vm::StepLimit::reached();
}

// Runs `f` and measures how deep it went and its steps; `budget` records
// the depth, so that a reuse from where that depth does not fit misses.
template <class F>
auto measured(const TrackedBudget& budget, F&& f) {
    const std::uint64_t start = vm::steps_made();
    const std::size_t before = vm::DepthGuard::start_measure();
    auto result = f();
    const std::size_t used = vm::DepthGuard::end_measure(before);
    budget.allows(used);
    return Measured<typename decltype(result)::value_type>{std::move(result), used, vm::steps_made() - start};
}

template <class T>
SourceResult<T> reached(Measured<T>&& outcome) {
    vm::DepthGuard::note_used(outcome.depth_used);
    return std::move(outcome.result);
}

// The library by identity: its scopes and its routines.
struct LibraryKey {
    const Library* library;
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u64(library->identity);
        h.write_u64(morla_library::engine::routines_identity(library->routines));
    }
};

struct SourceKey {
    const Source* source;
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u16(morla_syntax::source::source_id(*source).raw());
        h.write_str(morla_syntax::source::source_text(*source));
    }
};

struct SpanSpecKey {
    const SpanSpec* span;
    void hash_into(morla_utils::Hasher& h) const {
        h.write_variant(span->index());
        if (const SpanSingle* single = std::get_if<SpanSingle>(span)) {
            h.write_u64(single->span.raw());
            return;
        }
        const SpanNumbered& numbered = std::get<SpanNumbered>(*span);
        h.write_u64(numbered.mapper.id.raw());
        h.write_usize(numbered.mapper.pairs.size());
        for (const auto& [from, to] : numbered.mapper.pairs) {
            h.write_u64(from);
            h.write_u64(to);
        }
        h.write_u64(numbered.mapper.len);
        h.write_u64(numbered.error_span.raw());
    }
};

// Values by what the evaluation can observe of them (entry order included).
struct ScopeKey {
    const Scope* scope;
    void hash_into(morla_utils::Hasher& h) const {
        morla_library::foundations::scope_identity_hash(*scope, h);
    }
};

SourceResult<Module> eval_file(const Library& library, const Source& source, const TrackedWorld& world,
                               const TrackedTraced& traced, const TrackedSink& sink,
                               const TrackedRoute& route) {
    const SyntaxNode& root = morla_syntax::source::source_root(source);
    const PathId id = morla_syntax::source::source_id(source);
    const morla_syntax::path::RootedPath& path = morla_syntax::path::path_id_resolve(id);
    if (route.contains(id)) {
        morla_utils::panic("Tried to cyclicly evaluate " + std::string(path.path.view()));
    }
    const Route file_route(route, id, 1);

    Engine engine;
    engine.routines = library.routines;
    engine.world = world;
    engine.introspector = TrackedIntrospector(empty_introspector());
    engine.sink = sink;
    engine.route = TrackedRoute(file_route);

    const Span root_span = node_span(root);
    std::optional<Span> traced_span;
    if (std::optional<PathId> file = morla_syntax::span::span_id(root_span)) traced_span = traced.get(*file);
    vm::Vm vm(engine, Context(), &library.scopes, root_span, traced_span);

    DiagnosticList errors = syntax_diagnostics(root, sink);
    if (!errors.empty() && !vm.traced_span) return err(std::move(errors));

    MORLA_TRY_ASSIGN(morla_library::foundations::content::Content content,
                     markup::eval_markup_children(vm, root));
    if (vm.flow) return err(morla_library::diag::diagnostic_list_of(vm::flow_event_error(*vm.flow)));

    const std::string_view name = morla_syntax::path::vpath_file_stem(path.path).value_or("");
    return Module(std::move(vm.scopes.top), std::move(content), id).with_name(name);
}

SourceResult<Value> eval_text_body(const Library& library, const TrackedWorld& world, const TrackedSink& sink,
                                   const TrackedIntrospector& introspector, const Context& context,
                                   const TrackedRoute& route, std::string_view text, const SpanSpec& span,
                                   EvalMode mode, const Scope& scope) {
    const vm::DepthGuard nested(vm::kNestedEvalLevels);
    if (nested.exceeded()) {
        const SpanSingle* single = std::get_if<SpanSingle>(&span);
        return err(vm::depth_exceeded_error(single ? single->span : std::get<SpanNumbered>(span).error_span));
    }
    SyntaxNode root = mode == EvalMode::Markup ? morla_syntax::parser::parse(text)
                      : mode == EvalMode::Math ? morla_syntax::parser::parse_math(text)
                                               : morla_syntax::parser::parse_code(text);
    if (const SpanSingle* single = std::get_if<SpanSingle>(&span)) {
        morla_syntax::node::node_synthesize(root, single->span);
    } else {
        const SpanNumbered& numbered = std::get<SpanNumbered>(span);
        auto mapped = morla_syntax::node::node_map_spans(root, numbered.mapper);
        if (mapped.is_err()) {
            return err(
                morla_library::diag::error_at_span_list(numbered.error_span, std::move(mapped).error()));
        }
    }
    DiagnosticList errors = syntax_diagnostics(root, sink);
    if (!errors.empty()) return err(std::move(errors));

    Engine engine;
    engine.routines = library.routines;
    engine.world = world;
    engine.introspector = introspector;
    engine.sink = sink;
    // The caller's route, so that the text's calls count on from the
    // caller's depth (a text that evaluates a call of its own function meets
    // the call-depth limit instead of starting over).
    engine.route = route;

    Scopes scopes(&library.scopes);
    scopes.scopes.push_back(scope);
    vm::Vm vm(engine, context, std::move(scopes), node_span(root), std::nullopt);

    Value out;
    switch (mode) {
        case EvalMode::Code: {
            code::CodeCursor cursor{morla_syntax::node::node_children(root), 0};
            MORLA_TRY_ASSIGN(out, code::eval_code(vm, cursor));
            break;
        }
        case EvalMode::Markup: {
            MORLA_TRY_ASSIGN(morla_library::foundations::content::Content content,
                             markup::eval_markup_children(vm, root));
            out = Value::from_content(std::move(content));
            break;
        }
        case EvalMode::Math: {
            // The math becomes the body of an equation whose other fields
            // are unset.
            MORLA_TRY_ASSIGN(Value body, math::eval_math_root(root, vm));
            morla_library::math::equation::EquationElem elem;
            elem.body = morla_library::foundations::value::value_display(std::move(body));
            morla_library::foundations::content::Content equation =
                morla_library::foundations::content::content_new(std::move(elem));
            equation.set_span(node_span(root));
            out = Value::from_content(std::move(equation));
            break;
        }
    }
    if (vm.flow) return err(morla_library::diag::diagnostic_list_of(vm::flow_event_error(*vm.flow)));
    return out;
}

// The key of a call, or none when a value in it nests too deeply to be
// hashed: such a call runs without the cache rather than failing.
template <class F>
std::optional<morla_utils::Hash128> key_unless_too_deep(F&& key) {
    try {
        return key();
    } catch (const morla_utils::InternalError&) {
        return std::nullopt;
    }
}

SourceResult<Value> eval_text(const Library& library, const TrackedWorld& world, const TrackedSink& sink,
                              const TrackedIntrospector& introspector, const Context& context,
                              const TrackedRoute& route, std::string_view text, const SpanSpec& span,
                              EvalMode mode, const Scope& scope) {
    // Never destroyed, as the cache of `eval`.
    static platform_memo::Memo<Measured<Value>>& memo =
        *new platform_memo::Memo<Measured<Value>>("morla_eval::eval_string");
    if (!platform_memo::enabled()) {
        return eval_text_body(library, world, sink, introspector, context, route, text, span, mode, scope);
    }
    const DepthBudget budget{vm::DepthGuard::current()};
    // The text last: its bytes leave the hasher off the word boundary.
    const std::optional<morla_utils::Hash128> key = key_unless_too_deep([&] {
        return platform_memo::hash_key(LibraryKey{&library}, SpanSpecKey{&span}, mode, ScopeKey{&scope},
                                       text);
    });
    if (!key)
        return eval_text_body(library, world, sink, introspector, context, route, text, span, mode, scope);
    return reached(memo.call_if(
        *key, &worth_keeping<Value>,
        [&](const TrackedWorld& w, const TrackedSink& s, const TrackedIntrospector& i, const Context& c,
            const TrackedRoute& r, const TrackedBudget& b) {
            return measured(b,
                            [&] { return eval_text_body(library, w, s, i, c, r, text, span, mode, scope); });
        },
        world, sink, introspector, context, route, TrackedBudget(budget)));
}

// The standard library a closure call runs against, by its routines. Its
// scopes (the closure's own) are not read: every evaluation of a process
// shares the one library's scopes, and the record's pointer to them may
// outlive the copy it points into.
struct CallLibraryKey {
    const morla_library::engine::Routines* routines;
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u64(morla_library::engine::routines_identity(routines));
    }
};

struct FuncKey {
    const Func* func;
    void hash_into(morla_utils::Hasher& h) const {
        morla_library::foundations::value_identity_hash(Value::from_func(*func), h);
    }
};

struct ArgsKey {
    const Args* args;
    void hash_into(morla_utils::Hasher& h) const { morla_library::foundations::args_identity_hash(*args, h); }
};

}  // namespace

constinit thread_local history::CallHistory history::t_histories[history::kHistorySlots];

namespace {

using history::ActiveCall;
using history::call_history;
using history::CallHistory;
using history::looked_up;
using history::scalar_mix;

using history::run_unlooked;

}  // namespace

SourceResult<Value> call::call_closure_in_order(const SyntaxNode& node, const Func& func,
                                                const ClosureRecord& record, const vm::DecodedExprs& args,
                                                Vm& vm) {
    // As `eval_args` evaluates them.
    Value values[vm::kDecodedExprs];
    for (std::size_t i = 0; i < args.count; ++i) {
        MORLA_TRY_ASSIGN(values[i], vm::eval_expr(args.exprs[i], vm));
    }
    return call_closure_in_order_values(node, func, record, args, std::span<Value>(values, args.count),
                                        vm.engine, vm.context);
}

namespace {

// A call that is looked up, through the general path with the list it builds.
SourceResult<Value> call_in_order_looked_up(const SyntaxNode& node, const Func& func,
                                            const vm::DecodedExprs& args, std::span<Value> given,
                                            Engine& engine, const Context& context) {
    const Span span = node_span(node);
    Args list(span);
    if (args.count > 0) list.items = call::take_arg_storage(args.count);
    for (std::size_t i = 0; i < args.count; ++i) {
        const Span at = node_span(*args.exprs[i].node);
        list.items.push_back(
            morla_library::foundations::args::Arg{std::nullopt, std::move(given[i]), at, at});
    }
    return call::call_func_at(engine, context, func, std::move(list), span);
}

// A call that is not looked up, noted in `history` where the cache is on.
[[gnu::always_inline]] inline SourceResult<Value> call_in_order_unlooked(
    CallHistory* history, const SyntaxNode& node, const Func& func, const call::ClosureRecord& record,
    std::span<Value> given, Engine& engine, const Context& context) {
    // One result, returned as it is (no moves on the way out).
    SourceResult<Value> result = run_unlooked(history, record, func, [&] {
        return call::call_closure_body_in_order(record, func, engine, context, given);
    });
    if (result.is_err())
        result = err(call::add_call_trace(engine, std::move(result).error(), func.name(), node_span(node)));
    return result;
}

}  // namespace

SourceResult<Value> call::call_closure_in_order_values(const SyntaxNode& node, const Func& func,
                                                       const ClosureRecord& record,
                                                       const vm::DecodedExprs& args, std::span<Value> given,
                                                       Engine& engine, const Context& context) {
    CallHistory* history = nullptr;
    const bool lookup = looked_up(record, given, history);
    return call_closure_in_order_decided(lookup, history, node, func, record, args, given, engine, context);
}

SourceResult<Value> call::call_closure_in_order_decided(bool lookup, history::CallHistory* history,
                                                        const SyntaxNode& node, const Func& func,
                                                        const ClosureRecord& record,
                                                        const vm::DecodedExprs& args, std::span<Value> given,
                                                        Engine& engine, const Context& context) {
    if (lookup) return call_in_order_looked_up(node, func, args, given, engine, context);
    return call_in_order_unlooked(history, node, func, record, given, engine, context);
}

std::optional<Span> Traced::get(PathId id) const noexcept {
    if (span_ && morla_syntax::span::span_id(*span_) == id) return span_;
    return std::nullopt;
}

SourceResult<Module> eval(const World& world, const Library& library, const Traced& traced, Sink& sink,
                          const Route& route, const Source& source) {
    return eval_tracked(library, TrackedWorld(world), traced, TrackedSink(sink), TrackedRoute(route), source);
}

SourceResult<Module> eval_tracked(const Library& library, const TrackedWorld& world, const Traced& traced,
                                  const TrackedSink& sink, const TrackedRoute& route, const Source& source) {
    MORLA_TIMING_SCOPE("eval", node_span(morla_syntax::source::source_root(source)).raw());
    // Never destroyed: cached modules must not be dropped after the threads'
    // own storage is gone at exit.
    static platform_memo::Memo<Measured<Module>>& memo =
        *new platform_memo::Memo<Measured<Module>>("morla_eval::eval");
    const DepthBudget budget{vm::DepthGuard::current()};
    try {
        // Every module is kept: the unit of reuse between compilations.
        return reached(memo.call_if(
            platform_memo::hash_key(LibraryKey{&library}, SourceKey{&source}),
            [](const Measured<Module>&) { return !vm::StepLimit::reached(); },
            [&](const TrackedWorld& w, const TrackedTraced& t, const TrackedSink& s, const TrackedRoute& r,
                const TrackedBudget& b) {
                return measured(b, [&] { return eval_file(library, source, w, t, s, r); });
            },
            world, TrackedTraced(traced), sink, route, TrackedBudget(budget)));
    } catch (const morla_utils::InternalError& e) {
        return err(internal_error(e));
    }
}

SourceResult<Value> eval_string(const World& world, const Library& library, Sink& sink,
                                const morla_library::introspection::introspector::Introspector* introspector,
                                const Context& context, const Route& route, std::string_view text,
                                const SpanSpec& span, EvalMode mode, const Scope& scope) {
    try {
        return eval_text(library, TrackedWorld(world), TrackedSink(sink),
                         TrackedIntrospector(introspector ? *introspector : empty_introspector()), context,
                         TrackedRoute(route), text, span, mode, scope);
    } catch (const morla_utils::InternalError& e) {
        return err(internal_error(e));
    }
}

SourceResult<Value> eval_string_in(Engine& engine, const Library& library, const Context& context,
                                   std::string_view text, const SpanSpec& span, EvalMode mode,
                                   const Scope& scope) {
    try {
        return eval_text(
            library, engine.world, engine.sink,
            engine.introspector ? engine.introspector : TrackedIntrospector(empty_introspector()), context,
            engine.route, text, span, mode, scope);
    } catch (const morla_utils::InternalError& e) {
        return err(internal_error(e));
    }
}

SourceResult<Value> call_closure(const Func& func, Engine& engine, const Context& context, Args& args) {
    // Never destroyed, as the cache of `eval`.
    static platform_memo::Memo<Measured<Value>>& memo =
        *new platform_memo::Memo<Measured<Value>>("morla_eval::call_closure");
    // The call takes the arguments over, from the cache as well.
    Args taken = args.take();
    // The list the call consumed serves the next call's arguments.
    struct GiveBack {
        Args& args;
        ~GiveBack() { call::give_back_arg_storage(args); }
    } give_back{taken};
    // The record's class is final: its type alone tells (cheaper than a cast
    // that searches the hierarchy).
    if (typeid(func.closure()) != typeid(call::ClosureRecord))
        morla_utils::panic("a closure that the evaluator did not make");
    const auto* record = static_cast<const call::ClosureRecord*>(&func.closure());
    if (!platform_memo::enabled()) return call::call_closure_body(*record, func, engine, context, taken);
    // A closure whose recent calls were all cheap runs without the cache:
    // no key, no lookup, no records of its own. (Its history is found again
    // afterwards: calls in between may have taken the slot.)
    const auto uncached = [&] {
        const std::uint64_t start = vm::detail::t_steps;
        SourceResult<Value> result = call::call_closure_body(*record, func, engine, context, taken);
        call_history(record->history_tag()).note(vm::detail::t_steps - start);
        return result;
    };
    CallHistory& before = call_history(record->history_tag());
    // A call made inside a call of the same closure, of one whose keys have
    // not come back lately, is looked up for a share of its keys only.
    const bool sampling = before.active > 0 && before.sampling();
    const bool cheap = before.chances == 0;
    const ActiveCall active(before, record->history_tag());
    if (cheap) return uncached();
    std::optional<std::uint64_t> mix = sampling ? scalar_mix(taken) : std::nullopt;
    if (mix && !before.in_share(*mix)) return uncached();
    const std::optional<morla_utils::Hash128> key = key_unless_too_deep([&] {
        return platform_memo::hash_key(FuncKey{&func}, CallLibraryKey{engine.routines}, ArgsKey{&taken});
    });
    if (!key) return call::call_closure_body(*record, func, engine, context, taken);
    if (sampling && !mix && !before.in_share(key->hi)) return uncached();
    const DepthBudget budget{vm::DepthGuard::current()};
    bool ran = false;
    Measured<Value> outcome = memo.call_if(
        *key, &worth_keeping<Value>,
        [&](const TrackedWorld& w, const TrackedIntrospector& i, const TrackedSink& s, const TrackedRoute& r,
            const Context& c, const TrackedBudget& b) {
            Engine inner = engine;
            inner.world = w;
            inner.introspector = i;
            inner.sink = s;
            inner.route = r;
            ran = true;
            return measured(b, [&] { return call::call_closure_body(*record, func, inner, c, taken); });
        },
        engine.world, engine.introspector, engine.sink, engine.route, context, TrackedBudget(budget));
    CallHistory& history = call_history(record->history_tag());
    history.note(outcome.steps);
    history.note_lookup(!ran);
    return reached(std::move(outcome));
}

namespace {
std::atomic<bool> g_values_in_order{true};
}  // namespace

void bind_values_in_order(bool on) noexcept { g_values_in_order.store(on, std::memory_order_relaxed); }

SourceResult<Value> call_closure_values(const Func& func, Engine& engine, const Context& context,
                                        std::span<Value> values) {
    if (typeid(func.closure()) != typeid(call::ClosureRecord))
        morla_utils::panic("a closure that the evaluator did not make");
    const auto* record = static_cast<const call::ClosureRecord*>(&func.closure());
    // Values bound in order to plain names, in a call that `call_closure`
    // would run without the cache: bound from the values directly, as
    // `call_closure_in_order` binds them.
    if (record->plain_params() && record->params() && values.size() == record->positional_params() &&
        g_values_in_order.load(std::memory_order_relaxed)) {
        CallHistory* history = nullptr;
        if (!looked_up(*record, values, history)) {
            return run_unlooked(history, *record, func, [&] {
                return call::call_closure_body_in_order(*record, func, engine, context, values);
            });
        }
    }
    // Else the list `call_func_with_values` would build, through the general call.
    Args args(func.span());
    args.items = call::take_arg_storage(values.size());
    for (Value& v : values) args.push(func.span(), std::move(v));
    return func.call(engine, context, args);
}

std::optional<SpanRange> span_byte_range(const TrackedWorld& world, Span span) {
    return spanned_byte_range(world, WideSpan(span));
}

std::optional<SpanRange> spanned_byte_range(const TrackedWorld& world, const WideSpan& span) {
    const std::optional<PathId> id = morla_syntax::span::span_id(span.span);
    if (!id || span.span.is_detached()) return std::nullopt;
    std::optional<morla_syntax::span::ByteRange> range;
    if (span.span.is_numbered()) {
        if (!world) return std::nullopt;
        auto source = world->source(*id);
        if (source.is_err()) return std::nullopt;
        range = morla_syntax::source::source_precise_range(source.value(), span);
    } else if (span.span.is_range()) {
        range = morla_syntax::span::span_direct_range(span);
    }
    if (!range) return std::nullopt;
    return SpanRange{range->start, range->end};
}

}  // namespace morla_eval
