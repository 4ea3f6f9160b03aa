// Values of literal syntax nodes: numbers, strings, escapes, shorthands,
// labels, references and markers.
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include <unicode/uchar.h>

#include "morla_syntax/ast.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_syntax::ast {

namespace {

using morla_utils::CompactStr;

// Length in bytes of the UTF-8 character that starts at `i`, so that
// slicing never splits a character.
std::size_t char_len_at(std::string_view t, std::size_t i) noexcept {
    // `len` is an out-parameter of `decode`, and the decoded character itself is dropped. `i` must
    // lie inside `t` and on a character boundary, as it does for both calls in
    // `string_literal_value`.
    std::size_t len;
    morla_utils::utf8::decode(t, i, len);
    return len;
}

// The first character of a non-empty text.
char32_t first_char(std::string_view t) noexcept {
    // Callers test for empty text first, because this reads at index 0 without a check.
    std::size_t len;
    return morla_utils::utf8::decode(t, 0, len);
}

// Code points end at 0x10FFFF, and 0xD800 to 0xDFFF are surrogates, which UTF-8 cannot encode.
// Rejecting both here keeps such values away from `utf8::encode`.
bool is_scalar_value(uint32_t c) noexcept { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool is_hex_digit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The run of hex digits at the start of `t`, as a code point when it is a
// valid scalar value (at most eight digits, so no overflow of 32 bits).
std::optional<char32_t> hex_code_point(std::string_view digits) noexcept {
    // Eight digits reach at most FFFFFFFF, which just fits in `v`. The limit counts leading zeros
    // too, so `000000041` with nine digits gives no value although it would mean 0x41.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    if (!is_scalar_value(v)) return std::nullopt;
    return static_cast<char32_t>(v);
}

// Counts from `from` up to the first byte that is not a hex digit. The result is 0 when there is
// none or when `from` is at or past the end, and `hex_code_point` then rejects the empty run.
std::size_t hex_run(std::string_view t, std::size_t from) noexcept {
    std::size_t j = from;
    while (j < t.size() && is_hex_digit(t[j])) ++j;
    return j - from;
}

// A decimal float as the lexer writes it. Out of range reads as infinity
// (overflow) or zero (underflow), as a correctly rounded parse would give.
bool parse_f64(std::string_view t, double& out) noexcept {
    if (t.empty()) return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    const bool negative = *first == '-';
    // `std::from_chars` accepts a leading minus but no leading plus, so the plus is stepped over
    // by hand.
    if (*first == '+') ++first;
    double v = 0.0;
    auto [p, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // The whole text must be a number. This test also works for a value out of range, since
    // `from_chars` still sets `p` past the matched digits in that case.
    if (p != last) return false;
    // `from_chars` leaves `v` unchanged and does not say whether the value was too large or too
    // small, so the text is scanned a second time to find out.
    if (ec == std::errc::result_out_of_range) {
        // Decide by the decimal magnitude: digits before the point (less
        // leading zeros), or zeros after it, plus the exponent.
        const char* q = first + (negative ? 1 : 0);
        long magnitude = 0;
        long int_digits = 0;
        long frac_zeros = 0;
        bool seen_nonzero = false;
        while (q < last && *q >= '0' && *q <= '9') {
            if (*q != '0') seen_nonzero = true;
            if (seen_nonzero) ++int_digits;
            ++q;
        }
        if (q < last && *q == '.') {
            ++q;
            while (q < last && *q >= '0' && *q <= '9') {
                if (!seen_nonzero && *q == '0')
                    ++frac_zeros;
                else
                    seen_nonzero = true;
                ++q;
            }
        }
        long exponent = 0;
        if (q < last && (*q == 'e' || *q == 'E')) {
            ++q;
            bool exp_negative = false;
            if (q < last && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
            while (q < last && *q >= '0' && *q <= '9') {
                // The exponent stops growing once it has six digits, so a very long one cannot
                // overflow `long`. A value that size is already far outside the range of a double.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exp_negative) exponent = -exponent;
        }
        // This is the power of ten of the first nonzero digit. `12e400` has two integer digits and
        // gives 1 + 400 = 401, hence infinity; `0.001e-400` has two zeros after the point and
        // gives -3 - 400 = -403, hence zero.
        magnitude = (int_digits > 0 ? int_digits - 1 : -(frac_zeros + 1)) + exponent;
        const double inf = std::numeric_limits<double>::infinity();
        v = magnitude > 0 ? (negative ? -inf : inf) : (negative ? -0.0 : 0.0);
    } else if (ec != std::errc()) {
        // Reached by a lone `+`: after the sign is skipped the range is empty, so `p` equals
        // `last` and the earlier test passes, but `ec` reports an invalid argument.
        return false;
    }
    out = v;
    return true;
}

}  // namespace

bool bool_literal_value(const SyntaxNode& n) noexcept { return node::node_text(n) == "true"; }

// Plain decimals return from the loop; prefixed, signed or longer texts go on to `from_chars`.
// Text that does not parse, or does not fit in 64 signed bits, yields 0, which callers cannot tell
// from a literal zero.
int64_t int_literal_value(const SyntaxNode& n) noexcept {
    std::string_view t = node::node_text(n);
    // Short decimal literals, nearly all of them, without the general parse:
    // a literal is read again each time it is evaluated.
    if (!t.empty() && t.size() <= 18) {
        // Eighteen nines are below the `int64_t` maximum of about 9.22e18, so the loop cannot
        // overflow. For `0x1F` it stops at the `x` with `i` at 1, the partial `v` is dropped, and
        // the general parse gives 31.
        int64_t v = 0;
        std::size_t i = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0');
        if (i == t.size()) return v;
    }
    int base = 10;
    if (t.starts_with("0x")) {
        base = 16;
    } else if (t.starts_with("0o")) {
        base = 8;
    } else if (t.starts_with("0b")) {
        base = 2;
    }
    // `from_chars` does not recognise base prefixes, so the two characters must go before it runs.
    if (base != 10) t.remove_prefix(2);
    // One optional sign, as a plain integer parse allows.
    if (t.starts_with('+') && !t.substr(1).starts_with('-')) t.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return 0;
    return v;
}

double float_literal_value(const SyntaxNode& n) noexcept {
    double v = 0.0;
    return parse_f64(node::node_text(n), v) ? v : 0.0;
}

// Splits the text by scanning back from the end over lowercase letters and `%`. `2e3pt` stops at
// the `3`, which leaves `2e3` as the number and `pt` as the suffix, so the exponent letter is not
// taken for part of the unit.
NumericValue numeric_literal_value(const SyntaxNode& n) noexcept {
    const std::string_view t = node::node_text(n);
    std::size_t split = t.size();
    while (split > 0 && ((t[split - 1] >= 'a' && t[split - 1] <= 'z') || t[split - 1] == '%')) --split;
    const std::string_view number = t.substr(0, split);
    const std::string_view suffix = t.substr(split);
    double v = 0.0;
    if (!parse_f64(number, v)) v = 0.0;
    // Percent is the starting value and has no branch below, so `%` and any unlisted suffix end up
    // with it. The number is not scaled: `12%` gives 12.0 with `Unit::Percent`.
    Unit unit = Unit::Percent;
    if (suffix == "pt")
        unit = Unit::Pt;
    else if (suffix == "mm")
        unit = Unit::Mm;
    else if (suffix == "cm")
        unit = Unit::Cm;
    else if (suffix == "in")
        unit = Unit::In;
    else if (suffix == "rad")
        unit = Unit::Rad;
    else if (suffix == "deg")
        unit = Unit::Deg;
    else if (suffix == "em")
        unit = Unit::Em;
    else if (suffix == "fr")
        unit = Unit::Fr;
    return NumericValue{v, unit};
}

CompactStr string_literal_value(const SyntaxNode& n) { return string_literal_value(node::node_text(n)); }

CompactStr string_literal_value(std::string_view text) {
    // Drop the quotes, one character at each end.
    std::string_view body;
    if (!text.empty()) {
        const std::size_t first = char_len_at(text, 0);
        std::size_t last = text.size();
        // Text of a single character has no closing quote to drop, so the body stays empty.
        // Otherwise `last` steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the
        // final character.
        if (last > first) {
            --last;
            while (last > first && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
            body = text.substr(first, last - first);
        }
    }
    if (body.find('\\') == std::string_view::npos) return CompactStr(body);

    // Decoding never lengthens the text, so one buffer of the body's size
    // holds the result.
    char stack[256];
    // `heap` owns the buffer only for bodies over 256 bytes and must outlive `buf` and `out`,
    // which point into it.
    std::unique_ptr<char[]> heap;
    char* const buf =
        body.size() <= sizeof stack ? stack : (heap = std::make_unique<char[]>(body.size())).get();
    char* out = buf;
    auto put = [&out](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    std::size_t i = 0;
    while (i < body.size()) {
        const std::size_t next = body.find('\\', i);
        if (next == std::string_view::npos) {
            put(body.substr(i));
            break;
        }
        put(body.substr(i, next - i));
        const std::size_t start = next;  // the backslash
        i = next + 1;
        // A backslash at the very end of the body has nothing to escape and is kept, which also
        // keeps `body[i]` below within bounds.
        if (i >= body.size()) {
            *out++ = '\\';
            break;
        }
        const char c = body[i];
        // Zero means that no one-character escape matched; this works because none of the
        // replacements is NUL.
        char simple = 0;
        switch (c) {
            case '\\':
                simple = '\\';
                break;
            case '"':
                simple = '"';
                break;
            case 'n':
                simple = '\n';
                break;
            case 'r':
                simple = '\r';
                break;
            case 't':
                simple = '\t';
                break;
            default:
                break;
        }
        if (simple) {
            *out++ = simple;
            ++i;
            continue;
        }
        if (c == 'u' && i + 1 < body.size() && body[i + 1] == '{') {
            const std::size_t digits_at = i + 2;
            const std::size_t n_digits = hex_run(body, digits_at);
            std::size_t end = digits_at + n_digits;
            if (end < body.size() && body[end] == '}') ++end;
            if (auto cp = hex_code_point(body.substr(digits_at, n_digits))) {
                out += morla_utils::utf8::encode(*cp, out);
            } else {
                put(body.substr(start, end - start));
            }
            i = end;
            continue;
        }
        // Unknown escape: kept as written, the backslash and one character.
        const std::size_t len = char_len_at(body, i);
        put(body.substr(start, 1 + len));
        i += len;
    }
    return CompactStr(std::string_view(buf, static_cast<std::size_t>(out - buf)));
}

char32_t escape_value(const SyntaxNode& n) {
    const std::string_view t = node::node_text(n);
    if (t.empty() || t[0] != '\\') morla_utils::panic("escape text does not start with a backslash");
    const std::string_view rest = t.substr(1);
    if (rest.starts_with("u{")) {
        const std::size_t n_digits = hex_run(rest, 2);
        return hex_code_point(rest.substr(2, n_digits)).value_or(U'\0');
    }
    if (rest.empty()) return U'\0';
    return first_char(rest);
}

// Each comparison covers the whole text, so `-` does not shadow `--` or `---`. NUL signals text
// that is no shorthand. `~` is a no-break space here but the operator U+223C in
// `math_shorthand_value`.
char32_t shorthand_value(const SyntaxNode& n) noexcept {
    const std::string_view t = node::node_text(n);
    if (t == "...") return U'\u2026';
    if (t == "~") return U'\u00A0';
    if (t == "-") return U'\u2212';
    if (t == "--") return U'\u2013';
    if (t == "---") return U'\u2014';
    if (t == "-?") return U'\u00AD';
    return U'\0';
}

char32_t math_shorthand_value(const SyntaxNode& n) noexcept {
    struct Entry {
        std::string_view text;
        char32_t c;
    };
    static constexpr Entry kTable[] = {
        {"...", U'\u2026'}, {"-", U'\u2212'},   {"*", U'\u2217'},   {"~", U'\u223C'},   {"!=", U'\u2260'},
        {":=", U'\u2254'},  {"::=", U'\u2A74'}, {"=:", U'\u2255'},  {"<<", U'\u226A'},  {"<<<", U'\u22D8'},
        {">>", U'\u226B'},  {">>>", U'\u22D9'}, {"<=", U'\u2264'},  {">=", U'\u2265'},  {"->", U'\u2192'},
        {"-->", U'\u27F6'}, {"|->", U'\u21A6'}, {">->", U'\u21A3'}, {"->>", U'\u21A0'}, {"<-", U'\u2190'},
        {"<--", U'\u27F5'}, {"<-<", U'\u21A2'}, {"<<-", U'\u219E'}, {"<->", U'\u2194'}, {"<-->", U'\u27F7'},
        {"~>", U'\u21DD'},  {"~~>", U'\u27FF'}, {"<~", U'\u21DC'},  {"<~~", U'\u2B33'}, {"=>", U'\u21D2'},
        {"|=>", U'\u2907'}, {"==>", U'\u27F9'}, {"<==", U'\u27F8'}, {"<=>", U'\u21D4'}, {"<==>", U'\u27FA'},
        {"[|", U'\u27E6'},  {"|]", U'\u27E7'},  {"||", U'\u2016'},
    };
    // Guards against an entry being lost or added by accident; change the count together with the
    // table.
    static_assert(std::size(kTable) == 38);
    const std::string_view t = node::node_text(n);
    // Entries match on the full text, so their order has no effect on the result, even where one
    // is a prefix of another, such as `<<` and `<<<`.
    for (const Entry& e : kTable) {
        if (e.text == t) return e.c;
    }
    return U'\0';
}

// Strips every angle bracket at either end, so `<intro>` becomes `intro` and `<>` becomes empty.
// The result is a view into the node's text and must not outlive it.
std::string_view label_value(const SyntaxNode& label) noexcept {
    std::string_view t = node::node_text(label);
    while (t.starts_with('<')) t.remove_prefix(1);
    while (t.ends_with('>')) t.remove_suffix(1);
    return t;
}

std::string_view ref_target(const SyntaxNode& ref) noexcept {
    const SyntaxNode* marker = find_child(ref, SyntaxKind::RefMarker);
    // An empty result stands both for a reference without a marker and for a marker made up of `@`
    // alone.
    if (!marker) return {};
    std::string_view t = node::node_text(*marker);
    while (t.starts_with('@')) t.remove_prefix(1);
    return t;
}

// `3.` gives 3. A bare `+` is stripped to nothing and gives no number, which stays distinct from
// an explicit `0.`; digits that overflow 64 bits give none either.
std::optional<uint64_t> enum_item_number(const SyntaxNode& item) noexcept {
    for (const SyntaxNode& c : node::node_children(item)) {
        if (node::node_kind(c) != SyntaxKind::EnumMarker) continue;
        std::string_view t = node::node_text(c);
        while (t.ends_with('.')) t.remove_suffix(1);
        if (t.starts_with('+')) t.remove_prefix(1);
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
        if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) return v;
    }
    return std::nullopt;
}

// Only the first character decides the kind, so `3.14` is a number. Empty text counts as
// `Character`.
MathTextValue math_text_value(const SyntaxNode& n) noexcept {
    const std::string_view t = node::node_text(n);
    MathTextKind kind = MathTextKind::Character;
    if (!t.empty()) {
        const char32_t c = first_char(t);
        if (c >= '0' && c <= '9') {
            kind = MathTextKind::Number;
        } else if (c >= 0x80) {
            // ASCII is settled before this, so the ICU lookup runs only for other characters. It
            // also takes in letter numbers such as U+2167 and other numbers such as U+00BD.
            const auto type = u_charType(static_cast<UChar32>(c));
            if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
                kind = MathTextKind::Number;
            }
        }
    }
    return MathTextValue{kind, t};
}

}  // namespace morla_syntax::ast
