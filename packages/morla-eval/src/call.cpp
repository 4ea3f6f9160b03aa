// Call expressions and argument lists.
#include "morla_eval/call.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>

#include "morla_eval/access.hpp"
#include "morla_eval/chain.hpp"
#include "morla_eval/code.hpp"
#include "morla_eval/lib.hpp"
#include "morla_eval/methods.hpp"
#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::call {

using morla_library::diag::concat;
using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::diag::HintedString;
using morla_library::foundations::Array;
using morla_library::foundations::ValueKind;
using morla_library::foundations::args::Arg;
using morla_library::foundations::dict::Dict;
using morla_library::foundations::scope::Binding;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_full_text;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;
namespace ast = morla_syntax::ast;
namespace ty = morla_library::foundations::ty;

namespace {

// Whether evaluating the expression only reads variables: a name, a
// literal, or an operator other than an assignment on those.
bool reads_only(Expr e) noexcept {
    // These kinds have no subexpression that could run a call or an assignment.
    const auto leaf = [](ExprKind k) {
        return k == ExprKind::Ident || k == ExprKind::Int || k == ExprKind::Float || k == ExprKind::Bool ||
               k == ExprKind::None || k == ExprKind::Auto || k == ExprKind::Str || k == ExprKind::Numeric;
    };
    if (leaf(e.kind)) return true;
    // Operands must be leaves themselves, so the test goes one level deep: `a + 1` passes, while
    // `a + b + c` does not because its left side is again a binary expression. A false answer only
    // costs the shortcut, never correctness.
    if (e.kind != ExprKind::Binary) return false;
    const ast::BinaryParts parts = ast::binary_parts(*e.node);
    return !code::is_assignment(parts.op) && leaf(parts.lhs.kind) && leaf(parts.rhs.kind);
}

// The same of a call's argument list, found from the call; judges whether
// the arguments only read variables.
vm::DecodedExprs decode_call_positional_args(const SyntaxNode& call) noexcept {
    // Takes the call node, whereas decode_positional_args takes the argument list. An empty list
    // counts as reading only. When the arguments do not fit, `exprs` holds just a prefix and
    // reads_only says nothing about the rest, so callers test `fits` as well.
    vm::DecodedExprs d = decode_positional_args(ast::func_call_args(call));
    d.reads_only = std::all_of(d.exprs, d.exprs + d.count, &reads_only);
    return d;
}

// Has the untyped signature that the trace code expects for a callback. The pointer must be to the
// engine's tracked world, which is what add_call_trace passes along with this function.
std::optional<morla_library::diag::SpanRange> range_of(const void* world,
                                                       morla_library::diag::WideSpan span) {
    return spanned_byte_range(*static_cast<const morla_library::engine::TrackedWorld*>(world), span);
}

// The error for a field access in callee position whose value is no
// method of the target.
DiagnosticList not_a_method(Vm& vm, const SyntaxNode& callee, std::string_view field, const Value& target,
                            bool in_math) {
    // Content is described by the name of its element, other values by the long name of their
    // type, so the message names what the user wrote.
    const bool is_content = target.is(ValueKind::Content);
    const std::string_view kind = is_content ? "element" : "type";
    const std::string_view name = is_content ? target.as_content().elem().name
                                             : morla_library::foundations::value_type(target).long_name;
    const Span span = node_span(callee);
    // The field is read only to choose the message. If that fails too, the name does not exist at
    // all and the error is a missing method; otherwise there is a value, and the hints explain how
    // to reach it.
    morla_library::diag::StrResult<Value> found = access::field_access(target, field, vm.engine, span);
    if (found.is_err()) {
        if (!is_content)
            return methods::missing_method(morla_library::foundations::value_type(target), field, span);
        return error_at_span_list(span, concat({"element ", name, " has no method `", field, "`"}));
    }
    const bool is_dict = target.is(ValueKind::Dict);
    const bool is_args = target.is(ValueKind::Args);
    Diagnostic d = Diagnostic::error(
        span, is_dict   ? CompactStr("cannot directly call dictionary keys as functions")
              : is_args ? CompactStr("cannot directly call named argument fields as functions")
                        : concat({"`", field, "` is not a valid method for ", kind, " `", name, "`"}));
    // The callee's source text is quoted in the hints, so they show code that can be copied.
    const std::string text = node_full_text(callee).to_string();
    // For a function stored under `d.f` the hint reads `(d.f)(..)`, or `#(d.f)(..)` in math. The
    // parentheses make the callee something other than a field access, so it is evaluated as an
    // ordinary value and then called.
    if (found.value().is(ValueKind::Func)) {
        morla_library::diag::diagnostic_push_hint(
            d, concat({"to call the stored function, ", in_math ? "use code mode and " : "",
                       "wrap the field access in parentheses: `", in_math ? "#" : "", "(", text, ")(..)`"}));
    } else if (in_math) {
        morla_library::diag::diagnostic_push_hint(d, "try adding a space before the parentheses");
    } else {
        morla_library::diag::diagnostic_push_hint(d,
                                                  concat({"to access the `", field, "` ",
                                                          is_dict   ? "key"
                                                          : is_args ? "argument"
                                                                    : "field",
                                                          ", remove the function arguments: `", text, "`"}));
    }
    // Explains the rule behind the error for the two kinds whose field names are chosen by the
    // user. It comes as an extra hint after the one on how to fix the call.
    if (is_dict) {
        morla_library::diag::diagnostic_push_hint(
            d,
            "dictionary keys cannot be used with method syntax as keys could conflict with built-in method "
            "names");
    } else if (is_args) {
        morla_library::diag::diagnostic_push_hint(
            d,
            "named arguments cannot be used with method syntax as argument names could conflict with "
            "built-in method names");
    }
    return morla_library::diag::diagnostic_list_of(std::move(d));
}

// Adds one positional argument per item of an array, moved out when the
// array is not shared.
void spread_array(Args& args, Value&& value, Span span) {
    // All resulting arguments carry the span of the spread, since single items have no source
    // position of their own here.
    Array& items = value.as_array();
    args.items.reserve(items.size());
    // Moving is allowed only without other holders of the storage; otherwise they would see
    // emptied items.
    if (items.is_unique()) {
        for (Value& v : items.make_mut()) args.items.push_back(Arg{std::nullopt, std::move(v), span, span});
    } else {
        for (const Value& v : items) args.items.push_back(Arg{std::nullopt, v, span, span});
    }
}

// Each key becomes the name of an argument, so `..(a: 1)` acts like `a: 1`. Names already in the
// list are neither looked up nor replaced.
void spread_dict(Args& args, const Dict& dict, Span span) {
    args.items.reserve(dict.size());
    for (const auto& [key, v] : dict) args.items.push_back(Arg{key, v, span, span});
}

}  // namespace

