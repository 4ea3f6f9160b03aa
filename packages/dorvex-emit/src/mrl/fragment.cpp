/*
 * Joins pieces of markup together with the marks that point into them, and closes blocks and plain
 * lines without doubling newlines. Appending moves each mark's span by the length of the text
 * already there, while its plain range is left for the caller to adjust.
 */
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::mrl {

namespace {

void shift_into(std::vector<Mark>& dest, const std::vector<Mark>& source, std::uint64_t by) {
    dest.reserve(dest.size() + source.size());
    for (const Mark& m : source) {
        dest.push_back(Mark{m.tex, m.fallback, Range{m.span.start + by, m.span.end + by}, m.plain});
    }
}

void move_into(std::vector<Mark>& dest, std::vector<Mark>&& source, std::uint64_t by) {
    // With no marks to keep and nothing to shift, the whole vector can be taken over.
    if (dest.empty() && by == 0) {
        dest = std::move(source);
        return;
    }
    dest.reserve(dest.size() + source.size());
    for (Mark& m : source) {
        m.span.start += by;
        m.span.end += by;
        dest.push_back(std::move(m));
    }
}

}  // namespace

void append_fragment(Fragment& dest, const Fragment& source) {
    const std::uint64_t by = dest.text.size();
    dest.text += source.text;
    shift_into(dest.marks, source.marks, by);
}

void append_fragment_owned(Fragment& dest, Fragment&& source) {
    append_fragment_parts(dest.text, dest.marks, std::move(source));
}

void append_fragment_parts(std::string& text, std::vector<Mark>& marks, Fragment&& source) {
    // Must be read before the text grows, since this old length is the shift for the new marks.
    const std::uint64_t by = text.size();
    if (text.empty()) {
        text = std::move(source.text);
    } else {
        text += source.text;
    }
    move_into(marks, std::move(source.marks), by);
    source.text.clear();
    source.marks.clear();
}

// Tops the text up to a blank line: "a" gets two newlines, "a\n" gets one. Empty text stays empty,
// and a second call adds nothing.
void end_block(Fragment& fragment) {
    std::string& t = fragment.text;
    if (t.empty()) return;
    if (t.size() >= 2 && t[t.size() - 1] == '\n' && t[t.size() - 2] == '\n') return;
    t.append(t.back() == '\n' ? 1 : 2, '\n');
}

namespace {

// U+FDD2 in UTF-8.
constexpr std::string_view kCloser = "\xEF\xB7\x92";

// Trailing closers are skipped when looking for the newline, so a line that ends in "\n" plus
// closers counts as ended.
void end_line(std::string& p) {
    if (p.empty()) return;
    std::size_t end = p.size();
    while (end >= kCloser.size() &&
           std::string_view(p).substr(end - kCloser.size(), kCloser.size()) == kCloser) {
        end -= kCloser.size();
    }
    if (end > 0 && p[end - 1] == '\n') return;
    p += '\n';
}

}  // namespace

// The pending text goes in after the current line has ended, gets its own line end, and is left
// empty.
void end_plain_line(std::string& plain, std::string& pending) {
    end_line(plain);
    while (!pending.empty()) {
        std::string moved = std::move(pending);
        pending.clear();
        plain += moved;
        end_line(plain);
    }
}

}  // namespace dorvex_emit::mrl
