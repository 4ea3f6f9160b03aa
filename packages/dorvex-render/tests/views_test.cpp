// Lyric sheets, readable data views, notebooks and ebooks laid out.
#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

// Named-argument source spliced into a dvx-lyrics call, so it needs the surrounding parentheses of
// that call. The first stanza mixes a label, a timed line and one whose time is none. The comma
// after the second stanza's only line keeps it an array of one; without it the parentheses would
// merely group, and the line itself would stand where a stanza is expected.
const std::string kSong =
    "stanzas: (((label: \"Verse\"), (time: \"[00:12.00]\", text: \"First line\"), (time: none, text: "
    "\"Untimed "
    "line\")), ((time: \"[01:02.50]\", text: \"Second stanza\"),))";

TEST(Lyrics, WithTimesAColumnAsWideAsTheWidestAndIndentedLabels) {
    const Compiled c = compile_ok(
        themed("", "#dvx-lyrics(title: \"Song\", times: true, widest: \"[01:02.50]\", " + kSong + ")"));
    const DocumentCheck check = walk_document(c.document);
    // Measured by the engine in the font and size the time column is expected to use, 0.82 × 11 =
    // 9.02pt, so the test holds no glyph widths of its own.
    const double w = probe("measure(text(font: dvx-families.mono, size: 0.82 * 11pt, \"[01:02.50]\")).width");
    // Left margin, the time column, then a gap of 0.9em: 72 + w + 9.9.
    const double lyric = 72 + w + 0.9 * 11;
    EXPECT_NEAR(runs_with(check, "First line").at(0).origin_x, lyric, 1e-3);
    // A line without a time leaves the column empty.
    EXPECT_NEAR(runs_with(check, "Untimed line").at(0).origin_x, lyric, 1e-3);
    EXPECT_NEAR(runs_with(check, "Verse").at(0).origin_x, lyric, 1e-3);
    const auto time = runs_with(check, "[00:12.00]");
    ASSERT_EQ(time.size(), 1u);
    // Content, on the lyric's baseline, right-aligned in the column, muted mono.
    EXPECT_FALSE(time[0].in_artifact);
    // Baselines are compared, not boxes: the time is set smaller than the lyric, so the tops of
    // the two differ even when they are aligned.
    EXPECT_NEAR(time[0].origin_y, runs_with(check, "First line").at(0).origin_y, 1e-3);
    EXPECT_NEAR(time[0].size, 0.82 * 11, 1e-6);
    EXPECT_EQ(time[0].color, 0x616161FFu);
    EXPECT_NE(time[0].font_family.find("JetBrains"), std::string::npos);
    const auto title = runs_with(check, "Song");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(title[0].in_heading);
}

TEST(Lyrics, WithoutTimesNoColumnAndLabelsNotIndented) {
    // The bookmark check runs inside the document, where a failed assert stops the compile.
    // Comparing with an array of one also pins the title as the only heading.
    const Compiled c =
        compile_ok(themed("", "#dvx-lyrics(title: \"Song\", bookmark: false, " + kSong + ")\n" +
                                  "#context assert.eq(query(heading).map(h => h.bookmarked), (false,))"));
    const DocumentCheck check = walk_document(c.document);
    for (const char* t : {"Verse", "First line", "Untimed line", "Second stanza"})
        EXPECT_NEAR(runs_with(check, t).at(0).origin_x, 72, 1e-3) << t;
    EXPECT_TRUE(runs_with(check, "[00:12.00]").empty());
    // A wrapped line hangs 1.5em under its first words.
    const Compiled wrap =
        compile_ok(themed("", "#dvx-lyrics(stanzas: (((time: none, text: \"word \" * 40),),))"));
    // Left edges of the lyric's runs in document order: the front one belongs to the first line
    // and the back one to the last. The size check comes first because an unwrapped line would
    // leave one entry, and front and back would be the same run.
    std::vector<double> xs;
    for (const TextFinding& t : walk_document(wrap.document).texts)
        if (t.text.find("word") != std::string::npos) xs.push_back(t.origin_x);
    ASSERT_GT(xs.size(), 1u);
    EXPECT_NEAR(xs.front(), 72, 1e-3);
    EXPECT_NEAR(xs.back(), 72 + 1.5 * 11, 1e-3);
}

