// Code expressions: identifiers, numbers with units, blocks, literals,
// operators, assignments and the code sequence.
#include "morla_eval/code.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "key_cast.hpp"
#include "morla_eval/access.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/chain.hpp"
#include "morla_eval/markup.hpp"
#include "morla_eval/rules.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::code {

using morla_library::diag::concat;
using morla_library::diag::DiagnosticList;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::foundations::Array;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;
using morla_library::foundations::dict::Dict;
using morla_library::foundations::dict::DictMap;
using morla_library::layout::Abs;
using morla_library::layout::Angle;
using morla_library::layout::Em;
using morla_library::layout::Fr;
using morla_library::layout::Length;
using morla_library::layout::Ratio;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;
namespace ast = morla_syntax::ast;
namespace ops = morla_library::foundations::ops;

namespace {

std::string_view type_name(const Value& v) { return morla_library::foundations::value_type(v).long_name; }

// Appends the items of an array value, moving them out when it is the only
// holder of its storage.
void append_items(Array& out, Value&& value) {
    Array& items = value.as_array();
    if (items.empty()) return;
    out.reserve(items.size());
    // Items may be moved out only while no other value shares the storage. A shared array must be
    // copied, since its other holders would otherwise be left with moved-from items.
    if (items.is_unique()) {
        for (Value& v : items.make_mut()) out.push_back(std::move(v));
    } else {
        for (const Value& v : items) out.push_back(v);
    }
}

// Whether every expression after the first spread of an array literal is a
// spread of a dictionary, so that the literal was likely meant as one.
bool only_dict_spreads_after(std::span<const SyntaxNode> children, std::size_t first, Vm& vm) {
    // The remaining spreads are evaluated here just to choose a hint, so the caller comes this way
    // once the literal has already failed. With `(..d, ..e)` where both are dictionaries the
    // answer is true, with `(..d, 1)` it is false, and with nothing after the first spread it is
    // true. An error in a later spread is dropped and counts as false, so it cannot replace the
    // error being built.
    for (std::size_t j = first + 1; j < children.size(); ++j) {
        const SyntaxNode& child = children[j];
        if (node_kind(child) == SyntaxKind::Spread) {
            SourceResult<Value> v = vm::eval_expr(ast::first_expr_child(child), vm);
            if (v.is_err() || !v.value().is(ValueKind::Dict)) return false;
        } else if (ast::expr_from_node(child)) {
            return false;
        }
    }
    return true;
}

DiagnosticList dict_spread_into_array(const SyntaxNode& array, const SyntaxNode& spread, bool hint) {
    Diagnostic d = Diagnostic::error(node_span(spread), "cannot spread dictionary into array");
    if (hint) {
        std::string text = morla_syntax::node::node_full_text(array).to_string();
        // Rewrites the first parenthesis of the source text: `(..d)` becomes `(: ..d)`, the form
        // that makes a dictionary. Text without a parenthesis is quoted unchanged.
        const std::size_t paren = text.find('(');
        if (paren != std::string::npos) text.replace(paren, 1, "(: ");
        morla_library::diag::diagnostic_push_hint(
            d, concat({"add a colon to create a dictionary instead: `", text, "`"}));
    }
    return morla_library::diag::diagnostic_list_of(std::move(d));
}

// Whether the content holds, anywhere inside (through the contents and
// arrays in its fields), a state or counter update. The update elements
// are known by their names.
bool holds_update(const markup::Content& root) {
    // An explicit stack replaces recursion, so the nesting depth of the content does not use up
    // the call stack.
    std::vector<Value> stack;
    stack.push_back(Value::from_content(root));
    while (!stack.empty()) {
        // The value is moved out before the pop and held locally, because the pushes below can
        // reallocate the stack while its items or fields are still being walked.
        const Value v = std::move(stack.back());
        stack.pop_back();
        if (v.is(ValueKind::Array)) {
            for (const Value& item : v.as_array()) stack.push_back(item);
            continue;
        }
        if (!v.is(ValueKind::Content)) continue;
        const std::string_view name = v.as_content().elem().name;
        if (name == "state-update" || name == "counter-update") return true;
        morla_library::foundations::content::content_for_each_set_field(
            v.as_content(), [&](const auto&, Value field) {
                if (field.is(ValueKind::Content) || field.is(ValueKind::Array))
                    stack.push_back(std::move(field));
            });
    }
    return false;
}

// The warning of a `return` that throws away the content before it.
void warn_discarded_content(Vm& vm, const vm::FlowEvent& event, const markup::Content& output) {
    vm::HintedString warning(CompactStr("this return unconditionally discards the content before it"),
                             {"try omitting the `return` to automatically join all values"});
    // The walk through the content is done for this extra hint alone, after it is settled that the
    // warning will be given.
    if (holds_update(output))
        warning.push_hint(
            "state/counter updates are content that must end up in the document to have an effect");
    morla_library::diag::warn_with_hints(vm.engine, event.span, std::move(warning));
}

// `place += right` or `place -= right` on integers, in place; false (and
// nothing changed) for other types and on overflow, which take the
// operator's own path and its errors.
[[gnu::always_inline]] inline bool add_in_place(Value& place, const Value& right, BinOp op) noexcept {
    if (!place.is(ValueKind::Int) || !right.is(ValueKind::Int)) return false;
    std::int64_t out = 0;
    // The sum goes to a local first, so a failed operation leaves `place` as it was. With place 5
    // and right 3, `-=` stores 2, while adding 1 to the largest 64-bit integer returns false and
    // still leaves the old value for the general path.
    if (!int_arith(op, place.as_int(), right.as_int(), out)) return false;
    vm::set_int_in_place(place, out);
    return true;
}

// A block's scope, left again on every path.
class ScopeGuard {
public:
    // Tying the exit to the destructor matters because the evaluation macros return early on
    // errors. Copying is deleted since a copy would leave the same scope a second time.
    explicit ScopeGuard(Vm& vm) : vm_(vm) { vm_.enter_scope(); }
    ~ScopeGuard() { vm_.exit_scope(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Vm& vm_;
};

}  // namespace

SourceResult<Value> eval_ident(const SyntaxNode& node, Vm& vm) {
    // The binding is looked for in the cache, then in the frame, and by name in the scopes last.
    // Only the last lookup can report an unknown name, and its result is remembered so that a
    // later evaluation of this node can skip the search.
    const morla_library::foundations::scope::Binding* binding = vm.cached_binding(node, false);
    if (!binding) binding = vm.framed_binding(node);
    if (!binding) {
        const std::string_view name = node_text(node).view();
        auto found = vm.scopes.get(name);
        if (found.is_err()) return err(error_at_span_list_lib(node_span(node), std::move(found).error()));
        binding = found.value();
        vm.remember_binding(node, name, binding, false);
    }
    // The check stands after all three lookups, so a use whose binding came from the cache still
    // gives its warning.
    if (binding->deprecation) [[unlikely]] {
        morla_library::diag::warn_with_hints(
            vm.engine, node_span(node),
            morla_library::foundations::scope::binding_deprecation_messages(*binding->deprecation));
    }
    return binding->value;
}

Value eval_unit_number(const SyntaxNode& node) {
    const ast::NumericValue n = ast::numeric_literal_value(node);
    switch (n.unit) {
        case ast::Unit::Pt:
            return Value::from_length(Length::from_abs(Abs::pt(n.value)));
        case ast::Unit::Mm:
            return Value::from_length(Length::from_abs(Abs::mm(n.value)));
        case ast::Unit::Cm:
            return Value::from_length(Length::from_abs(Abs::cm(n.value)));
        case ast::Unit::In:
            return Value::from_length(Length::from_abs(Abs::inches(n.value)));
        case ast::Unit::Rad:
            return Value::from_angle(Angle::rad(n.value));
        case ast::Unit::Deg:
            return Value::from_angle(Angle::deg(n.value));
        case ast::Unit::Em:
            // The comparison of the value with itself is true for NaN alone, which becomes zero
            // here and in the fraction and percent cases.
            return Value::from_length(Length::from_em(Em(n.value != n.value ? 0.0 : n.value)));
        case ast::Unit::Fr:
            return Value::from_fraction(Fr(n.value != n.value ? 0.0 : n.value));
        case ast::Unit::Percent:
            break;
    }
    // Percent leaves the switch and lands here, so `50%` is stored as the ratio 0.5.
    return Value::from_ratio(Ratio(n.value != n.value ? 0.0 : n.value / 100.0));
}

SourceResult<Value> eval_content_block(const SyntaxNode& node, Vm& vm) {
    // The guard is declared before the markup is evaluated, so the scope is left after the content
    // is built and also when the evaluation fails.
    ScopeGuard scope(vm);
    const SyntaxNode& markup = ast::child_or_placeholder(node, SyntaxKind::Markup);
    MORLA_TRY_ASSIGN(markup::Content content, markup::eval_markup_children(vm, markup));
    return Value::from_content(std::move(content));
}

SourceResult<Value> eval_array(const SyntaxNode& node, Vm& vm) {
    const std::span<const SyntaxNode> children = node_children(node);
    Array out;
    // Stays true across spreads of none, but becomes false after an array spread, even of an empty
    // array. In `(..none, ..d)` a dictionary `d` therefore still takes the branch that may suggest
    // a colon, while in `(..(), ..d)` it gets the general message.
    bool nothing_added = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SyntaxNode& child = children[i];
        if (node_kind(child) == SyntaxKind::Spread) {
            MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::first_expr_child(child), vm));
            switch (v.kind()) {
                case ValueKind::None:
                    continue;
                case ValueKind::Array:
                    append_items(out, std::move(v));
                    nothing_added = false;
                    continue;
                case ValueKind::Dict:
                    if (nothing_added) {
                        return err(
                            dict_spread_into_array(node, child, only_dict_spreads_after(children, i, vm)));
                    }
                    break;
                default:
                    break;
            }
            return err(error_at_span_list(node_span(child),
                                          concat({"cannot spread ", type_name(v), " into array"})));
        }
        const std::optional<ast::Expr> expr = ast::expr_from_node(child);
        // Children that are not expressions, such as commas and parentheses, add nothing.
        if (!expr) continue;
        MORLA_TRY_ASSIGN(Value v, vm::eval_expr(*expr, vm));
        out.push_back(std::move(v));
        nothing_added = false;
    }
    return Value::from_array(std::move(out));
}

