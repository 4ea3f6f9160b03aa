// Equations through whole compiles: fonts, inline breaks, display blocks
// with their numbers, and the kinds whose layout comes later.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace {

using namespace compile_test;

std::string family_of(const TextItem& item) { return item.font().info().family; }

std::string first_error(const Compiled& c) {
    for (const auto& d : c.warnings)
        if (d.is_error()) return d.message.to_string();
    return "";
}

// A list of thousands of families that all turn the text away is walked in
// a loop: neither paragraphs nor formulas grow the stack with it.
TEST(MathShaping, LongCoversListsAreWalkedInALoop) {
    const std::string list = "range(30000).map(_ => (name: \"STIX Math\", covers: regex(\"q\")))";
    const Compiled par =
        compile_as_written("#set text(font: " + list + " + (\"Source Serif 4\",))\nA line of text.\n");
    ASSERT_EQ(first_error(par), "");
    EXPECT_EQ(family_of(par.run("line")), "Source Serif 4");
    const Compiled math = compile_as_written("#show math.equation: set text(font: " + list +
                                             " + (\"Latin Modern Math\",))\n$x + y$\n");
    ASSERT_EQ(first_error(math), "");
    EXPECT_EQ(family_of(math.run("+")), "Latin Modern Math");
}

// A family restricted to some characters never becomes the main math font.
TEST(MathShaping, CoversFamilyIsNeverTheMainFont) {
    const Compiled c = compile_as_written(
        "#show math.equation: set text(font: (name: \"STIX Math\", covers: regex(\"x\")), fallback: "
        "false)\n$x$\n");
    EXPECT_EQ(first_error(c), "no font could be found");
}

// A character the main math font lacks moves, whole, to the next family.
TEST(MathShaping, TextMovesWholeToTheNextFamily) {
    const Compiled c = compile_as_written(
        "#show math.equation: set text(font: (\"Latin Modern Math\", \"STIX Math\"))\n$a \\u{27D0}$\n");
    ASSERT_EQ(first_error(c), "");
    EXPECT_EQ(family_of(c.run("\U0001D44E")), "Latin Modern Math");
    EXPECT_EQ(family_of(c.run("\u27D0")), "STIX Math");
}

// Dotless letters become i and j shaped with dtls where the font has it.
TEST(MathShaping, DotlessLettersWithDtls) {
    const Compiled lm = compile_as_written("$\\u{131}$\n");
    ASSERT_EQ(first_error(lm), "");
    EXPECT_EQ(lm.runs.front().text, "\U0001D456");  // italic i
    const Compiled stix =
        compile_as_written("#show math.equation: set text(font: \"STIX Math\")\n$\\u{131}$\n");
    ASSERT_EQ(first_error(stix), "");
    EXPECT_EQ(stix.runs.front().text, "\U0001D6A4");  // italic dotless i, unchanged
}

// A child set in another family takes that font (and its script sizes);
// the equation's font is current again after it.
TEST(MathContext, FontChangeInsideAnEquation) {
    const Compiled c = compile_as_written("$a + #text(font: \"STIX Math\")[$b$] + c$\n");
    ASSERT_EQ(first_error(c), "");
    EXPECT_EQ(family_of(c.run("\U0001D44E")), "Latin Modern Math");
    EXPECT_EQ(family_of(c.run("\U0001D44F")), "STIX Math");
    EXPECT_EQ(family_of(c.run("\U0001D450")), "Latin Modern Math");
}

// The lines of a narrow paragraph end after binary operators and relations
// and start with an operand.
TEST(EquationInline, BreaksAfterOperatorsOnly) {
    const Compiled c = compile_as_written(
        "#set page(width: 60pt, height: auto, margin: 2pt)\n"
        "$a + b + c + d = e + f + g + h + i$\n");
    ASSERT_EQ(first_error(c), "");
    std::vector<const TextRun*> runs;
    for (const TextRun& r : c.runs) runs.push_back(&r);
    std::sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
        return a->y_pt != b->y_pt ? a->y_pt < b->y_pt : a->x_pt < b->x_pt;
    });
    int lines = 1;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i]->y_pt <= runs[i - 1]->y_pt + 1) continue;
        ++lines;
        EXPECT_TRUE(runs[i - 1]->text == "+" || runs[i - 1]->text == "=") << runs[i - 1]->text;
        EXPECT_TRUE(runs[i]->text != "+" && runs[i]->text != "=") << runs[i]->text;
    }
    EXPECT_GE(lines, 3);
}

