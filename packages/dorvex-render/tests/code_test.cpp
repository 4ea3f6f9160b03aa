// Listings: the gutter's width by the line count, numbers as muted
// decorations on the first row of a line only, blank lines kept, long
// lines wrapped inside the margins, highlighting by language.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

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

// A line cut into several rows of source keeps the file's numbering: its
// first row shows its number, the rows that go on with it none, the line
// after it the next number, and the gutter is as wide as the file's own
// line count needs.
TEST(Code, RowsThatGoOnWithALineShowNoNumber) {
    const DocumentCheck check = walk_document(
        compile_ok(
            themed("", "#dvx-code(range(1, 13).map(i => \"row\" + str(i)).join(\"\\n\"), cont: (2, 3, 5, ))"))
            .document);
    std::vector<std::string> numbers;
    std::map<std::string, double> rows;
    for (const TextFinding& t : check.texts) {
        // The page number sits below the listing.
        if (t.in_artifact && t.origin_y < 700)
            numbers.push_back(t.text);
        else if (!t.in_artifact)
            rows[t.text] = t.origin_y;
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // Twelve rows, nine lines: a one-digit gutter, as for nine lines.
    const DocumentCheck nine = walk_document(compile_ok(themed("", listing(9))).document);
    double row1 = 0, line1 = 0, two = 0;
    for (const TextFinding& t : check.texts)
        if (t.text == "row1") row1 = t.origin_x;
    for (const TextFinding& t : nine.texts)
        if (t.text == "line1") line1 = t.origin_x;
    EXPECT_NEAR(row1, line1, 1e-3);
    // Number 2 stands on the row after the cut line's last.
    for (const TextFinding& t : check.texts)
        if (t.in_artifact && t.text == "2" && t.origin_y < 700) two = t.origin_y;
    EXPECT_NEAR(two, rows.at("row4"), 1e-3);
}

// Characters, not bytes: the rows are counted in monospace cells.
std::size_t chars(const std::string& s) {
    std::size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A string literal of the text.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out + "\"";
}

// The body's rows in reading order, each its runs.
std::vector<std::vector<TextFinding>> body_rows(const DocumentCheck& check) {
    std::map<std::pair<std::uint64_t, double>, std::vector<TextFinding>> rows;
    for (const TextFinding& t : check.texts)
        if (!t.in_artifact) rows[{t.page, t.origin_y}].push_back(t);
    std::vector<std::vector<TextFinding>> out;
    for (auto& [at, runs] : rows) {
        std::sort(runs.begin(), runs.end(),
                  [](const TextFinding& a, const TextFinding& b) { return a.origin_x < b.origin_x; });
        out.push_back(std::move(runs));
    }
    return out;
}

// A line of minified code is highlighted piece by piece: each piece in a
// run of them breaks as it would alone (after a piece of at most a chunk,
// inside a longer one after every chunk), so no row runs past the margin,
// and looks as it does on a short line that no rule touches, in its colour
// and font, nothing added to the text. Digits, commas and quotation marks
// give the text no break of its own.
TEST(Code, HighlightedPiecesBreakAsEachPieceAlone) {
    // A string of 13 clusters in 15 bytes among pieces of one byte.
    const std::string unit = "1,2,3,4,5,6,\"\xC3\xA9l\xC3\xA9phantgam\",";
    const std::string array = "[" + unit + "0]";
    ASSERT_LT(chars(array), 30u);  // not a long token
    std::string line = "[";
    for (int i = 0; i < 25; ++i) line += unit;
    line += "0]";
    // The colour of a character of the line is that of the array's.
    const std::size_t u = chars(unit);
    const auto in_array = [u](std::size_t at) {
        return at == 0 ? 0 : at <= 25 * u ? 1 + (at - 1) % u : at - 24 * u;
    };
    // A row's cells: a plain token breaks after every cluster.
    const auto plain =
        body_rows(check_runs(compile_ok(themed("", "#dvx-code(\"x\" * 400, numbers: false)"))));
    ASSERT_GT(plain.size(), 2u);
    std::size_t cells = 0;
    for (const TextFinding& t : plain[0]) cells += chars(t.text);
    for (const int group : {1, 8}) {
        const DocumentCheck check = check_runs(compile_ok(
            themed("", "#dvx-code(" + quoted(array + "\n" + line) +
                           ", lang: \"json\", numbers: false, group: " + std::to_string(group) + ")")));
        EXPECT_TRUE(check.warnings.empty()) << group;
        const auto rows = body_rows(check);
        ASSERT_GT(rows.size(), 4u) << group;
        std::vector<std::uint32_t> colour;
        std::string copied;
        for (const TextFinding& t : rows[0]) {
            colour.insert(colour.end(), chars(t.text), t.color);
            copied += t.text;
        }
        ASSERT_EQ(copied, array) << group;
        const TextFinding& look = rows[0][0];
        copied.clear();
        std::size_t at = 0, longest = 0;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            std::size_t used = 0;
            for (const TextFinding& t : rows[r]) {
                copied += t.text;
                used += chars(t.text);
                longest = std::max(longest, chars(t.text));
                EXPECT_EQ(t.font_family, look.font_family) << group;
                EXPECT_EQ(t.size, look.size) << group;
                EXPECT_EQ(t.color, colour[in_array(at)]) << group << " " << t.text;
                at += chars(t.text);
            }
            EXPECT_LE(used, cells) << group << " row " << r;
            // Cut after every cluster, every row but the last is full.
            if (group == 1 && r + 1 < rows.size()) {
                EXPECT_EQ(used, cells) << "row " << r;
            }
        }
        EXPECT_EQ(copied, line) << group;
        EXPECT_EQ(longest, std::size_t(group)) << group;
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
