// The Markdown emitter beyond the golden suite: the plain text's formula
// ranges, hostile nesting and sizes, local files that are no files.
#include "dorvex_emit/markdown.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dorvex_emit/math/formulas.hpp"
#include "markdown/md_image.hpp"
#include "morla_library/model/link.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::markdown {
namespace {

using dorvex_core::options::ConvertOptions;

// Passes no directory, where the golden suite gives its fixture folder, and a default context.
EmittedBody emit(std::string_view text, ConvertOptions options = {}) {
    return emit_markdown(text, MarkdownSource{"doc", std::nullopt}, options, EmitContext{});
}

// Checks the syntax alone: a call to an unknown function or with wrong arguments still passes.
bool parses_cleanly(std::string_view text) {
    return !morla_syntax::node::node_erroneous(morla_syntax::parser::parse(text));
}

// The deepest bracket nesting of emitted markup (strings skipped).
int bracket_depth(std::string_view text) {
    // Counts round and square brackets together and leaves curly ones out. In #f([#"(("]) the
    // depth reaches 2, because the two brackets inside the string are skipped.
    int depth = 0, most = 0;
    bool in_str = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_str) {
            // Steps over the escaped character, so an escaped quote does not end the string and
            // brackets behind it are not counted by mistake.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_str = false;
            continue;
        }
        // Any quote outside a string opens one. That fits markup whose text is written as string
        // literals; a bare quote in the text would hide the brackets after it.
        if (c == '"') in_str = true;
        if (c == '[' || c == '(') most = std::max(most, ++depth);
        if (c == ']' || c == ')') --depth;
    }
    return most;
}

TEST(MarkdownPlain, ResolvesFormulaRanges) {
    // A formula stands as U+FDD0, its number, U+FDD1, its text, U+FDD2. The first literal is split
    // before the 0 because a hex escape takes all hex digits that follow and would swallow it. A
    // number written +1 still finds mark 1, while the lone + finds none: its markers go, and its
    // text z stays.
    std::string plain =
        "a \xEF\xB7\x90"
        "0\xEF\xB7\x91x^2\xEF\xB7\x92 b \xEF\xB7\x90+1\xEF\xB7\x91y\xEF\xB7\x92 "
        "\xEF\xB7\x90+\xEF\xB7\x91z\xEF\xB7\x92";
    // Before resolving, a mark's plain range holds its formula's number at both ends. Afterwards
    // it is a byte range in the text without markers: x^2 starts behind "a " and takes 2 to 5.
    std::vector<mrl::Mark> marks(3);
    marks[0].plain = {0, 0};
    marks[1].plain = {1, 1};
    marks[2].plain = {7, 7};
    resolve_plain_spans(plain, marks);
    EXPECT_EQ(plain, "a x^2 b y z");
    EXPECT_EQ(marks[0].plain, (mrl::Range{2, 5}));
    EXPECT_EQ(marks[1].plain, (mrl::Range{8, 9}));
    EXPECT_EQ(marks[2].plain, (mrl::Range{7, 7}));  // no marker 7: left alone

    // A line feed is added unless the text is empty or already ends in one. A closing marker at
    // the end is looked through, so x, line feed, marker counts as ended; a marker with no line
    // feed before it does not.
    std::string t;
    end_line(t);
    EXPECT_EQ(t, "");
    t = "x\n\xEF\xB7\x92";
    end_line(t);
    EXPECT_EQ(t, "x\n\xEF\xB7\x92");
    t = "\xEF\xB7\x92";
    end_line(t);
    EXPECT_EQ(t, "\xEF\xB7\x92\n");
}

TEST(MarkdownPlain, NoncharactersInTextDoNotCutThePlainText) {
    // The input holds the very characters used as markers. Left in, they would be read as the
    // start or end of a formula; they come out as U+FFFD, and the range of the real formula still
    // points at its x.
    const EmittedBody body = emit("a\xEF\xB7\x90 b $x$ c\xEF\xB7\x92");
    EXPECT_EQ(body.plain.find("\xEF\xB7\x90"), std::string::npos);
    EXPECT_NE(body.plain.find("a\xEF\xBF\xBD b x c\xEF\xBF\xBD"), std::string::npos) << body.plain;
    ASSERT_EQ(body.body.marks.size(), 1u);
    EXPECT_EQ(body.plain.substr(body.body.marks[0].plain.start, 1), "x");
}

