/*
 * Turns parsed JSON values into plain C++ values, or throws `Refusal` with a text that says what
 * was found and what was expected. The typed readers check the value's type first and hand a
 * mismatch to the message builders, which end in `refuse`. A named choice takes two steps:
 * `read_name` gives its index and optional data, then `unit_data` or `variant_data` checks that
 * the data has the shape that choice needs. The `read_json` overloads select a reader by the type
 * of the destination.
 */
#include "dorvex_core/json/reader.hpp"

namespace dorvex_core::json {

void refuse(std::string message) { throw Refusal{std::move(message)}; }

// Scalars are shown with their content, containers by kind alone, so a message stays short however
// large the value is. Unsigned and signed integers have separate cases because an unsigned value
// above the signed 64-bit range would come out wrong through `std::int64_t`.
std::string found(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Value::value_t::number_unsigned:
            return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Value::value_t::number_integer:
            return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Value::value_t::number_float:
            return "floating point `" + format_number(v.get<double>()) + "`";
        case Value::value_t::string:
            return "string " + json_string(v.get_ref<const std::string&>());
        case Value::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

void invalid_type_text(std::string_view what, std::string_view wanted) {
    std::string m = "invalid type: ";
    m += what;
    m += ", expected ";
    m += wanted;
    refuse(std::move(m));
}
void invalid_type(const Value& v, std::string_view wanted) { invalid_type_text(found(v), wanted); }

void invalid_value(const Value& v, std::string_view wanted) {
    refuse("invalid value: " + found(v) + ", expected " + std::string(wanted));
}

// One name gives "`a`", two give "`a` or `b`", three give "one of `a`, `b`, `c`". An empty list
// gives an empty string.
std::string names_list(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() > 2) out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += names.size() == 2 ? " or " : ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

void unknown_field(std::string_view name, std::span<const std::string_view> expected) {
    refuse("unknown field `" + std::string(name) + "`, expected " + names_list(expected));
}
void unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    refuse("unknown variant `" + std::string(name) + "`, expected " + names_list(expected));
}
void missing_field(std::string_view name) { refuse("missing field `" + std::string(name) + "`"); }
void invalid_length(std::size_t count, std::string_view wanted) {
    refuse("invalid length " + std::to_string(count) + ", expected " + std::string(wanted));
}

bool read_bool(const Value& v) {
    if (!v.is_boolean()) invalid_type(v, "a boolean");
    return v.get<bool>();
}

namespace {
// A value of the wrong type and a number out of range get different messages. For `read_u8`, 256
// gives "invalid value: integer `256`, expected u8", while 1.0 gives "invalid type: floating point
// `1.0`, expected u8", since a float is refused even when it is whole.
std::uint64_t read_uint(const Value& v, std::uint64_t max, std::string_view wanted) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= max) return n;
    } else if (v.is_number_integer()) {
        // The parser makes "-0" a signed zero, which is in range all the same.
        if (v.get<std::int64_t>() == 0) return 0;
    } else {
        invalid_type(v, wanted);
    }
    // Reached by an unsigned number above `max` or a negative one. It throws, so no return
    // follows.
    invalid_value(v, wanted);
}
}  // namespace

std::uint8_t read_u8(const Value& v) { return static_cast<std::uint8_t>(read_uint(v, 255, "u8")); }
std::uint32_t read_u32(const Value& v) {
    return static_cast<std::uint32_t>(read_uint(v, 0xffffffffu, "u32"));
}

// Integers are accepted too; one beyond 2^53 may be rounded to the nearest double.
double read_f64(const Value& v) {
    if (!v.is_number()) invalid_type(v, "f64");
    return v.get<double>();
}

std::string read_string(const Value& v) {
    if (!v.is_string()) invalid_type(v, "a string");
    return v.get<std::string>();
}

// Accepts "name" or {"name": data}. The result holds the position in `names`, so the order of that
// list is part of the contract with the caller. `data` is null for the bare string and otherwise
// points into `v`, which must outlive the result.
Named read_name(const Value& v, std::span<const std::string_view> names) {
    const std::string* name = nullptr;
    const Value* data = nullptr;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        // Must come before `begin()` is read: an empty object has no first key, and with two keys
        // the choice would be ambiguous.
        if (v.size() != 1) refuse("invalid value: map, expected map with a single key");
        name = &v.begin().key();
        data = &v.begin().value();
    } else {
        invalid_type(v, "string or map");
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == *name) return {i, data};
    unknown_variant(*name, names);
}

// A choice without data may be written as "a" or as {"a": null}; both pass.
void unit_data(const Value* data) {
    if (data && !data->is_null()) invalid_type(*data, "unit");
}

// The reference returned points into the value that `read_name` was given. A newtype's data may be
// of whatever type, null included, and is left to the caller's reader; only struct data must be an
// object here.
const Value& variant_data(const Named& n, bool struct_data) {
    const std::string_view wanted = struct_data ? "struct variant" : "newtype variant";
    if (!n.data) invalid_type_text("unit variant", wanted);
    if (struct_data && !n.data->is_object()) invalid_type(*n.data, wanted);
    return *n.data;
}

void read_json(const Value& v, bool& out) { out = read_bool(v); }
void read_json(const Value& v, std::uint8_t& out) { out = read_u8(v); }
void read_json(const Value& v, std::uint32_t& out) { out = read_u32(v); }
void read_json(const Value& v, double& out) { out = read_f64(v); }
void read_json(const Value& v, std::string& out) { out = read_string(v); }

}  // namespace dorvex_core::json