// Adds to the errors that they arose inside a call at `call_span`. A function without a name gets
// its own trace kind, so the empty string passed along with it is not taken for a name.
DiagnosticList add_call_trace(const vm::Engine& engine, DiagnosticList errors,
                              std::optional<std::string_view> name, Span call_span) {
    using morla_library::diag::TraceKind;
    return morla_library::diag::diagnostics_with_trace(
        std::move(errors), name ? TraceKind::FunctionCall : TraceKind::FunctionCallUnnamed,
        name ? CompactStr(*name) : CompactStr(), call_span, &range_of, &engine.world);
}

namespace {

// Evaluates the arguments and makes sure that they have a position: a detached span from the
// argument list is replaced by that of the whole call.
SourceResult<Args> eval_call_args(const SyntaxNode& call, Vm& vm) {
    MORLA_TRY_ASSIGN(Args args, eval_args(ast::func_call_args(call), vm));
    if (args.span.is_detached()) args.span = node_span(call);
    return args;
}

// The function of the callee of `call` where it is a variable, read in
// place as `vm::eval_expr` and the call would read it (but for its step):
// one whose binding is cached or framed, without a deprecation, whose span
// neither would change (one it has, or the detached span of both nodes).
// Null otherwise.
const Func* callee_in_place(Expr callee, const SyntaxNode& call, const Vm& vm) noexcept {
    // When tracing is on the ordinary path must be taken, because reading the variable in place
    // would bypass the evaluation that records values.
    if (callee.kind != ExprKind::Ident || vm.traced_span) return nullptr;
    // The cached binding is tried first and the frame only if there is none. A deprecated binding
    // is refused below, as its warning has to be issued by the normal lookup.
    const Binding* b = vm.cached_binding(*callee.node, false);
    if (!b && vm.has_frame()) b = vm.framed_binding(*callee.node);
    if (!b || b->deprecation || !b->value.is(ValueKind::Func)) return nullptr;
    const Func& func = b->value.as_func();
    const Span span = func.span();
    // A function with a detached span would normally be given one from the callee or the call.
    // That cannot be done to a function read in place, so it qualifies only if both nodes are
    // detached too and nothing would change.
    if (span.is_detached() && (node_span(*callee.node) != span || node_span(call) != span)) return nullptr;
    return &func;
}

// The rest of a call whose callee (not a field access) has been evaluated.
SourceResult<Value> call_callee_value(const SyntaxNode& node, Expr callee, Value callee_value, Vm& vm) {
    // A function, the commonest callee, without the cast.
    if (callee_value.is(ValueKind::Func)) {
        Func& func = callee_value.as_func();
        // The short path needs a closure with an in-order record and exactly as many plain
        // positional arguments as it has positional parameters. With one too many or too few, or
        // with a named or spread argument, the general path below builds an argument list and
        // handles the call.
        if (const ClosureRecord* record = in_order_record(func, vm)) {
            if (const vm::DecodedExprs plain = vm.decoded_exprs<&decode_call_positional_args>(node);
                plain.fits && plain.count == record->positional_params()) {
                // Moved out because the function is called from a local here, and its span may
                // have to be set first.
                Func taken = std::move(func);
                // The emptied function holds nothing: made none in place,
                // without a drop.
                std::construct_at(&callee_value);
                if (taken.span().is_detached()) taken = std::move(taken).spanned(node_span(node));
                return call_closure_in_order(node, taken, *record, plain, vm);
            }
        }
        MORLA_TRY_ASSIGN(Args args, eval_call_args(node, vm));
        return call_func_at(vm, std::move(func), std::move(args), node_span(node));
    }
    // Other values may still convert to a function. The conversion comes before the arguments are
    // evaluated, so a callee that cannot be called is reported without running their side effects.
    auto func = morla_library::foundations::func::func_from_value(std::move(callee_value));
    if (func.is_err()) {
        return err(error_at_span_list_lib(node_span(*callee.node),
                                          vm::std_shadow_hint(vm, callee, std::move(func).error())));
    }
    MORLA_TRY_ASSIGN(Args args, eval_call_args(node, vm));
    return call_func_at(vm, std::move(func).value(), std::move(args), node_span(node));
}

// The numbers of `range` for arguments of the plain forms (one or two
// integers, an integer `step` that is not zero, a boolean `inclusive`, each
// once); none for anything else, which the function itself then reads.
std::optional<CountedRange> plain_range(const Args& args) {
    std::int64_t bounds[2] = {0, 0};
    // Counts the unnamed arguments and also serves as the index into `bounds`, which has room for
    // two.
    std::size_t positional = 0;
    std::optional<std::int64_t> step;
    std::optional<bool> inclusive;
    for (const Arg& a : args.items) {
        if (!a.name) {
            // Tested before the write, so a third positional argument cannot overrun `bounds`.
            if (positional == 2 || !a.value.is(ValueKind::Int)) return std::nullopt;
            bounds[positional++] = a.value.as_int();
        } else if (a.name->view() == "step" && !step && a.value.is(ValueKind::Int) && a.value.as_int() != 0) {
            // The condition also asks that no step was seen yet, so a repeated `step`, like a zero
            // one, falls through to the last branch and is left to the function itself.
            step = a.value.as_int();
        } else if (a.name->view() == "inclusive" && !inclusive && a.value.is(ValueKind::Bool)) {
            inclusive = a.value.as_bool();
        } else {
            return std::nullopt;
        }
    }
    // A call without bounds is declined, so that the function reports the missing argument in its
    // own words.
    if (positional == 0) return std::nullopt;
    // A single bound is the end and the start is then 0. So `range(5)` gives start 0, end 5, step
    // 1, and `range(2, 8, step: 3)` gives start 2, end 8, step 3, both exclusive.
    const std::int64_t start = positional == 2 ? bounds[0] : 0;
    const std::int64_t end = positional == 2 ? bounds[1] : bounds[0];
    return CountedRange(start, end, step.value_or(1), inclusive.value_or(false));
}

// Compares the identity of the native record and not the name in the source. An alias of the
// function is therefore recognised, and a user variable called `range` that holds something else
// is not.
bool is_range_func(const Value& v) {
    return v.is(ValueKind::Func) &&
           v.as_func().kind() == morla_library::foundations::func::FuncKind::Native &&
           &v.as_func().native_record() == &morla_library::foundations::array::kArrayRange;
}

}  // namespace

