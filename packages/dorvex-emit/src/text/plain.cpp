// Plain text as a document: pages at form feeds; in Document style
// paragraphs of body text with blank lines as gaps, in Monospace raw blocks
// that keep every column. Long runs are cut into chunks of 200 lines and
// 64 KiB, which lay out fast; the templates make the cuts invisible.
#include <cstring>

#include "base_direction.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/text.hpp"

namespace dorvex_emit::text {

namespace {

namespace ut = dorvex_core::unicode_text;

constexpr std::string_view NBSP = "\xC2\xA0";

// True for an empty line as well as for one of white space alone.
bool blank(std::string_view s) { return ut::trim_start(s).empty(); }

// Counts the bytes append_expanded would write without building them, so write_paragraph can pick
// its cuts before it expands anything. Columns advance by characters, `bytes` by bytes: "é\tb" at
// width 4 is 2 bytes, 3 spaces and 1 byte, so 6. `tab_width` must not be zero, as it is a divisor;
// emit_text raises 0 to 1.
std::size_t expanded_size(std::string_view line, unsigned tab_width) {
    std::size_t column = 0, bytes = 0, at = 0;
    while (true) {
        const void* tab = std::memchr(line.data() + at, '\t', line.size() - at);
        const std::size_t end = tab ? static_cast<const char*>(tab) - line.data() : line.size();
        bytes += end - at;
        if (!tab) return bytes;
        column += ut::char_count(line.substr(at, end - at));
        // A tab already at a stop still moves a full width: column 8 at width 4 gives 4 spaces,
        // never 0.
        const std::size_t spaces = tab_width - column % tab_width;
        column += spaces;
        bytes += spaces;
        at = end + 1;
    }
}

// The line tab-expanded: the line itself when it has no tab, else built in
// `scratch`.
std::string_view expanded(std::string_view line, unsigned tab_width, std::string& scratch) {
    // The result may point into `scratch`, so it holds only until the next call with the same
    // buffer.
    if (!std::memchr(line.data(), '\t', line.size())) return line;
    scratch.clear();
    append_expanded(scratch, line, tab_width);
    return scratch;
}

// `#"..."` with the leading spaces written as no-break spaces.
void write_line(mrl::Fragment& out, std::string_view line, std::string& scratch) {
    std::size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    if (lead == 0) {
        mrl::write_text(out, line);
        return;
    }
    // `line` must not be a view into `scratch`, which is emptied here; callers keep one buffer for
    // expanding and another for writing. A no-break space takes two bytes in place of one, hence
    // the extra `lead` below: two spaces and "ab" need 4 + 2 = 6.
    scratch.clear();
    scratch.reserve(line.size() + lead);
    for (std::size_t i = 0; i < lead; ++i) scratch += NBSP;
    scratch.append(line.substr(lead));
    mrl::write_text(out, scratch);
}

template <class F>
void for_each_piece(std::string_view line, F&& f) {
    // The pieces join up to the whole line, with nothing dropped. An empty line gives no call, and
    // the loop ends only if first_piece returns more than zero each time.
    while (!line.empty()) {
        const std::size_t n = first_piece(line);
        f(line.substr(0, n));
        line.remove_prefix(n);
    }
}

void write_mono_call(mrl::Fragment& out, std::string_view src) {
    out.text += "#dvx-mono-text(";
    mrl::append_str_literal(out.text, src);
    out.text += ')';
}

void write_mono_page(mrl::Fragment& out, const Page& page, unsigned tab_width, std::string& plain) {
    std::string joined, scratch;
    // Counted apart from `joined`, which is still empty after a first empty line; testing its size
    // instead would lose that line.
    std::size_t lines = 0;
    auto flush = [&] {
        if (lines == 0) return;
        write_mono_call(out, joined);
        plain += joined;
        plain += '\n';
        joined.clear();
        lines = 0;
    };
    for (std::string_view line : page) {
        const std::string_view e = expanded(line, tab_width, scratch);
        if (e.size() > PIECE_BYTES) {
            flush();
            for_each_piece(e, [&](std::string_view piece) { write_mono_call(out, piece); });
            plain += e;
            plain += '\n';
            continue;
        }
        // Tested before the line is added, so a chunk stays within both limits; the 1 is the
        // newline that joins the line on. The first line of a chunk needs no size test, as it is
        // at most PIECE_BYTES here.
        if (lines == CHUNK_LINES || (lines > 0 && joined.size() + 1 + e.size() > PIECE_BYTES)) flush();
        if (lines > 0) joined += '\n';
        joined += e;
        ++lines;
    }
    flush();
}

// The first line that settles a direction decides for the whole paragraph, and later lines are not
// read. Text that settles none counts as left to right.
bool paragraph_rtl(std::span<const std::string_view> lines) {
    BaseDirection d;
    for (std::string_view line : lines) {
        d.feed(line);
        if (d.rtl) break;
    }
    return d.rtl.value_or(false);
}

void write_paragraph(mrl::Fragment& out, std::span<const std::string_view> lines, unsigned tab_width,
                     std::string& plain) {
    // Found once over all lines, so that a chunk of digits alone keeps the direction of the
    // paragraph it was cut from.
    const bool rtl = paragraph_rtl(lines);
    auto open = [&] {
        if (rtl) out.text += "#text(dir: rtl)[";
    };
    auto close = [&] {
        if (rtl) out.text += ']';
        mrl::end_block(out);
    };
    auto chunk = [&](std::size_t from, std::size_t to) {
        // Happens when a long line comes first, last or straight after another; an empty paragraph
        // would be written otherwise.
        if (from == to) return;
        open();
        write_text_lines(out, lines.subspan(from, to - from), tab_width, plain);
        close();
    };
    std::string scratch, written;
    std::size_t from = 0, bytes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t size = expanded_size(lines[i], tab_width);
        if (size > PIECE_BYTES) {
            // Each piece a paragraph of its own; the plain text keeps the
            // line whole.
            chunk(from, i);
            const std::string_view e = expanded(lines[i], tab_width, scratch);
            bool first = true;
            for_each_piece(e, [&](std::string_view piece) {
                open();
                // Only the first piece carries the line's indentation; spaces at the start of a
                // later piece come from the middle of the line.
                if (first)
                    write_line(out, piece, written);
                else
                    mrl::write_text(out, piece);
                first = false;
                close();
            });
            plain += e;
            plain += '\n';
            from = i + 1;
            bytes = 0;
            continue;
        }
        // Lines from `from` up to but not including `i` are written once line `i` would break a
        // limit. With 64 KiB, 65,000 bytes and a line of 1,000 make 66,000, over 65,536, so line
        // `i` opens the next chunk.
        if (i - from == CHUNK_LINES || (i > from && bytes + size > PIECE_BYTES)) {
            chunk(from, i);
            from = i;
            bytes = 0;
        }
        bytes += size;
    }
    chunk(from, lines.size());
}

void write_document_page(mrl::Fragment& out, const Page& page, unsigned tab_width, std::string& plain) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < page.size();) {
        if (blank(page[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < page.size() && !blank(page[end])) ++end;
        // `index` counts the paragraphs of this page, so a run of blank lines gives one gap, and
        // those at the top or bottom of the page give none.
        if (index++ > 0) out.text += "#dvx-text-gap()\n\n";
        write_paragraph(out, std::span<const std::string_view>(page).subspan(i, end - i), tab_width, plain);
        i = end;
    }
}

}  // namespace

