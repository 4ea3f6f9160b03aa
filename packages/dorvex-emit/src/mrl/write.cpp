/*
 * Writes the markup primitives the emitters build on: string literals, numbers, lengths, calls,
 * dictionaries, arrays and bracketed content. Text from a source goes through append_str_literal,
 * which escapes it and leaves the rest of the markup to be added as plain text around it. Results
 * gather in a Fragment, a string with its marks, and nested content is first written to a Fragment
 * of its own and then appended between brackets. Names, keys and destinations are copied
 * unescaped, so callers must pass valid markup there.
 */
#include "dorvex_emit/mrl/write.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dorvex_core/unicode_text.hpp"

namespace dorvex_emit::mrl {

namespace {

// Bytes that may need an escape: '"', '\\', C0 controls, DEL, and 0xC2, the
// lead byte of the C1 controls U+0080..U+009F.
struct EscapeCandidates {
    bool v[256];
    constexpr EscapeCandidates() : v{} {
        for (int i = 0; i < 0x20; ++i) v[i] = true;
        v[0x22] = v[0x5C] = v[0x7F] = v[0xC2] = true;  // '"', '\\'
    }
};
constexpr EscapeCandidates kEscapeCandidates;

void append_code_escape(std::string& out, unsigned code) {
    char buf[16];
    char* p = buf;
    *p++ = '\\';
    *p++ = 'u';
    *p++ = '{';
    p = std::to_chars(p, buf + sizeof buf, code, 16).ptr;
    *p++ = '}';
    out.append(buf, p);
}

// The first position at or after `i` whose byte may need an escape, or `n`:
// sixteen bytes a step where the processor has SSE2.
std::size_t next_candidate(const unsigned char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), del = _mm_set1_epi8(0x7F),
                  c2 = _mm_set1_epi8(static_cast<char>(0xC2)), high3 = _mm_set1_epi8(static_cast<char>(0xE0)),
                  zero = _mm_setzero_si128();
    // Only whole blocks of 16 bytes are loaded, so nothing is read past `n`; the table loop below
    // finishes the tail. Both ways must accept the same set of bytes, or the result would depend
    // on the processor and on the position in the text.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // A byte below 0x20 has its top three bits clear, so masking with 0xE0 and comparing with
        // zero finds the C0 controls without a signed comparison.
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, c2)),
                                      _mm_cmpeq_epi8(_mm_and_si128(v, high3), zero)));
        // Bit k of the mask stands for byte k of the block, so the lowest set bit is the first
        // hit.
        if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < n && !kEscapeCandidates.v[s[i]]) ++i;
    return i;
}

}  // namespace

// Copies the stretches between escapes in one go. For a"b the first hit is at 1: "a" is copied,
// then \" is written, `run` becomes 2, and the last append brings "b".
void append_str_literal(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = next_candidate(s, 0, n); i < n; i = next_candidate(s, i + 1, n)) {
        const unsigned char b = s[i];
        if (b == 0xC2) {
            if (i + 1 < n && s[i + 1] >= 0x80 && s[i + 1] <= 0x9F) {
                out.append(text.data() + run, i - run);
                append_code_escape(out, s[i + 1]);
                ++i;
                run = i + 1;
            }
            // Another character led by C2, such as a no-break space, needs no escape. `run` stays
            // where it is, so the bytes go out with the next stretch.
            continue;
        }
        out.append(text.data() + run, i - run);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else {
            append_code_escape(out, b);
        }
        run = i + 1;
    }
    out.append(text.data() + run, n - run);
    out += '"';
}

std::string write_str_literal(std::string_view text) {
    std::string out;
    append_str_literal(out, text);
    return out;
}

// Empty text adds nothing, not even an empty literal.
void write_text(Fragment& out, std::string_view text) {
    if (text.empty()) return;
    out.text += '#';
    append_str_literal(out.text, text);
}

// Rounds to three decimals and drops what carries no value: 12.5 gives "12.5", 3.0 gives "3".
// Infinity and NaN become "0", so no word that is not a number reaches the markup.
std::string write_number(double value) {
    if (!std::isfinite(value)) return "0";
    // Exact digits of the binary value: a double's integer part has at most
    // 309 digits.
    char buf[400];
    // Fixed notation keeps exponents out of the output. A sign, 309 digits, the point and three
    // decimals come to 314 characters, which the buffer holds, so the error code is not needed.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    if (const auto dot = s.find('.'); dot != std::string_view::npos) {
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
    }
    // A tiny negative value such as -0.0001 rounds to "-0.000", which the trimming has cut to
    // "-0".
    if (s == "-0") return "0";
    return std::string(s);
}

std::string write_length(double pt) { return write_number(pt) + "pt"; }

