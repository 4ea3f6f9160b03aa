// The document theme and its furniture, laid out: page defaults, heading
// sizes, long tokens, decorations kept out of the text, the margins report,
// headers, footers, dates and the watermark, and the two code files.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "morla_library/model/link.hpp"
#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

TEST(Theme, WithoutOptionsALetterPageSansAt11ptAndCentredNumbers) {
    const Compiled c = compile_ok(themed("", "Hello"));
    const DocumentCheck check = walk_document(c.document);
    ASSERT_EQ(check.page_sizes.size(), 1u);
    EXPECT_NEAR(check.page_sizes[0].first, 612, 1e-6);
    EXPECT_NEAR(check.page_sizes[0].second, 792, 1e-6);
    const auto hello = runs_with(check, "Hello");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_NEAR(hello[0].size, 11, 1e-6);
    EXPECT_NEAR(hello[0].origin_x, 72, 1e-6);
    EXPECT_NE(hello[0].font_family.find("SourceSans3"), std::string::npos) << hello[0].font_family;
    const auto number = runs_with(check, "1");
    ASSERT_EQ(number.size(), 1u);
    EXPECT_NEAR(number[0].bounds.x + number[0].bounds.width / 2, 306, 1);
    EXPECT_GT(number[0].bounds.y, 792 - 72);
}

TEST(Theme, HeadingSizesByDepthAndOnlyDepthSixMuted) {
    const Compiled c = compile_ok(
        themed("body-size: 10pt", "= d1\n== d2\n=== d3\n==== d4\n===== d5\n====== d6\n======= d7\n"));
    const DocumentCheck check = walk_document(c.document);
    const double scale[] = {2.0, 1.55, 1.27, 1.1, 1.0, 0.92, 0.92};
    for (int depth = 1; depth <= 7; ++depth) {
        const auto runs = runs_with(check, "d" + std::to_string(depth));
        ASSERT_EQ(runs.size(), 1u) << depth;
        EXPECT_TRUE(runs[0].in_heading) << depth;
        EXPECT_NEAR(runs[0].size, 10 * scale[depth - 1], 1e-6) << depth;
        ASSERT_TRUE(runs[0].has_color) << depth;
        // luma 38% is 0x61, luma 12% is 0x1F.
        EXPECT_EQ(runs[0].color, depth == 6 ? 0x616161FFu : 0x1F1F1FFFu) << depth;
    }
}

// As the converters write them: the direction inside the heading. The
// text column runs from 72pt to 540pt.
TEST(Theme, ARightToLeftHeadingEndsAtTheRightAsItsParagraphsDo) {
    for (const std::string depth : {"1", "3"}) {
        const Compiled c = compile_ok(themed("", "#heading(depth: " + depth +
                                                     ")[#text(dir: rtl)[#\"שלום\"]]\n\n"
                                                     "#text(dir: rtl)[#\"עוד\"]\n\n#heading(depth: " +
                                                     depth + ")[#\"Left\"]"));
        const DocumentCheck check = walk_document(c.document);
        const auto heading = runs_with(check, "שלום");
        const auto para = runs_with(check, "עוד");
        const auto left = runs_with(check, "Left");
        ASSERT_EQ(heading.size(), 1u) << depth;
        ASSERT_EQ(para.size(), 1u) << depth;
        ASSERT_EQ(left.size(), 1u) << depth;
        EXPECT_NEAR(heading[0].bounds.x + heading[0].bounds.width, 540, 1) << depth;
        EXPECT_NEAR(para[0].bounds.x + para[0].bounds.width, 540, 1) << depth;
        EXPECT_NEAR(left[0].origin_x, 72, 1e-6) << depth;
    }
}

