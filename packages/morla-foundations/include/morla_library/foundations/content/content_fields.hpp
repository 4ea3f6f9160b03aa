#pragma once
// Reading the fields of any content by name or as a dictionary, its
// textual representation, the `content` type's methods and the casts of
// values to content.
#include <optional>
#include <string_view>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::content {

// Every set field in field order under its name, then "label" if attached.
dict::Dict content_fields_to_dict(const Content& c);
// A field's value, else the default; else the access error followed by
// " and no default was specified".
diag::HintedResult<Value> content_at_field(const Content& c, std::string_view name,
                                           std::optional<Value> fallback);
bool content_has_field(const Content& c, std::string_view name);
// "field \"x\" in heading is not known at this point" when the field exists
// but is not set, else "heading does not have field \"x\"".
Str field_access_error(bool exists, const ElementRecord& elem, std::string_view name);

// None gives absent; symbols, strings and content become content.
diag::HintedResult<std::optional<Content>> optional_content_from_value(Value v);
// A content as it is; a function is called with the content as its one
// argument and no known context, and its value shown as content.
diag::SourceResult<Content> content_or_func_resolve(const Value& v, engine::Engine& engine, Content arg);

// The `content` type's scope: fields, location, at, has, func.
scope::Scope content_scope();
extern const native::NativeFuncRecord kContentFields, kContentLocation, kContentAt, kContentHas, kContentFunc;

}  // namespace morla_library::foundations::content
