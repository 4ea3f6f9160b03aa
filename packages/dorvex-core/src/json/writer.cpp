/*
 * Produces JSON text: doubles in their shortest exact form, strings escaped and forced to valid
 * UTF-8, and the less frequent paths of `Writer`. `append_number` and `append_string` work on a
 * plain string, and `Writer` uses the same routines for its numbers and for text that needs more
 * than a copy. `Writer` collects bytes at `pos_` before they reach `out_`, so whatever appends to
 * `out_` directly has to call `flush` first or the output would be out of order.
 */
#include "dorvex_core/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_core::json {

namespace {

// The longest number: a sign, 17 digits, a point, "e-324".
constexpr std::size_t NUMBER_MAX = 32;

// Writes `value` as `append_number` describes at `out`; returns its length.
std::size_t write_number(char* out, double value) {
    // The caller must provide `NUMBER_MAX` bytes at `out`; the writes below don't check for space.
    char* o = out;
    const auto put = [&o](std::string_view s) {
        std::memcpy(o, s.data(), s.size());
        o += s.size();
    };
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        put("null");
        return 4;
    }
    // Zero lies below the plain notation range tested further down and would come out as "0e0".
    // The sign of a negative zero is kept.
    if (value == 0) {
        put(std::signbit(value) ? "-0.0" : "0.0");
        return static_cast<std::size_t>(o - out);
    }
    char buf[64];
    // Without a precision, `to_chars` gives the fewest digits that read back as the same double.
    // The scientific format makes the result easy to take apart: 125 becomes "1.25e+02", so the
    // digits are "125" and the exponent is 2.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    if (sci.front() == '-') {
        *o++ = '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    // The significant digits without the point: at most 17.
    char digits[24];
    std::size_t n = 0;
    for (const char c : sci.substr(0, e))
        if (c != '.') digits[n++] = c;
    int exp = 0;
    // `from_chars` accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    const std::string_view d(digits, n);
    const double mag = std::fabs(value);
    // Plain notation from 1e-5 up to, but not including, 1e16; the rest gets an exponent.
    if (mag >= 1e-5 && mag < 1e16) {
        // For 0.00125 the digits are "125" and the exponent is -3: "0.", two zeros, then the
        // digits.
        if (exp < 0) {
            put("0.");
            std::memset(o, '0', static_cast<std::size_t>(-exp - 1));
            o += -exp - 1;
            put(d);
        } else if (static_cast<std::size_t>(exp) + 1 >= n) {
            // No digit falls behind the point. For 1200 the digits are "12" and the exponent is 3,
            // so two zeros are added; the ".0" keeps the number recognisable as floating point.
            put(d);
            std::memset(o, '0', static_cast<std::size_t>(exp) + 1 - n);
            o += static_cast<std::size_t>(exp) + 1 - n;
            put(".0");
        } else {
            // The point falls within the digits: 12.5 has "125" and exponent 1, so two digits go
            // before it.
            put(d.substr(0, static_cast<std::size_t>(exp) + 1));
            *o++ = '.';
            put(d.substr(static_cast<std::size_t>(exp) + 1));
        }
        return static_cast<std::size_t>(o - out);
    }
    *o++ = d.front();
    // A single digit takes no point: "1e16", but "1.5e-7".
    if (n > 1) {
        *o++ = '.';
        put(d.substr(1));
    }
    *o++ = 'e';
    // Writing the exponent as an integer drops the plus and the leading zero that the scientific
    // format had.
    o = std::to_chars(o, out + NUMBER_MAX, exp).ptr;
    return static_cast<std::size_t>(o - out);
}

}  // namespace

void append_number(std::string& out, double value) {
    char buf[NUMBER_MAX];
    out.append(buf, write_number(buf, value));
}

std::string format_number(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

namespace {
// The bytes a JSON string can't hold as they stand.
constexpr auto ESCAPED = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
}();
// The loop in `append_string` tests for the same set by hand. The two must agree, or the short
// path would copy a byte that the loop escapes.
constexpr bool needs_escape(unsigned char u) { return ESCAPED[u]; }
}  // namespace

// First looks for a byte to escape, then checks the UTF-8 if needed, then writes. Once such a byte
// is found the rest hasn't been scanned, so the check covers the whole text even if `seen` is pure
// ASCII. Badly encoded text is repaired and passed through this function again, where it then
// counts as valid.
void append_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::size_t first = 0;
    unsigned char seen = 0;  // every byte before `first`, or-ed: is any above ASCII?
    while (first < text.size() && !needs_escape(static_cast<unsigned char>(text[first])))
        seen |= static_cast<unsigned char>(text[first++]);
    // JSON is UTF-8: bytes that aren't (a Linux file name may hold any)
    // are written as U+FFFD rather than making the whole text unreadable.
    // ASCII needs no check.
    if (((seen & 0x80) != 0 || first < text.size()) && !morla_utils::utf8::is_valid(text)) {
        append_string(out, morla_utils::utf8::to_valid_lossy(text));
        return;
    }
    if (first == text.size()) {
        // The common case: nothing to escape, one copy.
        out.reserve(out.size() + text.size() + 2);
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += '"';
    // Runs of bytes that need no escape are appended whole.
    std::size_t run = 0;
    // `run` is the start of the bytes not yet written. For a"b the quote at index 1 writes "a",
    // sets `run` to 2 and adds the escape; the append after the loop writes "b".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (u) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                const char esc[] = {'\\', 'u', '0', '0', HEX[u >> 4], HEX[u & 15]};
                out.append(esc, sizeof esc);
            }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_string(out, text);
    return out;
}

void write_json(Writer& w, const std::map<std::string, std::string>& values) {
    // std::map orders std::string keys as unsigned bytes: ascending byte order.
    w.begin_object();
    for (const auto& [name, value] : values) w.key(name).string(value);
    w.end_object();
}

// Flushing first keeps the order and frees the buffer. A piece shorter than the buffer then fits
// in it; a longer one goes straight to `out_`.
void Writer::put_long(const char* p, std::size_t n) {
    flush();
    if (n < BUFFER) {
        std::memcpy(pos_, p, n);
        pos_ += n;
    } else {
        out_.append(p, n);
    }
}

// Two spaces per level. `depth_` must already have its new value when a line for a closing bracket
// is started.
void Writer::indent() {
    put('\n');
    for (int i = 0; i < depth_; ++i) put("  ", 2);
}

void Writer::put_text(std::string_view text) {
    if (is_plain(text)) {
        put_plain(text);
        return;
    }
    // Escapes and UTF-8 checks: the string's own routine.
    flush();
    // This appends behind the buffer's back, which is why the bytes held there had to go out
    // first.
    append_string(out_, text);
}

// Writes the name, the colon and, in the pretty layout, a space; the value is expected next.
void Writer::checked_key(std::string_view name) {
    put_text(name);
    put(':');
    if (layout_ == Layout::Pretty) put(' ');
}

void Writer::too_deep() { morla_utils::panic("JSON writer nested too deep"); }
void Writer::closed_too_often() { morla_utils::panic("JSON writer closed more than it opened"); }

Writer& Writer::number(double value) {
    before_value();
    // `write_number` writes straight into the buffer without checking its end, so the longest
    // number must fit beforehand.
    if (room() < NUMBER_MAX) flush();
    pos_ += write_number(pos_, value);
    return ended();
}

// `before_value` and `ended` enclose the text just as they do in `number`; a new kind of value
// needs both calls to keep the writer's state right.
Writer& Writer::string(std::string_view text) {
    before_value();
    put_text(text);
    return ended();
}

}  // namespace dorvex_core::json
