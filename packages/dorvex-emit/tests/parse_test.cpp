// The parser layer: our extensions and the pre-pass.
#include <string>

#include <gtest/gtest.h>

#include "markdown/tree.hpp"

namespace dorvex_emit::markdown {
namespace {

// A compact dump: kind letters with literals, children in parentheses.
std::string dump(const MdTree& t, std::uint32_t n = 0) {
    // Indexed by the numeric value of MdKind, so the order must follow that enum; a kind added in
    // the middle would shift the names after it.
    static const char* names[] = {"doc",    "quote",  "list", "item",  "task",   "code-block", "html-block",
                                  "p",      "h",      "hr",   "table", "row",    "cell",       "fn-def",
                                  "alert",  "text",   "soft", "br",    "code",   "html",       "emph",
                                  "strong", "strike", "link", "image", "fn-ref", "math",       "other"};
    const MdNode& m = t[n];
    std::string s = names[static_cast<int>(m.kind)];
    // The flag tells display formulas from inline ones, and the dump shows it for math nodes
    // alone.
    if (m.kind == MdKind::Math) s += m.flag ? "[display]" : "";
    if (!m.literal.empty()) s += "'" + std::string(t.literal(m)) + "'";
    if (!m.url.empty()) s += "<" + std::string(t.url(m)) + ">";
    if (m.first_child != kNoNode) {
        s += "(";
        // Children form a linked list through next, ended by kNoNode. The indexes refer to the
        // tree's own node table, so t is passed down.
        for (std::uint32_t c = m.first_child; c != kNoNode; c = t[c].next) {
            if (c != m.first_child) s += " ";
            s += dump(t, c);
        }
        s += ")";
    }
    return s;
}

// Uses the default options, so front matter is recognised here too.
std::string parse(std::string_view text) { return dump(parse_markdown(text, {})); }

// A dollar with a space just inside it neither opens nor closes a formula, which is why "$5 and
// $10" stays text: the second dollar follows a space. An escaped dollar doesn't open one either,
// and the form with backticks loses both marks.
TEST(MarkdownParse, DollarMath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"$x^2$", "doc(p(math'x^2'))"},
        {"with $x$", "doc(p(text'with ' math'x'))"},
        {"costs $5 and $10", "doc(p(text'costs $5 and $10'))"},
        {"$$a+b$$", "doc(p(math[display]'a+b'))"},
        {"a $`x`$ b", "doc(p(text'a ' math'x' text' b'))"},
        {"$ x$", "doc(p(text'$ x$'))"},
        {"$x $", "doc(p(text'$x $'))"},
        {"\\$x$", "doc(p(text'$x$'))"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.in), c.out) << c.in;
}

// An escaped backslash before a parenthesis leaves plain text, and an escaped bracket inside a
// link label doesn't disturb the link. An opening mark without its partner falls back to the bare
// parenthesis, and code spans keep their backslashes. The control character comes out as U+FFFD.
TEST(MarkdownParse, BackslashMath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\(x\\)", "doc(p(math'x'))"},         {"\\[x\\]", "doc(p(math[display]'x'))"},
        {"\\\\(x)", "doc(p(text'\\(x)'))"},     {"[a\\]b](u)", "doc(p(link<u>(text'a]b')))"},
        {"`\\(x\\)`", "doc(p(code'\\(x\\)'))"}, {"a*\\(b*", "doc(p(text'a*(b*'))"},
        {"*\\(x\\)*", "doc(p(emph(math'x')))"}, {"\x01", "doc(p(text'\xEF\xBF\xBD'))"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.in), c.out) << c.in;
}

TEST(MarkdownParse, Footnotes) {
    // A definition that nothing refers to is kept in the tree.
    EXPECT_EQ(parse("a[^1]\n\n[^1]: note\n\n[^3]: orphan\n"),
              "doc(p(text'a' fn-ref'1') fn-def'1'(p(text'note')) fn-def'3'(p(text'orphan')))");
    // A reference without a definition stays literal text, and a definition can't interrupt a
    // paragraph, so the line below reads as its continuation.
    EXPECT_EQ(parse("x [^none]"), "doc(p(text'x [^none]'))");
    EXPECT_EQ(parse("para\n[^1]: lazy\n"), "doc(p(text'para' soft text'[^1]: lazy'))");
    // Indented lines, even after a blank one, belong to the footnote as further paragraphs.
    EXPECT_EQ(parse("[^a]: one\n    two\n\n    three\n"),
              "doc(fn-def'a'(p(text'one' soft text'two') p(text'three')))");
    // References and definitions come in opposite order here; the first and the last child of the
    // paragraph both refer to b.
    const MdTree t = parse_markdown("[^b] [^a] [^b]\n\n[^a]: A\n[^b]: B\n", {});
    const MdNode& p = t[t[0].first_child];
    EXPECT_EQ(t[p.first_child].index, 1u);
    EXPECT_EQ(t[p.last_child].number, 2u);
}

