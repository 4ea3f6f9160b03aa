// Module imports and includes.
#include "morla_eval/import.hpp"

#include <span>
#include <type_traits>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/package.hpp"

namespace morla_eval::import {

namespace fnd = morla_library::foundations;
namespace ast = morla_syntax::ast;
using morla_library::diag::concat;
using morla_library::diag::Diagnostic;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::diag::HintedString;
using morla_library::engine::Engine;
using morla_library::foundations::ValueKind;
using morla_library::foundations::scope::Binding;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// The standard library of the evaluation: the scopes a file or string
// evaluation was given are the first member of its `Library`.
static_assert(std::is_standard_layout_v<Library>);
// The cast is valid only while `base` points at the `scopes` member inside a real `Library`, as
// `eval_file` and `eval_text_body` set it up. A null base stays null, and `load_source` tests for
// that before it loads anything.
const Library* library_of(const Vm& vm) noexcept { return reinterpret_cast<const Library*>(vm.scopes.base); }

DiagnosticList no_library_error(Span span) {
    return error_at_span_list(span, "internal error: the standard library is not reachable here");
}

std::string_view type_name(const Value& v) { return fnd::ty::value_type(v).long_name; }

// A closure or plug-in function, through partial applications.
bool is_user_func(const Value& v) {
    if (!v.is(ValueKind::Func)) return false;
    // A partial application is unwrapped first: its own kind would hide the closure or plug-in
    // function beneath it, and the import would get past the check for user functions.
    const fnd::func::FuncKind kind = v.as_func().innermost().kind();
    return kind == fnd::func::FuncKind::Closure || kind == fnd::func::FuncKind::Plugin;
}

// The scope of a module, type, native or element function; null otherwise.
const fnd::scope::Scope* value_scope(const Value& v) {
    // The pointer is borrowed, so the value has to outlive its use. A function may come back
    // without a scope, which `import_item` reports differently from a value of another kind.
    switch (v.kind()) {
        case ValueKind::Module:
            return &v.as_module().scope();
        case ValueKind::Type:
            return &fnd::ty::type_scope(v.as_type_record());
        case ValueKind::Func:
            return v.as_func().scope();
        default:
            return nullptr;
    }
}

// The first child that is an expression (the import's source), else `none`.
Expr source_expr(const SyntaxNode& node) {
    // The source precedes the new name and the item list, so the first child that converts is the
    // right one; later identifiers are never reached.
    for (const SyntaxNode& c : node_children(node)) {
        if (std::optional<Expr> e = ast::expr_from_node(c)) return *e;
    }
    // The placeholder node keeps `node` non-null, so callers can take its span without a test.
    return Expr{ast::ExprKind::None, &ast::placeholder(SyntaxKind::None)};
}

// Loads a string or path source; `loaded` tells whether it did.
SourceResult<Value> load_source(Vm& vm, Value value, Span source_span, Span expr_span, TraceKind kind,
                                bool& loaded) {
    // Set first, so every early error return leaves it false; it turns true only once a file or
    // package has become a module.
    loaded = false;
    const Library* library = library_of(vm);
    if (value.is(ValueKind::Str)) {
        if (!library) return err(no_library_error(source_span));
        // Kept as a local copy because the trace below still needs the text after the import has
        // failed.
        const CompactStr text = value.as_str();
        auto module = import_string(*library, vm.engine, text.view(), source_span);
        if (module.is_err()) {
            return err(add_import_trace(vm.engine, std::move(module).error(), expr_span, kind, text.view()));
        }
        loaded = true;
        return Value::from_module(std::move(module).value());
    }
    if (fnd::path::value_as_path(value)) {
        if (!library) return err(no_library_error(source_span));
        MORLA_TRY_ASSIGN(morla_syntax::path::RootedPath path,
                         morla_library::diag::hinted_at_span(
                             fnd::path::rooted_path_from_value(std::move(value)), source_span));
        // The text is copied out before the path is moved into the interner on the next step; the
        // trace for a failed import reads it afterwards.
        const CompactStr text(path.path.view());
        auto id = morla_syntax::path::path_id_intern(std::move(path));
        if (id.is_err()) return err(error_at_span_list(source_span, std::move(id).error()));
        auto module = import_file(*library, vm.engine, id.value(), source_span);
        if (module.is_err()) {
            return err(add_import_trace(vm.engine, std::move(module).error(), expr_span, kind, text.view()));
        }
        loaded = true;
        return Value::from_module(std::move(module).value());
    }
    // Modules, functions and types pass through unchanged with `loaded` still false, which is how
    // the caller tells `import m` on a module from `import p` on a path held in a variable.
    return value;
}

// A copy of a binding, bound again under another name.
Binding copy_binding(const Binding& b) {
    // Deprecation and kind are not constructor arguments and must be carried over by hand, or an
    // imported name would lose them.
    Binding out(b.value, b.span, b.category);
    out.deprecation = b.deprecation;
    out.kind = b.kind;
    return out;
}

// One `ImportItemPath` or `RenamedImportItem`.
SourceResult<void> import_item(Vm& vm, const SyntaxNode& item, const fnd::scope::Scope& root) {
    const bool renamed = node_kind(item) == SyntaxKind::RenamedImportItem;
    // A renamed item wraps its path in a child node, while a plain item is itself the path. If the
    // child is absent, the placeholder yields no identifiers and nothing is bound.
    const SyntaxNode& path = renamed ? ast::child_or_placeholder(item, SyntaxKind::ImportItemPath) : item;
    const fnd::scope::Scope* scope = &root;
    const Binding* found = nullptr;
    const SyntaxNode* last = nullptr;
    // Walks a dotted path one name at a time. For `a.b`, the first pass finds `a` in the root
    // scope; the second takes the scope of `a`'s value and looks up `b` there. Errors about a
    // value without a scope point at the previous name, `last`, while an unresolved name is
    // reported at itself.
    for (const SyntaxNode& ident : node_children(path)) {
        if (node_kind(ident) != SyntaxKind::Ident) continue;
        if (found) {
            scope = value_scope(found->value);
            if (!scope) {
                if (found->value.is(ValueKind::Func)) {
                    return err(
                        error_at_span_list(node_span(*last), "cannot import from user-defined functions"));
                }
                return err(error_at_span_list(
                    node_span(*last),
                    concat({"expected module, function, or type, found ", type_name(found->value)})));
            }
        }
        found = scope->get(node_text(ident).view());
        if (!found) return err(error_at_span_list(node_span(ident), "unresolved import"));
        last = &ident;
    }
    // A path without identifiers counts as success and defines nothing; past this point `last` is
    // set together with `found`.
    if (!found) return {};
    const SyntaxNode* name = last;
    if (renamed) {
        // The path's identifiers sit inside its own node, so the last identifier directly under
        // the item is the new name. An equal name only warns, and the binding is still made.
        name = &ast::last_ident_child(item);
        if (node_text(*name) == node_text(*last)) {
            morla_library::diag::warn_with_hints(vm.engine, node_span(*name),
                                                 HintedString("unnecessary import rename to same name"));
        }
    }
    vm.define(*name, copy_binding(*found));
    return {};
}

}  // namespace

