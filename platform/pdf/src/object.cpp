#include "platform_pdf/object.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text.hpp"

namespace platform_pdf {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// "00" to "99", for writing numbers two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Bytes that may stand in a name as they are: printable ASCII other than the
// delimiters and the number sign.
constexpr std::array<bool, 256> kRegularName = [] {
    std::array<bool, 256> t{};
    for (int c = 0x21; c <= 0x7E; ++c) t[c] = true;
    for (unsigned char c : std::string_view("()<>[]{}/%#")) t[c] = false;
    return t;
}();

// `/name` at `p` when it needs no escape and fits in `room` bytes; else
// nullptr (and the bytes at `p` are the caller's again). Most names are
// such: their bytes are checked as they are copied.
char* put_plain_name(char* p, std::string_view name, std::size_t room) {
    const std::size_t n = name.size();
    if (n + 1 > room) return nullptr;
    *p++ = '/';
    for (std::size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!kRegularName[static_cast<unsigned char>(c)]) return nullptr;
        p[i] = c;
    }
    return p + n;
}

// At most 20 bytes; the digits two at a time, as put_real writes them,
// from the last back to the first in their place.
char* put_int(char* p, int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    int len = 1;
    for (uint64_t t = u; t >= 10; t /= 10) ++len;
    char* const end = p + len;
    char* q = end;
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * u, 2);
    } else {
        *--q = static_cast<char>('0' + u);
    }
    return end;
}

// Appends what was written at [from, to): with a length, not the pair of
// iterators that goes the slow way of a replace.
void append_span(std::string& out, const char* from, const char* to) {
    out.append(from, static_cast<std::size_t>(to - from));
}

void note_real(Limits* limits, double v) {
    if (limits) limits->note_real(v);
}

// Text that a text string holds as it is.
bool plain_text(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
    return true;
}