// Needs the regex engine's script classes; it has no class intersection,
// so the pattern states the common script's part without spaces itself.
TEST(Theme, LongTokensOfThirtyCharactersAndMoreOfTheBreakableScripts) {
    const std::string a29(29, 'a'), a30(30, 'a');
    std::string han, nbsp_run, thin_run, greek, accents;
    for (int i = 0; i < 30; ++i) han += "漢";
    for (int i = 0; i < 20; ++i) greek += "αβ";
    for (int i = 0; i < 15; ++i) accents += "e\xCC\x81";  // e and a combining acute
    nbsp_run = std::string(15, 'a') + "\u00A0" + std::string(15, 'a');
    thin_run = std::string(15, 'a') + "\u2009" + std::string(15, 'a');
    struct Case {
        std::string text;
        std::string match;  // empty: none
    };
    const Case cases[] = {
        {a29, ""},
        {a30, a30},
        {"x " + a29 + "b y", a29 + "b"},
        {"0123456789abcdef0123456789abc", ""},
        {"0123456789abcdef0123456789abcd", "0123456789abcdef0123456789abcd"},
        {"#$%&0123456789-_/.,:;0123456789", "#$%&0123456789-_/.,:;0123456789"},
        {han, ""},
        {std::string(20, 'a') + "漢" + std::string(20, 'a'), ""},
        {nbsp_run, ""},
        {thin_run, ""},
        {greek, greek},
        {accents, accents},
    };
    std::string src = "#import \"/dorvex/base.mrl\": dvx-long-token\n#let r = regex(dvx-long-token)\n";
    for (const Case& c : cases) {
        const std::string want = c.match.empty() ? "none" : "\"" + c.match + "\"";
        src += "#{ let m = \"" + c.text + "\".match(r); assert.eq(if m == none { none } else { m.text }, " +
               want + ") }\n";
    }
    compile_ok(src);
}

// A long token is boxed cluster by cluster (a run each); a shorter one and
// a URL, which the engine breaks itself, are not.
TEST(Theme, ATwentyNineCharacterHashStaysOneWordAThirtyCharacterOneBreaks) {
    struct Case {
        std::string text;
        bool boxed;
    };
    for (const Case& c :
         {Case{"0123456789abcdef0123456789abc", false}, Case{"0123456789abcdef0123456789abcd", true},
          Case{"https://example.com/0123456789/abcdef/0123456789", false}}) {
        const Compiled compiled = compile_ok(themed("", "#box(width: 60pt)[" + c.text + "]"));
        const DocumentCheck check = walk_document(compiled.document);
        std::set<double> lines;
        std::string copied;
        std::size_t runs = 0;
        for (const TextFinding& t : check.texts)
            if (!t.in_artifact) {
                lines.insert(t.origin_y);
                copied += t.text;
                ++runs;
            }
        EXPECT_EQ(copied, c.text);
        if (c.boxed) {
            EXPECT_EQ(runs, c.text.size());
            EXPECT_GT(lines.size(), 1u);
        } else {
            EXPECT_LT(runs, 10u) << c.text;
        }
        if (c.text.size() == 29) EXPECT_EQ(lines.size(), 1u);
    }
}

// A token of megabytes would cost a box a character: past 4,096 bytes it
// is boxed eight clusters at a time, and its text copies whole.
TEST(Theme, AHugeTokenBreaksEveryEightClusters) {
    const std::string token(5000, 'x');
    const DocumentCheck check = walk_document(compile_ok(themed("", token)).document);
    std::string copied;
    std::size_t runs = 0;
    for (const TextFinding& t : check.texts)
        if (!t.in_artifact) {
            copied += t.text;
            ++runs;
        }
    EXPECT_EQ(copied, token);
    EXPECT_EQ(runs, 625u);
}

// A long token is its chunks as texts with the one empty box after each,
// not a box a chunk, which holds a layout of its own: a line of 50 MB was
// 6.25 million of them.
TEST(Theme, ALongTokenIsTextsBetweenOneSharedBreak) {
    for (const auto& [size, chunks] : {std::pair{40, 40}, std::pair{5000, 625}}) {
        const std::string check = "#let c = dvx-break-token(\"" + std::string(size, 'x') +
                                  "\").children\n#assert(c.all(x => x.func() == text or x == box()))\n" +
                                  "#assert.eq(c.filter(x => x.func() == text).len(), " +
                                  std::to_string(chunks) + ")\n#assert.eq(c.len(), " +
                                  std::to_string(2 * chunks) + ")";
        compile_ok(themed("", check));
    }
}

// Lines of 80 token characters (like a hex dump), as a Morla string.
std::string token_lines(int count) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string lines;
    for (int n = 0; n < count; ++n) {
        if (n > 0) lines += "\\n";
        for (int i = 0; i < 80; ++i) lines += alphabet[(i + n) % alphabet.size()];
    }
    return lines;
}