// Evaluates the source, turns a string or path into a module, then binds in a fixed order: the
// `as` name first, then either the wildcard or the listed items, and the bare name only if neither
// a rename nor items were given.
SourceResult<Value> eval_module_import(const SyntaxNode& node, Vm& vm) {
    const Expr source = source_expr(node);
    const Span source_span = node_span(*source.node);
    MORLA_TRY_ASSIGN(Value value, vm::eval_expr(source, vm));
    // Must come before the kind check, which accepts every function and would let closures and
    // plug-ins through.
    if (is_user_func(value)) {
        return err(error_at_span_list(source_span, "cannot import from user-defined functions"));
    }
    if (!value.is(ValueKind::Str) && !fnd::path::value_as_path(value) && !value.is(ValueKind::Module) &&
        !value.is(ValueKind::Func) && !value.is(ValueKind::Type)) {
        return err(error_at_span_list(
            source_span, concat({"expected path, module, function, or type, found ", type_name(value)})));
    }
    bool loaded = false;
    // From here on `value` is the loaded module if the source was a string or path. The span of
    // the whole import, not just of its source, goes into the trace.
    MORLA_TRY_ASSIGN(value, load_source(vm, std::move(value), source_span, node_span(node),
                                        TraceKind::ModuleImport, loaded));

    const std::span<const SyntaxNode> children = node_children(node);
    bool renamed = false;
    // The first identifier after `as` names the value itself. No return follows, so `import "x" as
    // y: a` defines both `y` and `a`.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (node_kind(children[i]) != SyntaxKind::As) continue;
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            if (node_kind(children[j]) != SyntaxKind::Ident) continue;
            const SyntaxNode& name = children[j];
            if (source.kind == ast::ExprKind::Ident && node_text(*source.node) == node_text(name)) {
                morla_library::diag::warn_with_hints(vm.engine, node_span(name),
                                                     HintedString("unnecessary import rename to same name"));
            }
            // The value is copied, not moved, because its scope is still read below.
            vm.define(name, Binding(value, node_span(name)));
            renamed = true;
            break;
        }
        break;
    }

    // Strings and paths have become modules by now. The scope is borrowed from `value`, which must
    // stay in place until the loop below is done.
    const fnd::scope::Scope* scope = value_scope(value);
    if (!scope) morla_utils::panic("an imported value without a scope");

    for (const SyntaxNode& child : children) {
        if (node_kind(child) == SyntaxKind::Star) {
            fnd::scope::Scope& target = vm.innermost();
            for (const fnd::scope::Scope::Entry& entry : scope->entries()) {
                // Each binding goes in under its own name with its original span, deprecation and
                // kind.
                target.bind(entry.name, copy_binding(entry.binding));
            }
            return Value::none();
        }
        if (node_kind(child) == SyntaxKind::ImportItems) {
            // Errors are gathered over all items, so one unresolved name does not hide the next.
            // Items that did resolve are already defined when the error is returned.
            DiagnosticList errors;
            for (const SyntaxNode& item : node_children(child)) {
                const SyntaxKind k = node_kind(item);
                if (k != SyntaxKind::ImportItemPath && k != SyntaxKind::RenamedImportItem) continue;
                SourceResult<void> r = import_item(vm, item, *scope);
                if (r.is_err()) {
                    for (const Diagnostic& d : r.error()) errors.push_back(d);
                }
            }
            if (!errors.empty()) return err(std::move(errors));
            return Value::none();
        }
    }
    if (renamed) return Value::none();

    // The name is derived from the syntax of the import alone, not from the evaluated value, so a
    // computed source may have none.
    auto bare = ast::import_bare_name(node);
    if (bare.is_err()) {
        if (bare.error() == ast::BareNameError::InvalidPath) {
            return err(
                error_at_span_list_lib(source_span, HintedString(CompactStr("module name would not be a "
                                                                            "valid identifier"),
                                                                 {"you can rename the import with `as`"})));
        }
        return err(error_at_span_list_lib(source_span,
                                          HintedString(CompactStr("dynamic import requires an explicit name"),
                                                       {"you can name the import with `as`"})));
    }
    // A variable holding a path, as in `import p`, could still give a bare name from its
    // identifier. Since a module was loaded through it, an explicit name is demanded instead.
    if (source.kind != ast::ExprKind::Str && loaded) {
        return err(error_at_span_list_lib(source_span,
                                          HintedString(CompactStr("dynamic import requires an explicit name"),
                                                       {"you can name the import with `as`"})));
    }
    // Only a warning: the identifier already named this value, and the binding below is made all
    // the same.
    if (source.kind == ast::ExprKind::Ident) {
        morla_library::diag::warn_with_hints(vm.engine, source_span,
                                             HintedString("this import has no effect"));
    }
    // The value may be moved at last, as nothing reads the borrowed scope after this.
    vm.innermost().bind(std::move(bare).value(), Binding(std::move(value), source_span));
    return Value::none();
}