SourceResult<Value> eval_dict(const SyntaxNode& node, Vm& vm) {
    DictMap map;
    // Keys that cannot be cast are collected instead of ending the loop, so two bad keys are
    // reported together. A failure while evaluating a key, value or spread still returns at once,
    // without the errors collected so far.
    DiagnosticList key_errors;
    for (const SyntaxNode& child : node_children(node)) {
        switch (node_kind(child)) {
            case SyntaxKind::Named: {
                const SyntaxNode& name = ast::child_or_placeholder(child, SyntaxKind::Ident);
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::last_expr_child(child), vm));
                map.insert(node_text(name), std::move(v));
                break;
            }
            case SyntaxKind::Keyed: {
                const ast::Expr key_expr = ast::first_expr_child(child);
                MORLA_TRY_ASSIGN(Value key_value, vm::eval_expr(key_expr, vm));
                // After a failed cast the key keeps its default and the pair is inserted all the
                // same. This does not show, because the map is discarded at the end when there are
                // key errors, and going on lets the value expression report its own error.
                Str key;
                auto cast = detail::key_from_value(std::move(key_value));
                if (cast.is_ok()) {
                    key = std::move(cast).value();
                } else {
                    for (const Diagnostic& d :
                         error_at_span_list_lib(node_span(*key_expr.node), std::move(cast).error())) {
                        key_errors.push_back(d);
                    }
                }
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::last_expr_child(child), vm));
                map.insert(std::move(key), std::move(v));
                break;
            }
            case SyntaxKind::Spread: {
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::first_expr_child(child), vm));
                if (v.is_none()) break;
                if (!v.is(ValueKind::Dict)) {
                    return err(error_at_span_list(
                        node_span(child), concat({"cannot spread ", type_name(v), " into dictionary"})));
                }
                Dict& d = v.as_dict();
                // Entries may be moved out only when this value is the sole holder of the
                // dictionary; otherwise they are copied, so that the other holders keep theirs.
                // Both ways insert them in order, at the place in the literal where the spread
                // stands.
                if (d.is_unique()) {
                    for (auto& [k, value] : d.map_mut().take_entries())
                        map.insert(std::move(k), std::move(value));
                } else {
                    for (const auto& [k, value] : d) map.insert(k, value);
                }
                break;
            }
            default:
                break;
        }
    }
    if (!key_errors.empty()) return err(std::move(key_errors));
    return Value::from_dict(Dict(std::move(map)));
}