// Gives at least one page, even for empty text. The lines are views into `text`, which must
// outlive them. "a\n\f\nb" gives the pages {"a"} and {"b"}; "a\f\fb" has a page without lines in
// the middle.
std::vector<Page> text_pages(std::string_view text) {
    std::vector<Page> pages;
    std::size_t start = 0;
    while (true) {
        const std::size_t ff = text.find('\f', start);
        std::string_view piece = text.substr(start, ff == std::string_view::npos ? ff : ff - start);
        Page page;
        // A form feed on a line of its own leaves no blank line at the top
        // of the next page.
        if (!pages.empty() && piece.starts_with('\n')) piece.remove_prefix(1);
        if (!piece.empty() && piece != "\n") {
            if (piece.ends_with('\n')) piece.remove_suffix(1);
            std::size_t from = 0;
            while (true) {
                const std::size_t lf = piece.find('\n', from);
                if (lf == std::string_view::npos) {
                    page.push_back(piece.substr(from));
                    break;
                }
                page.push_back(piece.substr(from, lf - from));
                from = lf + 1;
            }
        }
        pages.push_back(std::move(page));
        if (ff == std::string_view::npos) break;
        start = ff + 1;
    }
    return pages;
}

void write_page_break(mrl::Fragment& out, std::size_t page) {
    if (page == 0) return;
    static const mrl::Fragment yes = mrl::fragment_of("true");
    const mrl::Arg args[] = {{"weak", &yes}};
    mrl::write_call(out, "pagebreak", args);
}

void write_text_lines(mrl::Fragment& out, std::span<const std::string_view> lines, unsigned tab_width,
                      std::string& plain) {
    std::string scratch, written;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.text += "#linebreak()";
        const std::string_view e = expanded(lines[i], tab_width, scratch);
        write_line(out, e, written);
        // The plain text takes ordinary spaces, not the no-break ones that write_line puts in the
        // body.
        plain += e;
        plain += '\n';
    }
}

EmittedBody emit_text(std::string_view text, std::string_view name, std::uint8_t tab_width,
                      dorvex_core::options::TextStyle style, const EmitContext& context) {
    EmittedBody out;
    out.title = std::string(ut::trim(name));
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Text;
    if (blank(text)) {
        out.body.text = "#dvx-empty()";
        return out;
    }
    const unsigned width = tab_width == 0 ? 1 : tab_width;
    const std::vector<Page> pages = text_pages(text);
    mrl::Fragment& body = out.body;
    body.text.reserve(text.size() + text.size() / 8 + 64);
    out.plain.reserve(text.size() + 1);
    if (style == dorvex_core::options::TextStyle::Monospace) {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            write_page_break(body, p);
            write_mono_page(body, pages[p], width, out.plain);
        }
        return out;
    }
    body.text += "#dvx-text-doc[";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        write_page_break(body, p);
        write_document_page(body, pages[p], width, out.plain);
    }
    while (body.text.ends_with('\n')) body.text.pop_back();
    body.text += ']';
    return out;
}

}  // namespace dorvex_emit::text
