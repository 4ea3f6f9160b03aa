#pragma once
// The evaluation state and the expression dispatcher.
//
// One `Vm` serves one evaluation: of a file, of a string or of one closure
// call. It carries the pending flow event (break, continue, return), the
// scope stack, the engine and the context, and the span whose values are
// traced. Every evaluation step takes it by exclusive reference.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/ast.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/span.hpp"

namespace morla_eval::compiled {
class Body;
}

namespace morla_eval::vm {

using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::diag::HintedString;
using morla_library::diag::SourceResult;
using morla_library::engine::Engine;
using morla_library::foundations::Value;
using morla_library::foundations::context::Context;
using morla_library::foundations::scope::Binding;
using morla_library::foundations::scope::Scopes;
using morla_syntax::Span;
using morla_syntax::SyntaxNode;
using morla_syntax::ast::Expr;

// A `break`, `continue` or `return` on its way to the construct that
// consumes it.
struct FlowEvent {
    enum class Kind : std::uint8_t { Break, Continue, Return };

    Kind kind = Kind::Break;
    Span span;
    std::optional<Value> value;  // the value of a `return` that has one
    // Set once the `return` left a conditional or a loop.
    bool conditional = false;

    static FlowEvent break_at(Span s) { return FlowEvent{Kind::Break, s, std::nullopt, false}; }
    static FlowEvent continue_at(Span s) { return FlowEvent{Kind::Continue, s, std::nullopt, false}; }
    static FlowEvent return_at(Span s, std::optional<Value> v) {
        return FlowEvent{Kind::Return, s, std::move(v), false};
    }
};

// Where an identifier was last found by one Vm (see `Vm::cached_binding`).
struct LookupSlot {
    const SyntaxNode* node = nullptr;
    std::uint64_t owner = 0;  // the Vm's serial
    Binding* binding = nullptr;
    std::uint32_t epoch = 0;  // the name class's counter when it was found
    std::uint8_t name_class = 0;
    bool mutable_local = false;  // found by a mutable lookup (a local binding)
};
inline constexpr std::size_t kLookupSlots = 256;

// The parts of a `Binary` node, with the values of operands that are
// integer literals (read from their text once, not at every evaluation).
struct BinaryDecoded {
    morla_syntax::ast::BinaryParts parts{};
    std::int64_t lhs_int = 0;
    std::int64_t rhs_int = 0;
    bool lhs_is_int = false;
    bool rhs_is_int = false;
};
BinaryDecoded decode_binary(const SyntaxNode& node) noexcept;

// The decoded parts of a `Binary` node, as one Vm found them last.
struct BinarySlot {
    const SyntaxNode* node = nullptr;
    std::uint64_t owner = 0;  // the Vm's serial
    BinaryDecoded decoded{};
};

// Up to four expression children of a node, decoded once (see
// `Vm::decoded_exprs`): a conditional's condition and branches, the
// arguments of a call whose arguments are all positional.
inline constexpr std::size_t kDecodedExprs = 4;
struct DecodedExprs {
    std::uint8_t count = 0;
    bool fits = false;  // whether the children fit the decoder's form
    // Whether evaluating them only reads variables, as the decoder judges
    // (where it does).
    bool reads_only = false;
    morla_syntax::ast::Expr exprs[kDecodedExprs];
};

// The decoded expressions of a node, as one Vm found them last (keyed like
// `BinarySlot`).
struct ExprsSlot {
    const SyntaxNode* node = nullptr;
    std::uint64_t owner = 0;
    DecodedExprs (*decode)(const SyntaxNode&) noexcept = nullptr;
    DecodedExprs decoded{};
};

// A string literal's value, as one Vm found it last (keyed like
// `BinarySlot`): only values held in place, so that no slot holds memory.
struct StrSlot {
    const SyntaxNode* node = nullptr;
    std::uint64_t owner = 0;
    morla_utils::CompactStr value;
};

// Where a closure call finds the variables of its own scope (its captures,
// its name and its parameters, bound in an order fixed by the closure): for
// each identifier of the body that no binding inside the body can shadow,
// the position of its name there. Made once per closure.
class FramePlan {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Read {
        const SyntaxNode* node;
        std::uint32_t position;
    };
    // `names`: the own scope's names, in the order they are bound (copied:
    // a plan may outlive the record that made it, see `ClosureRecord`).
    // `number`: see `number()`.
    FramePlan(std::uint64_t number, std::span<const std::string_view> names, std::span<const Read> reads);
    FramePlan(const FramePlan&) = delete;
    FramePlan& operator=(const FramePlan&) = delete;
    // The position planned for the node, or `kNone` (of a plan that is not
    // empty).
    std::uint32_t position(const SyntaxNode* node) const noexcept {
        for (std::size_t i = slot_of(node) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.node == node) return s.position;
            if (!s.node) return kNone;
        }
    }
    bool empty() const noexcept { return count_ == 0; }
    std::size_t names() const noexcept { return names_.size(); }
    std::string_view name(std::size_t i) const noexcept { return names_[i]; }
    // Keys the node caches of the calls that use the plan (as a record's
    // number would, from the same counter): the calls of every closure
    // made at one place share what was decoded.
    std::uint64_t number() const noexcept { return number_; }
    // Whether a scope holds the planned names at their positions.
    bool fits(const morla_library::foundations::scope::Scope& scope) const noexcept;
    // The body in its flat form, if it has one (see compiled.hpp); set
    // once, before the plan is shared.
    const compiled::Body* compiled() const noexcept { return compiled_.get(); }
    void set_compiled(std::shared_ptr<const compiled::Body> body) noexcept { compiled_ = std::move(body); }

private:
    struct Slot {
        const SyntaxNode* node = nullptr;
        std::uint32_t position = kNone;
    };
    static std::size_t slot_of(const SyntaxNode* node) noexcept {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >>
                                        40);
    }
    std::string text_;  // the names, one after the other
    std::vector<std::string_view> names_;
    std::uint64_t number_;
    // Open addressing over node addresses, at most half full.
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::shared_ptr<const compiled::Body> compiled_;
};