// `/name` and then `after`, unless it is 0; a plain short name goes in
// with one append.
void append_name(std::string& out, std::string_view name, char after) {
    char buf[64];
    if (char* p = put_plain_name(buf, name, sizeof buf - 1)) {
        if (after) *p++ = after;
        out.append(buf, static_cast<std::size_t>(p - buf));
        return;
    }
    out += '/';
    for (unsigned char c : name) {
        if (kRegularName[c]) {
            out += static_cast<char>(c);
        } else {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (after) out += after;
}

void newline_indent(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

}  // namespace

char* put_ref(char* p, Ref r) {
    p = put_int(p, r.num);
    std::memcpy(p, " 0 R", 4);
    return p + 4;
}

void push_int(std::string& out, int64_t v) {
    if (v >= 0 && v < 10) {
        out += static_cast<char>('0' + v);
        return;
    }
    char buf[24];
    append_span(out, buf, put_int(buf, v));
}

void push_real(std::string& out, double v) {
    char buf[kRealRoom];
    out.append(buf, static_cast<std::size_t>(put_real(buf, v) - buf));
}

char* put_real(char* out, double v) {
    if (!std::isfinite(v)) {
        *out = '0';
        return out + 1;
    }
    double a = std::fabs(v);
    // Whole numbers (the 0s and 1s of most matrices) as the digits below
    // would write them.
    if (a < 1e12 && v == static_cast<double>(static_cast<int64_t>(v)))
        return std::to_chars(out, out + kRealRoom, static_cast<int64_t>(v)).ptr;
    int decimals;
    if (a >= 1000)
        decimals = 2;
    else if (a >= 100)
        decimals = 3;
    else if (a >= 10)
        decimals = 4;
    else if (a >= 1)
        decimals = 5;
    else if (a >= 0.1)
        decimals = 6;
    else if (a >= 0.01)
        decimals = 7;
    else
        decimals = 8;
    if (a >= 1e12) {
        // Far beyond any coordinate; whole numbers are precise enough.
        return std::to_chars(out, out + kRealRoom,
                             static_cast<int64_t>(std::clamp(std::round(v), -9.2e18, 9.2e18)))
            .ptr;
    }
    static constexpr double kPow[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // Rounded half away from zero: below 1e14 the truncation and the
    // remainder are exact.
    const double x = a * kPow[decimals];
    uint64_t scaled = static_cast<uint64_t>(x);
    if (x - static_cast<double>(scaled) >= 0.5) ++scaled;
    if (scaled == 0) {
        *out = '0';
        return out + 1;
    }
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    // Written from the last digit back, two at a time, then copied whole:
    // the room past the text is the caller's to overwrite.
    char buf[2 * kRealRoom];
    char* const end = buf + kRealRoom;
    char* p = end;
    const auto pair = [&] {
        const uint64_t q = scaled / 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (scaled - q * 100), 2);
        scaled = q;
    };
    const auto digit = [&] {
        const uint64_t q = scaled / 10;
        *--p = static_cast<char>('0' + (scaled - q * 10));
        scaled = q;
    };
    if (decimals > 0) {
        int left = decimals;
        for (; left >= 2; left -= 2) pair();
        if (left) digit();
        *--p = '.';
    }
    while (scaled >= 100) pair();
    if (scaled >= 10)
        pair();
    else
        digit();
    if (v < 0) *--p = '-';
    std::memcpy(out, p, kRealRoom);
    return out + (end - p);
}

void push_name(std::string& out, std::string_view name) { append_name(out, name, 0); }

void push_literal(std::string& out, std::string_view bytes, bool ascii) {
    // The bytes written as they are go in runs, each appended at once:
    // most texts (titles, alternate texts) have an escape or none.
    const auto as_is = [ascii](unsigned char c) {
        return c != '(' && c != ')' && c != '\\' && c != '\n' && c != '\r' &&
               !(ascii && (c < 0x20 || c > 0x7E));
    };
    out += '(';
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        std::size_t j = i;
        while (j < n && as_is(static_cast<unsigned char>(bytes[j]))) ++j;
        out.append(bytes.data() + i, j - i);
        if (j == n) break;
        const auto c = static_cast<unsigned char>(bytes[j]);
        char e[4] = {'\\', 0, 0, 0};
        std::size_t len = 2;
        switch (c) {
            case '\n':
                e[1] = 'n';
                break;
            case '\r':
                e[1] = 'r';
                break;
            case '(':
            case ')':
            case '\\':
                e[1] = static_cast<char>(c);
                break;
            default:
                // Outside printable ASCII, in octal.
                e[1] = static_cast<char>('0' + (c >> 6));
                e[2] = static_cast<char>('0' + ((c >> 3) & 7));
                e[3] = static_cast<char>('0' + (c & 7));
                len = 4;
        }
        out.append(e, len);
        i = j + 1;
    }
    out += ')';
}

void push_hex(std::string& out, std::string_view bytes) {
    out += '<';
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    out += '>';
}

std::string text_string_bytes(std::string_view utf8) {
    if (plain_text(utf8)) return std::string(utf8);
    std::string out = "\xFE\xFF";
    detail::push_utf16be(out, utf8);
    return out;
}

// ---------------------------------------------------------------------------

void Obj::real_checked(double v) {
    note_real(limits_, v);
    push_real(*out_, v);
}

void Obj::null() { *out_ += "null"; }
void Obj::boolean(bool v) { *out_ += v ? "true" : "false"; }
void Obj::integer(int64_t v) { push_int(*out_, v); }
void Obj::real(double v) { real_checked(v); }
void Obj::name(std::string_view v) {
    if (limits_ && limits_->archival && v.size() > Limits::kMaxName) limits_->name_too_long = true;
    push_name(*out_, v);
}

void Obj::string(std::string_view bytes) {
    if (limits_ && limits_->archival && bytes.size() > Limits::kMaxString) limits_->string_too_long = true;
    if (readable_) {
        for (unsigned char c : bytes) {
            if (c < 0x20 || c > 0x7E) {
                push_hex(*out_, bytes);
                return;
            }
        }
    }
    push_literal(*out_, bytes, readable_);
}

void Obj::hex(std::string_view bytes) {
    if (limits_ && limits_->archival && bytes.size() > Limits::kMaxString) limits_->string_too_long = true;
    push_hex(*out_, bytes);
}
void Obj::text(std::string_view utf8) {
    // Most titles are plain: no copy of them.
    if (plain_text(utf8))
        string(utf8);
    else
        string(text_string_bytes(utf8));
}

void Obj::ref(Ref r) {
    // The number and " 0 R" in one piece: the structure tree writes many.
    char buf[16];
    append_span(*out_, buf, put_ref(buf, r));
}

void Obj::raw(std::string_view syntax) { *out_ += syntax; }
Array Obj::array() { return Array(*out_, readable_, indent_, limits_); }
Dict Obj::dict() { return Dict(*out_, readable_, indent_, limits_); }

Array::Array(std::string& out, bool readable, int indent, Limits* limits)
    : Container(out, readable, indent, limits) {
    *out_ += '[';
}

Obj Array::item() {
    if (count_ > 0) *out_ += ' ';
    ++count_;
    return Obj(*out_, readable_, indent_ + 1, limits_);
}

template <class F>
Array& Array::put_item(F&& put) {
    char buf[1 + kRealRoom];
    char* p = buf;
    if (count_ > 0) *p++ = ' ';
    ++count_;
    append_span(*out_, buf, put(p));
    return *this;
}

Array& Array::push(int64_t v) {
    return put_item([v](char* p) { return put_int(p, v); });
}

Array& Array::push_real(double v) {
    note_real(limits_, v);
    return put_item([v](char* p) { return put_real(p, v); });
}

Array& Array::push_reals(std::initializer_list<double> vs) {
    // Eight at a time: each takes at most 21 bytes, and the last needs
    // kRealRoom past its separator.
    constexpr int kChunk = 8;
    const double* v = vs.begin();
    while (v != vs.end()) {
        char buf[kChunk * (1 + kRealRoom)];
        char* p = buf;
        for (int k = 0; k < kChunk && v != vs.end(); ++k, ++v) {
            note_real(limits_, *v);
            if (count_ > 0) *p++ = ' ';
            ++count_;
            p = put_real(p, *v);
        }
        append_span(*out_, buf, p);
    }
    return *this;
}

Array& Array::push_name(std::string_view v) {
    char buf[64];
    char* p = buf;
    if (count_ > 0) *p++ = ' ';
    if (char* end = put_plain_name(p, v, static_cast<std::size_t>(buf + sizeof buf - p))) {
        ++count_;
        append_span(*out_, buf, end);
    } else {
        item().name(v);
    }
    return *this;
}

Array& Array::push_ref(Ref r) {
    return put_item([r](char* p) { return put_ref(p, r); });
}

void Array::finish() {
    if (!open_) return;
    open_ = false;
    *out_ += ']';
    if (limits_ && limits_->strict && count_ > Limits::kMaxArray) limits_->array_too_long = true;
}

Dict::Dict(std::string& out, bool readable, int indent, Limits* limits)
    : Container(out, readable, indent, limits) {
    *out_ += "<<";
}

Obj Dict::key(std::string_view name) {
    if (readable_) newline_indent(*out_, indent_ + 1);
    ++count_;
    append_name(*out_, name, ' ');
    return Obj(*out_, readable_, indent_ + 1, limits_);
}

// `/key value` in one append, when the form is compact, the key plain and
// short, and `put` writes the value (in at most `room` bytes, or returns
// nullptr); else nothing is written and the caller goes the general way.
template <class F>
bool Dict::put_pair(std::string_view k, std::size_t room, F&& put) {
    if (readable_) return false;
    char buf[128];
    char* p = put_plain_name(buf, k, 48);
    if (!p) return false;
    *p++ = ' ';
    room = std::min(room, static_cast<std::size_t>(buf + sizeof buf - p));
    char* end = put(p, room);
    if (!end) return false;
    ++count_;
    append_span(*out_, buf, end);
    return true;
}

Dict& Dict::pair(std::string_view k, int64_t v) {
    if (!put_pair(k, 20, [v](char* p, std::size_t) { return put_int(p, v); })) key(k).integer(v);
    return *this;
}

Dict& Dict::pair_real(std::string_view k, double v) {
    if (!put_pair(k, kRealRoom, [v](char* p, std::size_t) { return put_real(p, v); })) {
        key(k).real(v);
        return *this;
    }
    note_real(limits_, v);
    return *this;
}

Dict& Dict::pair_name(std::string_view k, std::string_view v) {
    if (!put_pair(k, SIZE_MAX, [v](char* p, std::size_t room) { return put_plain_name(p, v, room); }))
        key(k).name(v);
    return *this;
}

Dict& Dict::pair_ref(std::string_view k, Ref r) {
    if (!put_pair(k, 15, [r](char* p, std::size_t) { return put_ref(p, r); })) key(k).ref(r);
    return *this;
}

void Dict::finish() {
    if (!open_) return;
    open_ = false;
    if (readable_ && count_ > 0) newline_indent(*out_, indent_);
    *out_ += ">>";
    if (limits_ && limits_->strict && count_ > Limits::kMaxDict) limits_->dict_too_large = true;
}

void Writer::begin_indirect(Ref r) {
    push_int(*out_, r.num);
    *out_ += " 0 obj\n";
}

void Writer::end_indirect() { *out_ += "\nendobj\n"; }

void Writer::write_stream_body(std::string_view data) {
    *out_ += "\nstream\n";
    *out_ += data;
    *out_ += "\nendstream";
}

}  // namespace platform_pdf