// The body's runs: how many, the longest, the copied text and the rows.
struct BodyRuns {
    std::size_t count = 0, longest = 0;
    std::string copied;
    std::set<std::pair<std::uint64_t, double>> rows;
};
BodyRuns body_runs(const DocumentCheck& check) {
    BodyRuns out;
    for (const TextFinding& t : check.texts) {
        if (t.in_artifact) continue;
        ++out.count;
        out.longest = std::max(out.longest, t.text.size());
        out.copied += t.text;
        out.rows.emplace(t.page, t.origin_y);
    }
    return out;
}

// Raw text breaks as a listing does, never by the prose rule's box a
// cluster: a block whose long tokens pass 4,096 characters in chunks of
// eight, a smaller one cluster by cluster, each line wrapped alone.
TEST(Theme, RawTokensBreakAsAListingDoesInChunksOfEightPastAHugeToken) {
    for (const std::string lang : {"none", "\"dorvex-plain\""}) {
        const Compiled c =
            compile_ok(themed("", "#raw(block: true, lang: " + lang + ", \"" + token_lines(60) + "\")"));
        const DocumentCheck check = check_runs(c);
        EXPECT_TRUE(check.warnings.empty()) << lang;
        const BodyRuns runs = body_runs(check);
        EXPECT_EQ(runs.count, 60u * 10) << lang;
        EXPECT_EQ(runs.longest, 8u) << lang;
        std::string want = token_lines(60);
        for (std::size_t at; (at = want.find("\\n")) != std::string::npos;) want.erase(at, 2);
        EXPECT_EQ(runs.copied, want) << lang;
        EXPECT_EQ(runs.rows.size(), 120u) << lang;  // each line on two rows
    }
    const BodyRuns small = body_runs(
        walk_document(compile_ok(themed("", "#raw(block: true, \"" + token_lines(2) + "\")")).document));
    EXPECT_EQ(small.count, 160u);
    EXPECT_EQ(small.longest, 1u);
    // One line of megabytes is as many boxes of eight.
    const BodyRuns huge = body_runs(walk_document(
        compile_ok(themed("", "#raw(block: true, \"" + std::string(5000, 'x') + "\")")).document));
    EXPECT_EQ(huge.count, 625u);
    EXPECT_EQ(huge.longest, 8u);
    EXPECT_EQ(huge.copied, std::string(5000, 'x'));
}

// Rebuilt from its lines, a block keeps its rows' pitch and its blank
// lines, also where its paragraphs of 64 lines meet.
TEST(Theme, ABlockOfLongTokensKeepsTheRowsOfItsLines) {
    auto ys = [](const std::string& text) {
        const DocumentCheck check = walk_document(
            compile_ok(themed("page-h: 2400pt", "#raw(block: true, \"" + text + "\")")).document);
        std::vector<double> out;
        for (const TextFinding& t : check.texts)
            if (!t.in_artifact && t.text.find_first_not_of(' ') != std::string::npos &&
                (out.empty() || t.origin_y != out.back()))
                out.push_back(t.origin_y);
        return out;
    };
    const std::vector<double> plain = ys("a\\nb");
    ASSERT_EQ(plain.size(), 2u);
    const double pitch = plain[1] - plain[0];
    // Lines 0 to 3, x on lines 4 to 62, an empty line 63 (the first
    // paragraph's last), spaces on line 64 and z.
    std::string text = token_lines(1) + "\\n\\nshort\\n" + token_lines(1);
    for (int line = 4; line < 63; ++line) text += "\\nx";
    text += "\\n\\n   \\nz";
    const std::vector<double> tokens = ys(text);
    ASSERT_EQ(tokens.size(), 5u + 59u + 1u);
    EXPECT_NEAR(tokens[0], plain[0], 1e-6);
    const double want[] = {1, 3, 4, 5};
    for (std::size_t i = 1; i < 5; ++i) EXPECT_NEAR(tokens[i] - tokens[0], want[i - 1] * pitch, 1e-6) << i;
    // z: 65 lines above it, two of them on two rows.
    EXPECT_NEAR(tokens.back() - tokens[0], 67 * pitch, 1e-6);
}

