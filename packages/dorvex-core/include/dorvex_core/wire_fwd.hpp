#pragma once
// What a type's header needs to declare its wire form: its JSON writer
// (json/writer.hpp), its reader (json/reader.hpp) and its description
// (describe.hpp), without including them.
#include <nlohmann/json_fwd.hpp>

namespace dorvex_core::json {
class Writer;
}  // namespace dorvex_core::json

namespace dorvex_core::describe {
template <class T>
struct TypeTag;
struct NamedType;
class TypeCollection;
}  // namespace dorvex_core::describe

// Declares the description function of T, inside T's namespace.
#define DORVEX_DESCRIBED(T)                                                               \
    ::dorvex_core::describe::NamedType describe_type(::dorvex_core::describe::TypeTag<T>, \
                                                     ::dorvex_core::describe::TypeCollection&);
