#pragma once
// Places that assignments and mutating methods write to, and field access on
// values.
//
// A place is a pointer to one value inside a normal binding of the
// evaluation's scopes (or inside such a value). It is valid only until the
// next evaluation step: callers resolve it, write, and let it go. Containers
// on the way are made unique before the place is handed out.
#include <string_view>

#include "morla_eval/vm.hpp"
#include "morla_library/foundations/collections/dict.hpp"

namespace morla_library::foundations::ty {
struct TypeRecord;
}

namespace morla_eval::access {

using morla_library::diag::StrResult;
using morla_library::foundations::dict::Dict;
using morla_syntax::ast::Expr;
using vm::DiagnosticList;
using vm::SourceResult;
using vm::Span;
using vm::SyntaxNode;
using vm::Value;
using vm::Vm;

SourceResult<Value*> access_mut(Expr expr, Vm& vm);
// The place of a variable whose mutable lookup is cached, without a call;
// null where `access_mut` has to look (or fail).
inline Value* cached_place(Expr expr, Vm& vm) {
    if (expr.kind != morla_syntax::ast::ExprKind::Ident || vm.traced_span) return nullptr;
    morla_library::foundations::scope::Binding* b = vm.cached_binding(*expr.node, true);
    return b && b->kind == morla_library::foundations::scope::BindingKind::Normal ? &b->value : nullptr;
}
SourceResult<Value*> access_ident_mut(const SyntaxNode& ident, Vm& vm);
// The target of a field access as a dictionary to write into.
SourceResult<Dict*> access_dict_mut(const SyntaxNode& field_access, Vm& vm);
// "cannot mutate a temporary value" when the type has the method, else the
// missing-method error; both at `span`.
DiagnosticList temporary_or_missing_method(const morla_library::foundations::ty::TypeRecord& type,
                                           std::string_view method, Span span);

// `target.field` on a value (borrowed); deprecation warnings go into the
// engine's sink at the field span.
StrResult<Value> field_access(const Value& target, std::string_view field,
                              morla_library::engine::Engine& engine, Span field_span);

}  // namespace morla_eval::access
