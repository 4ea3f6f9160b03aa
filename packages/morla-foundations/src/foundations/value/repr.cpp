// Representations of values and their building blocks; display of values.
#include "morla_library/foundations/value/repr.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unicode/uchar.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/runtime/upcalls.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/round.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::repr {

namespace {

using morla_utils::utf8::append;

// The typographic minus, three bytes in UTF-8. Displayed numbers use it, while representations
// keep the ASCII hyphen that code is written with.
constexpr std::string_view kMinus = "\u2212";

// The shortest round-trip digits of a finite, non-zero |x| and the decimal
// exponent of the first digit: x = 0.d1d2d3... * 10^(exp + 1).
struct Digits {
    // The shortest digits of a double number at most 17, so 32 places are ample. The buffer isn't
    // terminated; len says how much of it counts.
    char buf[32];
    int len = 0;
    int exp = 0;  // exponent of the first digit
};

// Lets to_chars write the shortest scientific form and takes it apart: 1500 is written "1.5e+03",
// which leaves the digits "15" and the exponent 3. Infinities and NaN must be kept out by the
// caller, because their text has no digits to read.
Digits shortest_digits(double x) {
    char tmp[64];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, std::fabs(x), std::chars_format::scientific);
    if (res.ec != std::errc()) morla_utils::panic("float formatting failed");
    Digits d;
    const char* p = tmp;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') d.buf[d.len++] = *p;
    }
    // The exponent: "e+16", "e-05".
    if (p < res.ptr) {
        ++p;
        bool neg = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        int e = 0;
        for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
        d.exp = neg ? -e : e;
    }
    // Trailing zeros of the mantissa carry no information.
    while (d.len > 1 && d.buf[d.len - 1] == '0') --d.len;
    return d;
}

// Plain notation of |x| (finite): digits with the point placed, no exponent.
std::string plain_magnitude(double x, bool force_point) {
    // Zero has no first significant digit for the exponent to describe, so it is answered before
    // the digits are asked for.
    if (x == 0.0) return force_point ? "0.0" : "0";
    Digits d = shortest_digits(x);
    std::string out;
    // Below one, zeros fill the gap after the point: 0.05 has the digit "5" and exponent -2, so 2
    // - 1 = 1 zero goes in before it.
    if (d.exp < 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(-d.exp - 1), '0');
        out.append(d.buf, static_cast<std::size_t>(d.len));
        return out;
    }
    int int_digits = d.exp + 1;
    // All digits lie before the point. 1500 has "15" and four integer digits, so two zeros are
    // appended; force_point then makes it "1500.0", which still reads as a float.
    if (d.len <= int_digits) {
        out.append(d.buf, static_cast<std::size_t>(d.len));
        out.append(static_cast<std::size_t>(int_digits - d.len), '0');
        if (force_point) out += ".0";
        return out;
    }
    // The point falls inside the digits: 12.5 has "125" and exponent 1, so two digits go before it
    // and one after.
    out.append(d.buf, static_cast<std::size_t>(int_digits));
    out += '.';
    out.append(d.buf + int_digits, static_cast<std::size_t>(d.len - int_digits));
    return out;
}

// Exponent notation of |x| (finite, non-zero): "1e20", "1.5e-5".
std::string exponent_magnitude(double x) {
    Digits d = shortest_digits(x);
    std::string out(1, d.buf[0]);
    if (d.len > 1) {
        out += '.';
        out.append(d.buf + 1, static_cast<std::size_t>(d.len - 1));
    }
    out += 'e';
    char e[16];
    // Written as a plain integer, the exponent has neither a plus sign nor leading zeros, unlike
    // the "e+20" and "e-05" of to_chars for floats.
    auto res = std::to_chars(e, e + sizeof e, d.exp);
    out.append(e, res.ptr);
    return out;
}

