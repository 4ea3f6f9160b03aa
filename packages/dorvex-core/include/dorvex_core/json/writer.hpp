#pragma once
// The one JSON writer: values appended to one growing std::string, in the
// compact layout of the wire or the indented layout of settings.json.
//
// Use:
//     std::string out;
//     dorvex_core::json::Writer w(out);
//     w.begin_object().field("title", options.title).field("options", options).end_object();
//
// A type gets a JSON form by a free function `void write_json(json::Writer&,
// const T&)` in its own namespace (found by argument-dependent lookup);
// `field` and `write` call it. Forms already here: bool, the integers, double
// (as `format_number`), texts, std::optional (null when absent), std::vector
// (an array), std::map<std::string, std::string> (an object in ascending
// byte order) and every enum that has `VariantNames` (its name as a string).
// The writer checks nothing but its nesting (at most 128 levels, closed as
// opened; a broken one panics): keys and values are the caller's.
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dorvex_core/variants.hpp"

namespace dorvex_core::json {

// A number as JSON: shortest round trip, "11.0" for whole ones, an
// exponent from 1e16 up and below 1e-5 ("1e16", "1.5e-7"), null when not
// finite.
std::string format_number(double value);
void append_number(std::string& out, double value);
// A text as a JSON string: `"` and `\` escaped, \b \t \n \f \r, other
// controls as \u00xx in lower case; U+007F and every other byte raw.
void append_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

class Writer;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    VariantNames<E>::names;
};

void write_json(Writer& w, bool value);
void write_json(Writer& w, double value);
void write_json(Writer& w, std::string_view value);
inline void write_json(Writer& w, const std::string& value) { write_json(w, std::string_view(value)); }
inline void write_json(Writer& w, const char* value) { write_json(w, std::string_view(value)); }
template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) void write_json(Writer& w, I value);
template <NamedEnum E>
void write_json(Writer& w, E value);
template <class T>
void write_json(Writer& w, const std::optional<T>& value);
template <class T>
void write_json(Writer& w, const std::vector<T>& values);
void write_json(Writer& w, const std::map<std::string, std::string>& values);

class Writer {
public:
    enum class Layout : std::uint8_t {
        Compact,  // no white space at all: the wire
        Pretty,   // two spaces per level, `"key": value`, one member a line: settings.json
    };

    explicit Writer(std::string& out, Layout layout = Layout::Compact) : out_(out), layout_(layout) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    std::string& out() noexcept { return out_; }

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    // The key of the next member; its value follows.
    Writer& key(std::string_view name);

    Writer& null();
    Writer& boolean(bool value);
    Writer& unsigned_int(std::uint64_t value);
    Writer& signed_int(std::int64_t value);
    Writer& number(double value);
    Writer& string(std::string_view text);
    // JSON text already written in this layout (a cached form), as one value.
    Writer& raw(std::string_view json);

    // One value by its type's `write_json`.
    template <class T>
    Writer& write(const T& value) {
        write_json(*this, value);
        return *this;
    }
    // One member: key, then value by its type's `write_json`.
    template <class T>
    Writer& field(std::string_view name, const T& value) {
        key(name);
        write_json(*this, value);
        return *this;
    }

    // A variant with data: `{"Name":` … `}` around what the caller writes.
    Writer& begin_variant(std::string_view name) { return begin_object().key(name); }
    Writer& end_variant() { return end_object(); }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    // Nesting: one bit per level, set once the level has a member or element.
    static constexpr int MAX_LEVELS = 128;
    std::string& out_;
    Layout layout_;
    int depth_ = 0;
    bool after_key_ = false;
    std::uint64_t filled_[MAX_LEVELS / 64] = {};
};

template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) void write_json(Writer& w, I value) {
    if constexpr (std::is_signed_v<I>)
        w.signed_int(value);
    else
        w.unsigned_int(value);
}

template <NamedEnum E>
void write_json(Writer& w, E value) {
    w.string(variant_name(value));
}

template <class T>
void write_json(Writer& w, const std::optional<T>& value) {
    if (value)
        w.write(*value);
    else
        w.null();
}

template <class T>
void write_json(Writer& w, const std::vector<T>& values) {
    w.begin_array();
    for (const auto& v : values) w.write(v);
    w.end_array();
}

// The whole value in the compact layout.
template <class T>
std::string to_json(const T& value) {
    std::string out;
    Writer w(out);
    w.write(value);
    return out;
}

}  // namespace dorvex_core::json