// Highlighting cuts a minified run into pieces no long-token rule sees
// across: raw text breaks them as a listing does, inside the margins.
TEST(Theme, HighlightedMinifiedRawBreaksInsideTheMargins) {
    const Compiled c = compile_ok(themed(
        "", "#raw(block: true, lang: \"javascript\", \"a=b.c.d.e;\" * 40)\n`" + std::string(40, 'x') + "`"));
    const DocumentCheck check = check_runs(c);
    EXPECT_TRUE(check.warnings.empty());
    std::string copied;
    for (const TextFinding& t : check.texts) copied += t.text;
    std::string chain;
    for (int i = 0; i < 40; ++i) chain += "a=b.c.d.e;";
    EXPECT_NE(copied.find(chain + std::string(40, 'x')), std::string::npos);
}

// An address past the link limit is no link (the Markdown reader writes it
// as text): in prose and in raw text it breaks as any long token.
TEST(Theme, AnAddressPastTheLinkLimitBreaksAsAnyLongToken) {
    const std::string url =
        "https://example.com/" + std::string(morla_library::model::link::kMaxUrlLen - 19, 'a');
    for (const std::string& body : {"#\"" + url + "\"", "#raw(block: true, \"" + url + "\")"}) {
        const DocumentCheck check = check_runs(compile_ok(themed("", body)));
        EXPECT_TRUE(check.warnings.empty()) << body.substr(0, 5);
        const BodyRuns runs = body_runs(check);
        EXPECT_EQ(runs.copied, url) << body.substr(0, 5);
        EXPECT_EQ(runs.longest, 8u) << body.substr(0, 5);
        EXPECT_GT(runs.rows.size(), 50u) << body.substr(0, 5);
    }
    // Within the limit it is left to the engine, which breaks its long last
    // piece line by line inside the margins: one run a line, not a box a
    // chunk.
    const std::string link = url.substr(0, morla_library::model::link::kMaxUrlLen);
    const DocumentCheck check = check_runs(compile_ok(themed("", "#\"" + link + "\"")));
    EXPECT_TRUE(check.warnings.empty());
    const BodyRuns runs = body_runs(check);
    EXPECT_EQ(runs.copied, link);
    EXPECT_GT(runs.rows.size(), 50u);
    EXPECT_EQ(runs.count, runs.rows.size());
}

TEST(Theme, ScriptsHaveAFloorAndTheEmojiSelectorTakesTheEmojiFont) {
    const Compiled c = compile_ok(themed("", "x#super[A] #text(20pt)[y#sub[B]] \\u{263A}\\u{FE0F}"));
    const DocumentCheck check = walk_document(c.document);
    const auto a = runs_with(check, "A"), b = runs_with(check, "B"), smile = runs_with(check, "\u263A");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(smile.size(), 1u);
    EXPECT_NEAR(a[0].size, 7, 1e-6);  // 0.6 × 11pt is below the floor
    EXPECT_NEAR(b[0].size, 12, 1e-6);
    EXPECT_EQ(smile[0].font_family, "Noto Color Emoji");
}

TEST(Theme, MarkersNumbersAndLabelsAreDecorations) {
    const Compiled c = compile_ok(themed("labels: (note: \"Note\")",
                                         "- a\n  - b\n    - c\n      - d\n+ one\n+ two\n"
                                         "#context dvx-label(\"note\") #dvx-label(\"tip\")"));
    const DocumentCheck check = walk_document(c.document);
    const auto body = page_text(check, Runs::Body), deco = page_text(check, Runs::Artifacts);
    EXPECT_EQ(body.at(1), "a|b|c|d|one|two|");
    EXPECT_EQ(deco.at(1), "•|◦|▪|‣|1.|2.|Note|1|");
}

