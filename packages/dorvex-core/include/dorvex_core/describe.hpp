#pragma once
// Type descriptions: the collection of every named type that crosses to the
// front end, from which the TypeScript bindings are written.
//
// A type declares its description by a free function in its own namespace,
// found by argument-dependent lookup:
//
//     describe::NamedType describe_type(describe::TypeTag<PageSize>, describe::TypeCollection& c) {
//         return describe::EnumBuilder(c, "PageSize", "dorvex_core::page", "A page size …")
//             .unit("Letter")
//             .fields("Custom", "", {c.field<double>("w_pt"), c.field<double>("h_pt")})
//             .build();
//     }
//
// `collection.reference<T>()` gives the type expression of T: primitives,
// std::optional (nullable), std::vector (list) and std::map (map) by
// themselves; any other T is a reference to its named type, registered (its
// `describe_type` called) on the first mention only, so a type met under
// many fields is in the collection once. `types()` lists them in the order
// of registration; nothing else in the program reads them back.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "dorvex_core/variants.hpp"

namespace dorvex_core::describe {

template <class T>
struct TypeTag {};

// A type expression inside a definition.
struct Type {
    enum class Kind : std::uint8_t { Named, Bool, Int, F64, Text, Nullable, List, Map };
    Kind kind = Kind::Bool;
    std::string name;        // Named: the type's name
    std::string module;      // Named: its module path
    std::uint8_t bits = 0;   // Int: 8, 16, 32 or 64
    bool is_signed = false;  // Int
    std::vector<Type> args;  // Nullable, List: the inner type; Map: key, value

    friend bool operator==(const Type&, const Type&) = default;
};

// How a container's field or variant names are spelled on the wire.
enum class RenameAll : std::uint8_t { CamelCase, SnakeCase, Lowercase };
// `name` in that case style: "target_os" → "targetOs", "LrcStanzaGap" →
// "lrc_stanza_gap", "En" → "en".
std::string rename(std::string_view name, RenameAll style);

// Record- or enum-level attributes.
struct Attributes {
    bool default_ = false;                // record: a missing field takes the default construction's value
    bool transparent = false;             // record of one field, written and read as that field
    std::optional<RenameAll> rename_all;  // for writing and reading alike
    std::optional<std::string> tag;       // enum: internally tagged under this key
    friend bool operator==(const Attributes&, const Attributes&) = default;
};

struct Field {
    std::string name;       // as declared
    std::string wire_name;  // after the container's rename-all
    std::string description;
    Type type;
    bool optional = false;
    bool flatten = false;
    bool deprecated = false;
    bool default_ = false;  // field-level default: a missing field takes its type's default
};

struct Variant {
    enum class Shape : std::uint8_t { Unit, Unnamed, Named };
    std::string name;
    std::string wire_name;
    std::string description;
    Shape shape = Shape::Unit;
    std::vector<Type> unnamed;  // Unnamed
    std::vector<Field> fields;  // Named
};

struct Definition {
    enum class Shape : std::uint8_t { Record, Tuple, Enum };
    Shape shape = Shape::Record;
    std::vector<Field> fields;      // Record
    std::vector<Type> unnamed;      // Tuple
    std::vector<Variant> variants;  // Enum
    Attributes attributes;
};

struct NamedType {
    std::string name;
    std::string module;  // with `name`, the type's identity
    std::string description;
    Definition definition;
};

// An exported constant for the front end, as compact JSON.
struct Constant {
    std::string name;
    std::string description;
    std::string json;
};

class TypeCollection {
public:
    template <class T>
    Type reference();

    // A named field of type T.
    template <class T>
    Field field(std::string name, std::string description = {}) {
        Field f;
        f.name = name;
        f.wire_name = std::move(name);
        f.description = std::move(description);
        f.type = reference<T>();
        return f;
    }

    const std::vector<NamedType>& types() const noexcept { return types_; }
    const NamedType* find(std::string_view module, std::string_view name) const;
    // The named type that a `Type::Kind::Named` expression points to.
    const NamedType& resolve(const Type& named) const;

private:
    Type named(std::type_index id, NamedType (*describe)(TypeCollection&));

