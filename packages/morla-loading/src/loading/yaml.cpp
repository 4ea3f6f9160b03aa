// YAML through the reader's event interface: scalars are typed here (the
// YAML 1.2 core schema), anchors and aliases are resolved here, so that an
// alias shares its anchor's value and counts as the values it stands for.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <istream>
#include <limits>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "loaders_internal.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading {

namespace {

using detail::Str;
using detail::ValueBuilder;
using morla_utils::err;

constexpr std::string_view kFormat = "YAML";

// Reads the loaded bytes in place.
class ByteBuf final : public std::streambuf {
public:
    // Only the read area is set, spanning the whole input, so the stream ends where the data ends.
    // The bytes are not owned and must outlive the buffer.
    explicit ByteBuf(std::string_view data) {
        char* p = const_cast<char*>(data.data());
        setg(p, p, p + data.size());
    }
};

// Thrown by the handler to stop the reader at a node it refuses.
struct Refusal {
    std::string_view reason;
    YAML::Mark mark;
};

// A mark without a usable position gives an error with no place, not one pointing at offset 0.
ErrorPosition position_of(const YAML::Mark& mark) {
    if (mark.is_null() || mark.pos < 0) return ErrorPosition::nowhere();
    return detail::at_offset(static_cast<std::uint64_t>(mark.pos));
}

// ---- scalars --------------------------------------------------------------

bool is_digit(char c, int base) noexcept {
    // The base limits decimal digits too: in base 8 the character 8 gives 8 < 8, which is false.
    if (c >= '0' && c <= '9') return c - '0' < base;
    if (base != 16) return false;
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 turns an upper-case letter into lower case, so F and f both give 15. The
    // caller must have checked the digit.
    return (c | 0x20) - 'a' + 10;
}

bool all_digits(std::string_view s, int base) noexcept {
    // Empty text is refused, so a lone sign or a bare 0x prefix is not taken for a number.
    if (s.empty()) return false;
    for (char c : s) {
        if (!is_digit(c, base)) return false;
    }
    return true;
}

// A non-negative integer of valid digits; beyond 64 bits it goes on as an
// approximate float.
Value integer_value(std::string_view digits, int base, bool negative) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const auto d = static_cast<std::uint64_t>(digit_value(digits[i]));
        // Tests whether n * base + d would pass 64 bits without computing it. On a break, n holds
        // the digits before i and the float loop below goes on from there.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<std::uint64_t>(base)) break;
        n = n * static_cast<std::uint64_t>(base) + d;
    }
    if (i == digits.size()) {
        if (!negative && n <= static_cast<std::uint64_t>(INT64_MAX)) {
            return Value::from_int(static_cast<std::int64_t>(n));
        }
        // The negative range reaches one further: for -9223372036854775808, n is 2^63 and 0 - n
        // wraps to the bit pattern of the smallest int64.
        if (negative && n <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            return Value::from_int(static_cast<std::int64_t>(0 - n));
        }
    }
    // Also reached when all digits fit 64 bits but not the signed range: 18446744073709551615 is
    // consumed whole, and the loop below then has nothing to add.
    double f = static_cast<double>(n);
    for (; i < digits.size(); ++i) f = f * base + digit_value(digits[i]);
    return Value::from_float(negative ? -f : f);
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_float_text(std::string_view s) noexcept {
    std::size_t i = 0;
    const auto digits = [&] {
        std::size_t from = i;
        while (i < s.size() && is_digit(s[i], 10)) ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t whole = digits();
    std::size_t frac = 0;
    bool dot = false;
    if (i < s.size() && s[i] == '.') {
        dot = true;
        ++i;
        frac = digits();
    }
    if (whole == 0 && !(dot && frac > 0)) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Leftover characters mean this is no number: 1.2.3 stops at the second dot and stays a
    // string.
    return i == s.size();
}

double float_of(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    // from_chars accepts no leading plus, so the sign is taken off here and a minus is put back at
    // the end, which also keeps -0.0 negative.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    double f = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), f);
    // from_chars leaves f unchanged in this case, so without the assignment below 1e999 would come
    // out as 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the infinity or a zero.
        const std::size_t e = s.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
        f = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -f : f;
}

// The value of a plain scalar.
Value plain_scalar(std::string_view s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Value();
    if (s == "true" || s == "True" || s == "TRUE") return Value::from_bool(true);
    if (s == "false" || s == "False" || s == "FALSE") return Value::from_bool(false);

    std::string_view body = s;
    bool negative = false;
    // Reading body[0] is in range because empty text has already returned as null.
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (all_digits(body, 10)) return integer_value(body, 10, negative);
    // The prefixed forms are matched on s, not on body, so a sign rules them out: 0o17 is 15 and
    // 0x1F is 31, while -0x1F stays a string.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'o' && all_digits(s.substr(2), 8)) {
        return integer_value(s.substr(2), 8, false);
    }
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x' && all_digits(s.substr(2), 16)) {
        return integer_value(s.substr(2), 16, false);
    }
    if (is_float_text(s)) return Value::from_float(float_of(s));
    // An infinity may carry a sign, so body is compared here; the test for not-a-number below uses
    // s, which leaves +.nan a string.
    if (body == ".inf" || body == ".Inf" || body == ".INF") {
        const double inf = std::numeric_limits<double>::infinity();
        return Value::from_float(negative ? -inf : inf);
    }
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return Value::from_float(std::numeric_limits<double>::quiet_NaN());
    return Value::from_str(s);
}

