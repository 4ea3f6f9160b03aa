/*
 * Parses JSON text under limits on size, nesting and repeated keys. `parse` checks the size and
 * the start of the text, then tries `Quick`, a one-pass reader that answers only yes or no. On a
 * no, its partial value is dropped and the text is read again from the start by the JSON library,
 * whose events `Builder` turns into a value. Error messages about the content therefore come from
 * the second reading alone, and both readers must build the same value from any text that `Quick`
 * accepts.
 */
#include "dorvex_core/json/parse.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dorvex_core::json {
namespace {

using value = nlohmann::json;

// The message of the JSON library without its own "[json.exception…] " prefix.
std::string library_message(const char* what) {
    std::string_view text = what;
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// Thrown out of the builder's callbacks to end the library's parse at once with a message.
// `parse_with_library` catches it, so it doesn't leave this code.
struct Stop {
    std::string message;
};

// Builds the value from the library's events, with the depth limit checked
// before a level is built and each object's keys checked for repeats.
class Builder {
public:
    Builder(value& root, const ParseLimits& limits) : root_(root), limits_(limits) {}

    bool null() {
        put(nullptr);
        return true;
    }
    bool boolean(bool v) {
        put(v);
        return true;
    }
    bool number_integer(value::number_integer_t v) {
        put(v);
        return true;
    }
    bool number_unsigned(value::number_unsigned_t v) {
        put(v);
        return true;
    }
    bool number_float(value::number_float_t v, const std::string&) {
        put(v);
        return true;
    }
    bool string(std::string& v) {
        put(std::move(v));
        return true;
    }
    bool binary(value::binary_t&) { return false; }
    bool start_object(std::size_t) {
        enter();
        // `put` runs first and hangs the new container in its parent, or makes it the root; only
        // then does it become the innermost open one.
        stack_.push_back(put(value::object()));
        return true;
    }
    bool key(std::string& k) {
        // One lookup: the member is made, or found when the key repeats.
        auto& members = *stack_.back()->get_ptr<value::object_t*>();
        const auto [it, made] = members.try_emplace(std::move(k));
        // When repeats are allowed, `member_` points at the existing member and the next value
        // overwrites it, so the last one wins.
        if (!made && limits_.repeated_keys == RepeatedKeys::Refuse)
            throw Stop{"duplicate field `" + it->first + "`"};
        member_ = &it->second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        enter();
        stack_.push_back(put(value::array()));
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw Stop{library_message(e.what())};
    }

private:
    void enter() {
        // The stack size is the number of levels already open. With a limit of 2, `[[1]]` passes
        // and the third bracket of `[[[` is refused.
        if (static_cast<int>(stack_.size()) >= limits_.max_depth)
            throw Stop{"more than " + std::to_string(limits_.max_depth) + " nested arrays and objects"};
    }

    // Stores a value where the parse stands: as the root when nothing is open, at the end of an
    // open array, or in the member that `key` has just found. Returns its address, so that a
    // container can be pushed on the stack.
    template <class V>
    value* put(V&& v) {
        if (stack_.empty()) {
            // The parentheses matter: with braces, a JSON value may be wrapped in an array of one
            // element.
            root_ = value(std::forward<V>(v));
            return &root_;
        }
        value& top = *stack_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        *member_ = value(std::forward<V>(v));
        return member_;
    }

    value& root_;
    const ParseLimits& limits_;
    // The open containers, innermost last. The pointers stay good because a container gets no new
    // element while a child of it is open, so an array can't move that child by growing.
    std::vector<value*> stack_;
    // Set by `key` and used by the next `put` into an object. It isn't needed after that, so a
    // nested object may overwrite it.
    value* member_ = nullptr;
};

// The library's lexer reads a byte at a time and keeps every byte for its
// messages: most of a request's cost. This reader takes the common text
// (ASCII strings with the short escapes, numbers that convert exactly,
// nesting up to the limit, no repeated key the limits refuse) in one pass and
// builds the same value; it gives up on anything else, and the library then
// reads the text again, so what is accepted and every message stay its own.
class Quick {
public:
    Quick(std::string_view text, const ParseLimits& limits)
        : p_(text.data()), end_(text.data() + text.size()), limits_(limits) {}

    // False says nothing about whether the text is valid, and `out` may then be half built.
    // Anything but space after the value is also a no.
    bool read(value& out) {
        skip_space();
        if (!read_value(out, 0)) return false;
        skip_space();
        return p_ == end_;
    }

private:
    // Deeper text goes to the library, whose builder keeps its own stack.
    static constexpr int MAX_NESTING = 128;

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // What follows the word is not looked at here. In `truex` the word matches, and the caller
    // then stops at the `x`, where it expects a comma, a closing bracket or the end.
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    bool read_value(value& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return read_object(out, depth);
            case '[':
                return read_array(out, depth);
            case '"': {
                std::string text;
                if (!read_string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                return read_number(out);
        }
    }

    bool open(int depth) {
        ++p_;
        // `depth` counts the levels already open, as the builder's stack size does, so both
        // readers refuse at the same level. The fixed cap bounds the recursion when the caller's
        // limit is higher.
        return depth < limits_.max_depth && depth < MAX_NESTING;
    }

    bool read_object(value& out, int depth) {
        if (!open(depth)) return false;
        out = value::object();
        auto& members = *out.get_ptr<value::object_t*>();
        skip_space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        while (true) {
            skip_space();
            // Reached after a comma too, so `{"a":1,}` is turned down here.
            if (p_ == end_ || *p_ != '"') return false;
            // After the move into the map the string's content is unspecified, and a repeated key
            // isn't moved at all, so it is emptied before each use.
            key.clear();
            if (!read_string(key)) return false;
            skip_space();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skip_space();
            const auto [it, made] = members.try_emplace(std::move(key));
            if (!made && limits_.repeated_keys == RepeatedKeys::Refuse) return false;
            // The member exists before its value is read. Nested values add nothing to this map,
            // so the reference holds, and for a repeated key the new value replaces the old.
            if (!read_value(it->second, depth + 1)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    bool read_array(value& out, int depth) {
        if (!open(depth)) return false;
        out = value::array();
        auto& elements = *out.get_ptr<value::array_t*>();
        skip_space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        while (true) {
            skip_space();
            // The reference to the new element holds while it is read, since this array grows only
            // on the next turn. In `[1,]` the bracket after the comma reaches `read_number`, which
            // refuses it.
            if (!read_value(elements.emplace_back(), depth + 1)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    // ASCII only: other bytes are the library's to check as UTF-8.
    bool read_string(std::string& out) {
        ++p_;
        const char* run = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"':
                case '\\':
                case '/':
                    out += *p_;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    return false;  // \u and what isn't an escape
            }
            // The next run starts after the escape, whose own characters must not be copied.
            run = ++p_;
        }
        return false;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The grammar's number; whole ones as the library keeps them (negative
    // signed, others unsigned), the rest as doubles, each only when it
    // converts exactly and in range.
    bool read_number(value& out) {
        const char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') {
            // Nothing more is taken after a leading zero, so `012` leaves `12` behind and the
            // caller refuses it.
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (whole && *start == '-') {
            std::int64_t n = 0;
            const auto r = std::from_chars(start, p_, n);
            // Too large a magnitude is a no, not an error: -9223372036854775809 doesn't fit and
            // goes to the library.
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = static_cast<value::number_integer_t>(n);
            return true;
        }
        if (whole) {
            std::uint64_t n = 0;
            const auto r = std::from_chars(start, p_, n);
            // 18446744073709551615 still fits; one more is out of range and is left to the
            // library.
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = static_cast<value::number_unsigned_t>(n);
            return true;
        }
        double d = 0;
        const auto r = std::from_chars(start, p_, d);
        // Values too large or too small for a double, such as 1e400, are also left to the library.
        if (r.ec != std::errc() || r.ptr != p_) return false;
        out = static_cast<value::number_float_t>(d);
        return true;
    }

    const char* p_;
    const char* end_;
    const ParseLimits& limits_;
};

}  // namespace

morla_utils::Result<nlohmann::json, std::string> parse(std::string_view bytes, const ParseLimits& limits) {
    // Checked before any byte is read; a text of exactly `max_bytes` is accepted.
    if (bytes.size() > limits.max_bytes)
        return morla_utils::err("JSON text of " + std::to_string(bytes.size()) + " bytes, more than the " +
                                std::to_string(limits.max_bytes) + " allowed");
    // The library would skip a byte-order mark without a word.
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0)
        return morla_utils::err(std::string("byte-order mark before the value at line 1, column 1"));
    value quick;
    // Empty text isn't a special case: `Quick` turns it down and the library supplies the message.
    if (Quick(bytes, limits).read(quick)) return quick;
    return detail::parse_with_library(bytes, limits);
}

namespace detail {

// Applies the depth and key limits through the builder, but not the size limit or the byte-order
// mark check, which `parse` makes beforehand.
morla_utils::Result<nlohmann::json, std::string> parse_with_library(std::string_view bytes,
                                                                    const ParseLimits& limits) {
    value out;
    Builder sax(out, limits);
    try {
        value::sax_parse(bytes.begin(), bytes.end(), &sax);
        return out;
    } catch (Stop& s) {
        return morla_utils::err(std::move(s.message));
    } catch (const value::exception& e) {
        // Exceptions that the library throws itself lose their prefix in the same way as those
        // passed to `parse_error`.
        return morla_utils::err(library_message(e.what()));
    }
}

}  // namespace detail

}  // namespace dorvex_core::json