// Decodes one UTF-8 character at s[i], advancing i; a malformed sequence
// reads as U+FFFD and consumes one byte.
char32_t next_char(std::string_view s, std::size_t& i) noexcept {
    unsigned char c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
        ++i;
        return c0;
    }
    // n is the number of continuation bytes the lead byte announces. A byte from 0x80 to 0xBF
    // can't start a character and gets 0, which the next test treats as malformed.
    std::size_t n = c0 >= 0xF0 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC0 ? 1 : 0;
    // The last byte needed is s[i + n], so a sequence cut off by the end of the text is refused
    // before anything past it is read.
    if (n == 0 || c0 > 0xF4 || i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    char32_t c = c0 & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
        unsigned char ck = static_cast<unsigned char>(s[i + k]);
        if ((ck & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (ck & 0x3F);
    }
    // The smallest code point that needs each length. It refuses overlong forms: C0 80 would
    // decode to 0, which is below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += n + 1;
    return c;
}

// Controls, formats, surrogates, private use, unassigned, line and
// paragraph separators and every space but U+0020 are not printable.
bool is_printable(char32_t c) noexcept {
    // The plain space has to pass before the switch, where its category, U_SPACE_SEPARATOR, would
    // reject it.
    if (c == ' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

void push_escape(std::string& out, char32_t c) {
    char hex[16];
    auto res = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16);
    out += "\\u{";
    out.append(hex, res.ptr);
    out += '}';
}

// Puts a name before a bracketed list, as in "version(1, 2)". No trailing comma is asked for,
// since a call with one argument needs none.
std::string type_prefixed_list(std::string_view name, std::span<const std::string> parts) {
    std::string out(name);
    out += pretty_array_like(parts, false);
    return out;
}

std::string array_repr(const Array& a) {
    constexpr std::size_t kShown = 40;
    std::vector<std::string> parts;
    // At most 40 items are written, so an array of 45 ends in ".. (5 items omitted)". The reserve
    // leaves room for that note.
    std::size_t n = std::min(a.size(), kShown);
    parts.reserve(n + 1);
    // The nested value_repr may return text that still holds indent marks; they are resolved when
    // the outermost call finishes.
    for (std::size_t i = 0; i < n; ++i) parts.push_back(value_repr(a[i]).to_string());
    if (a.size() > kShown) parts.push_back(".. (" + std::to_string(a.size() - kShown) + " items omitted)");
    // A single item takes a trailing comma, "(1,)", because "(1)" would read as a value in
    // parentheses.
    return pretty_array_like(parts, a.size() == 1);
}

std::string dict_repr(const dict::Dict& d) {
    // The colon tells an empty dictionary from an empty array, "()".
    if (d.empty()) return "(:)";
    constexpr std::size_t kShown = 40;
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (const auto& [key, value] : d) {
        if (i++ == kShown) break;
        // A key that is an identifier stands bare; any other is quoted and escaped: (a: 1, "b c":
        // 2).
        std::string part =
            morla_syntax::lexer::is_ident(key.view()) ? key.to_string() : string_repr(key.view());
        part += ": ";
        part += value_repr(value).view();
        parts.push_back(std::move(part));
    }
    if (d.size() > kShown) parts.push_back(".. (" + std::to_string(d.size() - kShown) + " pairs omitted)");
    return pretty_array_like(parts, false);
}

std::string func_repr(const func::Func& f) {
    // Tested before the name, so a function of this kind is shown as a closure whatever name()
    // would return for it.
    if (f.kind() == func::FuncKind::With) return "(..) => ..";
    if (auto name = f.name()) return std::string(*name);
    return "(..) => ..";
}

}  // namespace

std::string format_float(double x, std::optional<std::int16_t> digits, bool always_float,
                         std::string_view unit) {
    // Rounding comes first, so the sign, the choice of notation and the digits all see the rounded
    // number.
    if (digits) x = morla_utils::round::round_to_digits(x, *digits);
    std::string out;
    // These have no digits to place and must not reach the magnitude helpers. With a unit they are
    // written as a product, "float.inf * 1pt", because a unit can't be attached to a name.
    if (std::isnan(x) || std::isinf(x)) {
        out = std::isnan(x) ? "float.nan" : (x < 0 ? "-float.inf" : "float.inf");
        if (!unit.empty()) {
            out += " * 1";
            out += unit;
        }
        return out;
    }
    // signbit also sees the sign of negative zero, which x < 0 would miss: -0.0 is written "-0.0"
    // when always_float is set.
    if (std::signbit(x)) out += '-';
    double m = std::fabs(x);
    // Only floats written as such switch to an exponent: 1e16 stays "1e16" and 0.00005 becomes
    // "5e-5", while 0.0001 is still written out. Lengths, ratios and the like in rounded form come
    // with always_float off and are always plain.
    if (always_float && m != 0.0 && (m >= 1e16 || m < 1e-4)) {
        out += exponent_magnitude(m);
    } else {
        out += plain_magnitude(m, always_float);
    }
    out += unit;
    return out;
}

// The text for readers, not for code: 1.0 is "1" and there is no exponent however large the
// number. Negative zero isn't below zero, so it shows as "0" without a sign.
std::string float_display_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? std::string(kMinus) + "\u221e" : "\u221e";
    if (x < 0) return std::string(kMinus) + plain_magnitude(-x, false);
    return plain_magnitude(x, false);
}