std::string write_int(std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::optional<std::string> url_scheme(std::string_view text) {
    text = dorvex_core::unicode_text::trim_start(text);
    const auto colon = text.find(':');
    // A scheme needs two characters or more, so a drive path such as "C:\a" is not taken for a
    // URL.
    if (colon == std::string_view::npos || colon < 2) return std::nullopt;
    const std::string_view s = text.substr(0, colon);
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(s[0])) return std::nullopt;
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (!(alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return std::nullopt;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// The lower-cased scheme serves only for the comparison; the result is a trimmed view of the
// caller's text with its case kept, and must not outlive that text.
std::optional<std::string_view> link_target(std::string_view text) {
    const auto scheme = url_scheme(text);
    if (!scheme || (*scheme != "http" && *scheme != "https" && *scheme != "mailto")) return std::nullopt;
    return dorvex_core::unicode_text::trim(text);
}

// An argument without a name is written as a positional one. Each `value` must point to a live
// Fragment, as it is followed without a check.
void write_args(Fragment& out, std::span<const Arg> args) {
    out.text += '(';
    bool first = true;
    for (const Arg& a : args) {
        if (!first) out.text += ", ";
        first = false;
        if (!a.name.empty()) {
            out.text += a.name;
            out.text += ": ";
        }
        append_fragment(out, *a.value);
    }
    out.text += ')';
}

void write_call(Fragment& out, std::string_view name, std::span<const Arg> args) {
    out.text += '#';
    out.text += name;
    write_args(out, args);
}

void write_raw(Fragment& out, std::string_view text, std::optional<std::string_view> lang, bool block) {
    out.text += "#raw(";
    append_str_literal(out.text, text);
    if (lang && !lang->empty()) {
        out.text += ", lang: ";
        append_str_literal(out.text, *lang);
    }
    if (block) out.text += ", block: true";
    out.text += ')';
}

// Takes the values out of `entries`, so the caller must not use them again. No entries give "(:)",
// and keys are written as they stand.
Fragment write_dict(std::span<DictEntry> entries) {
    if (entries.empty()) return fragment_of("(:)");
    std::string text = "(";
    std::vector<Mark> marks;
    bool first = true;
    for (DictEntry& e : entries) {
        if (!first) text += ", ";
        first = false;
        text += e.key;
        text += ": ";
        append_fragment_parts(text, marks, std::move(e.value));
    }
    text += ')';
    return Fragment{std::move(text), std::move(marks)};
}

Fragment write_array(std::span<Fragment> elements) {
    Fragment out;
    begin_array(out);
    for (Fragment& e : elements) {
        append_fragment_owned(out, std::move(e));
        end_element(out);
    }
    end_array(out);
    return out;
}

// Returns where the content begins. close_bracket needs this position to know how far back it may
// trim.
std::size_t open_bracket(Fragment& out) {
    out.text += '[';
    return out.text.size();
}

// Drops the newlines at the end of the content, so that "[a\n\n" is closed as "[a]". The trimming
// stops at `content_start` and cannot eat into what was written before the bracket.
void close_bracket(Fragment& out, std::size_t content_start) {
    std::string& t = out.text;
    std::size_t end = t.size();
    while (end > content_start && t[end - 1] == '\n') --end;
    t.resize(end);
    t += ']';
}

void append_bracketed(Fragment& out, Fragment&& content) {
    const std::size_t start = open_bracket(out);
    append_fragment_owned(out, std::move(content));
    close_bracket(out, start);
}

namespace {

// The content goes to a fresh Fragment first, so the writer does not see the text already in
// `out`.
void bracket_of(Fragment& out, const ContentWriter& content) {
    Fragment inner;
    content(inner);
    append_bracketed(out, std::move(inner));
}

}  // namespace

void write_content_call(Fragment& out, std::string_view name, const ContentWriter& content) {
    out.text += '#';
    out.text += name;
    bracket_of(out, content);
}

void write_footnote_call(Fragment& out, const ContentWriter& body) {
    write_content_call(out, "footnote", body);
}

void write_link_call(Fragment& out, const Fragment& destination, const ContentWriter& content) {
    out.text += "#link(";
    append_fragment(out, destination);
    out.text += ')';
    bracket_of(out, content);
}

// `child` is called once per item, in order. Two items with `tight` set give "#list(tight: true,
// [a], [b])".
void write_list_call(Fragment& out, bool ordered, std::size_t children,
                     const std::function<void(std::size_t, Fragment&)>& child, std::optional<bool> tight) {
    out.text += ordered ? "#enum(" : "#list(";
    if (tight) out.text += *tight ? "tight: true" : "tight: false";
    for (std::size_t i = 0; i < children; ++i) {
        // The first item needs a comma only when the tight argument stands before it.
        if (i > 0 || tight) out.text += ", ";
        Fragment inner;
        child(i, inner);
        append_bracketed(out, std::move(inner));
    }
    out.text += ')';
}

void write_image_block(Fragment& out, std::span<const Arg> args) {
    out.text += '[';
    write_call(out, "dvx-image", args);
    out.text += ']';
}

Fragment write_nb_label(const Fragment& first, const Fragment& second) {
    Fragment out;
    const Arg args[] = {{"prompt", &first}, {"widest", &second}};
    out.text += '[';
    write_call(out, "dvx-nb-label", args);
    out.text += ']';
    return out;
}

}  // namespace dorvex_emit::mrl
