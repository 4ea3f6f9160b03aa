// Content fields by name and as a dictionary, the representation of
// content, the `content` type's methods and the casts to content.
#include "morla_library/foundations/content/content_fields.hpp"

#include <string>
#include <vector>

#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::content {

using args::Args;
using diag::HintedResult;
using diag::SourceResult;
using engine::Engine;
using morla_utils::err;

// Reads the fields of content by name or all together, turns content into text, and exposes this
// to the language as the methods of the content type. The label is kept apart from the element's
// field table, so field access, the presence test and the dictionary each treat "label" as an
// extra case. Each method wrapper takes self first, then its other arguments, and calls finish
// before it computes a result. The static records at the end tie the wrappers to their names,
// parameters and return types, and content_scope registers them.
dict::Dict content_fields_to_dict(const Content& c) {
    dict::Dict out;
    content_for_each_set_field(c,
                               [&](const FieldRecord& f, Value v) { out.insert(Str(f.name), std::move(v)); });
    if (auto label = c.label()) out.insert(Str("label"), Value::from_label(*label));
    return out;
}

// The flag separates two failures: true means the element declares the field but has no value for
// it yet, false means it has no such field.
Str field_access_error(bool exists, const ElementRecord& elem, std::string_view name) {
    const std::string quoted = repr::string_repr(name);
    if (exists)
        return Str("field " + quoted + " in " + std::string(elem.name) + " is not known at this point");
    return Str(std::string(elem.name) + " does not have field " + quoted);
}

// Looks for the value first, then uses the fallback, and only then builds an error. An unlabelled
// element asked for "label" leaves exists false, so without a fallback the message says that it
// does not have the field.
HintedResult<Value> content_at_field(const Content& c, std::string_view name, std::optional<Value> fallback) {
    bool exists = false;
    if (name == "label") {
        // The index is checked against the table size as well, so an index beyond the table is
        // treated like an unknown name instead of being read out of bounds.
        if (auto label = c.label()) return Value::from_label(*label);
    } else if (auto index = c.elem().field_index(name); index && *index < c.elem().fields.size()) {
        // Set before the getter runs, so that a declared field without a value is reported as not
        // known at this point.
        exists = true;
        if (std::optional<Value> v = c.elem().fields[*index].get(c)) return std::move(*v);
    }
    if (fallback) return std::move(*fallback);
    std::string msg = field_access_error(exists, c.elem(), name).to_string();
    msg += " and no default was specified";
    return err(diag::hinted_from_str(msg));
}

// Asks is_set rather than get, so no field value is built just to test for presence. Unknown names
// and out-of-range indexes give false.
bool content_has_field(const Content& c, std::string_view name) {
    if (name == "label") return c.label().has_value();
    auto index = c.elem().field_index(name);
    if (!index || *index >= c.elem().fields.size()) return false;
    return c.elem().fields[*index].is_set(c);
}

CompactStr content_repr(const Content& c) {
    // The walk object has to exist before any nested value is rendered, and both return paths pass
    // their text through finish. A new return path must do the same.
    const repr::ReprWalk walk;
    const ElementRecord& e = c.elem();
    // An element's own repr function takes precedence over the generic form, which lists only the
    // set fields as "name: value" after the element name.
    if (e.repr) return walk.finish(e.repr(c));
    std::vector<std::string> parts;
    content_for_each_set_field(c, [&](const FieldRecord& f, Value v) {
        std::string part(f.name);
        part += ": ";
        part += repr::value_repr(v).view();
        parts.push_back(std::move(part));
    });
    return walk.finish(CompactStr(std::string(e.name) + repr::pretty_array_like(parts, false)));
}

// None becomes an empty optional, which is a success and not an error. The castable test comes
// before the move, so that v is still intact when the error at the end describes it.
HintedResult<std::optional<Content>> optional_content_from_value(Value v) {
    if (v.is_none()) return std::optional<Content>();
    if (cast::is_content_castable(v)) {
        MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
        return std::optional<Content>(std::move(c));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kContentType, &ty::kNoneType}), v));
}

// Accepts either ready content or a function that makes it. Content is returned as it is and arg
// goes unused; a function is called with arg and an empty context, and its result is converted for
// display.
SourceResult<Content> content_or_func_resolve(const Value& v, Engine& engine, Content arg) {
    if (v.kind() == ValueKind::Content) return v.as_content();
    // Other values go through the ordinary content cast. An error from it is placed at the span of
    // arg, since the bare value passed in carries no argument span.
    if (v.kind() != ValueKind::Func) return diag::hinted_at_span(cast::content_from_value(v), arg.span());
    MORLA_TRY_ASSIGN(Value out,
                     func::call_func_with_content(v.as_func(), engine, context::Context(), std::move(arg)));
    return value::value_display(std::move(out));
}

// ---- methods ------------------------------------------------------------------