std::string int_base_text(std::int64_t n, std::uint32_t base) {
    // Two is the least base in which the loops end, and 36 is the number of digit characters
    // available.
    if (base < 2 || base > 36) morla_utils::panic("number base out of range");
    // The loops write nothing for a magnitude of 0, so its one digit is given here.
    if (n == 0) return "0";
    // The magnitude as unsigned, so that the smallest integer does not overflow.
    std::uint64_t m =
        n < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // Digits from the end of the buffer, the sign before them: one string made.
    char buf[64 + kMinus.size()];
    // The longest case fits exactly: the smallest integer in base 2 has 64 digits, and the sign
    // takes the remaining three bytes.
    char* end = buf + sizeof buf;
    char* p = end;
    // Both loops produce the same digits; here the divisor is a constant, which a compiler can
    // turn into cheaper arithmetic than a general division.
    if (base == 10) {
        while (m != 0) {
            *--p = char('0' + m % 10);
            m /= 10;
        }
    } else {
        while (m != 0) {
            *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[m % base];
            m /= base;
        }
    }
    if (n < 0) {
        // The digits came last to first, so the sign goes in front at the end: -255 in base 16
        // gives the minus followed by "ff".
        p -= kMinus.size();
        std::memcpy(p, kMinus.data(), kMinus.size());
    }
    return std::string(p, end);
}

// Writes a quoted literal. The loop advances only through next_char, which has moved i past the
// character before the switch runs, so each continue goes straight on to the next one.
std::string string_repr(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        char32_t c = next_char(s, i);
        switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case 0:
                out += "\\u{0}";
                continue;
            default:
                break;
        }
        if (!is_printable(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) {
            push_escape(out, c);
        } else if (c == 0xFFFD && i - start == 1) {
            // A real U+FFFD takes three bytes and is copied below; one byte means it stands for
            // broken input. Replacing the byte also keeps a raw 0xFE or 0xFF in a string from
            // being read as an indent mark.
            append(out, c);  // a malformed byte
        } else {
            out.append(s.substr(start, i - start));
        }
    }
    out += '"';
    return out;
}

bool is_label_literal(std::string_view name) noexcept {
    // An empty name would give "<>", so label_repr writes it as label("") instead.
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size();) {
        // A malformed byte is tested as U+FFFD.
        if (!morla_syntax::lexer::is_label_char(next_char(name, i))) return false;
    }
    return true;
}

std::string label_repr(Label label) {
    auto resolved = morla_utils::pico::pico_resolve(label);
    std::string_view name = resolved.view();
    std::string out;
    // The short form is used only if each character may stand between angle brackets; otherwise
    // the name goes through string_repr, which quotes and escapes it.
    if (is_label_literal(name)) {
        out += '<';
        out += name;
        out += '>';
        return out;
    }
    out += "label(";
    out += string_repr(name);
    out += ')';
    return out;
}

// Leaves out a part that is zero, but never both: 1pt with 2em is "1pt + 2em", 2em alone is "2em",
// and the zero length is "0pt".
std::string length_repr(const layout::Length& l) {
    bool has_abs = !l.abs.is_zero();
    bool has_em = !l.em.is_zero();
    std::string pt = format_float(l.abs.to_pt(), 2, false, "pt");
    if (has_abs && has_em) return pt + " + " + format_float(l.em.get(), 2, false, "em");
    if (has_em) return format_float(l.em.get(), 2, false, "em");
    return pt;
}

