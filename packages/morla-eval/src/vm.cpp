// The evaluation state and the expression dispatcher.
#include "morla_eval/vm.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "morla_eval/binding.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/flow.hpp"
#include "morla_eval/import.hpp"
#include "morla_eval/markup.hpp"
#include "morla_eval/math.hpp"
#include "morla_eval/rules.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::vm {

using morla_library::diag::concat;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
namespace ast = morla_syntax::ast;

namespace {

// On cache lines of their own: shifted by a few bytes (another package's
// thread-locals placed before them), slots straddle two lines and a loop
// that reads them at every step ran at half its speed.
alignas(64) thread_local LookupSlot t_lookup_cache[kLookupSlots] = {};
// Like the lookup table above, this and the next two are one set per thread, used in turn by the
// thread's Vms. A slot therefore outlives the Vm that filled it, and a reader must check who owns
// an entry before using it, as `string_literal` does.
alignas(64) thread_local BinarySlot t_binary_cache[kLookupSlots] = {};
alignas(64) thread_local ExprsSlot t_exprs_cache[kLookupSlots] = {};
alignas(64) thread_local StrSlot t_str_cache[kLookupSlots] = {};
// Counted up before use, so the first Vm of a thread gets 1 and no Vm gets 0.
thread_local std::uint64_t t_vm_serial = 0;

Value symbol_value(char32_t c) { return morla_library::foundations::symbol::symbol_from_char(c); }

// Inlined into the one caller: a call level less on every step.
[[gnu::always_inline]] inline SourceResult<Value> dispatch(Expr expr, Vm& vm) {
    const SyntaxNode& node = *expr.node;
    switch (expr.kind) {
        case ExprKind::None:
            return Value::none();
        case ExprKind::Auto:
            return Value::auto_();
        case ExprKind::Bool:
            return Value::from_bool(ast::bool_literal_value(node));
        case ExprKind::Int:
            return Value::from_int(ast::int_literal_value(node));
        case ExprKind::Float:
            return Value::from_float(ast::float_literal_value(node));
        case ExprKind::Str:
            return Value::from_str(vm.string_literal(node));
        case ExprKind::Escape:
            return symbol_value(ast::escape_value(node));
        case ExprKind::Shorthand:
            return symbol_value(ast::shorthand_value(node));
        case ExprKind::MathShorthand:
            return symbol_value(ast::math_shorthand_value(node));
        case ExprKind::Space:
            return Value::from_content(markup::space_content());
        case ExprKind::Linebreak:
            return Value::from_content(markup::linebreak_content());
        case ExprKind::Parbreak:
            return Value::from_content(markup::parbreak_content());
        case ExprKind::Parenthesized:
            // Goes back through `eval_expr`, not straight into this switch, so each pair of
            // parentheses counts towards the evaluation depth like other nesting.
            return eval_expr(ast::first_expr_child(node), vm);
        case ExprKind::LoopBreak:
            // A break does not unwind anything: the event is left on the Vm and the expression
            // yields an ordinary none. Code that evaluates several expressions in a row has to
            // look for the event itself, since the result alone does not show it.
            vm.raise(FlowEvent::break_at(node_span(node)));
            return Value::none();
        case ExprKind::LoopContinue:
            vm.raise(FlowEvent::continue_at(node_span(node)));
            return Value::none();
        // Set and show rules that are allowed where they stand must be handled by whoever walks
        // the block, before dispatch: one that arrives here is an error whatever it contains.
        case ExprKind::SetRule:
            return morla_utils::err(morla_library::diag::diagnostic_list_of(
                code::rule_outside_block_error(node_span(node), "set")));
        case ExprKind::ShowRule:
            return morla_utils::err(morla_library::diag::diagnostic_list_of(
                code::rule_outside_block_error(node_span(node), "show")));

        case ExprKind::Text:
            return markup::eval_text(node);
        case ExprKind::Label:
            return markup::eval_label(node);
        case ExprKind::SmartQuote:
        case ExprKind::Strong:
        case ExprKind::Emph:
        case ExprKind::Raw:
        case ExprKind::Link:
        case ExprKind::Ref:
        case ExprKind::Heading:
        case ExprKind::ListItem:
        case ExprKind::EnumItem:
        case ExprKind::TermItem:
            return markup::eval_markup_expr(node, vm);

        case ExprKind::Equation:
        case ExprKind::Math:
        case ExprKind::MathText:
        case ExprKind::MathIdent:
        case ExprKind::MathFieldAccess:
        case ExprKind::MathAlignPoint:
        case ExprKind::MathCall:
        case ExprKind::MathDelimited:
        case ExprKind::MathAttach:
        case ExprKind::MathPrimes:
        case ExprKind::MathFrac:
        case ExprKind::MathRoot:
            return math::eval_math_expr(node, vm);

        case ExprKind::Ident:
            // A cached binding without a deprecation is read without the call.
            if (const Binding* b = vm.cached_binding(node, false); b && !b->deprecation) return b->value;
            // Reached for names not in the cache and for deprecated bindings, which the shortcut
            // above leaves alone.
            return code::eval_ident(node, vm);
        case ExprKind::Numeric:
            return code::eval_unit_number(node);
        case ExprKind::CodeBlock:
            return code::eval_code_block(node, vm);
        case ExprKind::ContentBlock:
            return code::eval_content_block(node, vm);
        case ExprKind::Array:
            return code::eval_array(node, vm);
        case ExprKind::Dict:
            return code::eval_dict(node, vm);
        case ExprKind::Unary:
            return code::eval_unary(node, vm);
        case ExprKind::Binary:
            return code::eval_binary(node, vm);
        case ExprKind::FieldAccess:
            return code::eval_field_access(node, vm);

        case ExprKind::FuncCall:
            return call::eval_func_call(node, vm);
        case ExprKind::Closure:
            return call::eval_closure(node, vm);

        case ExprKind::LetBinding:
            return binding::eval_let(node, vm);
        case ExprKind::DestructAssignment:
            return binding::eval_destruct_assignment(node, vm);

        case ExprKind::Contextual:
            return rules::eval_contextual(node, vm);

        case ExprKind::Conditional:
            return flow::eval_conditional(node, vm);
        case ExprKind::WhileLoop:
            return flow::eval_while_loop(node, vm);
        case ExprKind::ForLoop:
            return flow::eval_for_loop(node, vm);
        case ExprKind::FuncReturn:
            return flow::eval_func_return(node, vm);

        case ExprKind::ModuleImport:
            return import::eval_module_import(node, vm);
        case ExprKind::ModuleInclude:
            return import::eval_module_include(node, vm);
    }
    // The switch has no default, so a compiler can warn when a new kind is left out. This line
    // runs only for a value that none of the cases names.
    morla_utils::panic("expression of an unknown kind");
}

}  // namespace