SourceResult<Value> eval_unary(const SyntaxNode& node, Vm& vm) {
    MORLA_TRY_ASSIGN(Value operand, vm::eval_expr(ast::last_expr_child(node), vm));
    // The operator is applied as a function of the finished operand, and an error it returns is
    // placed on the whole expression, not on the operand alone.
    const ops::UnaryOpFn op = ops::unary_operator(ast::unary_op(node));
    return morla_library::diag::hinted_at_span(op(std::move(operand)), node_span(node));
}

namespace {

// Both operands known.
[[gnu::always_inline]] inline SourceResult<Value> binary_tail(const SyntaxNode& node, BinOp op, Value&& lhs,
                                                              Value&& rhs) {
    // Integers, the commonest operands, without the operator's function.
    if (lhs.is(ValueKind::Int) && rhs.is(ValueKind::Int)) {
        // Each helper returns false for an operator it does not handle. For `2 < 3` the arithmetic
        // helper declines and the comparison gives true. An overflowing sum is declined by both
        // and goes on to the operator's own function, which reports it.
        std::int64_t n = 0;
        if (int_arith(op, lhs.as_int(), rhs.as_int(), n)) return Value::from_int(n);
        bool b = false;
        if (int_compare(op, lhs.as_int(), rhs.as_int(), b)) return Value::from_bool(b);
    }
    // So are strings joined.
    if (op == BinOp::Add && ops::join_strs_in_place(lhs, rhs)) return std::move(lhs);
    const ops::BinaryOpFn fn = ops::binary_operator(op);
    return morla_library::diag::hinted_at_span(fn(std::move(lhs), std::move(rhs)), node_span(node));
}

// Inlined into both callers: the hottest step of the evaluator.
// `rhs_int`: the right operand's value where it is an integer literal.
[[gnu::always_inline]] inline SourceResult<Value> binary_rest(const SyntaxNode& node, Vm& vm, BinOp op,
                                                              ast::Expr rhs_expr, Value&& lhs,
                                                              const std::int64_t* rhs_int) {
    // Short circuit: `false and x` and `true or x` return the left value without evaluating `x`,
    // so its effects and errors do not occur. A left operand that is not a boolean is not refused
    // here; both operands then reach the operator's function.
    if (lhs.is(ValueKind::Bool)) {
        if (op == BinOp::And && !lhs.as_bool()) return std::move(lhs);
        if (op == BinOp::Or && lhs.as_bool()) return std::move(lhs);
    }
    Value rhs;
    // The pointer is tested first, so a step is taken only when there is a literal to use it. If
    // the step cannot be taken, the operand falls through to the ordinary evaluation below.
    if (rhs_int && vm::take_literal_step(vm)) {
        rhs = Value::from_int(*rhs_int);
    } else if (const Value* v = vm::variable_in_place(rhs_expr, vm)) {
        rhs = *v;
    } else {
        MORLA_TRY_ASSIGN(rhs, vm::eval_expr(rhs_expr, vm));
    }
    return binary_tail(node, op, std::move(lhs), std::move(rhs));
}

}  // namespace