TEST(DataView, AWideKeyTakesThirtyFivePercentOfTheLineAndWraps) {
    const std::string key = "\"Key \" * 40";
    const Compiled c = compile_ok(themed("", "#dvx-data-fields((" + key + ", \"b\"), ([Value], [Other]))"));
    // The long key is 160 characters, far wider than the column, while \"b\" shows that the widest
    // key sets the width for both rows.
    const DocumentCheck check = walk_document(c.document);
    // 468pt × 35% = 163.8pt, then the 1.2em gutter.
    EXPECT_NEAR(runs_with(check, "Value").at(0).origin_x, 72 + 163.8 + 1.2 * 11, 1e-3);
    // The furthest right edge of the key's runs. Together with the count it shows that the key
    // wrapped and that no line of it reaches into the gutter.
    double right = 0;
    std::size_t rows = 0;
    for (const TextFinding& t : check.texts)
        if (t.text.find("Key") != std::string::npos) {
            right = std::max(right, t.bounds.x + t.bounds.width);
            ++rows;
        }
    EXPECT_GT(rows, 1u);
    EXPECT_LE(right, 72 + 163.8 + 0.01);
    // A short key column is only as wide as its widest key.
    const double b = probe("measure(strong(\"b\")).width");
    // Keys are set strong, so the expected width is measured on strong text; the 35% is a ceiling
    // here, not the width taken.
    const DocumentCheck narrow =
        walk_document(compile_ok(themed("", "#dvx-data-fields((\"b\",), ([Value],))")).document);
    EXPECT_NEAR(runs_with(narrow, "Value").at(0).origin_x, 72 + b + 1.2 * 11, 1e-3);
}

TEST(DataView, XmlAttributesOfSixtyClustersStayWholeAndEmptyElementsShowTheirHead) {
    // Sixty is the last length kept whole and 61 the first that may break, so the two runs pin the
    // limit from both sides.
    for (int n : {60, 61}) {
        // name="…" of n clusters, in a column too narrow for it.
        const std::string attr = "\"id=\\\"\" + \"a b \" * " + std::to_string((n - 5) / 4) + " + \"a\" * " +
                                 std::to_string((n - 5) % 4) + " + \"\\\"\"";
        const Compiled c = compile_ok(themed("", "#block(width: 150pt, dvx-xml-element(\"item\", (" + attr +
                                                     ",), []))\n#context assert.eq((" + attr +
                                                     ").clusters().len(), " + std::to_string(n) + ")"));
        // Distinct baselines, so several runs on one line count once.
        std::set<double> lines;
        for (const TextFinding& t : walk_document(c.document).texts)
            if (t.text.find("a") != std::string::npos && t.text != "item") lines.insert(t.origin_y);
        if (n == 60) {
            EXPECT_EQ(lines.size(), 1u);
        } else {
            EXPECT_GT(lines.size(), 1u);
        }
    }
    const DocumentCheck empty =
        walk_document(compile_ok(themed("", "#dvx-xml-element(\"empty\", (\"a=\\\"1\\\"\",), [])")).document);
    EXPECT_EQ(page_text(empty, Runs::All).at(1), "empty|a=\"1\"|1|");
    EXPECT_EQ(empty.shape_counts.at(0), 0u);
    const DocumentCheck full = walk_document(
        compile_ok(themed("", "#dvx-xml-element(\"full\", (), [#dvx-xml-comment(\"c\")])")).document);
    // With content there is one shape, and the child starts 10pt in from the margin; the empty
    // element above draws none.
    EXPECT_EQ(full.shape_counts.at(0), 1u);
    EXPECT_NEAR(runs_with(full, "c").at(0).origin_x, 82, 1e-3);
}

TEST(Notebook, PromptsOffHaveNoGutterAndAnEmptyPromptKeepsItsWidth) {
    const std::string code = "[#raw(\"x = 1\", lang: \"python\", block: true)]";
    // Left edge of the code for the given prompt arguments; the three calls below differ in
    // nothing else.
    auto x_of = [&](const std::string& args) {
        const DocumentCheck check =
            walk_document(compile_ok(themed("", "#dvx-nb-input(" + args + ")" + code)).document);
        return runs_with(check, "x").at(0).origin_x;
    };
    const double off = x_of(""), empty = x_of("widest: \"Out [10]:\""),
                 on = x_of("prompt: \"In [3]:\", widest: \"Out [10]:\"");
    EXPECT_NEAR(off, 72 + 9, 1e-3);
    // The gutter comes from the widest prompt at 0.8em plus a gap of 0.7em, 7.7pt, not from the
    // cell's own prompt. That is why a cell without a prompt lines up with one that has it.
    const double gutter =
        probe("measure(text(font: dvx-families.mono, size: 0.8 * 11pt, \"Out [10]:\")).width") + 0.7 * 11;
    EXPECT_NEAR(empty, off + gutter, 1e-3);
    EXPECT_NEAR(on, empty, 1e-3);
    const DocumentCheck check = walk_document(
        compile_ok(themed("", "#dvx-nb-input(prompt: \"In [3]:\", widest: \"Out [10]:\")" + code)).document);
    const auto prompt = runs_with(check, "In [3]:");
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_TRUE(prompt[0].in_artifact);
    // Right-aligned 0.7em before the body; the colon at the line's end may
    // hang out by a fraction of its width.
    const double advance = probe("measure(dvx-nb-prompt-text(\"In [3]:\")).width");
    // How far the prompt's end lies past the column's right edge: zero is flush, positive hangs
    // out. The upper bound is 0.2 × 8.8 = 1.76pt, 8.8pt being the prompt's size.
    const double right = prompt[0].origin_x + advance - (72 + gutter - 0.7 * 11);
    EXPECT_GE(right, -1e-3);
    EXPECT_LT(right, 0.2 * 8.8);
}