// "!" marks a quoted or block scalar, "?" a plain one; a string tag forces
// a string and every other tag is ignored.
Value scalar_value(const std::string& tag, std::string_view text) {
    // So a quoted 12 stays text, while a plain 12 goes on to plain_scalar and becomes an integer.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return Value::from_str(text);
    return plain_scalar(text);
}

// ---- the handler ------------------------------------------------------------

class Handler final : public YAML::EventHandler {
public:
    explicit Handler(std::uint64_t size) : builder_(size) {}

    void OnDocumentStart(const YAML::Mark& mark) override {
        // The second document is refused as soon as it starts, before its nodes can reach the
        // builder.
        if (++documents_ > 1) throw Refusal{"more than one document", mark};
    }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        // A null in key position becomes the key text null, since keys are strings here.
        if (expecting_key()) return key(Str("null"), mark, anchor, Value());
        remember(anchor, Value(), 1, Str("null"));
        add(Value(), 1, mark);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const auto it = anchors_.find(anchor);
        // An alias inside the node it names would make a cycle.
        if (it == anchors_.end()) throw Refusal{"alias of a node that is not complete", mark};
        if (expecting_key()) {
            // Anchored scalars keep their text for this use, but collections keep none. After &k
            // 12 an alias in key position gives the key 12 as text, and one in value position
            // gives the integer.
            if (!it->second.key) throw Refusal{"mapping keys must be scalars", mark};
            builder_.key(*it->second.key);
            opens_.back().expect_key = false;
            return;
        }
        // The anchor's full weight is charged at each use, so aliases of aliases cannot grow the
        // data past the builder's limit unnoticed.
        add(it->second.value, it->second.weight, mark);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& text) override {
        // load_yaml does not check the input as a whole, so each scalar is checked before its text
        // becomes a value or key.
        if (!morla_utils::utf8::is_valid(text)) throw Refusal{"invalid UTF-8", mark};
        Value v = scalar_value(tag, text);
        if (expecting_key()) return key(Str(text), mark, anchor, std::move(v));
        remember(anchor, v, 1, Str(text));
        add(std::move(v), 1, mark);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(false, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(true, mark, anchor);
    }
    void OnMapEnd() override { close(); }

    Value take_root() { return builder_.take_root(); }

private:
    struct Anchored {
        Value value;
        std::uint64_t weight = 1;
        std::optional<Str> key;  // the text, for use as a mapping key
    };
    // One entry for each collection still open; the anchor waits here because its value is known
    // only at the end.
    struct Open {
        YAML::anchor_t anchor = 0;
        bool is_map = false;
        bool expect_key = false;
    };

    bool expecting_key() const noexcept { return !opens_.empty() && opens_.back().expect_key; }

    // The typed value is kept only for a possible alias, while the mapping gets the text. remember
    // takes its copy of the text first, because the next line moves it away.
    void key(Str text, const YAML::Mark&, YAML::anchor_t anchor, Value value) {
        remember(anchor, std::move(value), 1, text);
        builder_.key(std::move(text));
        opens_.back().expect_key = false;
    }

    void remember(YAML::anchor_t anchor, Value value, std::uint64_t weight, std::optional<Str> key) {
        // Anchor id 0 means that the node has no anchor.
        if (anchor == 0) return;
        anchors_[anchor] = Anchored{std::move(value), weight, std::move(key)};
    }

    void add(Value v, std::uint64_t weight, const YAML::Mark& mark) {
        if (!builder_.add(std::move(v), weight)) throw Refusal{*builder_.limit(), mark};
        after_value();
    }

    // Once a value is complete, an enclosing mapping expects a key again. In a sequence the flag
    // stays false throughout.
    void after_value() {
        if (!opens_.empty() && opens_.back().is_map) opens_.back().expect_key = true;
    }

    void open(bool is_map, const YAML::Mark& mark, YAML::anchor_t anchor) {
        // A collection in key position is refused before the builder is touched, so opens_ and the
        // builder stay in step.
        if (expecting_key()) throw Refusal{"mapping keys must be scalars", mark};
        const bool ok = is_map ? builder_.begin_dict() : builder_.begin_array();
        if (!ok) throw Refusal{*builder_.limit(), mark};
        opens_.push_back(Open{anchor, is_map, is_map});
    }

    void close() {
        // Copied, because the entry is popped before its anchor is used. The pop must come before
        // after_value, which has to act on the enclosing collection.
        const Open o = opens_.back();
        opens_.pop_back();
        ValueBuilder::Closed c = builder_.close();
        // Recorded before c.value is moved into the parent below. The missing key text is what
        // makes OnAlias refuse this node as a mapping key.
        if (o.anchor != 0) anchors_[o.anchor] = Anchored{c.value, c.weight, std::nullopt};
        builder_.add(std::move(c.value), 0);  // already counted
        after_value();
    }

    ValueBuilder builder_;
    std::vector<Open> opens_;
    std::unordered_map<YAML::anchor_t, Anchored> anchors_;
    int documents_ = 0;
};

}  // namespace

