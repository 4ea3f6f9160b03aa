// Conditionals, loops and `return`.
#include "morla_eval/flow.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "morla_eval/binding.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/code.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/node.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_eval::flow {

using morla_library::diag::concat;
using morla_library::diag::DiagnosticList;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::foundations::Array;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;
using morla_syntax::Span;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::ast::Pattern;
using morla_syntax::ast::PatternKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_utils::err;
using vm::FlowEvent;
namespace ast = morla_syntax::ast;
namespace ops = morla_library::foundations::ops;

namespace {

// Flags a pending return as one that may not have been reached, since it came from inside a branch
// or a loop. A pending break or continue is left as it is, and with nothing pending this does
// nothing.
void mark_return_conditional(Vm& vm) {
    if (vm.flow && vm.flow->kind == FlowEvent::Kind::Return) vm.flow->conditional = true;
}

// Conditions get no truthiness: an integer such as 1 is an error placed on the condition, not a
// true value. Conditionals and while loops both go through here, so they accept the same
// conditions.
SourceResult<bool> condition_value(const Expr& condition, Vm& vm) {
    MORLA_TRY_ASSIGN(Value v, vm::eval_expr(condition, vm));
    if (v.is(ValueKind::Bool)) return v.as_bool();
    return err(condition_error(*condition.node, v));
}

// Joins a body's value into the loop's output.
SourceResult<void> join_into(Value& output, Value value, Span span) {
    // A none body value leaves the output untouched, so a loop whose iterations all give none ends
    // with none.
    if (value.is_none()) return morla_utils::ok;
    // What joining gives: the value itself.
    if (output.is_none()) {
        output = std::move(value);
        return morla_utils::ok;
    }
    // Both operands are moved into the join, so after a failure the output no longer holds its old
    // value. Callers must stop and report the error instead of using it.
    ops::OpResult joined = ops::join_values(std::move(output), std::move(value));
    if (joined.is_err()) return err(error_at_span_list_lib(span, std::move(joined).error()));
    output = std::move(joined).value();
    return morla_utils::ok;
}

// What the pending event means for the loop after one iteration: true to go
// on. Break and continue are consumed; a return stays pending.
bool after_iteration(Vm& vm) {
    // Must run after each evaluated body, because the event is the only sign that the body stopped
    // early.
    if (!vm.flow) return true;
    switch (vm.flow->kind) {
        case FlowEvent::Kind::Continue:
            vm.flow.reset();
            return true;
        case FlowEvent::Kind::Break:
            vm.flow.reset();
            return false;
        // The loop ends here, but the event has to survive so that the enclosing code sees it and
        // stops too.
        case FlowEvent::Kind::Return:
            return false;
    }
    return false;
}

// A loop body that is a code block is decoded once for all iterations.
std::optional<code::CodePlan> plan_body(const Expr& body) {
    // Other kinds of body get no plan, and eval_body then evaluates them as ordinary expressions.
    if (body.kind != ExprKind::CodeBlock) return std::nullopt;
    return code::plan_code_block(*body.node);
}

[[gnu::always_inline]] inline SourceResult<Value> eval_body(const Expr& body,
                                                            const std::optional<code::CodePlan>& plan,
                                                            Vm& vm) {
    if (plan) return code::eval_planned_block(*body.node, *plan, vm);
    return vm::eval_expr(body, vm);
}

// Puts back the event that was pending when the loop began, if any.
void restore(Vm& vm, std::optional<FlowEvent> set_aside) {
    // An event from before the loop replaces whatever the loop left pending. The marking comes
    // last, so it applies to whichever return is pending in the end.
    if (set_aside) vm.flow = std::move(set_aside);
    mark_return_conditional(vm);
}

// The extended grapheme clusters of a text, each handed to `f` as a view;
// `f` returns false to stop. Returns false when `f` stopped the walk.
template <class F>
bool for_each_grapheme(std::string_view text, F&& f) {
    if (text.empty()) return true;
    UErrorCode status = U_ZERO_ERROR;
    // The text is read in place, so its bytes must stay alive for the whole walk. Over UTF-8 the
    // iterator's positions are byte offsets, which is why they can be passed straight to substr.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setUText(it, ut, &status);
    // ICU calls do nothing once the status holds a failure, so one check after the three of them
    // is enough.
    if (U_FAILURE(status)) {
        if (it) ubrk_close(it);
        utext_close(ut);
        morla_utils::panic("cannot segment text into grapheme clusters");
    }
    // Closes both handles on each way out, including an early stop by the callback or an exception
    // from it.
    struct Closer {
        UBreakIterator* it;
        UText* ut;
        ~Closer() {
            ubrk_close(it);
            utext_close(ut);
        }
    } closer{it, ut};
    int32_t start = ubrk_first(it);
    // Each pair of neighbouring boundaries encloses one cluster. For "e" with a combining acute
    // accent followed by "x", the boundaries are 0, 3 and 4, so the callback gets a view of 3
    // bytes and then one of 1 byte.
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
        if (!f(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))))
            return false;
    }
    return true;
}

}  // namespace