class Vm {
public:
    // `traced`: the span the traced holder names for the file of
    // `root_span`, if any; it is kept only when it lies in that file and the
    // root is not detached.
    Vm(const Engine& engine, const Context& context, Scopes&& scopes, Span root_span,
       std::optional<Span> traced);
    // With no scopes but the library's (of a file or a closure call).
    Vm(const Engine& engine, const Context& context,
       const morla_library::foundations::scope::LibraryScopes* library, Span root_span,
       std::optional<Span> traced);
    // The same with nothing traced (of a closure call): no optional to pass,
    // whose flag and span, stored apart, would be read back as one.
    Vm(const Engine& engine, const Context& context,
       const morla_library::foundations::scope::LibraryScopes* library);
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    std::optional<FlowEvent> flow;
    Scopes scopes;
    Engine engine;
    Context context;
    std::optional<Span> traced_span;
    // Links of chains whose first operands are being evaluated by recursion
    // (see chain.hpp).
    std::uint32_t recursive_links = 0;

    // Binds the identifier's name in the innermost scope (tracing the value
    // and warning about the name `is`).
    void define(const SyntaxNode& ident, Binding binding);

    // Scopes of blocks and loops. They are entered lazily: one that nothing
    // is defined in is never pushed, which lookups cannot tell apart.
    void enter_scope() noexcept { ++pending_scopes_; }
    void exit_scope() {
        if (pending_scopes_ > 0) {
            --pending_scopes_;
        } else {
            scopes.exit();
        }
    }
    // The innermost scope, made real.
    morla_library::foundations::scope::Scope& innermost() {
        for (; pending_scopes_ > 0; --pending_scopes_) scopes.enter();
        return scopes.top;
    }