// For callers that have already evaluated both operands. Nothing is short-circuited here, since
// the right side has been computed by then.
SourceResult<Value> binary_values(const SyntaxNode& node, BinOp op, Value&& lhs, Value&& rhs) {
    return binary_tail(node, op, std::move(lhs), std::move(rhs));
}

SourceResult<Value> eval_binary(const SyntaxNode& node, Vm& vm) {
    // A copy: evaluating the operands may take the node's cache slot.
    const vm::BinaryDecoded d = vm.binary_decoded(node);
    // Assignments branch off before the left side is evaluated, because they need it as a place to
    // write to and not as a value.
    if (is_assignment(d.parts.op)) return apply_assignment(node, vm, d.parts);
    Value lhs;
    if (d.lhs_is_int && vm::take_literal_step(vm)) {
        lhs = Value::from_int(d.lhs_int);
    } else if (const Value* v = vm::variable_in_place(d.parts.lhs, vm)) {
        // The variable is copied because the right operand may still assign to it. With `x` at 1,
        // `x + { x = 2; x }` adds 1 and 2 and gives 3; reading through the pointer later would use
        // the new value on both sides.
        lhs = *v;
    } else {
        MORLA_TRY_ASSIGN(lhs, chain::eval_operand(d.parts.lhs, vm));
    }
    // The pointer refers to the local copy `d`, which outlives the call.
    return binary_rest(node, vm, d.parts.op, d.parts.rhs, std::move(lhs),
                       d.rhs_is_int ? &d.rhs_int : nullptr);
}

