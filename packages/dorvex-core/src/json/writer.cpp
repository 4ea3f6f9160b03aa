#include "dorvex_core/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_core::json {

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    // The significant digits without the point: at most 17.
    char digits[24];
    std::size_t n = 0;
    for (const char c : sci.substr(0, e))
        if (c != '.') digits[n++] = c;
    int exp = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    const std::string_view d(digits, n);
    const double mag = std::fabs(value);
    if (mag >= 1e-5 && mag < 1e16) {
        if (exp < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += d;
        } else if (static_cast<std::size_t>(exp) + 1 >= n) {
            out += d;
            out.append(static_cast<std::size_t>(exp) + 1 - n, '0');
            out += ".0";
        } else {
            out += d.substr(0, static_cast<std::size_t>(exp) + 1);
            out += '.';
            out += d.substr(static_cast<std::size_t>(exp) + 1);
        }
        return;
    }
    out += d.front();
    if (n > 1) {
        out += '.';
        out += d.substr(1);
    }
    out += 'e';
    const auto r = std::to_chars(buf, buf + sizeof buf, exp);
    out.append(buf, r.ptr);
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
constexpr bool needs_escape(unsigned char u) { return ESCAPED[u]; }
}  // namespace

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

void write_json(Writer& w, bool value) { w.boolean(value); }
void write_json(Writer& w, double value) { w.number(value); }
void write_json(Writer& w, std::string_view value) { w.string(value); }

void write_json(Writer& w, const std::map<std::string, std::string>& values) {
    // std::map orders std::string keys as unsigned bytes: ascending byte order.
    w.begin_object();
    for (const auto& [name, value] : values) w.key(name).string(value);
    w.end_object();
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0) return;
    const int level = depth_ - 1;
    std::uint64_t& word = filled_[level / 64];
    const std::uint64_t bit = std::uint64_t{1} << (level % 64);
    if (word & bit) out_ += ',';
    word |= bit;
    if (layout_ == Layout::Pretty) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
}

void Writer::open(char bracket) {
    before_value();
    if (depth_ == MAX_LEVELS) morla_utils::panic("JSON writer nested too deep");
    out_ += bracket;
    filled_[depth_ / 64] &= ~(std::uint64_t{1} << (depth_ % 64));
    ++depth_;
}

void Writer::close(char bracket) {
    if (depth_ == 0) morla_utils::panic("JSON writer closed more than it opened");
    --depth_;
    const bool filled = filled_[depth_ / 64] & (std::uint64_t{1} << (depth_ % 64));
    if (filled && layout_ == Layout::Pretty) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    out_ += bracket;
}

Writer& Writer::begin_object() {
    open('{');
    return *this;
}
Writer& Writer::end_object() {
    close('}');
    return *this;
}
Writer& Writer::begin_array() {
    open('[');
    return *this;
}
Writer& Writer::end_array() {
    close(']');
    return *this;
}

Writer& Writer::key(std::string_view name) {
    before_value();
    append_string(out_, name);
    out_ += layout_ == Layout::Pretty ? ": " : ":";
    after_key_ = true;
    return *this;
}

Writer& Writer::null() {
    before_value();
    out_ += "null";
    return *this;
}
Writer& Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
    return *this;
}
Writer& Writer::unsigned_int(std::uint64_t value) {
    before_value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    return *this;
}
Writer& Writer::signed_int(std::int64_t value) {
    before_value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    return *this;
}
Writer& Writer::number(double value) {
    before_value();
    append_number(out_, value);
    return *this;
}
Writer& Writer::string(std::string_view text) {
    before_value();
    append_string(out_, text);
    return *this;
}
Writer& Writer::raw(std::string_view json) {
    before_value();
    out_ += json;
    return *this;
}

}  // namespace dorvex_core::json
