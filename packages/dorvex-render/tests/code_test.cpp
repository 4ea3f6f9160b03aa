// Listings: the gutter's width by the line count, numbers as muted
// decorations on the first row of a line only, blank lines kept, long
// lines wrapped inside the margins, highlighting by language.
#include <set>

#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

std::string listing(int lines, const std::string& more = "") {
    return "#dvx-code(range(1, " + std::to_string(lines + 1) + ").map(i => \"line\" + str(i)).join(\"\\n\")" +
           more + ")";
}

// The x where the code's text begins and the right edge of the number 1.
std::pair<double, double> gutter(const DocumentCheck& check) {
    double text = 0, number = 0;
    for (const TextFinding& t : check.texts) {
        if (t.text == "line1") text = t.origin_x;
        if (t.text == "1" && t.in_artifact && t.origin_y < 700) number = t.bounds.x + t.bounds.width;
    }
    return {text, number};
}

TEST(Code, NineLinesHaveAOneDigitGutterTenLinesTwo) {
    const DocumentCheck nine = walk_document(compile_ok(themed("", listing(9))).document);
    const DocumentCheck ten = walk_document(compile_ok(themed("", listing(10))).document);
    const double digit = probe("measure(text(font: dvx-families.mono, size: 9.9pt, \"0\")).width");
    const auto [text9, number9] = gutter(nine);
    const auto [text10, number10] = gutter(ten);
    EXPECT_NEAR(text10 - text9, digit, 1e-3);
    // The number sits 2 × 0.75em of the code's size left of the text.
    EXPECT_NEAR(text9 - number9, 1.5 * 9.9, 1e-3);
    EXPECT_NEAR(text10 - number10, 1.5 * 9.9, 1e-3);
    for (const TextFinding& t : ten.texts)
        if (t.text == "10") {
            EXPECT_TRUE(t.in_artifact);
            EXPECT_EQ(t.color, 0x616161FFu);
        }
}

TEST(Code, ABlankLineKeepsItsHeightWithNumbersOnAndOff) {
    for (const char* more : {"", ", numbers: false"}) {
        const DocumentCheck check = walk_document(
            compile_ok(themed("", "#dvx-code(\"a\\n\\nb\\nc\"" + std::string(more) + ")")).document);
        const double a = runs_with(check, "a").at(0).origin_y, b = runs_with(check, "b").at(0).origin_y,
                     c = runs_with(check, "c").at(0).origin_y;
        EXPECT_NEAR(b - a, 2 * (c - b), 1e-3) << more;
        EXPECT_GT(c - b, 5);
    }
}

TEST(Code, AWrappedLineIsNumberedOnceAndStaysInsideTheMargins) {
    const std::string words = "\"word \" * 60";
    const Compiled c = compile_ok(themed("", "#dvx-code(\"first\\n\" + " + words + " + \"\\nlast\")"));
    const DocumentCheck check = check_runs(c);
    std::set<double> rows;
    std::size_t twos = 0;
    for (const TextFinding& t : check.texts) {
        if (t.text.find("word") != std::string::npos) rows.insert(t.origin_y);
        if (t.text == "2" && t.in_artifact) ++twos;
    }
    EXPECT_GT(rows.size(), 2u);
    EXPECT_EQ(twos, 1u);
    EXPECT_TRUE(check.warnings.empty());
}

TEST(Code, FourHundredCharacterLinesBreakInGroups) {
    for (int group : {1, 8}) {
        const Compiled c = compile_ok(themed(
            "", "#dvx-code(\"x\" * 400 + \"\\n\" + \"var a=b.c.d.e;\" * 29, lang: \"javascript\", group: " +
                    std::to_string(group) + ")"));
        const DocumentCheck check = check_runs(c);
        EXPECT_TRUE(check.warnings.empty()) << group;
        std::string copied;
        std::size_t xs = 0;
        for (const TextFinding& t : check.texts)
            if (!t.in_artifact) {
                copied += t.text;
                if (t.text.find('x') != std::string::npos) {
                    ++xs;
                    EXPECT_LE(t.text.size(), std::size_t(group));
                }
            }
        EXPECT_EQ(xs, 400u / group);
        EXPECT_NE(copied.find(std::string(400, 'x') + "var a=b.c.d.e;var"), std::string::npos);
    }
    compile_ok(
        "#import \"/dorvex/theme.mrl\": dvx-code-split\n#assert.eq(dvx-code-split(\"abcdefghij\", 4), "
        "box(\"abcd\") + box(\"efgh\") + box(\"ij\"))");
}

// A line that is one URL is left to the engine, which breaks URLs at their
// segments: boxes would cut it anywhere and cost a link annotation each.
TEST(Code, AURLLineIsNotCutIntoBoxes) {
    const std::string url =
        "https://example.com/" + std::string(40, 'a') + "/" + std::string(40, 'b') + "/index.html";
    for (const char* group : {"1", "8"}) {
        const DocumentCheck check =
            check_runs(compile_ok(themed("", "#dvx-code(\"" + url + "\", group: " + group + ")")));
        EXPECT_TRUE(check.warnings.empty()) << group;
        std::string copied;
        std::size_t runs = 0;
        for (const TextFinding& t : check.texts)
            if (!t.in_artifact) {
                copied += t.text;
                ++runs;
            }
        EXPECT_EQ(copied, url) << group;
        EXPECT_LE(runs, 3u) << group;
    }
}

TEST(Code, PowerShellIsHighlightedAndNoLanguageIsNot) {
    const std::string src = "\"Get-ChildItem -Path $env:HOME\"";
    for (const char* lang : {"\"powershell\"", "none"}) {
        const DocumentCheck check =
            walk_document(compile_ok(themed("", "#dvx-code(" + src + ", lang: " + lang + ")")).document);
        const auto runs = runs_with(check, "Get-ChildItem");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].color == 0x1F1F1FFFu, std::string(lang) == "none") << lang;
        EXPECT_NE(runs[0].font_family.find("JetBrains"), std::string::npos);
    }
}

TEST(Code, TheHeaderIsContent) {
    const DocumentCheck check =
        walk_document(compile_ok(themed("", "#dvx-code-header(\"a.py\", \"Python · 2 lines\")")).document);
    const auto name = runs_with(check, "a.py"), info = runs_with(check, "Python");
    ASSERT_EQ(name.size(), 1u);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_FALSE(name[0].in_artifact);
    EXPECT_FALSE(info[0].in_artifact);
    EXPECT_NEAR(name[0].size, 12.1, 1e-6);
    EXPECT_NEAR(info[0].size, 9.9, 1e-6);
    EXPECT_EQ(info[0].color, 0x616161FFu);
}

TEST(Code, TheSuiteDocument) {
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/code-suite.mrl"));
    EXPECT_TRUE(check_runs(c).warnings.empty());
}

}  // namespace