// Same choice of parts as length_repr, but unrounded and written as floats: "1.0pt + 2.0em", and
// "0.0pt" for zero.
std::string length_debug(const layout::Length& l) {
    const bool has_abs = !l.abs.is_zero();
    const bool has_em = !l.em.is_zero();
    std::string em = format_float(l.em.get(), std::nullopt, true, "em");
    if (has_em && !has_abs) return em;
    std::string abs = format_float(l.abs.to_pt(), std::nullopt, true, "pt");
    if (has_em) return abs + " + " + em;
    return abs;
}

std::string rel_repr(const layout::Rel& r) {
    // Both parts are written even when one is zero, so a plain half is "50% + 0pt".
    return format_float(r.rel.get() * 100.0, 2, false, "%") + " + " + length_repr(r.abs);
}

namespace {

// Within a representation, a block is marked as indented instead of being
// indented at once: its lines get their spaces when the outermost level
// writes the text. Re-indenting at every level would make a value nested
// d deep cost d³. The marks are bytes that UTF-8 text never holds.
constexpr char kIndentBegin = '\xFE';
constexpr char kIndentEnd = '\xFF';

// Writes marked text as it reads: two spaces for each open block at the
// start of every line, a carriage return before a line's end dropped within
// a block (as re-indenting line by line would). `Out` takes runs of bytes
// and of spaces.
template <class Out>
void unmark(std::string_view text, Out& out) {
    // Counts the open blocks. The marks must be balanced, since an end without a begin would wrap
    // this unsigned count.
    std::size_t depth = 0;
    std::size_t run = 0;  // start of the bytes not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != kIndentBegin && c != kIndentEnd) continue;
        if (c == '\r') {
            const bool line_end = i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == kIndentEnd);
            // A carriage return that is kept stays in the pending run. One that is dropped falls
            // through: the run before it is written and the next starts behind it.
            if (depth == 0 || !line_end) continue;
        }
        out.bytes(text.substr(run, i - run));
        run = i + 1;
        if (c == '\n') {
            out.bytes("\n");
            // The spaces follow the newline at once, so a line that turns out empty gets them too.
            out.spaces(2 * depth);
        } else if (c == kIndentBegin) {
            ++depth;
            // The newline before this mark was written at the outer depth, so the block's first
            // line still lacks its own two spaces.
            out.spaces(2);
        } else if (c == kIndentEnd) {
            // The end mark stands before the newline of the closing parenthesis, which therefore
            // lands at the outer depth.
            --depth;
        }
    }
    out.bytes(text.substr(run));
}

// Measures what TextOut would write. Both are driven by unmark, so the size and the text can't
// disagree.
struct SizeOut {
    std::size_t size = 0;
    void bytes(std::string_view s) { size += s.size(); }
    void spaces(std::size_t n) { size += n; }
};

struct TextOut {
    std::string text;
    void bytes(std::string_view s) { text.append(s); }
    void spaces(std::size_t n) { text.append(n, ' '); }
};

// The size of a part as written out.
std::size_t written_size(std::string_view part) {
    // Marks come in pairs, so text without a begin mark is written as it stands and needs no walk.
    if (part.find(kIndentBegin) == std::string_view::npos) return part.size();
    SizeOut out;
    unmark(part, out);
    return out.size;
}

// The parenthesised block around a body of several lines.
std::string indented_block(std::string_view body, bool marked) {
    if (marked) {
        // A body with one part per line ends in a newline, and the closing "\n)" brings its own;
        // keeping both would leave an empty line.
        if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
        std::string out;
        // The six extra bytes are "(\n", the two marks and "\n)".
        out.reserve(body.size() + 6);
        out += "(\n";
        out += kIndentBegin;
        out += body;
        out += kIndentEnd;
        out += "\n)";
        return out;
    }
    // Without marks the lines are indented at once: "a,\nb,\n" becomes "(\n  a,\n  b,\n)". The
    // loop stops when a trailing newline was the last byte, so no empty line is added, and a
    // carriage return before a line's end is dropped.
    std::string out = "(\n";
    std::size_t pos = 0;
    bool first = true;
    while (pos < body.size()) {
        std::size_t nl = body.find('\n', pos);
        std::size_t end = nl == std::string::npos ? body.size() : nl;
        std::size_t line_end = end;
        if (line_end > pos && body[line_end - 1] == '\r') --line_end;
        if (!first) out += '\n';
        first = false;
        out += "  ";
        out.append(body, pos, line_end - pos);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    out += "\n)";
    return out;
}

}  // namespace