// Evaluates what a loop runs over without building the array of a plain range. If `counted` is set
// on return, the returned empty array is only a placeholder and the caller must iterate over the
// numbers. On paths that never reach a range call `counted` is not touched, so it should be empty
// on entry.
SourceResult<Value> eval_iterable(Expr iterable, Vm& vm, std::optional<CountedRange>& counted) {
    // Anything but a call goes to the normal evaluator, as does everything while tracing, so that
    // traced values are still recorded.
    if (iterable.kind != ExprKind::FuncCall || vm.traced_span) return vm::eval_expr(iterable, vm);
    const SyntaxNode& node = *iterable.node;
    const Expr callee = ast::first_expr_child(node);
    if (callee.kind != ExprKind::Ident) return vm::eval_expr(iterable, vm);
    // The steps of `eval_expr` and `eval_func_call` for this call, up to
    // where the array would be built.
    vm::DepthGuard depth;
    // This function handles the call itself instead of going through the dispatcher, so it has to
    // apply both limits, nesting and call depth, on its own.
    if (depth.exceeded()) return err(vm::depth_exceeded_error(node_span(node)));
    if (auto limit = morla_library::engine::call_depth_check(vm.engine.route); limit.is_err()) {
        return err(error_at_span_list_lib(node_span(node), std::move(limit).error()));
    }
    MORLA_TRY_ASSIGN(Value callee_value, vm::eval_expr(callee, vm));
    // The callee is already evaluated at this point. Its value is passed on, since evaluating the
    // expression again would repeat its effects.
    if (!is_range_func(callee_value)) return call_callee_value(node, callee, std::move(callee_value), vm);
    MORLA_TRY_ASSIGN(Args args, eval_call_args(node, vm));
    // plain_range only reads the arguments, so when it declines they are still whole for the real
    // call below and need no second evaluation.
    if ((counted = plain_range(args))) return Value::from_array({});
    return call_func_at(vm, callee_value.as_func(), std::move(args), node_span(node));
}

