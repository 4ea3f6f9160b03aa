#pragma once
// Reading typed values from a parsed JSON value (json/parse.hpp), with the
// messages of the wire's readers: "invalid type: string \"4\", expected u8",
// "unknown field `x`, expected one of `a`, `b`, `c`", "missing field `h_pt`".
//
// A type gets a reader by a free function `void read_json(const
// nlohmann::json&, T&)` in its own namespace (found by argument-dependent
// lookup) that fills the value or throws `Refusal` through the helpers
// below; `json::read<T>(value)` calls it and turns a refusal into an error
// value. Readers already here: every enum that has `VariantNames` (its names
// byte for byte, unit variants only), bool, std::uint8_t, std::uint32_t,
// double, std::string, std::optional (null is absent) and std::vector.
//
// Objects arrive with their members in ascending byte order, so with
// several bad members the one whose name sorts first decides the message.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "dorvex_core/json/writer.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_core::json {

using Value = nlohmann::json;

// Thrown inside readers only; `read` catches it.
struct Refusal {
    std::string message;
};

[[noreturn]] void refuse(std::string message);
// What a message says of the value met: "null", "integer `4`", "map", …
std::string found(const Value& v);
[[noreturn]] void invalid_type(const Value& v, std::string_view wanted);
[[noreturn]] void invalid_type_text(std::string_view found, std::string_view wanted);
[[noreturn]] void invalid_value(const Value& v, std::string_view wanted);
[[noreturn]] void unknown_field(std::string_view name, std::span<const std::string_view> expected);
[[noreturn]] void unknown_variant(std::string_view name, std::span<const std::string_view> expected);
[[noreturn]] void missing_field(std::string_view name);
[[noreturn]] void invalid_length(std::size_t count, std::string_view wanted);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string names_list(std::span<const std::string_view> names);

bool read_bool(const Value& v);
std::uint8_t read_u8(const Value& v);
std::uint32_t read_u32(const Value& v);
double read_f64(const Value& v);
std::string read_string(const Value& v);

// A variant's name and its data (none for the bare string form).
struct Named {
    std::size_t index;
    const Value* data;
};
// A string, or an object of exactly one member, whose name is among `names`.
Named read_name(const Value& v, std::span<const std::string_view> names);
// Refuses data on a variant without any (null is no data).
void unit_data(const Value* data);
// A variant that holds data met without it or with data of the wrong shape;
// `struct_data` for named fields, else one unnamed field.
const Value& variant_data(const Named& n, bool struct_data);

// An enum of `VariantNames<Kind>` whose one variant `with_data` holds data:
// the kind read, and for that variant its data, of the shape checked.
template <NamedEnum Kind>
std::pair<Kind, const Value*> read_data_enum(const Value& v, Kind with_data, bool struct_data) {
    const Named n = read_name(v, VariantNames<Kind>::names);
    const auto kind = static_cast<Kind>(n.index);
    if (kind != with_data) {
        unit_data(n.data);
        return {kind, nullptr};
    }
    return {kind, &variant_data(n, struct_data)};
}

// The members of an object whose keys must be among `keys`: `each(index,
// value)` for each, in ascending byte order; another key is refused.
template <class Each>
void read_members(const Value& object, std::span<const std::string_view> keys, Each&& each) {
    for (const auto& [name, v] : object.items()) {
        std::size_t i = 0;
        while (i < keys.size() && keys[i] != name) ++i;
        if (i == keys.size()) unknown_field(name, keys);
        each(i, v);
    }
}

// The same for a record that ignores keys it does not have (the wire's
// `Settings` and `BatchAnswer`).
template <class Each>
void read_known_members(const Value& object, std::span<const std::string_view> keys, Each&& each) {
    for (const auto& [name, v] : object.items()) {
        std::size_t i = 0;
        while (i < keys.size() && keys[i] != name) ++i;
        if (i < keys.size()) each(i, v);
    }
}

// The named fields of a variant with data: `each(index, value)` for each
// member named among `keys`, in ascending byte order; other names are
// skipped; then the first of `keys` not given is refused as missing.
template <std::size_t N, class Each>
void read_variant_fields(const Value& data, const std::array<std::string_view, N>& keys, Each&& each) {
    std::array<bool, N> given{};
    for (const auto& [name, v] : data.items()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (keys[i] != name) continue;
            each(i, v);
            given[i] = true;
        }
    }
    for (std::size_t i = 0; i < N; ++i)
        if (!given[i]) missing_field(keys[i]);
}

void read_json(const Value& v, bool& out);
void read_json(const Value& v, std::uint8_t& out);
void read_json(const Value& v, std::uint32_t& out);
void read_json(const Value& v, double& out);
void read_json(const Value& v, std::string& out);

template <NamedEnum E>
void read_json(const Value& v, E& out) {
    const Named n = read_name(v, VariantNames<E>::names);
    unit_data(n.data);
    out = static_cast<E>(n.index);
}

template <class T>
void read_json(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    T inner{};
    read_json(v, inner);
    out = std::move(inner);
}

template <class T>
void read_json(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.size());
    for (const auto& item : v) {
        T t{};
        read_json(item, t);
        out.push_back(std::move(t));
    }
}

// The value read as T by its `read_json`, or the refusal's message.
template <class T>
morla_utils::Result<T, std::string> read(const Value& v) {
    try {
        T out{};
        read_json(v, out);
        return out;
    } catch (Refusal& r) {
        return morla_utils::err(std::move(r.message));
    }
}

}  // namespace dorvex_core::json