std::string pretty_array_like(std::span<const std::string> parts, bool trailing_comma) {
    std::size_t width = 0;
    for (const std::string& p : parts) width += written_size(p);
    // Adds two for each ", " between parts. Three parts of 16 give 48 + 4 = 52 and are split over
    // lines; a total of exactly 50 stays on one.
    if (!parts.empty()) width += 2 * (parts.size() - 1);
    std::string body;
    if (width > 50) {
        for (const std::string& p : parts) {
            body += p;
            body += ",\n";
        }
    } else {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) body += ", ";
            body += parts[i];
        }
        // Needed only here, since in the split form each part already ends in a comma.
        if (trailing_comma) body += ',';
    }
    // A short body can still hold a newline, when a part is itself a block; it is then wrapped as
    // a block too, with its parts separated by ", ".
    std::string out =
        body.find('\n') == std::string::npos ? "(" + body + ")" : indented_block(body, ReprWalk::within());
    // Runs for each list built, nested ones included, and counts an indent mark as one byte, not
    // as the spaces it will turn into.
    ReprWalk::spend(out.size());
    return out;
}

void ReprWalk::too_large() { throw ValueLimitError("a value is too large to be represented"); }

Str ReprWalk::finish(Str text) const {
    // An inner walk hands its text on with the marks in place, because the lists around it will
    // still add depth. Text without marks is already in its final form.
    if (!outermost_ || text.view().find(kIndentBegin) == std::string_view::npos) return text;
    SizeOut size;
    unmark(text.view(), size);
    // Indentation can make the written text much larger than the marked one, so its size is
    // checked before memory for it is taken.
    if (size.size > kMaxReprBytes) too_large();
    TextOut out;
    out.text.reserve(size.size);
    unmark(text.view(), out);
    return Str(out.text);
}

namespace {

// The text of one value, possibly still marked; value_repr is the entry that resolves the marks.
// The switch has no default, and a kind outside it ends in the panic below.
Str value_repr_within(const Value& v) {
    switch (v.kind()) {
        case ValueKind::None:
            return "none";
        case ValueKind::Auto:
            return "auto";
        case ValueKind::Bool:
            return v.as_bool() ? "true" : "false";
        case ValueKind::Int: {
            // The longest 64-bit integer, -9223372036854775808, takes 20 characters.
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, v.as_int());
            return Str(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
        }
        case ValueKind::Float:
            // Neither rounded nor shortened to an integer: the float 1.0 is "1.0" and so stays
            // distinct from the integer "1".
            return Str(format_float(v.as_float(), std::nullopt, true, ""));
        case ValueKind::Length:
            return Str(length_repr(v.as_length()));
        case ValueKind::Angle:
            return Str(format_float(v.as_angle().to_deg(), 2, false, "deg"));
        case ValueKind::Ratio:
            // A ratio is held as a fraction of one, so 0.5 is written "50%".
            return Str(format_float(v.as_ratio().get() * 100.0, 2, false, "%"));
        case ValueKind::Relative:
            return Str(rel_repr(v.as_rel()));
        case ValueKind::Fraction:
            return Str(format_float(v.as_fraction().get(), 2, false, "fr"));
        case ValueKind::Color:
            return visualize::color_repr(v.as_color());
        case ValueKind::Gradient:
        case ValueKind::Tiling: {
            // Gradients and tilings are held as boxed values, and their own operations write them.
            const dynamic::Dynamic& d = v.as_dynamic();
            return d.ops().repr(d.object());
        }
        case ValueKind::Symbol:
            return symbol::symbol_repr(v.as_symbol());
        case ValueKind::Version: {
            std::vector<std::string> parts;
            for (std::uint32_t c : v.as_version().components()) parts.push_back(std::to_string(c));
            return Str(type_prefixed_list("version", parts));
        }
        case ValueKind::Str:
            return Str(string_repr(v.as_str().view()));
        case ValueKind::Bytes:
            // Gives only the number of bytes, so large data doesn't swell the text.
            return Str("bytes(" + std::to_string(v.as_bytes().size()) + ")");
        case ValueKind::Label:
            return Str(label_repr(v.as_label()));
        case ValueKind::Datetime:
            return Str(type_prefixed_list("datetime", v.as_datetime().repr_items()));
        case ValueKind::Decimal:
            return Str(decimal_repr(v.as_decimal()));
        case ValueKind::Duration:
            return Str(type_prefixed_list("duration", duration_repr_items(v.as_duration())));
        case ValueKind::Content:
            return content::content_repr(v.as_content());
        case ValueKind::Styles:
            return "styles(..)";
        case ValueKind::Array:
            return Str(array_repr(v.as_array()));
        case ValueKind::Dict:
            return Str(dict_repr(v.as_dict()));
        case ValueKind::Func:
            return Str(func_repr(v.as_func()));
        case ValueKind::Args:
            return args::args_repr(v.as_args());
        case ValueKind::Type:
            return Str(ty::type_repr(v.as_type_record()));
        case ValueKind::Module: {
            const module::Module& m = v.as_module();
            if (auto name = m.name()) return Str("<module " + name->to_string() + ">");
            return "<module>";
        }
        case ValueKind::Dyn:
            return dynamic::dynamic_repr(v.as_dynamic());
    }
    morla_utils::panic("value of unknown kind");
}

}  // namespace