// Tells from the syntax alone whether an expression must give the same value each time. An
// identifier anywhere that counts makes it false: `1 < 2` is invariant, `x < 2` is not, even if x
// never changes. Nothing is evaluated.
bool is_invariant(const SyntaxNode& node) noexcept {
    switch (node_kind(node)) {
        case SyntaxKind::Ident:
        case SyntaxKind::MathIdent:
            return false;
        case SyntaxKind::FieldAccess:
            // Only the target is checked. The field name is an identifier as well, and the general
            // walk would reject it although it is no variable.
            return is_invariant(*ast::first_expr_child(node).node);
        case SyntaxKind::FuncCall: {
            if (!is_invariant(*ast::first_expr_child(node).node)) return false;
            for (const SyntaxNode& child : node_children(ast::func_call_args(node))) {
                if (!is_invariant(child)) return false;
            }
            return true;
        }
        default:
            // A leaf that is no identifier, such as a literal or an operator, has no children and
            // so counts as invariant.
            for (const SyntaxNode& child : node_children(node)) {
                if (!is_invariant(child)) return false;
            }
            return true;
    }
}

vm::DiagnosticList condition_error(const SyntaxNode& condition, const Value& value) {
    return error_at_span_list_lib(node_span(condition),
                                  morla_library::foundations::cast::expected_found_type(
                                      morla_library::foundations::ty::kBoolType, value));
}

// Searches the whole subtree, including nested loops, so a break that only ends an inner loop
// counts as well. That can only hold back the error about a condition that is always true, not
// cause it. A continue is not looked for, since it cannot end a loop.
bool contains_break_or_return(const SyntaxNode& node) noexcept {
    const SyntaxKind kind = node_kind(node);
    if (kind == SyntaxKind::Break || kind == SyntaxKind::Return) return true;
    for (const SyntaxNode& child : node_children(node)) {
        if (contains_break_or_return(child)) return true;
    }
    return false;
}

namespace {

// The condition and the branches of a conditional.
vm::DecodedExprs decode_conditional(const SyntaxNode& node) noexcept {
    // The expressions land in source order: condition at 0, first branch at 1, else branch at 2.
    // The count tells whether an else branch exists. Slot 0 gets a default first, so it can be
    // read even if no expression is found.
    vm::DecodedExprs d;
    d.fits = true;
    d.exprs[0] = ast::default_expr();
    for (const SyntaxNode& child : node_children(node)) {
        if (std::optional<Expr> e = ast::expr_from_node(child)) {
            if (d.count == 3) break;
            d.exprs[d.count++] = *e;
        }
    }
    return d;
}

}  // namespace

