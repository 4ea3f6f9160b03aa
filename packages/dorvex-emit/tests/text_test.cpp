// Plain text and code listings: pages, paragraphs, chunks, tabs, direction,
// long lines, code preparation and the listing's header and options.
#include "dorvex_emit/text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::text {
namespace {

using dorvex_core::i18n::Lang;
using dorvex_core::options::AutoToggle;
using dorvex_core::options::ConvertOptions;
using dorvex_core::options::TextStyle;

std::string lit(std::string_view s) { return mrl::write_str_literal(s); }
// A literal placed in markup, where the leading # switches to code; inside a call such as
// #dvx-mono-text(...) the bare form from lit is used.
std::string txt(std::string_view s) {
    std::string out(1, '#');
    return out += lit(s);
}

// The name has spaces around it on purpose: EmptyFiles expects the title without them.
EmittedBody doc(std::string_view text, TextStyle style = TextStyle::Document, std::uint8_t tab = 4) {
    return emit_text(text, "  notes ", tab, style, EmitContext{});
}

// The search moves on by one character, so overlapping matches count: three line feeds in a row
// hold "\n\n" twice. The exact counts of paragraph breaks below therefore also rule out a stray
// extra line feed.
std::size_t count(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// The lines are numbered from 0 and so differ from each other; comparing the plain text with the
// input then also shows a lost or swapped line.
std::string lines(std::size_t n, std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += std::string(word) + std::to_string(i) + "\n";
    return out;
}

TEST(ExpandTabs, Columns) {
    struct Case {
        std::string line;
        unsigned width;
        std::string out;
    };
    // A tab fills up to the next multiple of the width: after "a" it gives 3 spaces at width 4,
    // and after "abcd", already on a stop, a full 4. In "a\t\tb" at width 2 the tabs give 1 and 2.
    // Width 0 behaves as width 1.
    const Case cases[] = {
        {"a\tb", 4, "a   b"},
        {"\tx", 4, "    x"},
        {"\xc3\xa9\tx", 4, "\xc3\xa9   x"},          // é counts one column
        {"\xe6\x97\xa5\tx", 4, "\xe6\x97\xa5   x"},  // so does a wide character
        {"e\xcc\x81\tx", 4, "e\xcc\x81  x"},         // and a combining mark
        {"abcd\tx", 4, "abcd    x"},
        {"a\t\tb", 2, "a   b"},
        {"a\tb", 1, "a b"},
        {"a\tb", 0, "a b"},
        {"no tabs", 8, "no tabs"},
        {"", 4, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_tabs(c.line, c.width), c.out) << c.line << " " << c.width;
}

// A form feed ends a page, and one line feed directly after it belongs to it, so "a\f\n\nb" has a
// single blank line on its second page. A final line feed ends the last line and does not open
// another. Pages may be empty, at the end as well as between others.
TEST(TextPages, FormFeedsAndLineFeeds) {
    struct Case {
        std::string text;
        std::vector<Page> pages;
    };
    const Case cases[] = {
        {"a\fb", {{"a"}, {"b"}}},       {"a\n\f\nb", {{"a"}, {"b"}}},   {"a\f\n\nb", {{"a"}, {"", "b"}}},
        {"a\f", {{"a"}, {}}},           {"a\f\fb", {{"a"}, {}, {"b"}}}, {"\f\n", {{}, {}}},
        {"x\n\ny\n", {{"x", "", "y"}}}, {"x\n\n", {{"x", ""}}},         {"\n", {{}}},
    };
    for (const Case& c : cases) EXPECT_EQ(text_pages(c.text), c.pages) << c.text;
}

TEST(EmitText, EmptyFiles) {
    // Blank means more than ASCII spaces here: form feeds, a no-break space and an ideographic
    // space also give the placeholder, with no page breaks from the form feeds.
    for (std::string_view text : {"", " \t\n\n  \n", "\f\xc2\xa0\f\xe3\x80\x80"}) {
        for (TextStyle style : {TextStyle::Document, TextStyle::Monospace}) {
            const EmittedBody out = doc(text, style);
            EXPECT_EQ(out.body.text, "#dvx-empty()");
            EXPECT_EQ(out.plain, "");
            EXPECT_EQ(out.title, "notes");
            EXPECT_EQ(out.kind, dorvex_core::SourceKind::Text);
            EXPECT_TRUE(out.warnings.empty());
        }
    }
}

TEST(EmitText, Shapes) {
    // Leading spaces in Document style become no-break spaces, two per nb2; spaces inside a line
    // stay ordinary, as in "x    y". A leading tab is expanded first and then treated the same
    // way.
    const std::string nb2 = "\xc2\xa0\xc2\xa0";
    const std::string gap = "#dvx-text-gap()\n\n";
    const std::string pb = "#pagebreak(weak: true)";
    struct Case {
        std::string text;
        TextStyle style;
        std::string body;
    };
    // The styles divide pages differently. Monospace makes a separate call for each page and none
    // for an empty one, so "a\f" ends with the bare break. Document keeps all pages in one
    // #dvx-text-doc block and ends the paragraph before each break.
    const Case cases[] = {
        {"a\fb", TextStyle::Monospace,
         "#dvx-mono-text(" + lit("a") + ")" + pb + "#dvx-mono-text(" + lit("b") + ")"},
        {"a\fb", TextStyle::Document, "#dvx-text-doc[" + txt("a") + "\n\n" + pb + txt("b") + "]"},
        {"a\n\f\nb", TextStyle::Document, "#dvx-text-doc[" + txt("a") + "\n\n" + pb + txt("b") + "]"},
        {"a\f", TextStyle::Monospace, "#dvx-mono-text(" + lit("a") + ")" + pb},
        {"a\f", TextStyle::Document, "#dvx-text-doc[" + txt("a") + "\n\n" + pb + "]"},
        {"a\f\n\nb", TextStyle::Monospace,
         "#dvx-mono-text(" + lit("a") + ")" + pb + "#dvx-mono-text(" + lit("\nb") + ")"},
        {"Hello\n  world\n\n\nBye\n", TextStyle::Document,
         "#dvx-text-doc[" + txt("Hello") + "#linebreak()" + txt(nb2 + "world") + "\n\n" + gap + txt("Bye") +
             "]"},
        {"    x\nx    y", TextStyle::Document,
         "#dvx-text-doc[" + txt(nb2 + nb2 + "x") + "#linebreak()" + txt("x    y") + "]"},
        {"\tx", TextStyle::Document, "#dvx-text-doc[" + txt(nb2 + nb2 + "x") + "]"},
        // Blank lines at the top and several between give one gap.
        {"\n\n \t\na\n\n\n\nb\n \n", TextStyle::Document,
         "#dvx-text-doc[" + txt("a") + "\n\n" + gap + txt("b") + "]"},
        // A line of spaces and tabs is a line in Monospace.
        {"a\n \t\nb", TextStyle::Monospace, "#dvx-mono-text(" + lit("a\n    \nb") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doc(c.text, c.style).body.text, c.body);
    }
    // The plain text has ordinary spaces where the body has no-break ones, and in Document style
    // the blank lines between paragraphs are dropped.
    EXPECT_EQ(doc("Hello\n  world\n\n\nBye\n").plain, "Hello\n  world\nBye\n");
    // Monospace keeps the line of blanks, with its tab expanded to column 4, and the page break
    // turns into a plain line end.
    EXPECT_EQ(doc("a\n \t\nb\fc\n", TextStyle::Monospace).plain, "a\n    \nb\nc\n");
    EXPECT_EQ(doc("a\tb\n\nc", TextStyle::Document).plain, "a   b\nc\n");
}

// 450 lines split into chunks of 200, 200 and 50.
TEST(EmitText, ChunksOf200Lines) {
    const std::string text = lines(450, "line");
    const EmittedBody mono = doc(text, TextStyle::Monospace);
    EXPECT_EQ(count(mono.body.text, "#dvx-mono-text("), 3u);
    EXPECT_EQ(mono.plain, text);
    const EmittedBody d = doc(text);
    // Line breaks stand only between lines of the same chunk, one fewer than its lines: 199, 199
    // and 49. The two joints between chunks are the two paragraph breaks counted next, and they
    // get no gap because the text is still one paragraph.
    EXPECT_EQ(count(d.body.text, "#linebreak()"), 199u + 199u + 49u);
    EXPECT_EQ(count(d.body.text, "\n\n"), 2u);
    EXPECT_EQ(count(d.body.text, "#dvx-text-gap()"), 0u);
    EXPECT_EQ(d.plain, text);
    // With another paragraph after it, one gap.
    EXPECT_EQ(count(doc(text + "\nend\n").body.text, "#dvx-text-gap()"), 1u);
}

// The first letter with a direction decides for the paragraph; digits, spaces and punctuation are
// passed over. Text between the isolate marks is passed over too, so an isolated Hebrew word
// followed by "42" stays left to right, and one followed by another Hebrew word does not.
TEST(EmitText, Direction) {
    const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";  // shalom
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
    const std::string fsi = "\xe2\x81\xa8", pdi = "\xe2\x81\xa9";
    struct Case {
        std::string paragraph;
        bool rtl;
    };
    const Case cases[] = {
        {hebrew + " text", true},
        {"123, " + arabic, true},
        {"Latin then " + hebrew, false},
        {fsi + hebrew + pdi + " 42", false},
        {fsi + hebrew + pdi + " " + hebrew, true},
        {"12 - 34.", false},
        {"\n" + std::string("1\n") + hebrew, true},  // blank first line: the paragraph starts later
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const std::string body = doc(c.paragraph).body.text;
        EXPECT_EQ(count(body, "#text(dir: rtl)["), c.rtl ? 1u : 0u) << body;
    }
    // Every chunk of a long right-to-left paragraph is wrapped on its own.
    const std::string body = doc(lines(450, hebrew)).body.text;
    // One wrapper for each of the chunks of 200, 200 and 50 lines.
    EXPECT_EQ(count(body, "#text(dir: rtl)["), 3u);
    EXPECT_NE(body.find("]\n\n#text(dir: rtl)["), std::string::npos);
    // The first bracket closes the last chunk's direction wrapper, the second the #dvx-text-doc
    // block around them all.
    EXPECT_TRUE(body.ends_with("]]"));
}

TEST(EmitText, LongLinesAreCutIntoPieces) {
    // 200,000 bytes of words: each piece ends just after a space, none past
    // 64 KiB; the plain text keeps the line whole.
    std::string words;
    while (words.size() < 200'000) words += "lorem ipsum ";
    for (TextStyle style : {TextStyle::Document, TextStyle::Monospace}) {
        const EmittedBody out = doc("first\n" + words + "\nlast\n", style);
        EXPECT_EQ(out.plain, "first\n" + words + "\nlast\n");
        const std::string& b = out.body.text;
        // The words contain no quotes or backslashes, so the next quote after the opener is the
        // end of the literal.
        const std::string opener = style == TextStyle::Monospace ? "#dvx-mono-text(\"" : "#\"";
        std::size_t pieces = 0, total = 0;
        for (std::size_t at = b.find(opener); at != std::string::npos; at = b.find(opener, at + 1)) {
            const std::size_t start = at + opener.size(), end = b.find('"', start);
            const std::string_view piece(b.data() + start, end - start);
            // Skips the literals of the "first" and "last" lines, which would upset the count and
            // the total.
            if (piece.find("lorem") == std::string_view::npos) continue;
            EXPECT_LE(piece.size(), PIECE_BYTES);
            EXPECT_TRUE(piece.ends_with(' ') || piece.ends_with("ipsum ")) << piece.substr(piece.size() - 20);
            total += piece.size();
            ++pieces;
        }
        // The words come to 200,004 bytes. Three pieces of 65,536 hold only 196,608, so a fourth
        // is needed; the equal total shows that no byte was lost or repeated at a cut.
        EXPECT_EQ(pieces, 4u);
        EXPECT_EQ(total, words.size());
    }
    // No space: cut at a grapheme boundary, never inside e + combining acute.
    std::string accents;
    while (accents.size() < 150'000) accents += "e\xcc\x81";
    // Each accented letter takes 3 bytes, and 21,845 of them make 65,535. A cut at exactly 65,536
    // bytes would fall between an e and its accent, so the piece has to end one byte earlier.
    const EmittedBody out = doc(accents, TextStyle::Monospace);
    for (std::size_t at = out.body.text.find("(\""); at != std::string::npos;
         at = out.body.text.find("(\"", at + 1)) {
        const std::size_t end = out.body.text.find('"', at + 2);
        const std::string_view piece(out.body.text.data() + at + 2, end - at - 2);
        EXPECT_LE(piece.size(), PIECE_BYTES);
        EXPECT_TRUE(piece.starts_with("e\xcc\x81") && piece.ends_with("e\xcc\x81"));
    }
    // A text of exactly PIECE_BYTES is one whole piece; one byte more forces a cut at the limit.
    EXPECT_EQ(first_piece(std::string(PIECE_BYTES, 'x')), PIECE_BYTES);
    EXPECT_EQ(first_piece(std::string(PIECE_BYTES + 1, 'x')), PIECE_BYTES);
    // A space more than 1 KiB back is not used.
    const std::string far = "a " + std::string(PIECE_BYTES + 10, 'x');
    EXPECT_EQ(first_piece(far), PIECE_BYTES);
    const std::string near = std::string(PIECE_BYTES - 100, 'x') + " " + std::string(500, 'y');
    // The space is at index PIECE_BYTES - 100 and stays with the piece before it, so the cut comes
    // one byte later.
    EXPECT_EQ(first_piece(near), PIECE_BYTES - 99);
    // One cluster longer than a piece is cut between its characters.
    const std::string marks = "a" + [] {
        std::string m;
        while (m.size() < PIECE_BYTES + 10) m += "\xcc\x81";
        return m;
    }();
    const std::size_t cut = first_piece(marks);
    // A cut at 0 would make no progress for a caller that takes piece after piece. The last check
    // looks at the byte after the cut, which must not be a UTF-8 continuation byte. After the
    // one-byte "a" the two-byte marks begin at odd offsets, so the even limit itself lies inside a
    // mark.
    EXPECT_GT(cut, 0u);
    EXPECT_LE(cut, PIECE_BYTES);
    EXPECT_NE(static_cast<unsigned char>(marks[cut]) & 0xC0, 0x80);
}

TEST(EmitText, ChunksCloseAt64KiB) {
    // 100 lines of 1,000 bytes: two chunks, the first as full as it can be.
    std::string text;
    // With its line feed each line takes 1,000 bytes. 65 lines fit in 65,536 bytes and a 66th does
    // not, which leaves 35 for the second chunk and gives 64 + 34 = 98 line breaks.
    for (int i = 0; i < 100; ++i) text += std::string(999, 'a' + i % 26) + "\n";
    const EmittedBody mono = doc(text, TextStyle::Monospace);
    EXPECT_EQ(count(mono.body.text, "#dvx-mono-text("), 2u);
    EXPECT_EQ(mono.plain, text);
    const EmittedBody d = doc(text);
    EXPECT_EQ(count(d.body.text, "\n\n"), 1u);
    EXPECT_EQ(count(d.body.text, "#linebreak()"), 98u);
}

TEST(PrepareCode, Lines) {
    struct Case {
        std::string text;
        std::string prepared;
        std::uint64_t lines;
    };
    // A final line feed ends a line without starting one, so "a\n" is 1 line and "a\n\n" is 2; the
    // empty text still counts as 1. Form feeds and the Unicode line and paragraph separators are
    // replaced by visible signs and do not add to the line count.
    const Case cases[] = {
        {"", "", 1},
        {"a", "a", 1},
        {"a\n", "a", 1},
        {"a\n\n", "a\n", 2},
        {"a\nb", "a\nb", 2},
        {"\tx\n", "    x", 1},
        {"a\fb",
         "a\xe2\x90\x8c"
         "b",
         1},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c",
         "a\xe2\x90\xa4"
         "b\xc2\xb6"
         "c",
         1},
    };
    for (const Case& c : cases) {
        const PreparedCode p = prepare_code(c.text, 4);
        EXPECT_EQ(p.text, c.prepared) << c.text;
        EXPECT_EQ(p.line_count, c.lines) << c.text;
        EXPECT_TRUE(p.highlight);
        EXPECT_EQ(p.group, 1u);
    }
}

TEST(PrepareCode, Limits) {
    // 1,048,576 bytes still highlight, one more doesn't.
    std::string at_limit;
    while (at_limit.size() + 100 <= 1'048'576) at_limit += std::string(99, 'x') + "\n";
    // The loop stops at 10,485 lines of 100 bytes, that is 1,048,500; the remaining 76 bytes bring
    // the text exactly to the limit. The lines are short so that the limit on line length plays no
    // part.
    at_limit += std::string(1'048'576 - at_limit.size(), 'y');
    EXPECT_TRUE(prepare_code(at_limit, 4).highlight);
    EXPECT_FALSE(prepare_code(at_limit + "y", 4).highlight);
    // 10,000 characters on a line, counted after tab expansion.
    EXPECT_TRUE(prepare_code(std::string(10'000, 'x'), 4).highlight);
    EXPECT_FALSE(prepare_code(std::string(10'001, 'x'), 4).highlight);
    // The tab becomes 4 spaces, so the line has 10,001 characters although the input has only
    // 9,998.
    EXPECT_FALSE(prepare_code("\t" + std::string(9'997, 'x'), 4).highlight);
    EXPECT_TRUE(prepare_code(std::string(10'000, 'x') + "\n" + std::string(10'000, 'x'), 4).highlight);
    EXPECT_TRUE(prepare_code(std::string(5'000, 'x').insert(0, std::string(3'000, ' ')), 4).highlight);
    // 10,000 characters of 3 bytes each: 30,000 bytes on a line still pass, because characters are
    // counted.
    const std::string wide = [] {
        std::string s;
        for (int i = 0; i < 10'000; ++i) s += "\xe6\x97\xa5";
        return s;
    }();
    EXPECT_TRUE(prepare_code(wide, 4).highlight);
    // Long tokens: 100,000 characters in runs of 30 or more keep group 1.
    auto tokens = [](std::size_t n, std::size_t len) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += std::string(len, 'k') + " ";
        return s;
    };
    // 2,000 runs of 50 are exactly 100,000 characters, which still keeps group 1; the 31 more on
    // the next line raise it to 8.
    EXPECT_EQ(prepare_code(tokens(2'000, 50), 4).group, 1u);
    EXPECT_EQ(prepare_code(tokens(2'000, 50) + std::string(31, 'z'), 4).group, 8u);
    EXPECT_EQ(prepare_code(tokens(1'999, 50) + std::string(50, 'z') + "\n", 4).group, 1u);
    // The no-break space ends the run before it, and the 30 characters after it count as a run of
    // their own: 30 is long enough.
    EXPECT_EQ(prepare_code(tokens(2'000, 50) + "\xc2\xa0" + std::string(30, 'z'), 4).group, 8u);
    // 116,000 characters in all, but runs of 29 are too short to count.
    EXPECT_EQ(prepare_code(tokens(4'000, 29), 4).group, 1u);
    // Form feeds join a token; no-break and ideographic spaces end one.
    EXPECT_EQ(prepare_code(tokens(1'999, 50) + std::string(25, 'a') + "\f" + std::string(26, 'b'), 4).group,
              8u);
    // Split by the ideographic space, the runs of 25 and 26 are each below 30 and add nothing to
    // the 100,000. Joined by a form feed, as in the case before, they do count: 99,950 and at
    // least 51 more pass the limit.
    EXPECT_EQ(
        prepare_code(tokens(2'000, 50) + std::string(25, 'a') + "\xe3\x80\x80" + std::string(26, 'b'), 4)
            .group,
        1u);
}

ConvertOptions opts(AutoToggle numbers = AutoToggle::Auto, AutoToggle json = AutoToggle::Auto) {
    ConvertOptions o;
    o.line_numbers = numbers;
    o.pretty_json = json;
    return o;
}

std::string main_py() {
    std::string s;
    for (int i = 1; i <= 12; ++i) s += "print(" + std::to_string(i) + ")\n";
    return s;
}

TEST(EmitCode, ListingShape) {
    const std::string py = main_py();
    const EmittedBody out = emit_code(py, "main.py", "py", opts(), EmitContext{});
    const std::string info = "Python \xc2\xb7 12 lines";
    std::string code = py;
    // The listing leaves out the final line feed of the source, so the expected code must do so
    // too. The plain text puts one back at its end.
    code.pop_back();
    EXPECT_EQ(out.body.text, "#dvx-code-header(" + lit("main.py") + ", " + lit(info) + ")\n\n#dvx-code(" +
                                 lit(code) + ", lang: " + lit("python") + ", numbers: true)\n\n");
    EXPECT_EQ(out.plain, "main.py\n" + info + "\n" + code + "\n");
    EXPECT_EQ(out.title, "main.py");
    EXPECT_EQ(out.kind, dorvex_core::SourceKind::Code);
    EXPECT_TRUE(out.warnings.empty());

    EmitContext es;
    es.lang = Lang::Es;
    // The language changes the word for lines, and the upper-case extension still finds Python.
    EXPECT_NE(
        emit_code(py, "main.py", "PY", opts(), es).body.text.find(lit("Python \xc2\xb7 12 l\xc3\xadneas")),
        std::string::npos);
    EXPECT_NE(emit_code(py, "main.py", "py", opts(AutoToggle::Off), {}).body.text.find(", numbers: false)"),
              std::string::npos);
    EXPECT_NE(emit_code(py, "main.py", "py", opts(AutoToggle::On), {}).body.text.find(", numbers: true)"),
              std::string::npos);
}

TEST(EmitCode, HeaderNames) {
    struct Case {
        std::string_view ext;
        std::uint64_t lines;
        std::string info;
    };
    // Extensions are matched without regard to case. An unknown one is shown in capitals as its
    // own name, and an empty one leaves the name empty, so the text begins with the space before
    // the dot. One line takes the singular, and large counts are grouped by thousands.
    const Case cases[] = {
        {"py", 1, "Python \xc2\xb7 1 line"},
        {"PY", 2, "Python \xc2\xb7 2 lines"},
        {"vb", 3, "Visual Basic \xc2\xb7 3 lines"},
        {"xyz", 4, "XYZ \xc2\xb7 4 lines"},
        {"", 5, " \xc2\xb7 5 lines"},
        {"cpp", 1234567, "C++ \xc2\xb7 1,234,567 lines"},
    };
    for (const Case& c : cases) EXPECT_EQ(code_header_info(c.ext, c.lines, Lang::En), c.info);
    // Visual Basic and unknown extensions are not highlighted.
    EXPECT_EQ(emit_code("Dim a\nDim b\nDim c\n", "m.vb", "vb", opts(), {}).body.text.find("lang:"),
              std::string::npos);
    EXPECT_EQ(emit_code("x", "a.xyz", "xyz", opts(), {}).body.text.find("lang:"), std::string::npos);
}

TEST(EmitCode, EmptyAndLong) {
    for (std::string_view ext : {"py", "xml", "json"}) {
        for (std::string_view text : {"", "\n\n  \n"}) {
            ConvertOptions on;
            on.pretty_json = on.pretty_xml = AutoToggle::On;
            // Starts as true, so the check below shows that emit_code writes the flag even when it
            // returns only the placeholder.
            bool reindented = true;
            const EmittedBody out = emit_code(text, "f", ext, on, {}, &reindented);
            EXPECT_EQ(out.body.text, "#dvx-empty()");
            EXPECT_EQ(out.plain, "");
            EXPECT_TRUE(out.warnings.empty());
            EXPECT_FALSE(reindented);
        }
    }
    // A form feed shows as its symbol; a huge line is cut into rows, the
    // rows after its first marked as going on with it so that the numbers
    // stay those of the file, while the plain text keeps it whole.
    EXPECT_NE(emit_code("a\fb\n", "f.c", "c", opts(), {})
                  .body.text.find(lit("a\xe2\x90\x8c"
                                      "b")),
              std::string::npos);
    // 25,000 tokens of 6 bytes make 150,000 bytes, which need three pieces of at most 64 KiB.
    std::string big;
    while (big.size() < 150'000) big += "token ";
    const std::string text = "start\n" + big + "\nend\n";
    const EmittedBody cut = emit_code(text, "big.js", "js", opts(AutoToggle::On), {});
    // Rows count from 1: "start" is row 1, the long line takes rows 2 to 4 and "end" is row 5.
    // Rows 3 and 4 continue row 2 and are the ones listed.
    EXPECT_NE(cut.body.text.find(", numbers: true, cont: (3, 4, ))"), std::string::npos);
    EXPECT_EQ(cut.body.text.find("lang:"), std::string::npos);
    // Two line feeds come from the file and two from the cuts, which join the five rows.
    EXPECT_EQ(count(cut.body.text, "\\u{a}"), 2u + 2u);
    EXPECT_NE(cut.plain.find(big + "\nend\n"), std::string::npos);
    EXPECT_NE(cut.plain.find("\xc2\xb7 3 lines"), std::string::npos);
    // A huge last line is marked the same; with numbers off nothing is.
    EXPECT_NE(
        emit_code("a\n" + big, "big.js", "js", opts(), {}).body.text.find(", numbers: true, cont: (3, 4, ))"),
        std::string::npos);
    const EmittedBody off = emit_code(text, "big.js", "js", opts(AutoToggle::Off), {});
    EXPECT_NE(off.body.text.find(", numbers: false)"), std::string::npos);
    EXPECT_EQ(off.body.text.find("cont:"), std::string::npos);
}

// The keys are written on a single line with no spaces: {"key0":0,"key1":1,...}.
std::string minified_json(int keys) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i)
        s += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    return s + "}";
}

TEST(EmitCode, JsonReindenting) {
    const std::string json = minified_json(100);
    // Without its closing brace the text is no longer valid JSON, yet looks as minified as before.
    const std::string bad = json.substr(0, json.size() - 1);
    // Already spread over 3 lines, so Auto leaves it alone. With On the array is opened up as
    // well, which gives 6 lines: the two braces, the two brackets and the two numbers.
    const std::string spread = "{\n  \"a\": [1,2]\n}\n";
    struct Case {
        std::string ext;
        std::string text;
        AutoToggle mode;
        std::uint64_t lines;
        bool reindented;
        std::string warning;  // the warning's code and values
    };
    // The 100 keys and two braces give 102 lines. A parse error is reported with its line when
    // re-indenting is wanted, and not with Off. The extensions jsonc and ndjson are left as
    // written even with On, without a warning for the broken text.
    const Case cases[] = {
        {"json", json, AutoToggle::Auto, 102, true, ""},
        {"JSON", json, AutoToggle::Auto, 102, true, ""},
        {"json", json, AutoToggle::Off, 1, false, ""},
        {"json", spread, AutoToggle::Auto, 3, false, ""},
        {"json", spread, AutoToggle::On, 6, true, ""},
        {"json", bad, AutoToggle::Auto, 1, false, "json_not_formatted line=1 name=bad.json"},
        {"json", bad, AutoToggle::Off, 1, false, ""},
        {"json", "{\n\"a\": 1,\n\"b\": }", AutoToggle::On, 3, false,
         "json_not_formatted line=3 name=bad.json"},
        {"jsonc", json, AutoToggle::On, 1, false, ""},
        {"ndjson", bad, AutoToggle::On, 1, false, ""},
        // Past 256 levels it is shown as written, unremarked.
        {"json", std::string(300, '[') + std::string(300, ']'), AutoToggle::On, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + " " + c.text.substr(0, 40));
        ConvertOptions o;
        o.pretty_json = c.mode;
        bool reindented = false;
        const EmittedBody out = emit_code(c.text, "bad.json", c.ext, o, {}, &reindented);
        EXPECT_EQ(reindented, c.reindented);
        // The space before the number keeps 1 from matching inside a larger count such as 11;
        // stopping at "line" lets the same search serve singular and plural.
        EXPECT_NE(out.plain.find(" " + std::to_string(c.lines) + " line"), std::string::npos)
            << out.plain.substr(0, 80);
        std::string warning;
        for (const dorvex_core::Warning& w : out.warnings) {
            const auto view = dorvex_core::warning_view::warning_view(w, Lang::En);
            warning = view.code;
            // Gives the form used in the table above: the code, then each value as " name=value"
            // in the order of the view.
            for (const auto& [k, v] : view.vars) warning += " " + k + "=" + v;
        }
        EXPECT_EQ(warning, c.warning);
        if (!c.reindented) {
            EXPECT_NE(out.plain.find(c.text.substr(0, 30)), std::string::npos);
        }
    }
}

TEST(EmitCode, XmlReindenting) {
    const std::string one_line = "<?xml version=\"1.0\"?><a><b>x</b><!--c--><d/></a>";
    ConvertOptions off, on;
    off.pretty_xml = AutoToggle::Off;
    on.pretty_xml = AutoToggle::On;
    // Set to true so that the call with Off has to clear it.
    bool reindented = true;
    EXPECT_EQ(emit_code(one_line, "a.xml", "xml", off, {}, &reindented).plain.find("3 lines"),
              std::string::npos);
    EXPECT_FALSE(reindented);
    // Spread over many lines, Auto keeps it as it is.
    emit_code("<a>\n<b/>\n<c/>\n<d/>\n<e/>\n</a>\n", "a.xml", "xml", ConvertOptions{}, {}, &reindented);
    EXPECT_FALSE(reindented);

    // The six lines are the declaration, the opening and closing a, and its three children. The
    // element b holds text and stays on one line, since a break inside it would change that text.
    const EmittedBody pretty = emit_code(one_line, "a.xml", "xml", on, {}, &reindented);
    EXPECT_TRUE(reindented);
    EXPECT_NE(
        pretty.plain.find("XML \xc2\xb7 6 lines\n<?xml version=\"1.0\"?>\n<a>\n  <b>x</b>\n  <!--c-->\n  "
                          "<d/>\n</a>\n"),
        std::string::npos)
        << pretty.plain;
    // 600 characters on one line look minified: Auto re-indents.
    std::string long_line = "<r>";
    while (long_line.size() < 600) long_line += "<item>v</item>";
    long_line += "</r>";
    // The extension rss is handled as XML too, in capitals as well.
    emit_code(long_line, "feed.rss", "RSS", ConvertOptions{}, {}, &reindented);
    EXPECT_TRUE(reindented);
    // Malformed: warned about in every mode, shown as written.
    for (const ConvertOptions& o : {off, on, ConvertOptions{}}) {
        // Unlike JSON, broken XML is reported even with Off. The flag is still true from the call
        // before the loop, so the first pass also shows that it is cleared.
        const EmittedBody bad = emit_code("<a>\n<b>\n</a>\n", "bad.xml", "xml", o, {}, &reindented);
        EXPECT_FALSE(reindented);
        // Stops here if there is no warning, because the next line reads the first one.
        ASSERT_EQ(bad.warnings.size(), 1u);
        const auto view = dorvex_core::warning_view::warning_view(bad.warnings[0], Lang::En);
        EXPECT_EQ(view.code, "xml_not_well_formed");
        EXPECT_NE(bad.plain.find("<a>\n<b>\n</a>\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace dorvex_emit::text