namespace detail {
// The four counters belong to the thread, not to a Vm, so nested evaluations on one thread add to
// the same depth and steps. `constinit` guarantees that they need no initialisation at run time.
constinit thread_local std::size_t t_depth = 0;
constinit thread_local std::size_t t_high = 0;
constinit thread_local std::uint64_t t_steps = 0;
// The largest value stands for no limit: the step count cannot exceed it.
constinit thread_local std::uint64_t t_step_end = std::numeric_limits<std::uint64_t>::max();
}  // namespace detail

using detail::t_depth;
using detail::t_high;
using detail::t_step_end;
using detail::t_steps;

// `scopes_.base` is read while `scopes_` is still whole: the move happens in the body, after the
// delegated constructor has finished. It then replaces the scopes which that constructor made from
// the library alone.
Vm::Vm(const Engine& engine_, const Context& context_, Scopes&& scopes_, Span root_span,
       std::optional<Span> traced)
    : Vm(engine_, context_, scopes_.base, root_span, traced) {
    scopes = std::move(scopes_);
}

// Each Vm takes a fresh serial, so slots filled under another owner do not match. Members are
// initialised in the order of their declaration, so `serial_` must stay declared before
// `nodes_owner_`, which copies it.
Vm::Vm(const Engine& engine_, const Context& context_,
       const morla_library::foundations::scope::LibraryScopes* library)
    : scopes(library),
      engine(engine_),
      context(context_),
      cache_(t_lookup_cache),
      binaries_(t_binary_cache),
      exprs_(t_exprs_cache),
      epochs_(morla_library::foundations::scope::name_class_epochs()),
      serial_(++t_vm_serial),
      nodes_owner_(serial_) {}

