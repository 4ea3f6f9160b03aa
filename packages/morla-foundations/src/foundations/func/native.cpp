// Native function records: their lazy parts and parameter builders.
#include "morla_library/foundations/func/native.hpp"

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::native {

namespace {

// Serves the optional parts of native function records and builds parameter descriptions. A record
// stores functions that build its scope, parameters and return type; the cells in the record run
// them on request and hold the results that the accessors refer to. A part left out falls back to
// an empty scope, no parameters or any type. The empty scope is allocated once and not freed, so
// references to it stay valid even while the program shuts down.
const scope::Scope& empty_scope() {
    static const scope::Scope* s = new scope::Scope();
    return *s;
}

}  // namespace

const scope::Scope& native_scope(const NativeFuncRecord& record) {
    if (!record.scope) return empty_scope();
    return record.scope_cell.get(record.scope);
}

// The span refers to storage in the record's cell, so it must not outlive the record.
std::span<const ParamInfo> native_params(const NativeFuncRecord& record) {
    if (record.params) return record.params_cell.get(record.params);
    // Used only if `params` is not set. The builder is given the record's `data`, so one builder
    // can describe several records.
    if (record.params_with_data)
        return record.params_cell.get([&] { return record.params_with_data(record.data); });
    return {};
}

const AcceptedTypes& native_returns(const NativeFuncRecord& record) {
    if (!record.returns) {
        // The caller gets a reference, so the fallback needs an object that lasts; it is created
        // on first use and kept.
        static const AcceptedTypes* any = new AcceptedTypes(AcceptedTypes::any());
        return *any;
    }
    return record.returns_cell.get(record.returns);
}

// A linear search that returns the first match, or null if the name is unknown. The pointer leads
// into the record's cell, not to a copy.
const ParamInfo* native_param(const NativeFuncRecord& record, std::string_view name) {
    for (const ParamInfo& p : native_params(record)) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

ParamInfo param_self(AcceptedTypes accepted, std::string_view qualified_name) {
    ParamInfo p{std::move(accepted)};
    p.name = "self";
    p.qualified_name = qualified_name;
    p.positional = true;
    p.required = true;
    return p;
}

ParamInfo param_positional(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                           std::string_view qualified_name) {
    ParamInfo p{std::move(accepted)};
    p.name = name;
    p.docs = docs;
    p.qualified_name = qualified_name;
    p.positional = true;
    p.required = true;
    return p;
}

// The default is passed as a function, so no value is made while the description is built. The
// required flag is not set here, unlike for positional parameters.
ParamInfo param_named(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                      Value (*default_value)(), std::string_view qualified_name) {
    ParamInfo p{std::move(accepted)};
    p.name = name;
    p.docs = docs;
    p.qualified_name = qualified_name;
    p.default_value = default_value;
    p.named = true;
    return p;
}

// Extends a positional parameter, so it carries the positional and required flags as well.
ParamInfo param_variadic(std::string_view name, AcceptedTypes accepted, std::string_view docs,
                         std::string_view qualified_name) {
    ParamInfo p = param_positional(name, std::move(accepted), docs, qualified_name);
    p.variadic = true;
    return p;
}

// These are functions, not constants, because the `returns` field of a record takes a function and
// the type is then built only when asked for.
AcceptedTypes returns_any() { return AcceptedTypes::any(); }
AcceptedTypes returns_none() { return AcceptedTypes::of_type(ty::kNoneType); }
AcceptedTypes returns_int() { return AcceptedTypes::of_type(ty::kIntType); }
AcceptedTypes returns_float() { return AcceptedTypes::of_type(ty::kFloatType); }
AcceptedTypes returns_bool() { return AcceptedTypes::of_type(ty::kBoolType); }
AcceptedTypes returns_str() { return AcceptedTypes::of_type(ty::kStrType); }
AcceptedTypes returns_array() { return AcceptedTypes::of_type(ty::kArrayType); }
AcceptedTypes returns_dict() { return AcceptedTypes::of_type(ty::kDictType); }
AcceptedTypes returns_content() { return AcceptedTypes::of_type(ty::kContentType); }
AcceptedTypes returns_func() { return AcceptedTypes::of_type(ty::kFuncType); }
AcceptedTypes returns_args() { return AcceptedTypes::of_type(ty::kArgsType); }

}  // namespace morla_library::foundations::native