TEST(MarkdownDepth, DeepQuotesAndEmphasisEmitFlatAndParse) {
    // Far more levels than can be kept. The bound allows two brackets for each level of
    // kMaxNesting and four more; levels past it have to be flattened, and the text inside them
    // must survive.
    const std::string quotes = std::string(100000, '>') + " deep\n";
    const EmittedBody q = emit(quotes);
    EXPECT_NE(q.body.text.find("deep"), std::string::npos);
    EXPECT_LE(bracket_depth(q.body.text), 2 * static_cast<int>(kMaxNesting) + 4);
    EXPECT_TRUE(parses_cleanly(q.body.text));

    // The same check for emphasis, where opening and closing runs of 40,000 stars have to be
    // paired.
    const std::string emph = std::string(40000, '*') + "x" + std::string(40000, '*');
    const EmittedBody e = emit(emph);
    EXPECT_NE(e.body.text.find('x'), std::string::npos);
    EXPECT_LE(bracket_depth(e.body.text), 2 * static_cast<int>(kMaxNesting) + 4);
    EXPECT_TRUE(parses_cleanly(e.body.text));

    // 127 nested quotes would still parse, 128 would not: the bound keeps far below.
    const EmittedBody mixed =
        emit(std::string(60, '>') + " " + std::string(60, '_') + "y" + std::string(60, '_'));
    EXPECT_TRUE(parses_cleanly(mixed.body.text));
    EXPECT_NE(mixed.plain.find('y'), std::string::npos);
}

TEST(MarkdownDepth, DeepFootnoteBodiesStayBounded) {
    // Note i refers to note i + 1, so the reference in the text reaches a chain of 201 notes.
    // Writing each body inside the reference to it would nest the markup as deep as the chain is
    // long.
    std::string md = "[^0]\n\n";
    for (int i = 0; i < 200; ++i) md += "[^" + std::to_string(i) + "]: n[^" + std::to_string(i + 1) + "]\n";
    md += "[^200]: end\n";
    const EmittedBody body = emit(md);
    EXPECT_TRUE(parses_cleanly(body.body.text));
    EXPECT_LE(bracket_depth(body.body.text), 2 * static_cast<int>(kMaxNesting) + 4);
}

TEST(MarkdownHtml, UnclosedTagsStayLinear) {
    std::string md;
    // These tags are never closed, so the list of open ones keeps growing. The second paragraph
    // adds closed i tags between unclosed kbd tags: each closing tag must find its partner without
    // walking through all that is still open.
    for (int i = 0; i < 100000; ++i) md += "<b>x ";
    md += "\n\n";
    for (int i = 0; i < 50000; ++i) md += "<i>a</i><kbd>";
    const auto start = std::chrono::steady_clock::now();
    const EmittedBody body = emit(md);
    // A generous wall clock limit, meant to catch growth and not to measure speed: work that goes
    // back over 100,000 open tags for each new one takes billions of steps.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(parses_cleanly(body.body.text));
    EXPECT_LE(bracket_depth(body.body.text), 2 * static_cast<int>(kMaxNesting) + 4);
}

// Text that starts a line after an HTML break shows no indent, whether it
// arrives as an HTML text token or as Markdown text between tags.
TEST(MarkdownHtml, TextAfterABreakStartsItsLine) {
    struct Case {
        const char* md;
        const char* body;
        const char* plain;
    };
    // Blanks behind a break go from the markup and from the plain text, including a blank that
    // stands alone before the next tag. The last row has no break and keeps its blanks around the
    // b tag.
    const Case cases[] = {
        {"one<br> two\n", "#\"one\"#linebreak()#\"two\"", "one\ntwo\n"},
        {"one<br>\t  two <b>x</b>\n", "#\"one\"#linebreak()#\"two \"#strong[#\"x\"]", "one\ntwo x\n"},
        {"one<br>\ntwo\n", "#\"one\"#linebreak()#\"two\"", "one\ntwo\n"},
        {"<b>one</b><br> <i>two</i>\n", "#strong[#\"one\"]#linebreak()#emph[#\"two\"]", "one\ntwo\n"},
        {"a <b>b</b> c\n", "#\"a \"#strong[#\"b\"]#\" c\"", "a b c\n"},
    };
    for (const Case& c : cases) {
        const EmittedBody body = emit(c.md);
        // The fragment is searched for, since more markup may stand around it; the plain text must
        // match as a whole.
        EXPECT_NE(body.body.text.find(c.body), std::string::npos) << c.md << "\n" << body.body.text;
        EXPECT_EQ(body.plain, c.plain) << c.md;
    }
}

