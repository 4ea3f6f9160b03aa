#pragma once
// Call expressions, argument lists, closures and the capture analysis.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "morla_eval/compiled.hpp"
#include "morla_eval/lib.hpp"
#include "morla_eval/vm.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"

namespace morla_eval::history {
struct CallHistory;
}

namespace morla_eval::call {

using morla_library::foundations::args::Args;
using morla_library::foundations::func::Func;
using morla_library::foundations::scope::BindingKind;
using morla_library::foundations::scope::Scope;
using morla_library::foundations::scope::Scopes;
using vm::SourceResult;
using vm::Span;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value> eval_func_call(const SyntaxNode& node, Vm& vm);
// What a call evaluates first: its callee, or the target of a method call;
// none for the mutating methods, which run on the place of their target.
std::optional<vm::Expr> func_call_operand(const SyntaxNode& node);
// The error of a call made too deep in calls of functions, checked before
// anything of the call is evaluated.
std::optional<vm::DiagnosticList> func_call_depth_error(const SyntaxNode& node, const vm::Engine& engine);
inline std::optional<vm::DiagnosticList> func_call_depth_error(const SyntaxNode& node, const Vm& vm) {
    return func_call_depth_error(node, vm.engine);
}
// The rest of a call once the value of its operand (`func_call_operand`)
// is known.
SourceResult<Value> eval_func_call_with(const SyntaxNode& node, Value operand, Vm& vm);

// The numbers a `range` array would hold, one after the other.
class CountedRange {
public:
    CountedRange(std::int64_t start, std::int64_t end, std::int64_t step, bool inclusive) noexcept
        : next_(start), end_(end), step_(step), inclusive_(inclusive) {}
    std::optional<std::int64_t> take() noexcept {
        if (done_) return std::nullopt;
        const bool more = step_ > 0 ? (inclusive_ ? next_ <= end_ : next_ < end_)
                                    : (inclusive_ ? next_ >= end_ : next_ > end_);
        if (!more) return std::nullopt;
        const std::int64_t out = next_;
        // As the array would: it ends where the next number would overflow.
        done_ = __builtin_add_overflow(next_, step_, &next_);
        return out;
    }

private:
    std::int64_t next_, end_, step_;
    bool inclusive_;
    bool done_ = false;
};

// Evaluates the iterable of a `for` loop. A call of the library's `range`
// with arguments of its plain forms is not carried out: its numbers are
// given as `counted` and the value is an empty array, as no array is built;
// any other expression is evaluated as usual.
SourceResult<Value> eval_iterable(vm::Expr iterable, Vm& vm, std::optional<CountedRange>& counted);

// What a field access in callee position resolved to.
struct FieldCall {
    enum class Kind : std::uint8_t { Method, Function, NotCallable };
    Kind kind = Kind::NotCallable;
    std::optional<Func> func;                        // Method, Function
    Value target;                                    // Method: the receiver; NotCallable: the field's value
    morla_library::diag::HintedString message = "";  // NotCallable: the cast message
};

// Resolves `target.field` as a callee: a method of the target's type, a
// member of a module, type, function or symbol, or an error at the callee.
SourceResult<FieldCall> resolve_field_call(Vm& vm, const SyntaxNode& callee, std::string_view field,
                                           Span field_span, Value target, bool in_math);

// The arguments of a list that holds only positional ones, at most
// `vm::kDecodedExprs` (`fits` false for any other list).
vm::DecodedExprs decode_positional_args(const SyntaxNode& args_node) noexcept;
// Evaluates an argument list (code mode); the result has the detached span.
SourceResult<Args> eval_args(const SyntaxNode& args, Vm& vm);

// Storage for short argument lists on this thread, shared with the library's
// calls.
using morla_library::foundations::func::give_back_arg_storage;
using morla_library::foundations::func::take_arg_storage;

// Calls the function at the call's span, adding a trace point to errors
// that come from outside the call.
SourceResult<Value> call_func_at(vm::Engine& engine, const vm::Context& context, Func func, Args args,
                                 Span span);
inline SourceResult<Value> call_func_at(Vm& vm, Func func, Args args, Span span) {
    return call_func_at(vm.engine, vm.context, std::move(func), std::move(args), span);
}

// Adds a call trace point (named when `name` is given) to every error that
// does not lie inside the call's span.
vm::DiagnosticList add_call_trace(const vm::Engine& engine, vm::DiagnosticList errors,
                                  std::optional<std::string_view> name, Span call_span);
inline vm::DiagnosticList add_call_trace(const Vm& vm, vm::DiagnosticList errors,
                                         std::optional<std::string_view> name, Span call_span) {
    return add_call_trace(vm.engine, std::move(errors), name, call_span);
}

// ---- closures ---------------------------------------------------------------

// The record behind a closure value: the syntax it runs, the defaults of its
// named parameters and the variables it captured, fixed when it was made.
class ClosureRecord final : public morla_library::foundations::func::Closure {
public:
    // `node`: a `Closure` expression, or (for `context` bodies) any
    // expression, which then has no name and no parameters.
    // `library`: the standard library of the evaluation that made it, which
    // the body's imports and math lookups fall back to.
    ClosureRecord(SyntaxNode node, bool is_context_body, std::vector<Value> defaults, Scope captured,
                  std::uint64_t positional_params,
                  const morla_library::foundations::scope::LibraryScopes* library = nullptr,
                  bool plain_params = false, std::uint64_t maker = 0);
    ~ClosureRecord() override;
    ClosureRecord(const ClosureRecord&) = delete;
    ClosureRecord& operator=(const ClosureRecord&) = delete;