// An empty equation is one frame of no size: the words around it stand as
// far apart as around nothing but their two spaces.
TEST(EquationInline, EmptyEquationIsAZeroFrame) {
    const Compiled with = compile_as_written("a $$ b\n");
    ASSERT_EQ(first_error(with), "");
    const Compiled without = compile_as_written("a #box() b\n");
    EXPECT_NEAR(with.find("b").x_pt, without.find("b").x_pt, 0.01);
}

// The top of the highest horizontal stroke on a page (a radical's bar or a
// fraction's line), in points from the page's top.
double top_stroke(const Frame& frame, double y = 0) {
    double top = 1e9;
    for (const auto& entry : frame.entries()) {
        const double at = y + entry.pos.y.to_pt();
        if (const auto* g = entry.item.get_if<GroupItem>()) top = std::min(top, top_stroke(g->frame, at));
        if (const auto* s = entry.item.get_if<lib::layout::frame::ShapeItem>())
            if (s->shape.stroke) top = std::min(top, at - s->shape.stroke->thickness.to_pt() / 2);
    }
    return top;
}

// The depth of the deepest letter of a text at 11 pt below its baseline.
double letter_depth(const std::string& text) {
    const Compiled c = compile_as_written(
        "#set page(width: 20cm, height: auto, margin: 0pt)\n"
        "#set text(size: 11pt, top-edge: \"baseline\", bottom-edge: \"bounds\")\n" +
        text + "\n");
    EXPECT_EQ(c.doc.pages.size(), 1u);
    return c.doc.pages.front().frame.height().to_pt();
}

// A dump with its tags' keys masked: a key hashes the element with its
// styles, which holds more than the layout this test is about.
std::string masked_tags(const std::string& dump) {
    static const std::regex key(R"(((?:start \w+|end) )[0-9a-f]{16})");
    return std::regex_replace(dump, key, "$1#");
}

// A formula taller than its line opens the line: the bar of its root stays
// a clear point below the descenders of the line above (it touched them),
// and the page's frames show the line opened.
TEST(EquationInline, TallFormulaOpensItsLine) {
    const std::string above = "Some words on a line above the formula show the gap";
    const std::string doc =
        "#set page(width: 12cm, height: auto, margin: 1cm)\n"
        "#set text(size: 11pt)\n" +
        above +
        " \\\n"
        "The roots are $x = frac(-b plus.minus sqrt(b^2 - 4 a c), 2 a)$ for \\\n"
        "every quadratic, and below it a line of text.\n";
    const Compiled c = compile_as_written(doc);
    ASSERT_EQ(first_error(c), "");
    const std::string dump = masked_tags(morla_layout::dump_document(c.doc));
    const double descenders = c.find("gap").y_pt + letter_depth(above);
    EXPECT_GE(top_stroke(c.doc.pages.front().frame) - descenders, 1.0) << dump;
    EXPECT_GT(c.find("every").y_pt, c.find("roots").y_pt) << dump;
    std::ifstream golden(std::string(DORVEX_TEST_DATA) + "/tall_inline_formula.dump");
    std::stringstream expected;
    expected << golden.rdbuf();
    if (std::getenv("MORLA_UPDATE_GOLDEN"))
        std::ofstream(std::string(DORVEX_TEST_DATA) + "/tall_inline_formula.dump") << dump;
    else
        EXPECT_EQ(dump, expected.str());
}