namespace {

// A method call (or a call of a member) whose target has been evaluated;
// `early_args` are the arguments when they were evaluated first.
SourceResult<Value> call_field(const SyntaxNode& node, const SyntaxNode& access, Value target,
                               std::optional<Args> early_args, Vm& vm) {
    const Expr target_expr = ast::first_expr_child(access);
    const SyntaxNode& field_node = ast::last_ident_child(access);
    const std::string_view field = node_text(field_node).view();
    // Resolved before the arguments are evaluated, unless they came in early, so an unknown method
    // is reported before any argument runs.
    MORLA_TRY_ASSIGN(FieldCall resolved,
                     resolve_field_call(vm, access, field, node_span(field_node), std::move(target), false));
    if (resolved.kind == FieldCall::Kind::NotCallable) {
        return err(error_at_span_list(node_span(access), resolved.message.message()));
    }
    Args args;
    if (early_args) {
        args = std::move(*early_args);
    } else {
        MORLA_TRY_ASSIGN(args, eval_call_args(node, vm));
    }
    // A method found in a scope takes its receiver as the first positional argument: `x.f(1)` is
    // called as `f(x, 1)`. A function that is merely a member, say of a module, gets the written
    // arguments alone.
    if (resolved.kind == FieldCall::Kind::Method) {
        morla_library::foundations::args::args_push(args, 0, node_span(*target_expr.node),
                                                    std::move(resolved.target));
    }
    return call_func_at(vm, std::move(*resolved.func), std::move(args), node_span(node));
}

// The mutating methods run on the place that holds the collection.
SourceResult<Value> call_place_method(const SyntaxNode& node, const SyntaxNode& access, Vm& vm) {
    const Span span = node_span(node);
    const std::string_view field = node_text(ast::last_ident_child(access)).view();
    // The arguments run before the place is looked up. Evaluating them can modify variables, so a
    // pointer into a collection obtained earlier might no longer be valid when it is used.
    MORLA_TRY_ASSIGN(Args args, eval_call_args(node, vm));
    MORLA_TRY_ASSIGN(Value * place, access::access_mut(ast::first_expr_child(access), vm));
    // An array takes every method that gets here through the in-place path, a dictionary only the
    // mutating ones. Other values go on as a copy to the ordinary method call.
    if (place->is(ValueKind::Array) || (place->is(ValueKind::Dict) && methods::is_mutating_method(field))) {
        SourceResult<Value> result = methods::call_method_mut(*place, field, std::move(args), span);
        if (result.is_err()) return err(add_call_trace(vm, std::move(result).error(), field, span));
        return result;
    }
    // Hands over the arguments evaluated above; call_field would otherwise run them a second time.
    return call_field(node, access, *place, std::move(args), vm);
}

}  // namespace