namespace {

using cast::AcceptedTypes;
using context::Context;
using native::NativeFuncRecord;

constexpr std::string_view kSource = "foundations/content";

AcceptedTypes content_t() { return AcceptedTypes::of_type(ty::kContentType); }
AcceptedTypes str_t() { return AcceptedTypes::of_type(ty::kStrType); }

// Takes the next positional argument as the receiver, so the wrappers have to call it before they
// read any other positional argument.
SourceResult<Content> self_content(Args& args) {
    return args::expect_positional<args::ContentCast>(args, "self");
}

SourceResult<Value> fields_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_content(args));
    MORLA_TRY(args.finish());
    return Value::from_dict(content_fields_to_dict(self));
}

SourceResult<Value> location_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_content(args));
    MORLA_TRY(args.finish());
    // Content without a location is a normal case and gives none, not an error.
    if (auto loc = self.location()) return introspection::location::location_value(*loc);
    return Value::none();
}

SourceResult<Value> at_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_content(args));
    MORLA_TRY_ASSIGN(Str field, args::cast_required_arg_string(args, "field"));
    // Stays empty when the caller gives no default, which lets content_at_field tell a missing
    // default from an explicit none.
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    // The lookup knows no source position, so its hinted error is attached to the span of the
    // whole call here.
    return diag::hinted_at_span(content_at_field(self, field.view(), std::move(fallback)), args.span);
}

SourceResult<Value> has_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_content(args));
    MORLA_TRY_ASSIGN(Str field, args::cast_required_arg_string(args, "field"));
    MORLA_TRY(args.finish());
    return Value::from_bool(content_has_field(self, field.view()));
}

SourceResult<Value> func_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_content(args));
    MORLA_TRY(args.finish());
    // Built from the element record alone, so the fields of this particular content have no
    // influence on the function returned.
    return Value::from_func(func::Func::element(self.elem()));
}

native::ParamInfo self_p(std::string_view q) { return native::param_self(content_t(), q); }
native::ParamInfo field_p(std::string_view docs, std::string_view q) {
    return native::param_positional("field", str_t(), docs, q);
}

// Shared by the three methods that take no argument besides the receiver, hence the qualified name
// without a method part.
std::vector<native::ParamInfo> self_only_params() { return {self_p("Content::self_")}; }
// Describes the arguments that at_call reads. The two lists are separate, so a change to one needs
// the same change in the other.
std::vector<native::ParamInfo> at_params() {
    return {self_p("Content::at::self_"), field_p("The field to access.", "Content::at::field"),
            native::param_named("default", AcceptedTypes::any(),
                                "A default value to return if the field does not exist.", nullptr,
                                "Content::at::default")};
}
std::vector<native::ParamInfo> has_params() {
    return {self_p("Content::has::self_"), field_p("The field to look for.", "Content::has::field")};
}

AcceptedTypes returns_dict() { return AcceptedTypes::of_type(ty::kDictType); }
AcceptedTypes returns_location_or_none() {
    return cast::accepted_types_of({&ty::kLocationType, &ty::kNoneType});
}
AcceptedTypes returns_func() { return AcceptedTypes::of_type(ty::kFuncType); }

}  // namespace

// Designated initialisers must follow the order in which the struct declares its members, so keep
// this order when adding an entry. The same holds for the records below.
const NativeFuncRecord kContentFields = {
    .call = &fields_call,
    .name = "fields",
    .title = "Fields",
    .docs = "Returns the fields of this content.",
    .source_path = kSource,
    .qualified_name = "Content::fields",
    .params = &self_only_params,
    .returns = &returns_dict,
};
const NativeFuncRecord kContentLocation = {
    .call = &location_call,
    .name = "location",
    .title = "Location",
    .docs =
        "The location of the content. This is only available on content returned by query or provided by "
        "a show rule, for other content it will be `{none}`. The resulting location can be used with "
        "counters, state and queries.",
    .source_path = kSource,
    .qualified_name = "Content::location",
    .params = &self_only_params,
    .returns = &returns_location_or_none,
};
// The return type is open because the result is whatever value the field or the default holds.
const NativeFuncRecord kContentAt = {
    .call = &at_call,
    .name = "at",
    .title = "Access",
    .docs =
        "Access the specified field on the content. Returns the default value if the field does not exist "
        "or fails with an error if no default value was specified.",
    .source_path = kSource,
    .qualified_name = "Content::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kContentHas = {
    .call = &has_call,
    .name = "has",
    .title = "Has",
    .docs = "Whether the content has the specified field.",
    .source_path = kSource,
    .qualified_name = "Content::has",
    .params = &has_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kContentFunc = {
    .call = &func_call,
    .name = "func",
    .title = "Func",
    .docs =
        "The content's element function. This function can be used to create the element contained in "
        "this content. It can be used in set and show rules for the element. Can be compared with global "
        "functions to check whether you have a specific kind of element.",
    .source_path = kSource,
    .qualified_name = "Content::func",
    .params = &self_only_params,
    .returns = &returns_func,
};

// A method becomes reachable only through this list, so a new record has to be added here too. The
// records have static storage and outlive the scope.
scope::Scope content_scope() {
    scope::Scope s;
    for (const NativeFuncRecord* r :
         {&kContentFields, &kContentLocation, &kContentAt, &kContentHas, &kContentFunc}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::content