    // The binding an identifier node resolved to last time, if nothing
    // since can have changed what its name resolves to; `mutable_local`
    // asks for a binding found by a mutable lookup.
    [[gnu::always_inline]] Binding* cached_binding(const SyntaxNode& node,
                                                   bool mutable_local) const noexcept {
        const LookupSlot& s = cache_[slot_of(&node)];
        if (s.node == &node && s.owner == serial_ && epochs_[s.name_class] == s.epoch &&
            (s.mutable_local || !mutable_local))
            return s.binding;
        return nullptr;
    }
    void remember_binding(const SyntaxNode& node, std::string_view name, const Binding* binding,
                          bool mutable_local) noexcept {
        const std::size_t cls = morla_library::foundations::scope::name_class(name);
        cache_[slot_of(&node)] = LookupSlot{&node,
                                            serial_,
                                            const_cast<Binding*>(binding),
                                            epochs_[cls],
                                            static_cast<std::uint8_t>(cls),
                                            mutable_local};
    }
    // The binding of the call's own scope (the outermost local one) that the
    // closure's frame plan places the identifier at, if any. The plan holds
    // only identifiers that nothing bound inside the body can shadow, and
    // the scope holds each name once, so a lookup by name finds the same.
    // None outside closure calls.
    Binding* framed_binding(const SyntaxNode& node) const noexcept;
    bool has_frame() const noexcept { return frame_ != nullptr; }
    // Reads identifiers of a closure call's own scope through `plan`, which
    // outlives the Vm; the own scope holds the plan's names at their
    // positions (`FramePlan::fits`) and is the only local scope now.
    void use_frame(const FramePlan& plan) noexcept { frame_ = plan.empty() ? nullptr : &plan; }
    // The operator and operands of a `Binary` node, found in its children
    // once per Vm. Every node a Vm evaluates outlives the Vm, so while the
    // Vm lives a node's address names it (as for `cached_binding`).
    morla_syntax::ast::BinaryParts binary_parts(const SyntaxNode& node) noexcept {
        return binary_decoded(node).parts;
    }
    const BinaryDecoded& binary_decoded(const SyntaxNode& node) noexcept {
        BinarySlot& s = binaries_[slot_of(&node)];
        if (s.node != &node || s.owner != nodes_owner_)
            s = BinarySlot{&node, nodes_owner_, decode_binary(node)};
        return s.decoded;
    }
    // What `decode` (one decoder per kind of node) finds in the node's
    // children, found once per Vm like `binary_parts`. A copy: evaluating
    // the expressions may take the node's slot.
    template <DecodedExprs (*decode)(const SyntaxNode&) noexcept>
    DecodedExprs decoded_exprs(const SyntaxNode& node) noexcept {
        ExprsSlot& s = exprs_[slot_of(&node)];
        if (s.node != &node || s.owner != nodes_owner_ || s.decode != decode)
            s = ExprsSlot{&node, nodes_owner_, decode, decode(node)};
        return s.decoded;
    }
    // The value of a string literal, its escapes decoded once per Vm like
    // `binary_parts` where the value is short.
    morla_utils::CompactStr string_literal(const SyntaxNode& node) const;
    // Keys the binary-node cache by `owner` instead of this Vm's serial: for
    // a Vm that evaluates only nodes of a tree kept alive, for as long as
    // `owner` is in use, by what `owner` names (a closure's record, whose
    // number is never given again), so that the calls of one closure share
    // what was decoded. Numbers of owners have the top bit set; Vm serials
    // never do.
    void key_node_cache_by(std::uint64_t owner) noexcept { nodes_owner_ = owner; }
    // What keys this Vm's node caches: with a node's address, it names the
    // node for as long as a cache entry can be found by it.
    std::uint64_t node_cache_owner() const noexcept { return nodes_owner_; }

    // The counter of a name's class (see scope.hpp), read where it lives.
    const std::uint32_t& name_epoch_ref(std::string_view name) const noexcept {
        return epochs_[morla_library::foundations::scope::name_class(name)];
    }