// Blanks alone between two images on one line are a markup space, which a
// placeholder block beside them swallows as it does a soft break; a text
// of blanks would make a line of its own between the placeholders.
TEST(MarkdownImages, BlanksBetweenImagesAreAMarkupSpace) {
    struct Case {
        const char* md;
        const char* body;
        const char* plain;
    };
    // The second row turns two blanks, a tab and another blank into a single markup space. The
    // last row is the counterpart: blanks inside a text stay in its literal, both of them.
    const Case cases[] = {
        {"![a](https://x.org/a.png) ![b](https://x.org/b.png)\n", "]) #dvx-image-missing(",
         "a\nhttps://x.org/a.png\n b\nhttps://x.org/b.png\n"},
        {"[![a](https://x.org/a.png)](https://x.org)  \t [x](https://x.org)\n", "])] #link(", nullptr},
        {"*a* **b**\n", "#emph[#\"a\"] #strong[#\"b\"]", "a b\n"},
        {"a  b\n", "#\"a  b\"", "a  b\n"},
    };
    for (const Case& c : cases) {
        const EmittedBody body = emit(c.md);
        EXPECT_NE(body.body.text.find(c.body), std::string::npos) << c.md << "\n" << body.body.text;
        // A null plain text leaves that side of the row unchecked.
        if (c.plain) EXPECT_EQ(body.plain, c.plain) << c.md;
    }
}

TEST(MarkdownEmpty, ManyLineBreaksStayLinear) {
    std::string md;
    // A backslash at the line's end is a hard break. Whether the document shows anything must not
    // be worked out again from the start at each of the 200,000 breaks.
    for (int i = 0; i < 200000; ++i) md += "a\\\n";
    const auto start = std::chrono::steady_clock::now();
    const EmittedBody body = emit(md);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The letters count as content, so no placeholder appears; a break with nothing beside it does
    // not, and gets one.
    EXPECT_EQ(body.body.text.find("dvx-empty"), std::string::npos);
    EXPECT_TRUE(emit("<br>\n").body.text.ends_with("#dvx-empty()"));
}

TEST(MarkdownMath, UnclosedOpenersStayLinear) {
    for (std::string_view opener : {"$`a ", "$a ", "$$a $", "\\(a ", "\\[a "}) {
        // The display case is built differently: one double dollar opens, then single dollars
        // follow, none of which can close it. The others repeat their opener 100,000 times, so a
        // search for the closer from each of them would run to the end of the text every time.
        std::string md = opener == "$$a $" ? "$$" : "";
        for (int i = 0; i < 100000; ++i) md += opener == "$$a $" ? "a $x" : opener;
        const auto start = std::chrono::steady_clock::now();
        const EmittedBody body = emit(md);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << opener;
        // None of these is closed, so the text stays text and no formula is marked.
        EXPECT_TRUE(body.body.marks.empty()) << opener;
    }
}

TEST(MarkdownFootnotes, OpenReferencesStayLinear) {
    std::string md = "[^a]: x\n\n";
    // Openings without a closing bracket: looking ahead from each to the far end would be
    // quadratic. The proper reference behind them must still be found and get the first footnote
    // label.
    for (int i = 0; i < 200000; ++i) md += "x[^b";
    md += "] [^a]\n";
    const auto start = std::chrono::steady_clock::now();
    const EmittedBody body = emit(md);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(body.body.text.find("<dvx-fn-1>"), std::string::npos);
}