// Names the expression to evaluate before the call proper: the target of a method call, or else
// the callee itself. nullopt means that the method works on a place, which must not be evaluated
// to a value first because the change would then hit a copy.
std::optional<Expr> func_call_operand(const SyntaxNode& node) {
    const Expr callee = ast::first_expr_child(node);
    if (callee.kind != ExprKind::FieldAccess) return callee;
    if (methods::is_place_method(node_text(ast::last_ident_child(*callee.node)).view())) return std::nullopt;
    return ast::first_expr_child(*callee.node);
}

// Kept apart from the call so that the limit can be checked before the operand is evaluated.
// nullopt means that the depth is within bounds.
std::optional<DiagnosticList> func_call_depth_error(const SyntaxNode& node, const vm::Engine& engine) {
    auto depth = morla_library::engine::call_depth_check(engine.route);
    if (depth.is_ok()) return std::nullopt;
    return error_at_span_list_lib(node_span(node), std::move(depth).error());
}

// Finishes a call whose operand is known. `operand` must be the value of the expression that
// func_call_operand returned for this node, and calls for which it returned nullopt do not belong
// here. The depth is not checked again.
SourceResult<Value> eval_func_call_with(const SyntaxNode& node, Value operand, Vm& vm) {
    const Expr callee = ast::first_expr_child(node);
    if (callee.kind != ExprKind::FieldAccess) return call_callee_value(node, callee, std::move(operand), vm);
    return call_field(node, *callee.node, std::move(operand), std::nullopt, vm);
}

SourceResult<Value> eval_func_call(const SyntaxNode& node, Vm& vm) {
    // Checked first, so that a call beyond the limit evaluates neither its callee nor its
    // arguments.
    if (std::optional<DiagnosticList> depth = func_call_depth_error(node, vm)) return err(std::move(*depth));
    // A callee that is no field access, decoded once.
    if (const Expr callee = ast::first_expr_child(node); callee.kind != ExprKind::FieldAccess) {
        // A closure in a variable, called with arguments that only read
        // variables: nothing changes the variable during the call, which
        // uses its function in place (no count taken). The callee's step is
        // taken as the dispatcher takes it.
        if (const Func* func = callee_in_place(callee, node, vm)) {
            if (const ClosureRecord* record = in_order_record(*func, vm)) {
                // The steps are taken last in the condition, so none are taken for a call that
                // fails an earlier test. If any part is false, control falls through to the
                // general path, which evaluates the callee normally.
                if (const vm::DecodedExprs plain = vm.decoded_exprs<&decode_call_positional_args>(node);
                    plain.fits && plain.reads_only && plain.count == record->positional_params() &&
                    vm::take_leaf_steps())
                    return call_closure_in_order(node, *func, *record, plain, vm);
            }
        }
        MORLA_TRY_ASSIGN(Value v, chain::eval_operand(callee, vm));
        return call_callee_value(node, callee, std::move(v), vm);
    }
    const std::optional<Expr> operand = func_call_operand(node);
    // Place methods leave here before anything is evaluated; call_place_method itself decides the
    // order of arguments and target.
    if (!operand) return call_place_method(node, *ast::first_expr_child(node).node, vm);
    MORLA_TRY_ASSIGN(Value v, chain::eval_operand(*operand, vm));
    return eval_func_call_with(node, std::move(v), vm);
}