    std::optional<std::string_view> name() const override;
    const SyntaxNode& node() const noexcept { return node_; }
    bool is_context_body() const noexcept { return is_context_body_; }
    const std::vector<Value>& defaults() const noexcept { return defaults_; }
    const Scope& captured() const noexcept { return captured_; }
    std::uint64_t positional_params() const noexcept { return positional_params_; }
    // Whether every parameter is a plain name (no defaults, sink or
    // pattern): a call with as many positional arguments binds them in order.
    bool plain_params() const noexcept { return plain_params_; }
    // Whether, besides, the name differs from every parameter's and none is
    // `is` (which warns): a call binds each as a new name, unsearched.
    bool binds_apart() const noexcept { return binds_apart_; }
    const morla_library::foundations::scope::LibraryScopes* library() const noexcept { return library_; }
    // This record's number among all records of the process (top bit set),
    // which keys its calls' node cache (`Vm::key_node_cache_by`).
    std::uint64_t number() const noexcept { return number_; }
    // What finds the history of this closure's calls (`history_tag`).
    std::uint64_t history_tag() const noexcept { return history_tag_; }
    // The parts of the node a call reads, found once: the closure's name
    // and parameters (none for `context` bodies) and the body.
    const SyntaxNode* name_node() const noexcept { return name_node_; }
    const SyntaxNode* params() const noexcept { return params_; }
    vm::Expr body() const noexcept { return body_; }
    // Where a call finds the variables of its own scope, made at a later
    // call (none before), or taken at the first call from a closure made at
    // the same place that captured the same names.
    const vm::FramePlan* frame_plan() const {
        if (const vm::FramePlan* plan = frame_plan_.load(std::memory_order_acquire)) return plan;
        return plan_at_call();
    }
    // The plan if it is made already (none before), without counting the call.
    const vm::FramePlan* made_frame_plan() const noexcept {
        return frame_plan_.load(std::memory_order_acquire);
    }

    // Whether records share plans (on by default; off in tests, to compare
    // with plans made for each record).
    static void share_plans(bool on) noexcept;
    // Whether plans carry the bodies' flat forms (on by default; off in
    // tests, to compare with the walk).
    static void compile_bodies(bool on) noexcept;

protected:
    morla_utils::Hash128 compute_hash() const override;

private:
    // `frame_plan` before the plan is made: counts the call, makes the plan
    // once enough calls came.
    const vm::FramePlan* plan_at_call() const;