TEST(MarkdownImages, DevicesPipesAndServersReturnAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // Reading this device has no end, so the kind of file has to be known before its content is
    // read.
    EXPECT_EQ(load_local_image("/dev/zero").reason, dorvex_core::MissingImageReason::NotFound);
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("dvx-fifo-" + std::to_string(getpid()))).string();
    // Opening a pipe for reading blocks until a writer comes, and here none does. ASSERT matters:
    // if the pipe were not created, the next check would pass merely because the path does not
    // exist. The process id keeps parallel runs apart.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_local_image(fifo).reason, dorvex_core::MissingImageReason::NotFound);
    std::filesystem::remove(fifo);
    EXPECT_EQ(load_local_image("//server/share/a.png").reason, dorvex_core::MissingImageReason::NotFound);
    EXPECT_EQ(load_local_image("\\\\server\\share\\a.png").reason, dorvex_core::MissingImageReason::NotFound);
    // The same kinds of path through the whole emitter: each image gives its own warning, and the
    // time limit below covers these as well.
    const EmittedBody body = emit("![z](file:///dev/zero) ![s](\\\\server\\share\\a.png)");
    EXPECT_EQ(body.warnings.size(), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// An address longer than the typesetter takes for a link (a 2 MB bare
// address once failed the whole conversion) is written as its text alone,
// with a warning naming its start; one of the longest length stays a link.
TEST(MarkdownLinks, AddressesTooLongForALinkStayText) {
    using dorvex_core::Warning;
    const std::size_t most = morla_library::model::link::kMaxUrlLen;
    const std::string huge = "https://example.com/" + std::string(2 * 1024 * 1024, 'a');
    // The part before the letters is 20 bytes long, so the address has exactly the longest length
    // allowed.
    const std::string longest = "https://example.com/" + std::string(most - 20, 'b');
    // The warning shows the first 60 characters, 20 and 40, and an ellipsis, so a message does not
    // carry the 2 MB.
    const std::string cut = "https://example.com/" + std::string(40, 'a') + "\u2026";
    const std::string cases[] = {
        "See " + huge + " here.\n",
        "See <" + huge + "> here.\n",
        "See [the page](" + huge + ") here.\n",
        "See <a href=\"" + huge + "\">the page</a> here.\n",
    };
    // Four ways to write a link: bare, in angle brackets, inline and as an HTML tag. Each has to
    // give up its link, keep the words around it and warn once. The messages print 30 characters,
    // not the whole text.
    for (const std::string& md : cases) {
        const EmittedBody body = emit(md);
        EXPECT_EQ(body.body.text.find("#link("), std::string::npos) << md.substr(0, 30);
        EXPECT_NE(body.plain.find("See "), std::string::npos);
        EXPECT_NE(body.plain.find(" here."), std::string::npos);
        EXPECT_TRUE(parses_cleanly(body.body.text)) << md.substr(0, 30);
        EXPECT_EQ(body.warnings, std::vector<dorvex_core::Warning>{Warning::LinkTooLong{cut}})
            << md.substr(0, 30);
    }
    EXPECT_NE(emit("See " + huge + " here.\n").plain.find(huge), std::string::npos);
    const EmittedBody kept = emit("See " + longest + " and <" + longest + ">.\n");
    EXPECT_NE(kept.body.text.find("#link(\"" + longest + "\")"), std::string::npos);
    EXPECT_TRUE(kept.warnings.empty());
}

// An embedded image whose header claims more pixels than the typesetter
// decodes is its placeholder (a local one is in the golden suite).
TEST(MarkdownImages, EmbeddedImageClaimingTooManyPixels) {
    // 100,000 x 100,000 RGBA, with no image data.
    const std::string huge = "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAYAAACoUgvIAAAAAElEQVQ1rwYeAAAAAElFTkSuQmCC";
    const EmittedBody body = emit("![big](data:image/png;base64," + huge + ")\n");
    EXPECT_NE(body.body.text.find("#dvx-image-missing("), std::string::npos);
    // A refused image must not be handed on among the inputs either.
    EXPECT_TRUE(body.inputs.empty());
    ASSERT_EQ(body.warnings.size(), 1u);
    EXPECT_EQ(body.warnings[0],
              dorvex_core::Warning(dorvex_core::Warning::MissingImage{
                  "data:image/png;base64,\u2026", dorvex_core::MissingImageReason::BadEmbeddedImage}));
}

TEST(MarkdownTables, WideTableEmitsUnderTwoGigabytes) {
    // 4,000 header columns over 2,000 one-cell rows: left as text.
    std::string md = "|";
    std::string delim = "|";
    // The comma joins both appends into the loop's body, so header and delimiter row get the same
    // number of columns, as a table requires.
    for (int i = 0; i < 4000; ++i) md += "h|", delim += "-|";
    md += "\n" + delim + "\n";
    for (int i = 0; i < 2000; ++i) md += "|x|\n";
    // A lowered limit would stay with the test process and the tests after it, so the work is done
    // in a child. Filling the short rows up would make 4,000 * 2,000 = 8 million cells.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{2ull << 30, 2ull << 30};
        setrlimit(RLIMIT_AS, &limit);
        const EmittedBody body = emit(md);
        // Leaves at once, without the parent's exit handlers or a second flush of its buffered
        // output. 0 means no table and clean markup, 3 a wrong result.
        _exit(body.body.text.find("dvx-table") == std::string::npos && parses_cleanly(body.body.text) ? 0
                                                                                                      : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Both parts are needed: a child killed by a signal has no exit code to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MarkdownFormulas, WritersAndReverts) {
    mrl::Fragment f;
    math::write_math(f, "x\"\\", "x", true, std::string_view("A"), 4);
    EXPECT_EQ(f.text,
              "#dvx-math(block: true, alt: \"A\", eval(\"x\", mode: \"math\", scope: dvx-kavrin-scope))");
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_EQ(f.marks[0].tex, "x\"\\");
    // The fallback shows the source as a string literal, so the quote and the backslash of the tex
    // are both escaped.
    EXPECT_EQ(f.marks[0].fallback, "#dvx-math-src(\"x\\\"\\\\\", block: true)");
    EXPECT_EQ(f.marks[0].span, (mrl::Range{0, f.text.size()}));
    // Holds the formula number 4, not a position; resolve_plain_spans puts the byte range there
    // later.
    EXPECT_EQ(f.marks[0].plain, (mrl::Range{4, 4}));

    Document doc;
    mrl::Fragment body;
    for (int i = 0; i < 4; ++i) {
        body.text += "#\"t\" ";
        math::write_math(body, "a" + std::to_string(i), "a", false, std::nullopt, i);
    }
    doc.text = body.text;
    doc.marks = body.marks;
    doc.warnings.push_back(dorvex_core::Warning::MathFallback{2});
    // Out of order, with 3 twice and 9 beyond the four formulas. Formulas 1 and 3 are reverted
    // once each and 9 is passed over, so the 2 counted before become 4.
    const std::size_t indices[] = {3, 1, 3, 9};
    math::revert_formulas(doc, indices);
    ASSERT_EQ(doc.marks.size(), 2u);
    EXPECT_EQ(math::formula_slot_count(doc.warnings), 4u);
    EXPECT_EQ(doc.marks[0].tex, "a0");
    EXPECT_EQ(doc.marks[1].tex, "a2");
    const std::string src1 = "#dvx-math-src(\"a1\")", src3 = "#dvx-math-src(\"a3\")";
    EXPECT_NE(doc.text.find(src1), std::string::npos);
    EXPECT_TRUE(doc.text.ends_with(src3)) << doc.text;
    EXPECT_LT(doc.marks[0].span.end, doc.text.find(src1));
    EXPECT_GT(doc.marks[1].span.start, doc.text.find(src1));
    // The replacements differ in length from what they replace, so the spans of the marks behind
    // them have to move along. The open bracket in the search text keeps the src calls from
    // matching.
    for (const mrl::Mark& m : doc.marks) EXPECT_EQ(doc.text.substr(m.span.start, 10), "#dvx-math(");
    EXPECT_EQ(doc.text.substr(doc.marks[1].span.end - 1, 1), ")");

    // The first error lies inside the span of mark 1 and is blamed on it. The second starts with
    // mark 0 but ends one byte past it, so it is not contained and blames no formula.
    const mrl::Range errors[] = {{doc.marks[1].span.start + 1, doc.marks[1].span.end},
                                 {doc.marks[0].span.start, doc.marks[0].span.end + 1}};
    EXPECT_EQ(math::formulas_at_fault(doc, errors), std::vector<std::size_t>{1});

    std::vector<dorvex_core::Warning> w;
    math::take_formula_slot(w, 0);
    EXPECT_TRUE(w.empty());
    // The count is set, not added to: 3 and then 5 leave one warning with 5. Setting 0 takes the
    // warning away.
    math::take_formula_slot(w, 3);
    math::take_formula_slot(w, 5);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(math::formula_slot_count(w), 5u);
    math::take_formula_slot(w, 0);
    EXPECT_TRUE(w.empty());
}

TEST(MarkdownFormulas, RefusedAndRevertedCountTogether) {
    ConvertOptions options;
    // The two definitions are refused while emitting and x is accepted, so the count starts at 2.
    // Reverting all adds x alone and gives 3: a refused formula has no mark and is not counted
    // again.
    EmittedBody body = emit("$\\def\\a{1}$ $\\let\\b c$ $x$", options);
    Document doc = assemble_document(std::move(body), options, std::nullopt);
    EXPECT_EQ(math::formula_slot_count(doc.warnings), 2u);
    math::revert_all_formulas(doc);
    EXPECT_EQ(math::formula_slot_count(doc.warnings), 3u);
    EXPECT_EQ(doc.text.find("#dvx-math("), std::string::npos);
}

TEST(MarkdownHeadings, FirstHeadingTexts) {
    // A heading without text is passed over, and runs of blanks inside the next one become one
    // space.
    EXPECT_EQ(first_heading_text("#\n\n## Two \t words\n"), "Two words");
    // The closing dashes under a line of text would make it a heading in plain Markdown, so the
    // front matter has to be taken off first.
    EXPECT_EQ(first_heading_text("---\ntitle: x\n---\n"), std::nullopt);
    // Skips the heading of the second level, and the tag leaves neither its name nor the blank
    // before it.
    EXPECT_EQ(first_h1_text("## Two\n# One <b>\n"), "One");
    EXPECT_EQ(first_heading_text("# <br>\n# Then\n"), "Then");
}

}  // namespace
}  // namespace dorvex_emit::markdown
