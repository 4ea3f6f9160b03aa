// YAML: the walk streams straight into the library's emitter (block style).
//
// The emitter leaves strings such as "12", "true" or "null" unquoted and
// prints floats with 17 significant digits ("0.10000000000000001", and "1"
// for 1.0, which reads back as an integer). So strings that a YAML reader
// would resolve to another type are double-quoted here, and floats are
// written as their shortest round-trip text with a decimal point.
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "encode_internal.hpp"
#include "morla_library/loading/encode.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading::encode {

namespace {

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
        if (s == w) return true;
    }
    return false;
}

// NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR or ZERO WIDTH NO-BREAK SPACE:
// YAML 1.1 readers take the first three for line breaks, even inside
// quotes, and the last for a byte-order mark.
bool has_break_like(std::string_view s) {
    for (std::string_view c : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF"}) {
        if (s.find(c) != std::string_view::npos) return true;
    }
    return false;
}

// Whether a plain scalar `s` could be read back as something other than
// this string: null, a boolean, a number or a date under YAML 1.1 or 1.2,
// a document marker, the merge or value key, or text with control
// characters or characters that older readers take for line breaks or a
// byte-order mark.
bool needs_quotes(std::string_view s) {
    if (s.empty()) return true;
    if (is_one_of(s, {"~",  "null", "Null", "NULL", "y",    "Y",    "yes",  "Yes",   "YES",   "n",
                      "N",  "no",   "No",   "NO",   "true", "True", "TRUE", "false", "False", "FALSE",
                      "on", "On",   "ON",   "off",  "Off",  "OFF",  "<<",   "="})) {
        return true;
    }
    if (s.starts_with("---") || s.starts_with("...")) return true;
    if (has_break_like(s)) return true;
    // Control characters only survive as escapes (a carriage return at the
    // end would otherwise be lost).
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    if (s[i] == '.') {
        const std::string_view rest = s.substr(i + 1);
        if (is_one_of(rest, {"inf", "Inf", "INF", "nan", "NaN", "NAN"})) return true;
        return !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    }
    if (s[i] < '0' || s[i] > '9') return false;
    // Numbers in every base and notation, sexagesimal numbers and dates
    // only use these characters; quoting a few more strings is harmless.
    for (char c : s.substr(i)) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                        std::string_view("xXoObBtTzZ_.:+- ").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// The shortest text that reads back as `f`, always with a decimal point
// before any exponent so that it reads as a float.
std::string float_text(double f) {
    if (std::isnan(f)) return ".nan";
    if (std::isinf(f)) return f > 0 ? ".inf" : "-.inf";
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f);
    std::string text(buf.data(), res.ptr);
    const std::size_t exp = text.find_first_of("eE");
    const std::string_view mantissa = std::string_view(text).substr(0, exp);
    if (mantissa.find('.') == std::string_view::npos)
        text.insert(exp == std::string::npos ? text.size() : exp, ".0");
    return text;
}

class YamlWriter final : public DataWriter {
public:
    YamlWriter() { out_.SetNullFormat(YAML::LowerNull); }

    bool is_text_format() const noexcept override { return true; }
    bool write_null() override {
        out_ << YAML::Null;
        return check();
    }
    bool write_bool(bool b) override {
        out_ << b;
        return check();
    }
    bool write_int(std::int64_t i) override {
        out_ << static_cast<long long>(i);
        return check();
    }
    bool write_float(double f) override {
        out_ << float_text(f);
        return check();
    }
    bool write_str(std::string_view s) override { return scalar(s); }
    bool write_bytes(std::span<const std::uint8_t>) override {
        return fail("byte strings are not supported");
    }
    bool begin_seq(std::size_t) override {
        out_ << YAML::BeginSeq;
        return check();
    }
    bool end_seq() override {
        out_ << YAML::EndSeq;
        return check();
    }
    bool begin_map(std::size_t) override {
        out_ << YAML::BeginMap;
        return check();
    }
    bool write_key(std::string_view key) override {
        out_ << YAML::Key;
        if (!scalar(key)) return false;
        out_ << YAML::Value;
        return check();
    }
    bool end_map() override {
        out_ << YAML::EndMap;
        return check();
    }

    std::string_view text() const { return {out_.c_str(), out_.size()}; }

private:
    bool scalar(std::string_view s) {
        // Such characters are written as escapes (with every other
        // non-ASCII character of that string).
        if (has_break_like(s)) out_ << YAML::EscapeNonAscii;
        if (needs_quotes(s)) out_ << YAML::DoubleQuoted;
        out_ << std::string(s);
        return check();
    }
    // The emitter's own error texts stay internal.
    bool check() { return out_.good() || fail("writer error"); }

    YAML::Emitter out_;
};

}  // namespace

StrResult<Str> encode_yaml(const Value& value) {
    try {
        YamlWriter writer;
        if (!value_serialization(value, writer)) {
            return morla_utils::err(detail::encode_failure("YAML", writer.error().view()));
        }
        std::string_view text = writer.text();
        if (!morla_utils::utf8::is_valid(text)) {
            return morla_utils::err(detail::encode_failure("YAML", "invalid UTF-8 in the output"));
        }
        // A text document ends with a line break.
        Str out(text);
        if (!text.empty() && text.back() != '\n') out.push('\n');
        return out;
    } catch (const YAML::Exception&) {
        return morla_utils::err(detail::encode_failure("YAML", "writer error"));
    }
}

}  // namespace morla_library::loading::encode