// Takes a left operand that is already evaluated. No literal value is passed on for the right
// side, so even a literal there goes through the general evaluation.
SourceResult<Value> apply_binary(const SyntaxNode& node, Vm& vm, BinOp op, ast::Expr rhs_expr, Value&& lhs) {
    return binary_rest(node, vm, op, rhs_expr, std::move(lhs), nullptr);
}

// Ignores the old value and returns the right one, which gives plain assignment the same
// two-operand shape as the other operators.
ops::OpResult assign_value(Value, Value right) { return right; }

namespace {

// `x += n` or `x -= n` of cached integer variables, without overflow:
// done in place, true, with the steps of `levels` nested steps as the
// dispatcher would count them: reading `n` (1), the assignment's own step
// as well (2), and a block holding only the assignment around both (3);
// taken here without entering them. False (nothing changed or counted)
// where the assignment takes its general path.
[[gnu::always_inline]] inline bool count_in_place(Vm& vm, const ast::BinaryParts& parts, std::size_t levels,
                                                  CountedAt* at = nullptr) noexcept {
    // Both lookups come before any step is taken, so a miss leaves the count untouched. The two
    // may be the same variable: for `x += x` with `x` at 4, the sum 8 is computed before it is
    // written.
    const Value* right = vm::cached_value(parts.rhs, vm);
    Value* place = right ? access::cached_place(parts.lhs, vm) : nullptr;
    if (!place || !vm::take_leaf_steps(levels)) return false;
    if (add_in_place(*place, *right, parts.op)) {
        if (at) *at = CountedAt{place, right};
        return true;
    }
    // The general path counts these steps itself, so keeping them here would count the assignment
    // twice.
    vm::give_back_leaf_steps(levels);
    return false;
}

}  // namespace

SourceResult<Value> apply_assignment(const SyntaxNode& node, Vm& vm, const ast::BinaryParts& parts) {
    const BinOp op = parts.op;
    const ast::Expr lhs = parts.lhs;
    // A counter `x += n` of cached variables: no copies, no calls.
    if ((op == BinOp::AddAssign || op == BinOp::SubAssign) && count_in_place(vm, parts, 1))
        return Value::none();
    // The right side is evaluated before the place is looked up. Its evaluation can run arbitrary
    // code that changes variables, and a pointer obtained earlier might no longer be valid.
    MORLA_TRY_ASSIGN(Value rhs, vm::eval_expr(parts.rhs, vm));
    // Assigning to a field asks for the dictionary and inserts under the field's name, so `d.a =
    // 1` also works when `d` has no `a` yet. A compound assignment such as `d.a += 1` needs the
    // old value and goes through the general access below.
    if (op == BinOp::Assign && lhs.kind == ExprKind::FieldAccess) {
        MORLA_TRY_ASSIGN(Dict * dict, access::access_dict_mut(*lhs.node, vm));
        dict->insert(node_text(ast::last_ident_child(*lhs.node)), std::move(rhs));
        return Value::none();
    }
    Value* place = access::cached_place(lhs, vm);
    if (!place) {
        MORLA_TRY_ASSIGN(place, access::access_mut(lhs, vm));
    }
    if (op == BinOp::Assign) {
        *place = std::move(rhs);
        return Value::none();
    }
    if ((op == BinOp::AddAssign || op == BinOp::SubAssign) && add_in_place(*place, rhs, op)) {
        return Value::none();
    }
    // The old value is moved out, not copied, so the variable does not remain a second holder of
    // its storage and the operator is free to reuse it.
    Value old = std::move(*place);
    ops::OpResult result = ops::binary_operator(op)(std::move(old), std::move(rhs));
    if (result.is_err()) return err(error_at_span_list_lib(node_span(node), std::move(result).error()));
    *place = std::move(result).value();
    return Value::none();
}

Diagnostic rule_outside_block_error(Span span, std::string_view rule) {
    return Diagnostic::error(span, concat({rule, " is only allowed directly in code and content blocks"}));
}