TEST(MarkdownParse, AlertsAndFrontMatter) {
    // The marker is matched without regard to case, and text after it becomes the title. An
    // unknown name leaves an ordinary quote with the marker as text.
    EXPECT_EQ(parse("> [!WARNING] Careful\n> body\n"), "doc(alert'Careful'(p(text'body')))");
    EXPECT_EQ(parse("> [!note]\n> body\n"), "doc(alert(p(text'body')))");
    EXPECT_EQ(parse("> [!nope]\n> body\n"), "doc(quote(p(text'[!nope]' soft text'body')))");
    const MdTree t = parse_markdown("---\ntitle: X\n---\n# H\n", {});
    ASSERT_TRUE(t.front_matter);
    EXPECT_EQ(*t.front_matter, "title: X");
    EXPECT_EQ(t.text, "\n\n\n# H\n");
    EXPECT_FALSE(parse_markdown("---\ntitle: X\n---\n", {.front_matter = false}).front_matter);
}

TEST(MarkdownParse, TablesTasksAndLimits) {
    // The first row is the header; the delimiter row leaves no node, and the dump doesn't show
    // alignment.
    EXPECT_EQ(parse("| a | b |\n|---|--:|\n| 1 | 2 |\n"),
              "doc(table(row(cell(text'a') cell(text'b')) row(cell(text'1') cell(text'2'))))");
    // A formula inside a cell is a formula, as in a paragraph.
    EXPECT_EQ(parse("| a |\n|---|\n| p $x$ q |\n"),
              "doc(table(row(cell(text'a')) row(cell(text'p ' math'x' text' q'))))");
    EXPECT_EQ(parse("| $$y$$ | \\(z\\) |\n|---|---|\n"),
              "doc(table(row(cell(math[display]'y') cell(math'z'))))");
    EXPECT_EQ(parse("- [x] done\n- [ ] open\n"), "doc(list(task(p(text'done')) task(p(text'open'))))");
    EXPECT_EQ(parse("~~gone~~ and ~~x"), "doc(p(strike(text'gone') text' and ~~x'))");
    // The full stop at the end isn't part of the link, and a bare www address gets the http scheme
    // in its target but not in its text.
    EXPECT_EQ(parse("see www.example.com/a."),
              "doc(p(text'see ' link<http://www.example.com/a>(text'www.example.com/a') text'.'))");
    std::string wide = "|";
    std::string delim = "|";
    // Header and delimiter grow together, because a table needs the same number of cells in both.
    // With 1,001 columns it is refused and read as a paragraph.
    for (int i = 0; i < 1001; ++i) wide += "a|", delim += "-|";
    const MdTree t = parse_markdown(wide + "\n" + delim + "\n", {});
    EXPECT_EQ(t[t[0].first_child].kind, MdKind::Paragraph);
}

// Cells whose text holds nothing inline skip the library's inline pass: each
// cell reads as the same text does in a paragraph, whichever way it went.
TEST(MarkdownParse, CellsReadAsParagraphs) {
    // Mixes plain texts with ones that hold markup, escapes, links or control characters, so both
    // ways through the parser are compared. None may contain a pipe or a line feed, which would
    // end the cell.
    const char* texts[] = {
        "1",     "two",    "3.5",    "a b  c",   " x ",      "\xC3\xA9t\xC3\xA9",  "a\tb",       "it's \"q\"",
        "a@b.c", "www.x.org/p", "see http://x.y/z.", "x:y", "a-b",    "+1,5 %",   "(p) {q} #h", "=/?^",
        "*a*",   "`c`",    "&amp; &", "<b>x</b>", "[l](u)",   "~~s~~",      "$x$",         "a_b_",
        "!x",    "[^1]",   "a\\b",   "\\(x\\)",  "x\\ y",   "a  ",        "\x01",         "\xEF\xB7\x90",
        "",
    };
    for (const char* text : texts) {
        const MdTree table = parse_markdown(std::string("|h|\n|-|\n|") + text + "|\n", {});
        const MdTree para = parse_markdown(text, {});
        const std::uint32_t body_row = table[table[0].first_child].last_child;
        const std::string cell = dump(table, table[body_row].first_child);
        // An empty text gives a document without a paragraph, so a bare "p" takes its place and
        // matches an empty cell.
        const std::string p = para[0].first_child == kNoNode ? "p" : dump(para, para[0].first_child);
        // Cuts the kind names, "cell" and "p", so that just the children are compared: both sides
        // give (text'two') for the text two.
        EXPECT_EQ(cell.substr(4), p.substr(1)) << text;
    }
}

}  // namespace
}  // namespace dorvex_emit::markdown