TEST(Theme, EveryPageReportsItsMarginsOnce) {
    const Compiled c = compile_ok(
        themed("margin: (top: 50pt, right: 40pt, bottom: 30pt, left: 20pt)",
               "one\n#pagebreak()\n#pagebreak()\nthree\n#set page(margin: (x: 10%, top: 1in))\nfour\n"
               "#set page(paper: \"a4\", margin: auto)\nfive"));
    const auto notes = query_template_notes(c.document);
    std::map<std::uint64_t, Margins> by_page;
    for (const TemplateNote& n : notes)
        if (const auto* m = std::get_if<PageMarginsNote>(&n))
            EXPECT_TRUE(by_page.emplace(m->page, m->margins).second) << "two notes on page " << m->page;
    ASSERT_EQ(c.document.pages.size(), 5u);
    ASSERT_EQ(by_page.size(), 5u);
    auto expect = [&](std::uint64_t page, Margins want) {
        const Margins& got = by_page.at(page);
        EXPECT_NEAR(got.top, want.top, 1e-3) << page;
        EXPECT_NEAR(got.right, want.right, 1e-3) << page;
        EXPECT_NEAR(got.bottom, want.bottom, 1e-3) << page;
        EXPECT_NEAR(got.left, want.left, 1e-3) << page;
    };
    for (std::uint64_t p : {1, 2, 3}) expect(p, {50, 40, 30, 20});
    // 10% of the width; the bottom is still the one set before.
    expect(4, {72, 61.2, 30, 61.2});
    // auto on A4: 2.5 / 21 of its width.
    const double a4 = 2.5 / 21 * 595.2756;
    expect(5, {a4, a4, a4, a4});
}

TEST(Theme, FooterSlotsWithTokensAndSkipFirst) {
    std::string body;
    for (int i = 0; i < 9; ++i) body += "x\n#pagebreak()\n";
    body += "x";
    const std::string footer =
        "footer: (left: (), center: (\"Page \", (tok: \"page\"), \" of \", (tok: \"pages\")), right: ())";
    const std::string header = "header: (left: (\"H\",), center: (), right: ((tok: \"date\"),))";
    {
        const DocumentCheck check = walk_document(compile_ok(themed(footer, body)).document);
        const auto page3 = page_text(check, Runs::All).at(3);
        EXPECT_EQ(page3, "x|Page 3 of 10|");
        const auto runs = runs_with(check, "Page 3 of 10");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].bounds.x + runs[0].bounds.width / 2, 306, 0.5);
        EXPECT_NEAR(runs[0].size, 0.85 * 11, 1e-6);
    }
    {
        const DocumentCheck check =
            walk_document(compile_ok(themed(footer + ", " + header + ", skip-first: true", body)).document);
        const auto text = page_text(check, Runs::All);
        EXPECT_EQ(text.at(1), "x|");
        EXPECT_EQ(text.at(2), "H|2026-03-05|x|Page 2 of 10|");
    }
    {
        // The plain number, from page 2.
        const DocumentCheck check = walk_document(compile_ok(themed("skip-first: true", body)).document);
        const auto text = page_text(check, Runs::All);
        EXPECT_EQ(text.at(1), "x|");
        EXPECT_EQ(text.at(2), "x|2|");
    }
    {
        // A custom footer replaces the number; numbering off shows none.
        const auto text = page_text(
            walk_document(compile_ok(themed("footer: (center: (\"F\",))", "x")).document), Runs::All);
        EXPECT_EQ(text.at(1), "x|F|");
        const auto off =
            page_text(walk_document(compile_ok(themed("numbering: false", "x")).document), Runs::All);
        EXPECT_EQ(off.at(1), "x|");
    }
}

TEST(Theme, HeaderTextSizeHasAFloor) {
    for (auto [body, want] : {std::pair{8.0, 7.5}, {11.0, 9.35}}) {
        const std::string opts = "body-size: " + std::to_string(int(body)) +
                                 "pt, header: (left: (\"Head\",), center: (), right: ())";
        const auto runs = runs_with(walk_document(compile_ok(themed(opts, "x")).document), "Head");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].size, want, 1e-6);
    }
}

TEST(Theme, DatesShortAndLong) {
    const std::string months =
        "(\"enero\", \"febrero\", \"marzo\", \"abril\", \"mayo\", \"junio\", \"julio\", \"agosto\", "
        "\"septiembre\", \"octubre\", \"noviembre\", \"diciembre\")";
    compile_ok(
        "#import \"/dorvex/theme.mrl\": dvx-date\n"
        "#assert.eq(dvx-date(none), \"2026-03-05\")\n"
        "#assert.eq(dvx-date((months: " +
        months +
        ", pattern: ((tok: \"day\"), \" de \", (tok: \"month\"), \" de \", (tok: \"year\")))), \"5 de marzo "
        "de "
        "2026\")\n");
}