namespace {

// Joins the value of one expression of a code sequence into its output;
// true where a pending event ends the sequence there.
[[gnu::always_inline]] inline SourceResult<bool> join_code_value(Vm& vm, Value& output, Value&& value,
                                                                 const SyntaxNode& child) {
    if (output.is_none()) {
        // What joining gives: the value itself.
        output = std::move(value);
    } else if (!value.is_none()) {
        // None on either side leaves the other value as it is, so assignments, which yield none,
        // do not disturb the output of a sequence.
        ops::OpResult joined = ops::join_values(std::move(output), std::move(value));
        if (joined.is_err()) return err(error_at_span_list_lib(node_span(child), std::move(joined).error()));
        output = std::move(joined).value();
    }
    // The event is looked at after the join, so the value of the expression that raised it is
    // still part of the output.
    if (!vm.flow) return false;
    const vm::FlowEvent& event = *vm.flow;
    // A bare `return` passes the joined output on and a conditional one may not be reached, so
    // neither warns. The warning is for cases like `[a]` followed by `return 1`, where the content
    // is lost for certain.
    if (event.kind == vm::FlowEvent::Kind::Return && event.value && !event.conditional &&
        output.is(ValueKind::Content)) {
        warn_discarded_content(vm, event, output.as_content());
    }
    return true;
}

}  // namespace

SourceResult<Value> eval_code(Vm& vm, CodeCursor& cursor) {
    std::optional<vm::FlowEvent> set_aside;
    // An event that is already pending would make the first join below end the sequence. It is put
    // aside for the duration and put back at the end, where it takes precedence over an event
    // raised in between.
    if (vm.flow) set_aside = std::exchange(vm.flow, std::nullopt);
    Value output;
    while (cursor.pos < cursor.children.size()) {
        // The position advances before the expression is evaluated. The cursor is shared with the
        // recursive call for a rule, which must start at the expression after the rule and not at
        // the rule again.
        const SyntaxNode& child = cursor.children[cursor.pos++];
        const std::optional<ast::Expr> expr = ast::expr_from_node(child);
        if (!expr) continue;
        Value value;
        if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule) {
            MORLA_TRY_ASSIGN(rules::RuleEffect effect, rules::eval_rule(child, vm));
            // An event raised while the rule itself was evaluated ends the sequence here, and the
            // rule is not applied.
            if (vm.flow) break;
            // The rule styles the rest of the sequence, which is therefore
            // evaluated first.
            vm::DepthGuard depth;
            // Every rule nests one more call of this function, so a long run of rules in one block
            // would otherwise exhaust the call stack.
            if (depth.exceeded()) return err(vm::depth_exceeded_error(node_span(child)));
            // For `a`, a rule, `b`, `c`, the inner call evaluates `b` and `c` and moves the shared
            // cursor past them. Their joined value is then styled and joined to `a`. If the inner
            // call stopped at an event, the event is still pending and the join below stops this
            // level too.
            MORLA_TRY_ASSIGN(Value rest, eval_code(vm, cursor));
            MORLA_TRY_ASSIGN(
                rules::Content styled,
                rules::apply_rule(std::move(effect),
                                  morla_library::foundations::value::value_display(std::move(rest)), vm));
            // The rest was turned into content in order to be styled, so a sequence that continues
            // after a rule contributes content even where its last expression is, say, an integer.
            value = Value::from_content(std::move(styled));
        } else {
            MORLA_TRY_ASSIGN(value, vm::eval_expr(*expr, vm));
        }
        MORLA_TRY_ASSIGN(const bool done, join_code_value(vm, output, std::move(value), child));
        if (done) break;
    }
    if (set_aside) vm.flow = std::move(set_aside);
    return output;
}

namespace {

// The expressions of a code block without set or show rules, at most four.
vm::DecodedExprs decode_plain_code(const SyntaxNode& block) noexcept {
    vm::DecodedExprs d;
    for (const SyntaxNode& child : node_children(ast::child_or_placeholder(block, SyntaxKind::Code))) {
        const std::optional<ast::Expr> expr = ast::expr_from_node(child);
        if (!expr) continue;
        // Returning here leaves `fits` false, although some expressions may already be stored.
        // Callers must test `fits` before using them.
        if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule ||
            d.count == vm::kDecodedExprs)
            return d;
        d.exprs[d.count++] = *expr;
    }
    // An empty block fits as well, with a count of zero, and evaluates to none.
    d.fits = true;
    return d;
}

