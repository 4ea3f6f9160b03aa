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
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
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
// controls as \u00xx in lower case; U+007F and every other character raw;
// bytes that aren't UTF-8 as U+FFFD.
void append_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

class Writer;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    VariantNames<E>::names;
};

inline void write_json(Writer& w, bool value);
inline void write_json(Writer& w, double value);
inline void write_json(Writer& w, std::string_view value);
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

// The bytes a JSON string holds as they stand, with no UTF-8 check: ASCII
// from the space up, but `"` and `\`.
inline constexpr auto PLAIN_BYTES = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return t;
}();
constexpr bool is_plain(std::string_view text) noexcept {
    for (const char c : text)
        if (!PLAIN_BYTES[static_cast<unsigned char>(c)]) return false;
    return true;
}

class Writer {
public:
    enum class Layout : std::uint8_t {
        Compact,  // no white space at all: the wire
        Pretty,   // two spaces per level, `"key": value`, one member a line: settings.json
    };

    // A member's name. A literal is checked once, when compiled, and a
    // plain one is then copied as it stands; any other is checked as it is
    // written.
    class Key {
    public:
        template <std::size_t N>
        consteval Key(const char (&name)[N]) : text_(name, N - 1), plain_(is_plain(text_)) {}
        Key(std::string_view name) noexcept : text_(name) {}
        Key(const std::string& name) noexcept : text_(name) {}

        constexpr std::string_view text() const noexcept { return text_; }
        constexpr bool plain() const noexcept { return plain_; }

    private:
        std::string_view text_;
        bool plain_ = false;
    };

    explicit Writer(std::string& out, Layout layout = Layout::Compact) : out_(out), layout_(layout) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { flush(); }

    // The text so far. Every whole value written is in it at once; a value
    // still open may wait in the writer until it or `out` ends.
    std::string& out() {
        flush();
        return out_;
    }
    Layout layout() const noexcept { return layout_; }

    Writer& begin_object() {
        open('{');
        return *this;
    }
    Writer& end_object() {
        close('}');
        return *this;
    }
    Writer& begin_array() {
        open('[');
        return *this;
    }
    Writer& end_array() {
        close(']');
        return *this;
    }
    // The key of the next member; its value follows. Inlined: a literal's
    // length is then known where it is copied.
    [[gnu::always_inline]] Writer& key(Key name) {
        before_value();
        const std::string_view t = name.text();
        if (name.plain() && t.size() + 5 <= room()) {
            *pos_++ = '"';
            std::memcpy(pos_, t.data(), t.size());
            pos_ += t.size();
            *pos_++ = '"';
            *pos_++ = ':';
            if (layout_ == Layout::Pretty) *pos_++ = ' ';
        } else {
            checked_key(t);
        }
        after_key_ = true;
        return *this;
    }

    Writer& null() {
        before_value();
        put("null", 4);
        return ended();
    }
    Writer& boolean(bool value) {
        before_value();
        if (value)
            put("true", 4);
        else
            put("false", 5);
        return ended();
    }
    Writer& unsigned_int(std::uint64_t value) {
        before_value();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        put(buf, static_cast<std::size_t>(r.ptr - buf));
        return ended();
    }
    Writer& signed_int(std::int64_t value) {
        before_value();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        put(buf, static_cast<std::size_t>(r.ptr - buf));
        return ended();
    }
    Writer& number(double value);
    Writer& string(std::string_view text);
    // A text the caller knows `is_plain` (a name checked when compiled):
    // quoted, not checked again.
    Writer& plain_string(std::string_view text) {
        before_value();
        put_plain(text);
        return ended();
    }
    // JSON text already written in this layout (a cached form), as one value.
    Writer& raw(std::string_view json) {
        before_value();
        put(json.data(), json.size());
        return ended();
    }

    // One value by its type's `write_json`.
    template <class T>
    Writer& write(const T& value) {
        write_json(*this, value);
        return *this;
    }
    // One member: key, then value by its type's `write_json`.
    template <class T>
    [[gnu::always_inline]] Writer& field(Key name, const T& value) {
        key(name);
        write_json(*this, value);
        return *this;
    }

    // A variant with data: `{"Name":` … `}` around what the caller writes.
    Writer& begin_variant(Key name) { return begin_object().key(name); }
    Writer& end_variant() { return end_object(); }

private:
    // Bytes gather here and go to `out_` in blocks: a short token is then a
    // copy of known size rather than a call into the string.
    static constexpr std::size_t BUFFER = 512;

    std::size_t room() const noexcept { return static_cast<std::size_t>(buf_ + BUFFER - pos_); }
    void flush() {
        if (pos_ != buf_) out_.append(buf_, static_cast<std::size_t>(pos_ - buf_));
        pos_ = buf_;
    }
    [[gnu::always_inline]] void put(char c) {
        if (pos_ == buf_ + BUFFER) flush();
        *pos_++ = c;
    }
    [[gnu::always_inline]] void put(const char* p, std::size_t n) {
        if (n <= room()) {
            std::memcpy(pos_, p, n);
            pos_ += n;
        } else {
            put_long(p, n);
        }
    }
    void put_long(const char* p, std::size_t n);
    void put_plain(std::string_view text) {
        if (text.size() + 2 <= room()) {
            *pos_++ = '"';
            std::memcpy(pos_, text.data(), text.size());
            pos_ += text.size();
            *pos_++ = '"';
        } else {
            put('"');
            put(text.data(), text.size());
            put('"');
        }
    }
    // A text that may need escapes or a UTF-8 check, as a JSON string.
    void put_text(std::string_view text);
    // A value is whole: at the top level it goes to `out_`.
    Writer& ended() {
        if (depth_ == 0) flush();
        return *this;
    }
    [[gnu::always_inline]] void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (filled_) put(',');
        filled_ = depth_ != 0;
        if (layout_ == Layout::Pretty && depth_ != 0) indent();
    }
    void indent();
    void checked_key(std::string_view name);
    void open(char bracket) {
        before_value();
        if (depth_ == MAX_LEVELS) too_deep();
        put(bracket);
        filled_ = false;
        ++depth_;
    }
    void close(char bracket) {
        if (depth_ == 0) closed_too_often();
        --depth_;
        if (filled_ && layout_ == Layout::Pretty) indent();
        put(bracket);
        // The level around holds this value: a member or element follows
        // with a comma (none at the top).
        filled_ = depth_ != 0;
        ended();
    }
    [[noreturn]] static void too_deep();
    [[noreturn]] static void closed_too_often();

    // Nesting: at most this deep. Every level around the innermost holds
    // the value being written, so one flag is enough: has the innermost
    // level a member or element yet?
    static constexpr int MAX_LEVELS = 128;
    std::string& out_;
    Layout layout_;
    int depth_ = 0;
    bool after_key_ = false;
    bool filled_ = false;
    char* pos_ = buf_;
    char buf_[BUFFER];
};

inline void write_json(Writer& w, bool value) { w.boolean(value); }
inline void write_json(Writer& w, double value) { w.number(value); }
inline void write_json(Writer& w, std::string_view value) { w.string(value); }

template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) void write_json(Writer& w, I value) {
    if constexpr (std::is_signed_v<I>)
        w.signed_int(value);
    else
        w.unsigned_int(value);
}

template <NamedEnum E>
void write_json(Writer& w, E value) {
    constexpr bool plain = [] {
        for (const std::string_view name : VariantNames<E>::names)
            if (!is_plain(name)) return false;
        return true;
    }();
    if constexpr (plain)
        w.plain_string(variant_name(value));
    else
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