TEST(Notebook, AnErrorTitleWithEmptyTextHasNoSpaceBelowAndErrorsAreTinted) {
    auto height_of = [&](const std::string& call) {
        return probe("measure(block(width: 400pt, " + call + ")).height");
    };
    // Both heights are taken at the same 400pt width. The title may add only 12pt to its bare
    // text, so an empty line or a gap left for the missing text would show up as extra height.
    const double title_only = height_of("dvx-nb-output(\"\", style: \"error\", title: \"KeyError: x\")");
    const double bare = probe("measure(block(width: 400pt, strong(\"KeyError: x\"))).height");
    EXPECT_NEAR(title_only, bare + 12, 1e-3);
    const DocumentCheck check =
        walk_document(compile_ok(themed("",
                                        "#dvx-nb-output(\"Trace\", style: \"error\", title: \"ValueError\")\n"
                                        "#dvx-nb-output(\"plain out\")"))
                          .document);
    EXPECT_NEAR(runs_with(check, "ValueError").at(0).origin_x, 72 + 9, 1e-3);
    EXPECT_NEAR(runs_with(check, "plain out").at(0).origin_x, 72 + 9, 1e-3);
    // The tint and its edge are shapes; a plain output has none.
    EXPECT_EQ(check.shape_counts.at(0), 2u);
}

// An output's prompt ahead of a data frame, in either table form, stands
// clear of the table's top rule.
TEST(Notebook, AnOutputPromptAheadOfATableStandsClearOfItsTopRule) {
    // As the notebook writes it ahead of a table.
    const std::string label = "[#block([#dvx-nb-label(prompt: \"Out [1]:\", widest: \"Out [1]:\")])]";
    // The same label goes in as before on one form and as lead on the other, and both must keep
    // the same clearance.
    const std::string forms[] = {
        "#dvx-csv(columns: 2, header: (\"region\", \"sales\"), chunks: (((\"North\", \"120\"),),), before: " +
            label + ")",
        "#dvx-table(columns: 2, header: ((t: \"region\", b: true), (t: \"sales\", b: true)), rows: (((t: "
        "\"North\"), (t: \"120\")),), lead: " +
            label + ")",
    };
    for (const std::string& form : forms) {
        const DocumentCheck check = walk_document(compile_ok(themed("", form)).document);
        const auto prompt = runs_with(check, "Out [1]:");
        const auto head = runs_with(check, "region");
        ASSERT_EQ(prompt.size(), 1u) << form;
        ASSERT_EQ(head.size(), 1u) << form;
        // The rule lies a cell's inset above the head's glyphs; the prompt's
        // glyphs end well above it.
        const double rule = head[0].bounds.y - 0.45 * head[0].size;
        // y grows downwards, so the prompt's bottom edge plus 3.3pt must still be at or above the
        // rule.
        EXPECT_LE(prompt[0].bounds.y + prompt[0].bounds.height + 0.3 * 11, rule) << form;
    }
}

TEST(Ebook, TocMarksAreBookmarksNotHeadingsAndATallImageFitsThePage) {
    // The marks are found by a heading query, so slice(1) drops the real chapter heading and
    // leaves the two marks: bookmarked, but not outlined.
    const Compiled c = compile_ok(
        themed("",
               "= Chapter #dvx-toc-at(dvx-toc-mark(1, \"Part I\"), dvx-toc-mark(2, \"Chapter\"))\nText\n"
               "#dvx-book-image(\"/inputs/0.png\", alt: \"tall\", px: (1000, 4000))\n"
               "#context assert.eq(query(heading).slice(1).map(h => (h.body, h.depth, h.outlined, "
               "h.bookmarked)), (([Part I], 1, false, true), ([Chapter], 2, false, true)))"),
        {input_file("/inputs/0.png", "tall.png")});
    const DocumentCheck check = walk_document(c.document);
    // Neither \"Part I\" nor a second \"Chapter\" appears, so the marks put no text on the page;
    // the final 1 is the page number.
    EXPECT_EQ(page_text(check, Runs::All).at(1), "Chapter|Text|1|");
    // 1000 px at 0.75pt is 750pt, the column allows 468pt, a page of 648pt
    // allows 162pt for an image four times as tall as wide.
    ASSERT_EQ(check.boxes.size(), 1u);
    // The height is the tightest limit: 792 - 2 × 72 = 648pt, and a quarter of that is the width.
    EXPECT_NEAR(check.boxes[0].bounds.width, 162, 1e-3);
    EXPECT_NEAR(check.boxes[0].bounds.height, 648, 1e-3);
}

TEST(Views, TheSuiteDocument) {
    // Compiled as read, not wrapped by themed, so the suite file has to do its own imports and
    // set-up.
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/views-suite.mrl"));
    EXPECT_TRUE(check_runs(c).warnings.empty());
}

}  // namespace