// `eval_code` over the decoded expressions of a block without rules.
SourceResult<Value> eval_plain_code(Vm& vm, const vm::DecodedExprs& code) {
    std::optional<vm::FlowEvent> set_aside;
    if (vm.flow) set_aside = std::exchange(vm.flow, std::nullopt);
    Value output;
    // No cursor is needed, since without rules no expression has to take over the rest of the
    // sequence. Events and joining follow the same order as in `eval_code`.
    for (std::size_t i = 0; i < code.count; ++i) {
        MORLA_TRY_ASSIGN(Value value, vm::eval_expr(code.exprs[i], vm));
        MORLA_TRY_ASSIGN(const bool done, join_code_value(vm, output, std::move(value), *code.exprs[i].node));
        if (done) break;
    }
    if (set_aside) vm.flow = std::move(set_aside);
    return output;
}

}  // namespace

SourceResult<Value> eval_code_block(const SyntaxNode& node, Vm& vm) {
    ScopeGuard scope(vm);
    // The decoded expressions are held as a local copy, so evaluating nested blocks cannot replace
    // them during the loop. They point to syntax nodes, which must stay alive meanwhile.
    if (const vm::DecodedExprs plain = vm.decoded_exprs<&decode_plain_code>(node); plain.fits)
        return eval_plain_code(vm, plain);
    const SyntaxNode& code = ast::child_or_placeholder(node, SyntaxKind::Code);
    CodeCursor cursor{node_children(code), 0};
    return eval_code(vm, cursor);
}

// An empty result means that the block has a rule or too many expressions and must be evaluated
// the general way. The plan keeps pointers into the block's children, so it must not outlive the
// syntax tree.
std::optional<CodePlan> plan_code_block(const SyntaxNode& block) {
    CodePlan plan;
    for (const SyntaxNode& child : node_children(ast::child_or_placeholder(block, SyntaxKind::Code))) {
        const std::optional<ast::Expr> expr = ast::expr_from_node(child);
        if (!expr) continue;
        if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule) return std::nullopt;
        if (plan.count == CodePlan::kMaxItems) return std::nullopt;
        CodePlan::Item& item = plan.items[plan.count++];
        item = CodePlan::Item{&child, *expr, ast::BinaryParts{}, false, false};
        if (expr->kind == ExprKind::Binary) {
            item.parts = ast::binary_parts(child);
            item.assignment = is_assignment(item.parts.op);
            // Decided by the operator alone. Whether both sides are cached integers can change
            // between runs and is checked by `count_in_place` each time.
            item.counter = item.parts.op == BinOp::AddAssign || item.parts.op == BinOp::SubAssign;
        }
    }
    return plan;
}

// The plan must have been made from this same block. The result matches joining the expressions in
// order, but the operators and operands of assignments are not decoded again on each run.
SourceResult<Value> eval_planned_block(const SyntaxNode& block, const CodePlan& plan, Vm& vm) {
    // The block's step, then each expression's: an assignment's as the
    // dispatcher would make it, without the dispatch.
    return vm::eval_as_step(block, vm, [&]() -> SourceResult<Value> {
        ScopeGuard scope(vm);
        std::optional<vm::FlowEvent> set_aside;
        if (vm.flow) set_aside = std::exchange(vm.flow, std::nullopt);
        Value output;
        for (std::size_t i = 0; i < plan.count; ++i) {
            const CodePlan::Item& item = plan.items[i];
            // A counter's step makes no value and raises no event; where it
            // cannot count in place, the general path takes the step.
            if (item.counter && count_in_place(vm, item.parts, 2)) continue;
            SourceResult<Value> value =
                item.assignment
                    ? vm::eval_as_step(*item.expr.node, vm,
                                       [&]() { return apply_assignment(*item.expr.node, vm, item.parts); })
                    : vm::eval_expr(item.expr, vm);
            if (value.is_err()) return err(std::move(value).error());
            MORLA_TRY_ASSIGN(const bool done,
                             join_code_value(vm, output, std::move(value).value(), *item.child));
            if (done) break;
        }
        if (set_aside) vm.flow = std::move(set_aside);
        return output;
    });
}

