// Places for assignments and mutating methods, and field access on values.
#include "morla_eval/access.hpp"

#include <string>

#include "key_cast.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/methods.hpp"
#include "morla_library/foundations/collections/array_methods.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_syntax/node.hpp"

namespace morla_eval::access {

using morla_library::diag::concat;
using morla_library::diag::Diagnostic;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::foundations::Array;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;
using morla_library::foundations::args::Args;
using morla_library::foundations::func::Func;
using morla_library::foundations::func::FuncKind;
using morla_library::foundations::scope::Binding;
using morla_library::foundations::scope::BindingKind;
using morla_library::foundations::scope::Scope;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;
namespace ast = morla_syntax::ast;
namespace ty = morla_library::foundations::ty;

namespace {

// Serves two cases: a place whose base is not a variable, and a method that the type does have but
// that yields no place to write to.
DiagnosticList temporary_error(Span span) {
    return error_at_span_list(span, "cannot mutate a temporary value");
}

// Used only while resolving places, where the hint about `insert` makes sense; plain reads in
// `field_access` return the bare message without it.
DiagnosticList missing_key_error(std::string_view key, Span span) {
    Diagnostic d = Diagnostic::error(span, morla_library::diag::dict_missing_key(key));
    morla_library::diag::diagnostic_push_hint(d, "use `insert` to add or update values");
    return morla_library::diag::diagnostic_list_of(std::move(d));
}

// The key argument of `at` on a dictionary place.
struct KeyCast {
    using Output = Str;
    // `expect_positional<KeyCast>` in `item_place` uses this to turn the argument into a `Str`; a
    // value that cannot be a key comes back as an error with its hints.
    static morla_library::diag::HintedResult<Str> cast(Value&& v) {
        return detail::key_from_value(std::move(v));
    }
};

// A member of a function's, type's or module's scope.
Value member(const Binding& binding, morla_library::engine::Engine& engine, Span field_span) {
    // A deprecated binding only adds warnings to the engine; the access itself still succeeds and
    // yields the value.
    if (binding.deprecation) {
        morla_library::diag::warn_with_hints(
            engine, field_span,
            morla_library::foundations::scope::binding_deprecation_messages(*binding.deprecation));
    }
    return binding.value;
}

// A field of content: its label, or a field of its own element (a styled or
// sequence content is not looked through).
morla_library::diag::StrResult<Value> content_field(const Value& target, std::string_view field) {
    namespace content = morla_library::foundations::content;
    const content::Content& c = target.as_content();
    const content::ElementRecord& elem = c.elem();
    // `label` is handled before the element's own fields, so an element field of that name would
    // not be reached here. Content without a label gives the same error as an unknown field.
    if (field == "label") {
        if (std::optional<morla_utils::pico::PicoStr> label = c.label()) return Value::from_label(*label);
        return err(content::field_access_error(false, elem, field));
    }
    // `field_index` is tested first because an element may have no lookup function; such an
    // element is treated as having no fields besides the label.
    const std::optional<std::uint8_t> index = elem.field_index ? elem.field_index(field) : std::nullopt;
    const content::FieldRecord* record = index ? elem.field(*index) : nullptr;
    if (!record) return err(content::field_access_error(false, elem, field));
    if (record->get) {
        // An empty result means that the element knows the field but this content holds no value
        // for it. Control then falls through to the last error, which passes `true` to tell this
        // case apart from an unknown field.
        if (std::optional<Value> v = record->get(c)) return std::move(*v);
    }
    return err(content::field_access_error(true, elem, field));
}

}  // namespace

namespace {

// Whether a call is `at`, `first` or `last` on a target, whose result is a
// place inside the target's place.
bool is_item_call(const SyntaxNode& call_node) {
    // The test goes by method name alone, since the target's type is not known yet. `item_place`
    // checks later whether the value in the place really supports the method.
    const Expr callee = ast::first_expr_child(call_node);
    if (callee.kind != ExprKind::FieldAccess) return false;
    const std::string_view method = node_text(ast::last_ident_child(*callee.node)).view();
    return method == "at" || method == "first" || method == "last";
}

// One link of a place's chain: a field access, or an item call with its
// arguments.
struct PlaceLink {
    // Borrowed from the syntax tree, which must outlive the chain.
    const SyntaxNode* node;
    // Empty for a field access. `access_mut` chooses between `item_place` and `dict_place` with
    // `field_place` by this alone.
    std::optional<Args> args;
};

// Declared here because `access_mut` uses these three helpers before their definitions further
// down.
SourceResult<Dict*> dict_place(Value* place, Span target_span);
SourceResult<Value*> field_place(Dict* dict, const SyntaxNode& field_access);
SourceResult<Value*> item_place(Value* place, const SyntaxNode& call_node, Args args, Vm& vm);

}  // namespace

// On success the result points into the variable's own storage, or into a collection nested in it,
// and is not owned by the caller. It should be used before anything else can change that variable.
// For `x.a.at(0).b` the links are collected as `b`, `at(0)`, `a`, then resolved from `x` as `a`,
// `at(0)`, `b`.
SourceResult<Value*> access_mut(Expr expr, Vm& vm) {
    // A chain of field accesses and item calls (`x.a.at(0).b`) is walked
    // down in a loop, each call's arguments evaluated on the way (outermost
    // first), and its places are found on the way back up.
    std::vector<PlaceLink> links;
    // All arguments are evaluated in this descent, before any place is looked up. Arguments are
    // arbitrary expressions that may change variables, so a pointer taken earlier could be stale
    // by the time it is used.
    for (;;) {
        while (expr.kind == ExprKind::Parenthesized) expr = ast::first_expr_child(*expr.node);
        if (expr.kind == ExprKind::FieldAccess) {
            links.push_back({expr.node, std::nullopt});
            expr = ast::first_expr_child(*expr.node);
            continue;
        }
        if (expr.kind == ExprKind::FuncCall && is_item_call(*expr.node)) {
            MORLA_TRY_ASSIGN(Args args, call::eval_args(ast::func_call_args(*expr.node), vm));
            // Arguments without a position of their own take the call's span, so that errors about
            // them can still point into the source.
            if (args.span.is_detached()) args.span = node_span(*expr.node);
            links.push_back({expr.node, std::move(args)});
            // The inner step gets the callee, such as `x.at`, and the outer step gets its target
            // `x`, which is where the descent goes on.
            expr = ast::first_expr_child(*ast::first_expr_child(*expr.node).node);
            continue;
        }
        break;
    }
    Value* place = nullptr;
    if (expr.kind == ExprKind::Ident) {
        // A null result is no error here; it only means that the identifier has to go through the
        // full lookup.
        place = cached_place(expr, vm);
        if (!place) {
            MORLA_TRY_ASSIGN(place, access_ident_mut(*expr.node, vm));
        }
    } else {
        // The value is dropped, but evaluating it first lets an error inside the expression be
        // reported instead of the less helpful one about a temporary value.
        MORLA_TRY(vm::eval_expr(expr, vm));
        return err(temporary_error(node_span(*expr.node)));
    }
    // Counts down with an unsigned index, so three links are visited as 2, 1, 0. With no links the
    // body is skipped and the variable's own place is returned.
    for (std::size_t i = links.size(); i-- > 0;) {
        PlaceLink& link = links[i];
        if (link.args) {
            MORLA_TRY_ASSIGN(place, item_place(place, *link.node, std::move(*link.args), vm));
        } else {
            // The span is that of the link's target: if `.b` fails in `x.a.b` because `x.a` is not
            // a dictionary, the error points at `x.a`.
            MORLA_TRY_ASSIGN(Dict * dict,
                             dict_place(place, node_span(*ast::first_expr_child(*link.node).node)));
            MORLA_TRY_ASSIGN(place, field_place(dict, *link.node));
        }
    }
    return place;
}

SourceResult<Value*> access_ident_mut(const SyntaxNode& ident, Vm& vm) {
    // While a span is being traced, both this cache and the framed lookup below are skipped, so
    // the variable is found by name in the scopes.
    Binding* binding = vm.traced_span ? nullptr : vm.cached_binding(ident, true);
    // The kind has to be checked because captured bindings are remembered too. Those carry on to
    // the switch below, which reports why they are read-only.
    if (binding && binding->kind == BindingKind::Normal) return &binding->value;
    const Span span = node_span(ident);
    const std::string_view name = node_text(ident).view();
    // The value is traced as it stands before the mutation. A failed read is ignored at this
    // point, since the `get_mut` below looks up the same name and reports its own error.
    if (vm.traced_span && *vm.traced_span == span) {
        auto read = vm.scopes.get(name);
        if (read.is_ok()) vm::trace_value(vm, read.value()->value);
    }
    // Overwrites whatever the cache gave, then falls back to a lookup by name if there is no
    // framed binding.
    if (binding = vm.traced_span ? nullptr : vm.framed_binding(ident); !binding) {
        auto found = vm.scopes.get_mut(name);
        if (found.is_err()) return err(error_at_span_list_lib(span, std::move(found).error()));
        binding = found.value();
    }
    // Happens before the kind is examined, so a read-only binding is remembered as well.
    vm.remember_binding(ident, name, binding, true);
    switch (binding->kind) {
        case BindingKind::Normal:
            return &binding->value;
        case BindingKind::CapturedByClosure:
            return err(error_at_span_list(
                span, "variables from outside the function are read-only and cannot be modified"));
        case BindingKind::CapturedByContext:
            break;
    }
    return err(error_at_span_list(
        span, "variables from outside the context expression are read-only and cannot be modified"));
}

// Resolves only the target of the access and does not look up the last field. For `x.a.b`, `x.a`
// must already hold a dictionary, while `b` may be absent, which leaves the caller free to insert
// it.
SourceResult<Dict*> access_dict_mut(const SyntaxNode& field_access, Vm& vm) {
    const Expr target = ast::first_expr_child(field_access);
    MORLA_TRY_ASSIGN(Value * place, access_mut(target, vm));
    return dict_place(place, node_span(*target.node));
}

namespace {

// The dictionary in a place whose fields are written, or the error at the
// target for other values.
SourceResult<Dict*> dict_place(Value* place, Span span) {
    if (place->is(ValueKind::Dict)) return &place->as_dict();
    const ty::TypeRecord& type = morla_library::foundations::value_type(*place);
    // Non-dictionaries fall into three groups, each with its own message: kinds whose fields
    // cannot be mutated, types whose fields are not yet mutable, and everything else, which is
    // reported as having no accessible fields.
    switch (place->kind()) {
        case ValueKind::Symbol:
        case ValueKind::Content:
        case ValueKind::Func:
        case ValueKind::Args:
        case ValueKind::Module:
            return err(error_at_span_list(span, concat({"cannot mutate fields on ", type.long_name})));
        default:
            break;
    }
    // Stroke and alignment are recognised by the address of their type record rather than by value
    // kind, so this relies on `value_type` returning those very records.
    if (place->is(ValueKind::Length) || place->is(ValueKind::Relative) || place->is(ValueKind::Version) ||
        &type == &ty::kStrokeType || &type == &ty::kAlignmentType) {
        Diagnostic d =
            Diagnostic::error(span, concat({"fields on ", type.long_name, " are not yet mutable"}));
        morla_library::diag::diagnostic_push_hint(
            d, concat({"try creating a new ", type.long_name, " with the updated field value instead"}));
        return err(morla_library::diag::diagnostic_list_of(std::move(d)));
    }
    return err(error_at_span_list(span, concat({type.long_name, " does not have accessible fields"})));
}

SourceResult<Value*> field_place(Dict* dict, const SyntaxNode& field_access) {
    const std::string_view key = node_text(ast::last_ident_child(field_access)).view();
    // `contains` is asked first so that mutable access to the map is requested only for a key that
    // exists. A missing key is an error and is never inserted.
    Value* value = dict->contains(key) ? dict->map_mut().get_mut(key) : nullptr;
    if (!value) return err(missing_key_error(key, node_span(field_access)));
    return value;
}

// The item that `at`, `first` or `last` names in the collection in a place.
SourceResult<Value*> item_place(Value* place, const SyntaxNode& call_node, Args args, Vm& vm) {
    const Span span = node_span(call_node);
    const std::string_view method =
        node_text(ast::last_ident_child(*ast::first_expr_child(call_node).node)).view();
    // Every failure below goes through this helper, so errors from the method carry a trace entry
    // with its name and the call's span.
    auto fail = [&](DiagnosticList errors) -> SourceResult<Value*> {
        return err(call::add_call_trace(vm, std::move(errors), method, span));
    };
    Value* out = nullptr;
    // `is_item_call` admits just three names, so an array that does not take this branch is
    // certain to be handling `at` in the next one.
    if (place->is(ValueKind::Array) && method != "at") {
        Array& array = place->as_array();
        // Has to come before `front` and `back`, which are undefined on an empty span.
        if (array.empty()) return fail(error_at_span_list(span, "array is empty"));
        std::span<Value> items = array.make_mut();
        out = method == "first" ? &items.front() : &items.back();
    } else if (place->is(ValueKind::Array)) {
        auto index =
            morla_library::foundations::args::expect_positional<morla_library::foundations::args::I64Cast>(
                args, "index");
        if (index.is_err()) return fail(std::move(index).error());
        auto item = morla_library::foundations::array::array_at_checked(place->as_array(), index.value());
        if (item.is_err()) return fail(error_at_span_list_lib(span, std::move(item).error()));
        out = item.value();
    } else if (place->is(ValueKind::Dict) && method == "at") {
        auto key = morla_library::foundations::args::expect_positional<KeyCast>(args, "key");
        if (key.is_err()) return fail(std::move(key).error());
        Dict& dict = place->as_dict();
        if (!dict.contains(key.value().view())) return fail(missing_key_error(key.value().view(), span));
        out = dict.map_mut().get_mut(key.value().view());
    } else {
        // Reached for example by `first` on a dictionary, or by `at` on a value that is neither an
        // array nor a dictionary.
        return fail(
            temporary_or_missing_method(morla_library::foundations::value_type(*place), method, span));
    }
    // Rejects arguments that were not consumed: `x.at(0, 1)` takes 0 as the index and fails on the
    // 1. Since this comes last, an empty array or a bad index is reported ahead of surplus
    // arguments.
    auto finished = args.finish();
    if (finished.is_err()) return fail(std::move(finished).error());
    return out;
}

}  // namespace

DiagnosticList temporary_or_missing_method(const ty::TypeRecord& type, std::string_view method, Span span) {
    // Only the presence of the name in the type's scope is checked. If it is there, the method
    // exists but its result is not a place; otherwise the error is about a missing method.
    if (ty::type_scope(type).contains(method)) return temporary_error(span);
    return methods::missing_method(type, method, span);
}

// Reads a field and returns a value, not a place. Errors are plain messages without a position,
// which the caller has to attach; `field_span` is used here only for warnings.
morla_library::diag::StrResult<Value> field_access(const Value& target, std::string_view field,
                                                   morla_library::engine::Engine& engine, Span field_span) {
    switch (target.kind()) {
        case ValueKind::Symbol: {
            auto applied =
                morla_library::foundations::symbol::symbol_apply_modifier(target.as_symbol(), field);
            if (applied.is_err()) return err(std::move(applied).error());
            // A modifier can succeed and still carry a warning, so the warning is emitted and the
            // symbol returned all the same.
            if (applied.value().warning) {
                morla_library::diag::warn_with_hints(
                    engine, field_span, morla_library::diag::HintedString(*applied.value().warning));
            }
            return Value::from_symbol(std::move(applied.value().symbol));
        }
        case ValueKind::Version: {
            auto component = target.as_version().component(field);
            if (component.is_ok()) return std::move(component).value();
            return err(component.error().message());
        }
        case ValueKind::Content:
            return content_field(target, field);
        case ValueKind::Dict: {
            const Value* v = target.as_dict().get(field);
            if (v) return *v;
            return err(morla_library::diag::dict_missing_key(field));
        }
        case ValueKind::Func: {
            // Wrappers are removed first, so the kind check, the scope and the name in the error
            // all belong to the innermost function.
            const Func& func = target.as_func().innermost();
            if (func.kind() == FuncKind::Closure || func.kind() == FuncKind::Plugin) {
                return err(CompactStr("cannot access fields on user-defined functions"));
            }
            const Scope* scope = func.scope();
            // A function may have no scope at all; it then ends in the same error as one whose
            // scope lacks the field.
            if (scope) {
                if (const Binding* b = scope->get(field)) return member(*b, engine, field_span);
            }
            // The name is optional, so a nameless function gets the shorter message below.
            if (std::optional<std::string_view> name = func.name()) {
                return err(concat({"function `", *name, "` does not contain field `", field, "`"}));
            }
            return err(concat({"function does not contain field `", field, "`"}));
        }
        case ValueKind::Args:
            return target.as_args().field(field);
        case ValueKind::Type: {
            const ty::TypeRecord& record = target.as_type_record();
            if (const Binding* b = ty::type_scope(record).get(field)) return member(*b, engine, field_span);
            return err(concat({"type ", record.long_name, " does not contain field `", field, "`"}));
        }
        case ValueKind::Module: {
            const morla_library::foundations::module::Module& module = target.as_module();
            if (const Binding* b = module.scope().get(field)) return member(*b, engine, field_span);
            if (std::optional<CompactStr> name = module.name()) {
                return err(concat({"module `", name->view(), "` does not contain `", field, "`"}));
            }
            return err(concat({"module does not contain `", field, "`"}));
        }
        default:
            break;
    }
    // The remaining kinds share one generic lookup, and only the message of its error is passed
    // on.
    auto found = morla_library::foundations::value_field(target, field);
    if (found.is_ok()) return std::move(found).value();
    return err(found.error().message());
}

}  // namespace morla_eval::access