    SyntaxNode node_;
    bool is_context_body_;
    std::vector<Value> defaults_;
    Scope captured_;
    std::uint64_t positional_params_;
    const morla_library::foundations::scope::LibraryScopes* library_;
    std::uint64_t number_;
    std::uint64_t history_tag_;
    const SyntaxNode* name_node_ = nullptr;
    const SyntaxNode* params_ = nullptr;
    vm::Expr body_;
    bool plain_params_;
    bool binds_apart_ = false;
    static constexpr std::uint32_t kCallsBeforePlan = 3;
    // The node cache owner of the Vm that made the record (0: none), which
    // with the body's address keys the plans records share: while that
    // owner is in use its nodes stay alive, so every record made under it
    // whose body has the address runs the same node.
    std::uint64_t maker_;
    mutable std::atomic<const vm::FramePlan*> frame_plan_{nullptr};
    // Keeps the plan alive, set once by the thread that installed it.
    mutable std::shared_ptr<const vm::FramePlan> plan_owner_;
    mutable std::atomic<std::uint32_t> calls_before_plan_{0};
};

// The record of a closure that `call_closure_in_order` can call: one the
// evaluator made whose parameters are all plain names, called through this
// evaluator's entry.
[[gnu::always_inline]] inline const ClosureRecord* in_order_record(const Func& func,
                                                                   const vm::Engine& engine) noexcept {
    if (func.kind() != morla_library::foundations::func::FuncKind::Closure || !engine.routines ||
        engine.routines->call_closure != &morla_eval::call_closure ||
        typeid(func.closure()) != typeid(ClosureRecord))
        return nullptr;
    const auto* record = static_cast<const ClosureRecord*>(&func.closure());
    return record->plain_params() && record->params() ? record : nullptr;
}
[[gnu::always_inline]] inline const ClosureRecord* in_order_record(const Func& func, const Vm& vm) noexcept {
    return in_order_record(func, vm.engine);
}

// What identifies a closure's node the same way in every run (its span, its
// length and its size), never zero: the history of its calls is found by it.
std::uint64_t history_tag(const SyntaxNode& node) noexcept;

SourceResult<Value> eval_closure(const SyntaxNode& node, Vm& vm);

// The call of a closure itself, unmemoised (`morla_eval::call_closure` is
// the memoised entry): binds the arguments (consumed) in a fresh state and
// evaluates the body. `func` is the function value of `closure`.
SourceResult<Value> call_closure_body(const ClosureRecord& closure, const Func& func,
                                      morla_library::engine::Engine& engine,
                                      const morla_library::foundations::context::Context& context,
                                      Args& args);
// The same for a closure whose parameters are all plain names, called with
// as many positional arguments, given as their values in order (consumed):
// bound with no argument list. `closure.params()` is not null.
SourceResult<Value> call_closure_body_walked_in_order(
    const ClosureRecord& closure, const Func& func, morla_library::engine::Engine& engine,
    const morla_library::foundations::context::Context& context, std::span<Value> values);
[[gnu::always_inline]] inline SourceResult<Value> call_closure_body_in_order(
    const ClosureRecord& closure, const Func& func, morla_library::engine::Engine& engine,
    const morla_library::foundations::context::Context& context, std::span<Value> values) {
    // A flat body at once: no list of arguments, no state. (A plan not made
    // yet is made through the walk, which counts the call.)
    if (closure.binds_apart()) {
        if (const vm::FramePlan* plan = closure.made_frame_plan(); plan && plan->compiled())
            return plan->compiled()->run(closure, func, values, engine, context);
    }
    return call_closure_body_walked_in_order(closure, func, engine, context, values);
}

// The call `node` of a closure whose parameters are all plain names (`record`,
// that of `func`, the callee's value), with as many positional arguments,
// `args` (decoded from the call), `func` with its span and alive (and
// unchanged) throughout: as the general path would make it after
// evaluating the arguments, binding their values straight into the call's
// scope where the cache would not look the call up.
SourceResult<Value> call_closure_in_order(const SyntaxNode& node, const Func& func,
                                          const ClosureRecord& record, const vm::DecodedExprs& args, Vm& vm);
// The same once the arguments' values are known (consumed; `args` gives
// their spans).
SourceResult<Value> call_closure_in_order_values(const SyntaxNode& node, const Func& func,
                                                 const ClosureRecord& record, const vm::DecodedExprs& args,
                                                 std::span<Value> values, vm::Engine& engine,
                                                 const vm::Context& context);
// The same once whether it is looked up (`lookup`) is decided, with the
// closure's history where the cache is on (`history::looked_up`).
SourceResult<Value> call_closure_in_order_decided(bool lookup, history::CallHistory* history,
                                                  const SyntaxNode& node, const Func& func,
                                                  const ClosureRecord& record, const vm::DecodedExprs& args,
                                                  std::span<Value> values, vm::Engine& engine,
                                                  const vm::Context& context);

// Binds a call's own scope in `vm` as a call of `closure` (whose function is
// `func`) with as many positional arguments as it has plain parameters,
// `values` (copied), binds it when its names are bound apart, and reads it
// through the closure's frame plan where that fits.
void bind_in_order(const ClosureRecord& closure, const Func& func, std::span<const Value> values, Vm& vm);
// Finds the variables a piece of syntax reads from outside itself and binds
// copies of them (read-only, of the capturer's kind) in a scope.
class CapturesVisitor {
public:
    CapturesVisitor(const Scopes& outer, BindingKind capturer) : outer_(outer), capturer_(capturer) {}
    void visit(const SyntaxNode& node);
    // The same as `visit`, with the identifiers that the walk of `node`
    // would look up outside it (a function of the syntax alone) found once:
    // a small node over the same children as one listed before (which its
    // list keeps alive) reads what that one read, on any thread; a large one
    // is found on its thread by its address while `owner` (which keys it as
    // `Vm::node_cache_owner` does) is in use. A closure made in a loop, or
    // again in a later compilation of the same file, is walked once.
    void visit_cached(const SyntaxNode& node, std::uint64_t owner);
    Scope finish() { return std::move(captured_); }