SourceResult<Value> eval_conditional(const SyntaxNode& node, Vm& vm) {
    const vm::DecodedExprs parts = vm.decoded_exprs<&decode_conditional>(node);
    MORLA_TRY_ASSIGN(bool holds, condition_value(parts.exprs[0], vm));
    Value out;
    // Without an else branch the count is 2, so a false condition picks index 2, fails the bound
    // check and leaves the result at its default.
    if (const std::size_t branch = holds ? 1 : 2; branch < parts.count) {
        MORLA_TRY_ASSIGN(out, vm::eval_expr(parts.exprs[branch], vm));
    }
    // Has to follow the branch, as only then is a return raised inside it pending.
    mark_return_conditional(vm);
    return out;
}

SourceResult<Value> eval_while_loop(const SyntaxNode& node, Vm& vm) {
    const Span span = node_span(node);
    MORLA_TIMING_SCOPE("while loop", span.raw());
    // An event already pending would look to after_iteration as if the body had raised it, and
    // would end the loop after one round.
    std::optional<FlowEvent> set_aside = std::exchange(vm.flow, std::nullopt);
    const Expr condition = ast::first_expr_child(node);
    const Expr body = ast::last_expr_child(node);
    const std::optional<code::CodePlan> plan = plan_body(body);
    Value output;
    for (std::size_t i = 0;; ++i) {
        MORLA_TRY_ASSIGN(bool holds, condition_value(condition, vm));
        if (!holds) break;
        if (i == 0) {
            // One check is enough, as the syntax does not change between rounds. It runs only once
            // the condition has held, so `while false {}` passes, `while true {}` is an error and
            // `while true { break }` is allowed.
            if (is_invariant(*condition.node) && !contains_break_or_return(*body.node)) {
                return err(error_at_span_list(node_span(*condition.node), "condition is always true"));
            }
        } else if (i >= kMaxWhileIterations) {
            // The body may run kMaxWhileIterations times. The error comes only if the condition
            // still holds after that, and rounds handled by the lone counter count towards the
            // limit too.
            return err(error_at_span_list(span, "loop seems to be infinite"));
        }
        // A lone counter makes no value and raises no event.
        if (plan && code::count_lone_counter(*plan, vm)) continue;
        MORLA_TRY_ASSIGN(Value value, eval_body(body, plan, vm));
        MORLA_TRY(join_into(output, std::move(value), node_span(*body.node)));
        if (!after_iteration(vm)) break;
    }
    restore(vm, std::move(set_aside));
    return output;
}