// Scripts, accents and small fractions stay within the leading: their lines
// stand as far apart as lines of text.
TEST(EquationInline, SmallFormulasKeepTheLineDistance) {
    const auto distance = [](const std::string& formula) {
        const Compiled c = compile_as_written(
            "#set page(width: 12cm, height: auto, margin: 1cm)\n"
            "The words of a line above, going deep: gjpqy \\\n"
            "the formula " +
            formula + " stands here \\\nand one more line below.\n");
        EXPECT_EQ(first_error(c), "") << formula;
        return std::array{c.find("formula").y_pt - c.find("gjpqy").y_pt,
                          c.find("one more").y_pt - c.find("formula").y_pt};
    };
    const auto plain = distance("$x$");
    for (const char* f : {"$x^2$", "$x_i$", "$e^(i pi)$", "$hat(x)$", "$frac(a, b)$", "$sqrt(2)$"}) {
        const auto d = distance(f);
        EXPECT_NEAR(d[0], plain[0], 0.01) << f;
        EXPECT_NEAR(d[1], plain[1], 0.01) << f;
    }
}

// Where the number sits for each alignment and text direction.
TEST(EquationBlock, NumberSides) {
    struct Case {
        const char* setup;
        bool right;
    };
    const Case cases[] = {
        {"", true},
        {"#set math.equation(number-align: start)\n", false},
        {"#set math.equation(number-align: left)\n", false},
        {"#set math.equation(number-align: end)\n", true},
        {"#set text(dir: rtl)\n", false},
        {"#set text(dir: rtl)\n#set math.equation(number-align: start)\n", true},
    };
    for (const Case& k : cases) {
        const Compiled c =
            compile_as_written(std::string("#set math.equation(numbering: \"(1)\")\n") + k.setup + "$ x $\n");
        ASSERT_EQ(first_error(c), "") << k.setup;
        const double number = c.find("1").x_pt;
        const double x = c.find("\U0001D465").x_pt;
        EXPECT_EQ(number > x, k.right) << k.setup;
    }
}

TEST(EquationBlock, NumberAlignOnTwoLines) {
    const auto number_y = [](const char* align) {
        const Compiled c = compile_as_written(
            std::string("#set math.equation(numbering: \"(1)\", number-align: ") + align + ")\n$ a \\ b $\n");
        EXPECT_EQ(first_error(c), "") << align;
        return std::array<double, 3>{c.find("(1)").y_pt, c.find("\U0001D44E").y_pt,
                                     c.find("\U0001D44F").y_pt};
    };
    const auto top = number_y("top");
    EXPECT_NEAR(top[0], top[1], 0.01);
    const auto bottom = number_y("bottom");
    EXPECT_NEAR(bottom[0], bottom[2], 0.01);
    const auto horizon = number_y("horizon");
    EXPECT_GT(horizon[0], horizon[1] + 1);
    EXPECT_LT(horizon[0], horizon[2] - 1);
}

// Ten lines break across pages when the block may break; they stay one
// piece when it may not (the equation's own styles say so by default).
TEST(EquationBlock, BreaksBetweenLinesWhenBreakable) {
    std::string lines = "$ a";
    for (int i = 0; i < 10; ++i) lines += " \\ x";
    lines += " $\n";
    const std::string page = "#set page(width: 100pt, height: 80pt, margin: 5pt)\n";
    const Compiled breakable =
        compile_as_written(page + "#show math.equation: set block(breakable: true)\n" + lines);
    ASSERT_EQ(first_error(breakable), "");
    EXPECT_GE(breakable.doc.pages.size(), 2u);
    const Compiled whole = compile_as_written(page + lines);
    ASSERT_EQ(first_error(whole), "");
    EXPECT_EQ(whole.doc.pages.size(), 1u);
}

TEST(EquationBlock, EmptyNumberedEquation) {
    const Compiled c =
        compile_as_written("#set math.equation(numbering: \"(1)\")\n#math.equation(block: true, [])\n");
    ASSERT_EQ(first_error(c), "");
    EXPECT_EQ(c.run("(1)").size().to_pt(), 11);
}

}  // namespace