TEST(Theme, TheFileTokenIsTheLastMarkOnOrBeforeThePage) {
    const std::string opts = "header: (left: ((tok: \"file\"),), center: (), right: ())";
    const std::string body =
        "one\n#pagebreak()\ntwo #metadata(\"a.md\") <dvx-file>\n#pagebreak()\nthree\n"
        "#pagebreak()\nfour #metadata(\"b.md\") <dvx-file> #metadata(\"c.md\") <dvx-file>";
    const auto text = page_text(walk_document(compile_ok(themed(opts, body)).document), Runs::All);
    EXPECT_EQ(text.at(1), "one|1|");
    EXPECT_EQ(text.at(2), "a.md|two|2|");
    EXPECT_EQ(text.at(3), "a.md|three|3|");
    EXPECT_EQ(text.at(4), "c.md|four|4|");
}

TEST(Theme, TheWatermarkIsAnArtifactAlongTheDiagonal) {
    for (auto [word, capped] : {std::pair<std::string, bool>{"DRAFT", true},
                                {"This long sentence is only a watermark on every page", false}}) {
        const DocumentCheck check =
            walk_document(compile_ok(themed("watermark: \"" + word + "\"", "x")).document);
        const auto runs = runs_with(check, word.substr(0, 4));
        ASSERT_EQ(runs.size(), 1u) << word;
        EXPECT_TRUE(runs[0].in_artifact);
        if (capped) {
            EXPECT_NEAR(runs[0].size, 140, 1e-6);
        } else {
            EXPECT_LT(runs[0].size, 140);
            // Sized down until the turned run takes 80% of the page one way.
            const Rect b = runs[0].bounds;
            EXPECT_NEAR(std::max(b.width / 612, b.height / 792), 0.8, 0.03) << b.width << " " << b.height;
        }
        // Centred, rising from the lower left along a 52.3° diagonal.
        const Rect b = runs[0].bounds;
        EXPECT_NEAR(b.x + b.width / 2, 306, 3);
        EXPECT_NEAR(b.y + b.height / 2, 396, 3);
        EXPECT_GT(b.height, b.width);
    }
}

TEST(Theme, GrayscaleCommentsGreyKeywordsBlackAndPowerShellHighlighted) {
    const Compiled c = compile_ok(themed("code-theme: \"grayscale\"",
                                         "```python\nif x: # note\n```\n"
                                         "#raw(lang: \"powershell\", syntaxes: "
                                         "\"/dorvex/code-syntaxes/powershell.sublime-syntax\", block: true, "
                                         "\"Get-ChildItem -Path $env:HOME\")"));
    const DocumentCheck check = walk_document(c.document);
    auto colour = [&](const std::string& needle) {
        const auto runs = runs_with(check, needle);
        return runs.empty() || !runs[0].has_color ? 0u : runs[0].color;
    };
    EXPECT_EQ(colour("# note"), 0x6B6B6BFFu);
    EXPECT_EQ(colour("if"), 0x000000FFu);
    EXPECT_EQ(colour("Get-ChildItem"), 0x111111FFu);
    EXPECT_EQ(colour("-Path"), 0x1F1F1FFFu);
}

TEST(Theme, TheSuiteDocument) {
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/theme-suite.mrl"));
    ASSERT_EQ(c.document.pages.size(), 10u);
    DocumentCheck check = check_runs(c);
    EXPECT_TRUE(check.warnings.empty());
    ASSERT_EQ(check.margins.size(), 10u);
    std::size_t margin_notes = 0;
    for (const TemplateNote& n : query_template_notes(c.document))
        margin_notes += std::holds_alternative<PageMarginsNote>(n);
    EXPECT_EQ(margin_notes, 10u);
    const auto all = page_text(check, Runs::All);
    EXPECT_NE(all.at(3).find("Page 3 of 10"), std::string::npos);
    EXPECT_EQ(all.at(1).find("Page 1 of 10"), std::string::npos);
    for (const TextFinding& t : check.texts)
        if (!t.in_artifact)
            for (const char* deco : {"•", "◦", "▪", "‣", "DRAFT", "1.", "2."})
                EXPECT_EQ(t.text.find(deco), std::string::npos) << t.text << " on page " << t.page;
}

}  // namespace