    bool has_flow() const noexcept { return flow.has_value(); }
    // Raises the event unless one is pending already (the first one wins).
    void raise(FlowEvent event) {
        if (!flow) flow = std::move(event);
    }

private:
    static std::size_t slot_of(const SyntaxNode* node) noexcept {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >>
                                        56) &
               (kLookupSlots - 1);
    }

    std::size_t pending_scopes_ = 0;
    // This thread's lookup and binary-node caches (shared by the thread's
    // Vms, told apart by serial) and name-class counters.
    LookupSlot* cache_;
    BinarySlot* binaries_;
    ExprsSlot* exprs_;
    const FramePlan* frame_ = nullptr;
    const std::uint32_t* epochs_;
    std::uint64_t serial_;
    std::uint64_t nodes_owner_;
};

// How deeply evaluation steps may nest on one thread (over all closure calls
// in progress) before "maximum evaluation depth exceeded". Keeps input-driven
// recursion far from the end of the thread's stack.
inline constexpr std::size_t kMaxEvalDepth = 3000;

// The levels one nested evaluation of a string counts (its parse, its
// memoisation and its engine take the stack of that many steps), so that
// strings that evaluate themselves stop after about a hundred nestings.
inline constexpr std::size_t kNestedEvalLevels = 25;

namespace detail {
// This thread's nesting depth, the deepest level reached since the
// innermost measurement began, the steps made and the count past which a
// step fails.
extern constinit thread_local std::size_t t_depth;
extern constinit thread_local std::size_t t_high;
extern constinit thread_local std::uint64_t t_steps;
extern constinit thread_local std::uint64_t t_step_end;
}  // namespace detail