bool count_lone_counter(const CodePlan& plan, Vm& vm, CountedAt* at) noexcept {
    // The block's step, the assignment's and its operand's: nothing else of
    // the block can tell (a counter makes no value, raises no event and
    // binds nothing), and where the counter takes its general path the
    // block does.
    return plan.count == 1 && plan.items[0].counter && count_in_place(vm, plan.items[0].parts, 3, at);
}

// Meant to follow a successful `count_lone_counter` with the same plan, whose pointers it reuses.
// An empty result means that the range is used up; otherwise the returned number was taken from
// the range but not counted, and the caller has to run the block for it.
std::optional<std::int64_t> count_lone_counter_over(const CodePlan& plan, const CountedAt& at, Value& binding,
                                                    call::CountedRange& range) noexcept {
    // What `count_in_place` checked of the two bindings still holds but
    // their values' kinds (the lookups would find them again, untraced,
    // without a deprecation), which `add_in_place` checks. The depth stays
    // the same, so only the step bound can stop the counts: their steps
    // are taken together at the end. The numbers come from a copy that the
    // writes into the values cannot reach, so that they stay in registers.
    call::CountedRange numbers = range;
    const BinOp op = plan.items[0].parts.op;
    // Three steps per count, as in `count_lone_counter`. If there is room for two counts and the
    // range gives 1, 2, 3, then `x += i` from 0 leaves `x` at 3 and returns 3 as the number still
    // to be run.
    const std::uint64_t room = vm::leaf_step_room(3);
    std::uint64_t counts = 0;
    std::optional<std::int64_t> rest;
    while ((rest = numbers.take()) && counts < room) {
        // The binding is written before the addition because the right operand may be that very
        // binding, as in `x += i` in a loop over `i`.
        vm::set_int_in_place(binding, *rest);
        if (!add_in_place(*at.place, *at.right, op)) break;
        ++counts;
    }
    // A failed addition is not part of `counts`, so its steps are left for the general path to
    // take.
    vm::take_repeated_leaf_steps(3, counts);
    // Written back so that the caller's range continues after the last number taken, including one
    // that is returned uncounted.
    range = numbers;
    return rest;
}

SourceResult<Value> eval_field_access(const SyntaxNode& node, Vm& vm) {
    MORLA_TRY_ASSIGN(Value target, chain::eval_operand(ast::first_expr_child(node), vm));
    return eval_field_access(node, std::move(target), vm);
}

SourceResult<Value> eval_field_access(const SyntaxNode& node, Value target, Vm& vm) {
    // The target is the first expression child and may itself be an identifier. In `a.b` the field
    // is therefore the last identifier, not the first.
    const SyntaxNode& field = ast::last_ident_child(node);
    return field_access_or_style(vm, std::move(target), node_text(field).view(), node_span(field));
}

SourceResult<Value> field_access_or_style(Vm& vm, Value target, std::string_view field, Span field_span) {
    // The error is kept, not returned at once. It is reported at the end if the style chain cannot
    // supply the field either.
    morla_library::diag::StrResult<Value> found = access::field_access(target, field, vm.engine, field_span);
    if (found.is_ok()) return std::move(found).value();
    // A field of an element function reads the value the style chain gives
    // it, inside a context.
    if (target.is(ValueKind::Func) &&
        target.as_func().kind() == morla_library::foundations::func::FuncKind::Element && field != "label") {
        const morla_library::foundations::content::ElementRecord& elem = target.as_func().element_record();
        // Both the lookup function and its result may be absent. Either way no record is found and
        // the original error stands.
        const std::optional<std::uint8_t> index = elem.field_index ? elem.field_index(field) : std::nullopt;
        const morla_library::foundations::content::FieldRecord* record = index ? elem.field(*index) : nullptr;
        if (record && record->from_styles) {
            auto styles = morla_library::foundations::context::tracked_context_styles(vm.context);
            const morla_library::foundations::styles::StyleChain chain =
                styles.is_ok() ? styles.value() : morla_library::foundations::styles::StyleChain();
            // The field is read even without a context, from an empty style chain, to learn
            // whether styles can supply it at all. If they can, the missing context is the real
            // problem and its error is returned in place of the field error; the value read that
            // way is not used.
            if (std::optional<Value> v = record->from_styles(chain)) {
                if (styles.is_ok()) return std::move(*v);
                return err(error_at_span_list_lib(field_span, std::move(styles).error()));
            }
        }
    }
    return err(error_at_span_list(field_span, std::move(found).error()));
}

}  // namespace morla_eval::code