// Looks up `field` in callee position: first in the scope of the target's type, then for content
// in the scope of its element. Only if both have nothing do symbols, functions, types and modules
// fall back to plain field access. Scope entries therefore win over members of the same name.
SourceResult<FieldCall> resolve_field_call(Vm& vm, const SyntaxNode& callee, std::string_view field,
                                           Span field_span, Value target, bool in_math) {
    const ty::TypeRecord& type = morla_library::foundations::value_type(target);
    const Binding* binding = ty::type_scope(type).get(field);
    if (!binding && target.is(ValueKind::Content))
        binding = target.as_content().elem().scope_ref().get(field);
    Value callee_value;
    bool method = false;
    if (binding) {
        // The warning is issued on lookup, hence also when the call itself fails later.
        if (binding->deprecation) {
            morla_library::diag::warn_with_hints(
                vm.engine, field_span,
                morla_library::foundations::scope::binding_deprecation_messages(*binding->deprecation));
        }
        callee_value = binding->value;
        method = true;
    } else if (target.is(ValueKind::Symbol) || target.is(ValueKind::Func) || target.is(ValueKind::Type) ||
               target.is(ValueKind::Module)) {
        auto found = access::field_access(target, field, vm.engine, field_span);
        if (found.is_err()) return err(error_at_span_list(field_span, std::move(found).error()));
        callee_value = std::move(found).value();
    } else {
        // For the remaining kinds, dictionaries included, a stored field is deliberately not
        // called; not_a_method works out which explanation fits.
        return err(not_a_method(vm, callee, field, target, in_math));
    }
    vm::trace_if_traced(vm, node_span(callee), callee_value);
    FieldCall out;
    // Converts from a copy-preserving argument: `callee_value` is not moved here because the
    // failing branch still returns it.
    auto func = morla_library::foundations::func::func_from_value(callee_value);
    // Not an error at this level: the caller gets the value and the message and decides.
    // call_field turns it into an error.
    if (func.is_err()) {
        out.kind = FieldCall::Kind::NotCallable;
        // In this case `target` holds the member that was found and not the value it was looked up
        // on.
        out.target = std::move(callee_value);
        out.message = std::move(func).error();
        return out;
    }
    out.kind = method ? FieldCall::Kind::Method : FieldCall::Kind::Function;
    out.func = std::move(func).value();
    // The receiver is handed back only for methods, whose caller inserts it as an argument. For a
    // plain member function it is dropped.
    if (method) out.target = std::move(target);
    return out;
}

// Gathers the expressions of a purely positional list so that they can be reused without decoding
// the children again. `fits` stays false on every early return; the collected expressions are then
// incomplete and must not be used.
vm::DecodedExprs decode_positional_args(const SyntaxNode& args_node) noexcept {
    vm::DecodedExprs d;
    for (const SyntaxNode& child : node_children(args_node)) {
        const SyntaxKind kind = node_kind(child);
        if (kind == SyntaxKind::Named || kind == SyntaxKind::Spread) return d;
        const std::optional<Expr> expr = ast::expr_from_node(child);
        // Children without an expression, such as commas and parentheses, are passed over.
        if (!expr) continue;
        // The bound is tested only when a further expression turns up, so a list of exactly
        // kDecodedExprs arguments still fits.
        if (d.count == vm::kDecodedExprs) return d;
        d.exprs[d.count++] = *expr;
    }
    d.fits = true;
    return d;
}