// Counts nesting levels of evaluation on this thread for its lifetime: one
// step, or `levels` of them.
class DepthGuard {
public:
    DepthGuard() noexcept : DepthGuard(1) {}
    explicit DepthGuard(std::size_t levels) noexcept
        : levels_(levels), exceeded_((detail::t_depth += levels) > kMaxEvalDepth) {
        if (detail::t_depth > detail::t_high) detail::t_high = detail::t_depth;
    }
    ~DepthGuard() { detail::t_depth -= levels_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    // Whether this level is beyond the limit.
    bool exceeded() const noexcept { return exceeded_; }
    // The nesting depth on this thread right now.
    static std::size_t current() noexcept;

    // How deep a memoised computation went, so that its cached result is
    // reused only where the depth limit would treat it alike. `start_measure`
    // begins a measurement (its value goes to `end_measure`, which gives the
    // levels used below the current depth); `note_used` counts the levels of
    // a reused result as reached.
    static std::size_t start_measure() noexcept;
    static std::size_t end_measure(std::size_t started) noexcept;
    static void note_used(std::size_t used) noexcept;

private:
    std::size_t levels_;
    bool exceeded_;
};

// The error of a step that nests too deeply.
DiagnosticList depth_exceeded_error(Span span);

// Evaluation steps: every expression evaluated through the dispatcher is
// one. They measure the work of a computation the same way on every machine
// (what memoisation keeps depends on it) and let an embedder bound the work
// of untrusted input.
std::uint64_t steps_made() noexcept;

// Bounds the evaluation steps of this thread while it lives: once `steps`
// more have been made, every further step fails with "maximum number of
// evaluation steps exceeded", until the bound is lifted. Bounds nest; by
// default there is none. Nothing computed past the bound is memoised.
class StepLimit {
public:
    explicit StepLimit(std::uint64_t steps) noexcept;
    ~StepLimit();
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;
    // Whether a bound in force on this thread has been passed.
    static bool reached() noexcept;

private:
    std::uint64_t outer_end_;
};

// The error for the exception being handled when the step at `span` ran out
// of memory or met a value past what the value layer processes
// (morla_library::foundations::ValueLimitError): the job goes on to report
// it there instead of ending without a place. Any other exception goes on.
[[gnu::cold]] DiagnosticList limit_failure(Span span);

// Runs the step of `node`, turning the failures above into an error there.
template <class F>
[[gnu::always_inline]] inline auto within_limits(const SyntaxNode& node, F&& step) -> decltype(step()) {
    try {
        return step();
    } catch (...) {
        return morla_utils::err(limit_failure(morla_syntax::node::node_span(node)));
    }
}

// Evaluates one expression of any kind through the dispatcher.
SourceResult<Value> eval_expr_dispatched(Expr expr, Vm& vm);

// Records a copy of the value as the traced value.
void trace_value(Vm& vm, const Value& value);

// Traces the value when `span` is the traced span.
inline void trace_if_traced(Vm& vm, Span span, const Value& value) {
    if (vm.traced_span && *vm.traced_span == span) trace_value(vm, value);
}

// What the dispatcher does to the value of every expression it evaluated:
// content and functions without a span get the node's (`settle_span`), and
// the value is traced when the node is the traced one.
inline void settle_span(Value& v, const SyntaxNode& node) {
    // The span is read only where it is needed: most values carry none.
    if (v.is(morla_library::foundations::ValueKind::Content)) {
        if (v.as_content().span().is_detached()) v.as_content().set_span(morla_syntax::node::node_span(node));
    } else if (v.is(morla_library::foundations::ValueKind::Func)) {
        if (v.as_func().span().is_detached())
            v.as_func() = std::move(v.as_func()).spanned(morla_syntax::node::node_span(node));
    }
}
inline void settle_value(Value& v, const SyntaxNode& node, Vm& vm) {
    settle_span(v, node);
    if (vm.traced_span) trace_if_traced(vm, morla_syntax::node::node_span(node), v);
}

// The error of a step past the depth limit or the step bound.
[[gnu::cold]] SourceResult<Value> step_limit_error(bool depth_exceeded, Span span);

// Counts the steps of `levels` nested steps, each evaluating only the next
// and the last nothing (one: a leaf), as the dispatcher would count them,
// when all are within the depth limit and the step bound; false (and
// nothing counted) where the dispatcher might fail one.
inline bool take_leaf_steps(std::size_t levels = 1) noexcept {
    const std::size_t depth = detail::t_depth + levels;
    if (depth > kMaxEvalDepth || detail::t_steps + levels > detail::t_step_end) return false;
    detail::t_steps += levels;
    if (depth > detail::t_high) detail::t_high = depth;
    return true;
}
// Uncounts leaf steps that are taken again through the dispatcher (which
// reaches the same depth).
inline void give_back_leaf_steps(std::size_t levels = 1) noexcept { detail::t_steps -= levels; }
// How many times in a row `take_leaf_steps(levels)` would succeed from
// here, with nothing else counted in between: read once, so that a loop of
// such steps leaves the counters alone until it ends
// (`take_repeated_leaf_steps`).
inline std::uint64_t leaf_step_room(std::size_t levels) noexcept {
    if (detail::t_depth + levels > kMaxEvalDepth || detail::t_steps >= detail::t_step_end) return 0;
    return (detail::t_step_end - detail::t_steps) / levels;
}
// `take_leaf_steps(levels)` done `times` times, within `leaf_step_room`.
inline void take_repeated_leaf_steps(std::size_t levels, std::uint64_t times) noexcept {
    if (times == 0) return;
    detail::t_steps += levels * times;
    if (detail::t_depth + levels > detail::t_high) detail::t_high = detail::t_depth + levels;
}

// The step of an integer literal whose value is known, as the dispatcher
// takes it; false (nothing counted) where the dispatcher has to (past a
// limit, or to trace the value).
inline bool take_literal_step(const Vm& vm) noexcept { return !vm.traced_span && take_leaf_steps(); }

// `step` (the evaluation of `node`) counted as one evaluation step the way
// the dispatcher counts each: one level deeper, bounded, its limit failures
// reported at the node, and its value settled. Lets a caller that decoded a
// node once run it without the dispatch.
template <class F>
[[gnu::always_inline]] inline SourceResult<Value> eval_as_step(const SyntaxNode& node, Vm& vm, F&& step) {
    DepthGuard guard;
    // One result object, returned as it is (no moves on the way out).
    SourceResult<Value> result = guard.exceeded() || ++detail::t_steps > detail::t_step_end
                                     ? step_limit_error(guard.exceeded(), morla_syntax::node::node_span(node))
                                     : within_limits(node, step);
    if (result.is_ok()) settle_value(result.value(), node, vm);
    return result;
}

// The value of a variable whose binding is cached, read in place; null
// where the dispatcher has to run (no cached binding, a deprecation to warn
// about, a traced evaluation, or content and functions, which take spans).
[[gnu::always_inline]] inline const Value* cached_value(Expr expr, const Vm& vm) noexcept {
    if (expr.kind != morla_syntax::ast::ExprKind::Ident || vm.traced_span) return nullptr;
    const Binding* b = vm.cached_binding(*expr.node, false);
    if (!b || b->deprecation || b->value.is(morla_library::foundations::ValueKind::Content) ||
        b->value.is(morla_library::foundations::ValueKind::Func))
        return nullptr;
    return &b->value;
}

// The value of a variable read in place, its step taken as the dispatcher
// takes it: one whose binding is cached (`cached_value`) or that a closure
// call's frame plan places (with the same exceptions); null, and no step
// taken, where the expression has to be evaluated.
[[gnu::always_inline]] inline const Value* variable_in_place(Expr expr, const Vm& vm) noexcept {
    if (expr.kind != morla_syntax::ast::ExprKind::Ident || vm.traced_span) return nullptr;
    // A node the plan places is never cached: at most one of the two holds.
    const Binding* b = vm.cached_binding(*expr.node, false);
    if (!b && vm.has_frame()) b = vm.framed_binding(*expr.node);
    if (!b || b->deprecation || b->value.is(morla_library::foundations::ValueKind::Content) ||
        b->value.is(morla_library::foundations::ValueKind::Func) || !take_leaf_steps())
        return nullptr;
    return &b->value;
}

// An identifier of a closure call's own scope, read through the frame plan
// where `cached_value` would read it (functions and content with a span as
// well, settled as the dispatcher settles them); any other through its
// cached binding or the dispatcher, as `eval_expr` reads it.
SourceResult<Value> eval_framed(Expr expr, Vm& vm);

// Evaluates one expression of any kind. A cached variable is read at once,
// but its step is counted as the dispatcher counts it: step counts must not
// depend on whether the cache, whose slots follow node addresses, hit.
[[gnu::always_inline]] inline SourceResult<Value> eval_expr(Expr expr, Vm& vm) {
    // In a closure call nearly every identifier is one of the frame's.
    // Either way a call in tail position: nothing more in the hottest loops.
    if (expr.kind == morla_syntax::ast::ExprKind::Ident && vm.has_frame()) return eval_framed(expr, vm);
    if (const Value* v = cached_value(expr, vm); v && take_leaf_steps()) return *v;
    return eval_expr_dispatched(expr, vm);
}

// Makes an integer value hold `n`, as `Value::from_int(n)` would: an
// integer's tag and the rest of its payload are the same for every number,
// so only the number's own word is written. Building a whole value and
// copying it instead reads back stores just made, which stalls.
[[gnu::always_inline]] inline void set_int_in_place(Value& v, std::int64_t n) noexcept {
    std::memcpy(v.payload_bytes(), &n, sizeof n);
}

// The error for an event still pending where it cannot be consumed.
Diagnostic flow_event_error(const FlowEvent& event);

// Appends the hint about a shadowed standard-library name when the callee is
// an identifier that a local binding hides.
HintedString std_shadow_hint(const Vm& vm, Expr callee, HintedString hints);

}  // namespace morla_eval::vm