    // An identifier the walk looks up outside, in its order.
    struct Read {
        const SyntaxNode* ident;
        bool in_math;
    };
    // Whether `visit_cached` keeps the lists (on by default; off in tests,
    // to compare with the walk made every time).
    static void keep_lists(bool on) noexcept;

private:
    void capture(const SyntaxNode& ident, bool in_math);
    void take(const SyntaxNode& ident, bool in_math);
    void bind(std::string_view name);
    void push() { marks_.push_back(stack_.size()); }
    void pop();
    bool bound(std::string_view name) const;
    // `visit` past a token's: kept out of line, so that a token costs a call
    // with little to save.
    [[gnu::noinline]] void visit_inner(const SyntaxNode& node);
    void visit_closure(const SyntaxNode& node);
    void visit_node(const SyntaxNode& node);

    const Scopes& outer_;
    BindingKind capturer_;
    Scope captured_;
    // Names bound inside the analysed code, innermost last, with the stack
    // positions where the internal scopes begin.
    std::vector<std::string_view> stack_;
    std::vector<std::size_t> marks_;
    // The names of `stack_` counted, kept only once the stack is too long to
    // scan (`counted_`).
    std::unordered_map<std::string_view, std::uint32_t> counts_;
    bool counted_ = false;
    // The links of the chains being walked, one run of them per chain.
    std::vector<const SyntaxNode*> spine_;
    // Where the walk lists its reads instead of taking them, if anywhere.
    std::vector<Read>* listing_ = nullptr;
};

}  // namespace morla_eval::call