Vm::Vm(const Engine& engine_, const Context& context_,
       const morla_library::foundations::scope::LibraryScopes* library, Span root_span,
       std::optional<Span> traced)
    : Vm(engine_, context_, library) {
    if (root_span.is_detached() || !traced) return;
    const std::optional<morla_syntax::path::PathId> id = morla_syntax::span::span_id(root_span);
    // The traced span is kept only if it lies in the file being evaluated. `id` is tested first
    // because two empty optionals compare equal, and two spans without a file would otherwise pass
    // as the same file.
    if (id && morla_syntax::span::span_id(*traced) == id) traced_span = traced;
}

// Tracing comes before the bind because the binding is moved away at the end. The warning for `is`
// does not stop the definition: the name is bound all the same.
void Vm::define(const SyntaxNode& ident, Binding binding) {
    const Span span = node_span(ident);
    trace_if_traced(*this, span, binding.value);
    const CompactStr& name = node_text(ident);
    if (name.view() == "is") {
        morla_library::diag::warn_with_hints(
            engine, span,
            HintedString(CompactStr("`is` will likely become a keyword in future versions and will not be "
                                    "allowed as an identifier"),
                         {"rename this variable to avoid future errors", "try `is_` instead"}));
    }
    innermost().bind(name, std::move(binding));
}

CompactStr Vm::string_literal(const SyntaxNode& node) const {
    // This thread's slots, reached only where literals are evaluated.
    StrSlot& s = t_str_cache[slot_of(&node)];
    // The address alone is not enough, as a freed node's address can be given to a node of another
    // tree; the owner tells them apart.
    if (s.node == &node && s.owner == nodes_owner_) return s.value;
    CompactStr value = ast::string_literal_value(node);
    // Only strings stored inline are kept, so a slot does not hold on to a heap buffer after the
    // evaluation; longer literals are decoded again each time. Whatever was in the slot is
    // overwritten.
    if (value.is_inline()) s = StrSlot{&node, nodes_owner_, value};
    return value;
}

Binding* Vm::framed_binding(const SyntaxNode& node) const noexcept {
    if (!frame_) return nullptr;
    const std::uint32_t at = frame_->position(&node);
    if (at == FramePlan::kNone) return nullptr;
    // The frame's positions refer to the outermost of the Vm's own scopes. That is `top` until an
    // inner scope is entered, and from then on the first of the stacked scopes. The index is not
    // checked here, so the plan must have been found to fit this scope.
    const auto& own = scopes.scopes.empty() ? scopes.top : scopes.scopes.front();
    // The Vm's own scopes, which it may change.
    return const_cast<Binding*>(&own.entries()[at].binding);
}