// Evaluates the arguments from left to right, stopping at the first error. The short path covers
// small positional lists and the loop below the rest; both must give an argument the same spans
// and order.
SourceResult<Args> eval_args(const SyntaxNode& args_node, Vm& vm) {
    if (const vm::DecodedExprs plain = vm.decoded_exprs<&decode_positional_args>(args_node); plain.fits) {
        // As the general loop below, without decoding the children again.
        Args args;
        // The storage comes from lists that call_func_at has given back. An empty list asks for
        // none.
        if (plain.count > 0) args.items = take_arg_storage(plain.count);
        for (std::size_t i = 0; i < plain.count; ++i) {
            MORLA_TRY_ASSIGN(Value v, vm::eval_expr(plain.exprs[i], vm));
            const Span span = node_span(*plain.exprs[i].node);
            args.items.push_back(Arg{std::nullopt, std::move(v), span, span});
        }
        return args;
    }
    const std::span<const SyntaxNode> children = node_children(args_node);
    Args args;
    // Arguments are separated by commas (a trailing content block has none
    // before it): room for every argument without decoding each child twice.
    args.items.reserve(children.size() / 2 + 1);
    for (const SyntaxNode& child : children) {
        switch (node_kind(child)) {
            case SyntaxKind::Named: {
                const SyntaxNode& name = ast::child_or_placeholder(child, SyntaxKind::Ident);
                // The value is the last expression of the child, because the name before it is an
                // identifier and could be read as an expression as well.
                const Expr value_expr = ast::last_expr_child(child);
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(value_expr, vm));
                // Two spans are kept: that of the value alone and that of the whole `name: value`
                // pair. A name given twice is appended twice here.
                args.items.push_back(
                    Arg{node_text(name), std::move(v), node_span(*value_expr.node), node_span(child)});
                continue;
            }
            case SyntaxKind::Spread: {
                const Span span = node_span(child);
                MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::first_expr_child(child), vm));
                switch (v.kind()) {
                    // Spreading none adds nothing, which allows an optional set of arguments to be
                    // spread without a test.
                    case ValueKind::None:
                        break;
                    case ValueKind::Array:
                        spread_array(args, std::move(v), span);
                        break;
                    case ValueKind::Dict:
                        spread_dict(args, v.as_dict(), span);
                        break;
                    case ValueKind::Args: {
                        // Copied one by one with their own names and spans, so errors about a
                        // forwarded argument still point to where it was first written.
                        const Args& spread = v.as_args();
                        args.items.reserve(spread.items.size());
                        for (const Arg& a : spread.items) args.items.push_back(a);
                        break;
                    }
                    default:
                        return err(error_at_span_list(
                            span,
                            concat({"cannot spread ", morla_library::foundations::value_type(v).long_name})));
                }
                continue;
            }
            default:
                break;
        }
        // Plain positional arguments, plus separators, which give no expression and are skipped.
        const std::optional<Expr> expr = ast::expr_from_node(child);
        if (!expr) continue;
        MORLA_TRY_ASSIGN(Value v, vm::eval_expr(*expr, vm));
        const Span span = node_span(child);
        args.items.push_back(Arg{std::nullopt, std::move(v), span, span});
    }
    return args;
}

// The common end of the calls that use an argument list. Missing positions are filled in a fixed
// order: the function takes the span of the call, and the arguments then take that of the
// function, so neither is detached if `span` is not.
SourceResult<Value> call_func_at(vm::Engine& engine, const vm::Context& context, Func func, Args args,
                                 Span span) {
    if (func.span().is_detached()) func = std::move(func).spanned(span);
    if (args.span.is_detached()) args.span = func.span();
    // Passed without a move, because the list is still needed afterwards for its storage.
    SourceResult<Value> result = func.call(engine, context, args);
    // The list a native function emptied serves the next call's arguments.
    give_back_arg_storage(args);
    // Comes after the storage has been given back, so a failed call returns its list too. The
    // trace uses the function's own name, if it has one, and the span of the call.
    if (result.is_err()) return err(add_call_trace(engine, std::move(result).error(), func.name(), span));
    return result;
}

}  // namespace morla_eval::call