    std::vector<NamedType> types_;
    std::unordered_map<std::type_index, std::size_t> index_;
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

template <class T>
NamedType call_describe(TypeCollection& c) {
    return describe_type(TypeTag<T>{}, c);
}
}  // namespace detail

template <class T>
Type TypeCollection::reference() {
    using U = std::remove_cvref_t<T>;
    Type t;
    if constexpr (std::is_same_v<U, bool>) {
        t.kind = Type::Kind::Bool;
    } else if constexpr (std::is_integral_v<U>) {
        t.kind = Type::Kind::Int;
        t.bits = static_cast<std::uint8_t>(sizeof(U) * 8);
        t.is_signed = std::is_signed_v<U>;
    } else if constexpr (std::is_same_v<U, double>) {
        t.kind = Type::Kind::F64;
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        t.kind = Type::Kind::Text;
    } else if constexpr (detail::IsOptional<U>::value) {
        t.kind = Type::Kind::Nullable;
        t.args.push_back(reference<typename U::value_type>());
    } else if constexpr (detail::IsVector<U>::value) {
        t.kind = Type::Kind::List;
        t.args.push_back(reference<typename U::value_type>());
    } else if constexpr (detail::IsMap<U>::value) {
        t.kind = Type::Kind::Map;
        t.args.push_back(reference<typename U::key_type>());
        t.args.push_back(reference<typename U::mapped_type>());
    } else {
        return named(std::type_index(typeid(U)), &detail::call_describe<U>);
    }
    return t;
}

// Builds a record's definition: named fields in declaration order.
class RecordBuilder {
public:
    RecordBuilder(TypeCollection& c, std::string name, std::string module, std::string description = {});
    template <class T>
    RecordBuilder& field(std::string name, std::string description = {}) {
        type_.definition.fields.push_back(c_.field<T>(std::move(name), std::move(description)));
        return *this;
    }
    // The last field added takes its type's default when missing.
    RecordBuilder& field_default();
    RecordBuilder& record_default();
    RecordBuilder& rename_all(RenameAll style);
    NamedType build();

private:
    TypeCollection& c_;
    NamedType type_;
};

// Builds a record of unnamed fields; with one field, usually transparent.
class TupleBuilder {
public:
    TupleBuilder(TypeCollection& c, std::string name, std::string module, std::string description = {});
    template <class T>
    TupleBuilder& field() {
        type_.definition.unnamed.push_back(c_.reference<T>());
        return *this;
    }
    TupleBuilder& transparent();
    NamedType build() { return std::move(type_); }

private:
    TypeCollection& c_;
    NamedType type_;
};

// Builds an enum's definition: variants in declaration order.
class EnumBuilder {
public:
    EnumBuilder(TypeCollection& c, std::string name, std::string module, std::string description = {});
    EnumBuilder& unit(std::string name, std::string description = {});
    template <class T>
    EnumBuilder& unnamed(std::string name, std::string description = {}) {
        Variant v = variant(std::move(name), std::move(description), Variant::Shape::Unnamed);
        v.unnamed.push_back(c_.reference<T>());
        type_.definition.variants.push_back(std::move(v));
        return *this;
    }
    EnumBuilder& fields(std::string name, std::string description, std::vector<Field> fields);
    // Every name of `VariantNames<E>` as a unit variant; `descriptions` by
    // position, missing ones empty.
    template <class E>
    EnumBuilder& units(std::initializer_list<std::string_view> descriptions = {}) {
        auto d = descriptions.begin();
        for (const auto name : VariantNames<E>::names) {
            unit(std::string(name), d != descriptions.end() ? std::string(*d++) : std::string());
        }
        return *this;
    }
    EnumBuilder& rename_all(RenameAll style);
    EnumBuilder& tag(std::string key);
    NamedType build();

private:
    static Variant variant(std::string name, std::string description, Variant::Shape shape);
    TypeCollection& c_;
    NamedType type_;
};

// An enum whose variants are all without data, from `VariantNames<E>`.
template <class E>
NamedType unit_enum(TypeCollection& c, std::string name, std::string module, std::string description = {},
                    std::initializer_list<std::string_view> variant_descriptions = {}) {
    return EnumBuilder(c, std::move(name), std::move(module), std::move(description))
        .units<E>(variant_descriptions)
        .build();
}

}  // namespace dorvex_core::describe