FramePlan::FramePlan(std::uint64_t number, std::span<const std::string_view> names,
                     std::span<const Read> reads)
    : number_(number), count_(reads.size()) {
    std::size_t length = 0;
    for (std::string_view n : names) length += n.size();
    text_.reserve(length);
    // The text is completed before any piece of it is pointed to, since an append could move the
    // characters.
    for (std::string_view n : names) text_ += n;
    names_.reserve(names.size());
    std::size_t at = 0;
    for (std::string_view n : names) {
        names_.emplace_back(text_.data() + at, n.size());
        at += n.size();
    }
    if (reads.empty()) return;
    // The table size is a power of two, so that `mask_` can replace a division, and at least twice
    // the number of reads. Four reads keep 8 slots; five need 10 and get 16, with a mask of 15.
    std::size_t size = 8;
    while (size < reads.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (const Read& r : reads) {
        // Linear probing: a taken slot passes the read on to the next, and slot 15 of 16 wraps
        // round to 0. The search ends because at least half of the slots stay empty.
        std::size_t i = slot_of(r.node) & mask_;
        while (slots_[i].node) i = (i + 1) & mask_;
        slots_[i] = Slot{r.node, r.position};
    }
}

// The plan's names must be the first entries of the scope, in the same order; further entries do
// no harm. Names a, b fit a scope of a, b, c, but not one of b, a, where the positions would point
// to the wrong bindings.
bool FramePlan::fits(const morla_library::foundations::scope::Scope& scope) const noexcept {
    const auto entries = scope.entries();
    if (entries.size() < names_.size()) return false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!morla_library::foundations::scope::same_name(entries[i].name, names_[i])) return false;
    }
    return true;
}

// Integer literals are decoded along with the parts, so a cached result spares later evaluations
// that work. For `x + 1`, `rhs_int` is 1 and `rhs_is_int` is set. The flags are needed because a
// literal 0 would otherwise look like no literal.
BinaryDecoded decode_binary(const SyntaxNode& node) noexcept {
    BinaryDecoded d{ast::binary_parts(node)};
    if (d.parts.lhs.kind == ExprKind::Int) {
        d.lhs_int = ast::int_literal_value(*d.parts.lhs.node);
        d.lhs_is_int = true;
    }
    if (d.parts.rhs.kind == ExprKind::Int) {
        d.rhs_int = ast::int_literal_value(*d.parts.rhs.node);
        d.rhs_is_int = true;
    }
    return d;
}

std::size_t DepthGuard::current() noexcept { return t_depth; }

// Lowers the high mark to the present depth, so that it then shows only what the measured
// evaluation uses. The returned outer mark must be handed to `end_measure`, or the enclosing
// measurement loses its peak.
std::size_t DepthGuard::start_measure() noexcept {
    const std::size_t outer = t_high;
    t_high = t_depth;
    return outer;
}

// Must run at the depth where the measurement began. Started at depth 10 with an outer mark of 25,
// an evaluation that peaks at 18 used 8, and the mark goes back to 25. Had it peaked at 30, the
// mark would stay at 30, as the outer evaluation went that deep too.
std::size_t DepthGuard::end_measure(std::size_t started) noexcept {
    const std::size_t used = t_high - t_depth;
    if (started > t_high) t_high = started;
    return used;
}

// Counts depth that was not really entered now, such as that of a reused result. At depth 10 with
// 8 used, the mark rises to at least 18.
void DepthGuard::note_used(std::size_t used) noexcept {
    if (t_depth + used > t_high) t_high = t_depth + used;
}

DiagnosticList depth_exceeded_error(Span span) {
    return morla_library::diag::error_at_span_list(span, "maximum evaluation depth exceeded");
}

DiagnosticList limit_failure(Span span) {
    try {
        // Rethrows the exception being handled, so this may be called only from within a catch
        // block; elsewhere the bare `throw` ends the program. Exceptions of other types pass
        // through to the caller.
        throw;
    } catch (const morla_library::foundations::ValueLimitError& e) {
        return morla_library::diag::error_at_span_list(span, e.message());
    } catch (const std::bad_alloc&) {
        return morla_library::diag::error_at_span_list(span, "out of memory");
    }
}

std::uint64_t steps_made() noexcept { return t_steps; }