DecodeResult decode_yaml(std::span<const std::uint8_t> data) {
    ByteBuf buf(detail::as_text(data));
    std::istream in(&buf);
    // Declared outside the try block because the root is taken from it after the parse, and a
    // refusal's reason may come from its builder.
    Handler handler(data.size());
    try {
        YAML::Parser parser(in);
        // The loop goes on past the first document so that OnDocumentStart gets to see a second
        // one.
        while (parser.HandleNextDocument(handler)) {
        }
    } catch (const Refusal& r) {
        // Refusal does not derive from std::exception, so it needs a handler of its own.
        // YAML::Exception does, and must be caught before the general case or its message and
        // position would be lost.
        return err(detail::parse_failure(kFormat, r.reason, position_of(r.mark)));
    } catch (const YAML::Exception& e) {
        return err(detail::parse_failure(kFormat, e.msg.empty() ? std::string_view("syntax error") : e.msg,
                                         position_of(e.mark)));
    } catch (const std::exception&) {
        // Nothing else is expected from the reader; never let it escape.
        return err(detail::parse_failure(kFormat, "syntax error", ErrorPosition::nowhere()));
    }
    return handler.take_root();
}

diag::SourceResult<Value> load_yaml(const LoadedData& loaded) {
    DecodeResult r = decode_yaml(loaded.data.as_slice());
    if (r.is_ok()) return std::move(r).value();
    return err(diag::diagnostic_list_of(
        load_error_at_position(loaded, r.error().position, std::move(r.error().message))));
}

}  // namespace morla_library::loading