SourceResult<Value> eval_for_loop(const SyntaxNode& node, Vm& vm) {
    const Span span = node_span(node);
    MORLA_TIMING_SCOPE("for loop", span.raw());
    std::optional<FlowEvent> set_aside = std::exchange(vm.flow, std::nullopt);

    std::optional<Pattern> pattern;
    Expr iterable = ast::default_expr();
    bool after_in = false;
    // The `in` keyword splits the search, because a plain name before it is an expression too and
    // could be mistaken for the iterable.
    for (const SyntaxNode& child : node_children(node)) {
        if (node_kind(child) == SyntaxKind::In) {
            after_in = true;
        } else if (!after_in) {
            if (!pattern) pattern = ast::pattern_from_node(child);
        } else if (std::optional<Expr> e = ast::expr_from_node(child)) {
            iterable = *e;
            break;
        }
    }
    if (!pattern) morla_utils::panic("for loop without a pattern");
    const Expr body = ast::last_expr_child(node);
    const Span body_span = node_span(*body.node);
    const std::optional<code::CodePlan> plan = plan_body(body);
    // `range(..)` written here is counted through, not built.
    std::optional<call::CountedRange> counted;
    MORLA_TRY_ASSIGN(Value items, call::eval_iterable(iterable, vm, counted));

    const std::string_view type = morla_library::foundations::value_type(items).long_name;
    const Span iterable_span = node_span(*iterable.node);
    // Text and bytes yield single items that cannot be taken apart, so `for (a, b) in "xy"` fails
    // here, before any scope is opened and even when the text is empty.
    if (items.is(ValueKind::Str) || items.is(ValueKind::Bytes)) {
        if (pattern->kind == PatternKind::Destructuring) {
            return err(error_at_span_list(node_span(*pattern->node),
                                          concat({"cannot destructure values of ", type})));
        }
        if (pattern->kind == PatternKind::Parenthesized) {
            return err(error_at_span_list(iterable_span, concat({"cannot loop over ", type})));
        }
    } else if (!items.is(ValueKind::Array) && !items.is(ValueKind::Dict)) {
        return err(error_at_span_list(iterable_span, concat({"cannot loop over ", type})));
    }

    // One scope serves all iterations. From here on, errors are stored in `failure` instead of
    // being returned, so that control always reaches the matching exit_scope.
    vm.enter_scope();
    Value output;
    std::optional<DiagnosticList> failure;
    // A plain name is rebound in place after the first iteration (the same
    // binding the define would make again; untraced, its warning is given
    // once anyway).
    const bool plain_name =
        pattern->kind == PatternKind::Normal && pattern->expr_kind == ExprKind::Ident && !vm.traced_span;
    const std::string_view name = plain_name ? morla_syntax::node::node_text(*pattern->node).view() : "";
    bool defined = false;
    // The binding of the plain name, kept while its name class is unchanged.
    morla_library::foundations::scope::Binding* slot = nullptr;
    // The cached pointer may be used only while this equals the current epoch of the name. A
    // difference forces a new lookup in bound_slot.
    std::uint32_t slot_epoch = 0;
    const std::uint32_t* const name_epoch = &vm.name_epoch_ref(name);
    // The binding of the plain name once it is defined, looked up again
    // where its name class changed.
    auto bound_slot = [&]() -> morla_library::foundations::scope::Binding* {
        // Null before the first define sends step down the define path. Destructuring patterns
        // never set `defined`, so they are defined anew for each item.
        if (!defined) return nullptr;
        if (!(slot && *name_epoch == slot_epoch)) {
            slot = vm.innermost().get_mut(name);
            slot_epoch = *name_epoch;
        }
        return slot;
    };
    // The body of one iteration evaluated; false ends the loop (an event or
    // an error).
    auto eval_and_join = [&]() -> bool {
        auto value = eval_body(body, plan, vm);
        if (value.is_err()) {
            failure = std::move(value).error();
            return false;
        }
        if (!value.value().is_none()) {
            auto joined = join_into(output, std::move(value).value(), body_span);
            if (joined.is_err()) {
                failure = std::move(joined).error();
                return false;
            }
        }
        return after_iteration(vm);
    };
    auto run_body = [&]() -> bool {
        // A lone counter makes no value and raises no event.
        if (plan && code::count_lone_counter(*plan, vm)) return true;
        return eval_and_join();
    };
    // One iteration.
    auto step = [&](Value item) -> bool {
        if (morla_library::foundations::scope::Binding* b = bound_slot()) {
            // Overwrites whatever the body assigned to the name, so such an assignment does not
            // affect the next item.
            b->value = std::move(item);
        } else {
            auto bound = binding::destructure_define(vm, *pattern, std::move(item));
            if (bound.is_err()) {
                failure = std::move(bound).error();
                return false;
            }
            defined = plain_name;
        }
        return run_body();
    };
    // One iteration over an integer: written into the binding where that
    // holds an integer still.
    auto step_int = [&](std::int64_t n) -> bool {
        morla_library::foundations::scope::Binding* b = bound_slot();
        // The body may have assigned a string or another kind to the name. The general step then
        // replaces the whole value.
        if (!b || !b->value.is(ValueKind::Int)) return step(Value::from_int(n));
        vm::set_int_in_place(b->value, n);
        return run_body();
    };

    switch (items.kind()) {
        case ValueKind::Str: {
            // This handle keeps the text available while views into it are handed out. The walk's
            // result can be ignored, since an error is already in `failure`.
            const Str text = items.as_str();
            for_each_grapheme(text.view(), [&](std::string_view g) { return step(Value::from_str(g)); });
            break;
        }
        case ValueKind::Bytes: {
            const morla_library::foundations::Bytes bytes = items.as_bytes();
            for (std::uint8_t b : bytes.as_slice()) {
                if (!step_int(b)) break;
            }
            break;
        }
        case ValueKind::Array: {
            // When the range is counted, the numbers come from `counted` and the array in `items`
            // is not read.
            if (counted) {
                code::CountedAt at;
                std::optional<std::int64_t> n = counted->take();
                while (n) {
                    morla_library::foundations::scope::Binding* b = bound_slot();
                    // Also taken in the first round, before the name is bound, and in every round
                    // of a destructuring pattern, where step reports the mismatch.
                    if (!b || !b->value.is(ValueKind::Int)) {
                        if (!step(Value::from_int(*n))) break;
                        n = counted->take();
                        continue;
                    }
                    vm::set_int_in_place(b->value, *n);
                    if (plan && code::count_lone_counter(*plan, vm, &at)) {
                        // It only wrote its number into the binding and
                        // counted in place: nothing else ran since, so the
                        // numbers after it count with the same values again,
                        // up to one that cannot.
                        n = code::count_lone_counter_over(*plan, at, b->value, *counted);
                        // No take here: `n` already holds the next number to handle, or is empty
                        // when the loop is done.
                        continue;
                    }
                    if (!eval_and_join()) break;
                    n = counted->take();
                }
                break;
            }
            // Moved out of `items` so that this handle does not itself make the array look shared.
            Array array = std::move(items.as_array());
            if (array.is_unique()) {
                // With no other holder the elements can be moved out. A shared array, such as one
                // still held by a variable, has its elements copied below so that the other holder
                // keeps them.
                for (Value& v : array.make_mut()) {
                    if (!step(std::move(v))) break;
                }
            } else {
                for (const Value& v : array) {
                    if (!step(v)) break;
                }
            }
            break;
        }
        case ValueKind::Dict: {
            const morla_library::foundations::dict::Dict dict = items.as_dict();
            for (const auto& [key, value] : dict) {
                // Each entry becomes an array of key and value, so `for (k, v) in d` destructures
                // it and `for p in d` gets the pair whole.
                Array pair;
                pair.reserve(2);
                pair.push_back(Value::from_str(key));
                pair.push_back(value);
                if (!step(Value::from_array(std::move(pair)))) break;
            }
            break;
        }
        default:
            break;
    }
    vm.exit_scope();
    // Checked only after the scope is closed. The partial output is dropped on failure.
    if (failure) return err(std::move(*failure));
    restore(vm, std::move(set_aside));
    return output;
}

SourceResult<Value> eval_func_return(const SyntaxNode& node, Vm& vm) {
    std::optional<Value> value;
    std::span<const SyntaxNode> children = node_children(node);
    // Searches from the end for the returned expression. The test reads `i` before the decrement,
    // so an empty child list ends the loop without wrapping around.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (std::optional<Expr> e = ast::expr_from_node(children[i])) {
            MORLA_TRY_ASSIGN(Value v, vm::eval_expr(*e, vm));
            value = std::move(v);
            break;
        }
    }
    // Raised only after the value was evaluated, so an error there leaves no return pending. A
    // bare `return` carries an empty optional, which stays distinct from `return none`.
    vm.raise(FlowEvent::return_at(node_span(node), std::move(value)));
    // The returned value travels in the event. The expression itself gives none, so it adds
    // nothing when a loop joins its output.
    return Value::none();
}

}  // namespace morla_eval::flow