SourceResult<Value> eval_module_include(const SyntaxNode& node, Vm& vm) {
    const Expr source = ast::last_expr_child(node);
    const Span source_span = node_span(*source.node);
    MORLA_TRY_ASSIGN(Value value, vm::eval_expr(source, vm));
    // Narrower than the import check: functions and types have no content to include, so they are
    // refused here.
    if (!value.is(ValueKind::Str) && !fnd::path::value_as_path(value) && !value.is(ValueKind::Module)) {
        return err(
            error_at_span_list(source_span, concat({"expected path or module, found ", type_name(value)})));
    }
    bool loaded = false;
    MORLA_TRY_ASSIGN(
        value, load_source(vm, std::move(value), source_span, node_span(node), TraceKind::Include, loaded));
    // Every value accepted above is a module once `load_source` succeeds, so this access needs no
    // further test.
    return Value::from_content(value.as_module().content());
}

SourceResult<Module> import_file(const Library& library, Engine& engine, PathId id, Span span) {
    auto source = engine.world->source(id);
    if (source.is_err()) {
        return err(error_at_span_list(span, morla_library::world::file_error_text(source.error())));
    }
    // Has to run before the evaluation, since `eval_file` panics on a file already on its route.
    // If a imports b and b imports a, the route holds a when b asks for it, and the user gets an
    // error at the import.
    if (morla_library::engine::route_contains_file(engine.route, id)) {
        return err(error_at_span_list(span, "cyclic import"));
    }
    // The route is handed on as it is; `eval_file` extends it with the new file's id, which lets
    // nested imports detect cycles.
    return eval_tracked(library, engine.world, Traced(), engine.sink, engine.route, source.value());
}