Str value_repr(const Value& v) {
    // The walk has to exist before the text is made, so that it spans the value_repr calls that
    // arrays and dictionaries make for their items.
    const ReprWalk walk;
    return walk.finish(value_repr_within(v));
}

namespace {

morla_utils::Result<Value, diag::DiagnosticList> repr_call(engine::Engine&, const context::Context&,
                                                           args::Args& args) {
    MORLA_TRY_ASSIGN(Value value, args::expect_positional<args::AnyValueCast>(args, "value"));
    // An error from finish() returns here, before the representation is built.
    MORLA_TRY(args.finish());
    // The result is a string value in its own right: for the string a it holds three characters,
    // the quotes included.
    return Value::from_str(value_repr(value));
}

std::vector<native::ParamInfo> repr_params() {
    return {native::param_positional("value", cast::AcceptedTypes::any(),
                                     "The value whose string representation to produce.", "repr::value")};
}

const native::NativeFuncRecord kRepr = {
    .call = &repr_call,
    .name = "repr",
    .title = "Representation",
    .docs = "Returns the string representation of a value.",
    .source_path = "foundations/repr",
    .qualified_name = "repr",
    .params = &repr_params,
    .returns = &native::returns_str,
};

}  // namespace

const native::NativeFuncRecord& repr_native_record() { return kRepr; }

}  // namespace morla_library::foundations::repr

namespace morla_library::foundations::value {

content::Content module_into_content(module::Module m) { return m.content(); }

// Turns a value into content for the page. It owns v, so strings, content and modules are moved
// out instead of copied.
content::Content value_display(Value v) {
    switch (v.kind()) {
        case ValueKind::None:
            return content::Content::empty();
        case ValueKind::Int:
            // Negative integers get the typographic minus here, unlike in value_repr, where
            // to_chars writes a hyphen.
            return upcalls::text(Str(repr::int_base_text(v.as_int(), 10)));
        case ValueKind::Float:
            return upcalls::text(Str(repr::float_display_text(v.as_float())));
        case ValueKind::Symbol:
            return symbol::symbol_elem_from_str(symbol::symbol_get(v.as_symbol()));
        case ValueKind::Str:
            return upcalls::text(std::move(v.as_str()));
        case ValueKind::Decimal:
            return upcalls::text(Str(v.as_decimal().display_text()));
        case ValueKind::Content:
            return std::move(v.as_content());
        case ValueKind::Module:
            return module_into_content(std::move(v.as_module()));
        case ValueKind::Version:
            return upcalls::text(version::version_display(v.as_version()));
        default:
            // Kinds without a display of their own, such as booleans, arrays and lengths, appear
            // as inline raw text holding their representation.
            return upcalls::raw_inline(repr::value_repr(v), "mrlc");
    }
}

}  // namespace morla_library::foundations::value