StepLimit::StepLimit(std::uint64_t steps) noexcept : outer_end_(t_step_end) {
    // Compared by subtraction, because the sum could wrap round; a budget too large to add becomes
    // no limit.
    const std::uint64_t end = steps > std::numeric_limits<std::uint64_t>::max() - t_steps
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : t_steps + steps;
    // An inner limit can tighten the outer one but never extend it. At step 100, a budget of 50
    // ends at 150, or at 120 if the outer limit ends there.
    t_step_end = std::min(end, outer_end_);
}
// Puts back the end found at construction, so nested limits must be destroyed in reverse order, as
// scoped objects are.
StepLimit::~StepLimit() { t_step_end = outer_end_; }
// The last allowed step does not count as reached: with an end of 150, this turns true at 151.
bool StepLimit::reached() noexcept { return t_steps > t_step_end; }

SourceResult<Value> step_limit_error(bool depth_exceeded, Span span) {
    if (depth_exceeded) return morla_utils::err(depth_exceeded_error(span));
    return morla_utils::err(
        morla_library::diag::error_at_span_list(span, "maximum number of evaluation steps exceeded"));
}

SourceResult<Value> eval_expr_dispatched(Expr expr, Vm& vm) {
    return eval_as_step(
        *expr.node, vm, [&]() __attribute__((always_inline)) { return dispatch(expr, vm); });
}

SourceResult<Value> eval_framed(Expr expr, Vm& vm) {
    // With a traced span the frame is not asked.
    const Binding* b = vm.traced_span ? nullptr : vm.framed_binding(*expr.node);
    // Content without a span would take one, which may allocate: that (and
    // its failure) stays the dispatcher's. A function takes its span here
    // as there, in a copy that cannot fail.
    if (b && !b->deprecation &&
        !(b->value.is(morla_library::foundations::ValueKind::Content) &&
          b->value.as_content().span().is_detached()) &&
        take_leaf_steps()) {
        // A copy, so that settling it for this expression leaves the binding as it was.
        Value v = b->value;
        settle_value(v, *expr.node, vm);
        return v;
    }
    // A framed binding that failed a test above goes straight to the full evaluation, without a
    // try at the cache.
    if (b) return eval_expr_dispatched(expr, vm);
    if (const Value* v = cached_value(expr, vm); v && take_leaf_steps()) return *v;
    return eval_expr_dispatched(expr, vm);
}

Diagnostic flow_event_error(const FlowEvent& event) {
    switch (event.kind) {
        case FlowEvent::Kind::Break:
            return Diagnostic::error(event.span, "cannot break outside of loop");
        case FlowEvent::Kind::Continue:
            return Diagnostic::error(event.span, "cannot continue outside of loop");
        case FlowEvent::Kind::Return:
            break;
    }
    return Diagnostic::error(event.span, "cannot return outside of function");
}

HintedString std_shadow_hint(const Vm& vm, Expr callee, HintedString hints) {
    // Only a plain name can shadow a library function; for other callees the hints go back
    // unchanged.
    if (callee.kind != ExprKind::Ident) return hints;
    const std::string_view name = node_text(*callee.node).view();
    if (!vm.scopes.lookup(name)) return hints;
    hints.push_hint(concat({"use `std.", name, "` to access the shadowed standard library function"}));
    return hints;
}

void trace_value(Vm& vm, const Value& value) {
    // The styles in force, when the context knows them (asked through the
    // tracked context, so that a memoised evaluation asks again).
    std::optional<morla_library::foundations::styles::Styles> styles;
    // When the context has no styles to give, the error is dropped and the value is still
    // recorded, without styles.
    auto chain = morla_library::foundations::context::tracked_context_styles(vm.context);
    if (chain.is_ok()) styles = morla_library::foundations::styles::style_chain_flatten(chain.value());
    vm.engine.sink->push_value(morla_library::diag::TracedValue{value, std::move(styles)});
}

}  // namespace morla_eval::vm