SourceResult<Module> import_string(const Library& library, Engine& engine, std::string_view text, Span span) {
    // The empty test guards `front()`. A leading `@` selects a package; any other text, the empty
    // one included, is resolved as a path from the span.
    if (!text.empty() && text.front() == '@') return import_package(library, engine, text, span);
    MORLA_TRY_ASSIGN(
        morla_syntax::path::RootedPath path,
        morla_library::diag::hinted_at_span(
            fnd::path::resolve_path_from_span(fnd::path::PathOrStr(fnd::Str(text)), span), span));
    auto id = morla_syntax::path::path_id_intern(std::move(path));
    if (id.is_err()) return err(error_at_span_list(span, std::move(id).error()));
    return import_file(library, engine, id.value(), span);
}

DiagnosticList add_import_trace(const Engine& engine, DiagnosticList errors, Span span, TraceKind kind,
                                std::string_view text) {
    // Without a byte range for the import there is nothing to compare against, so the errors go
    // back untouched.
    const std::optional<morla_library::diag::SpanRange> outer = span_byte_range(engine.world, span);
    if (!outer) return errors;
    const std::optional<PathId> file = morla_syntax::span::span_id(span);
    for (Diagnostic& d : errors.make_mut()) {
        const std::optional<morla_library::diag::SpanRange> inner = spanned_byte_range(engine.world, d.span);
        // Bounds are inclusive and the file must match. For an import at 10..30, an error at
        // 15..20 or 10..30 in that file is inside and gets no entry, as it already points at the
        // import. One at 25..35, one in another file, or one without a range gets the entry.
        const bool inside = inner && morla_syntax::span::span_id(d.span.span) == file &&
                            outer->start <= inner->start && inner->end <= outer->end;
        if (inside) continue;
        d.trace.push_back(morla_library::diag::TraceEntry{kind, CompactStr(text), span});
    }
    return errors;
}

}  // namespace morla_eval::import
