// Paragraphs through whole compiles: where first-line and hanging indents
// apply, and how evenly justified lines are spaced.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace {

using namespace compile_test;

// One line of the pages: where its first run starts and its text.
struct PageLine {
    double x_pt;
    std::string text;
    friend bool operator==(const PageLine&, const PageLine&) = default;
};

std::ostream& operator<<(std::ostream& os, const PageLine& l) {
    return os << l.x_pt << " \"" << l.text << "\"";
}

std::vector<PageLine> page_lines(const Compiled& c) {
    std::map<double, std::vector<const TextRun*>> by_y;
    for (const TextRun& r : c.runs) by_y[r.y_pt].push_back(&r);
    std::vector<PageLine> out;
    for (auto& [y, runs] : by_y) {
        std::sort(runs.begin(), runs.end(),
                  [](const TextRun* a, const TextRun* b) { return a->x_pt < b->x_pt; });
        PageLine l{runs.front()->x_pt, {}};
        for (const TextRun* r : runs) l.text += r->text;
        while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
        out.push_back(std::move(l));
    }
    return out;
}

// In a monospace face of 6pt per character, 20 characters to the line: an
// indent moves the words that the line holds as well as its start.
TEST(Paragraphs, FirstLineAndHangingIndents) {
    const std::string page = "#set page(width: 140pt, height: auto, margin: 10pt)\n#set text(size: 10pt)\n";
    const std::string a = "aaaa bbbb cccc dddd eeee ffff";
    const std::string b = "gggg hhhh iiii jjjj kkkk llll";
    struct Case {
        const char* name;
        std::string body;
        std::vector<PageLine> lines;
    };
    const Case cases[] = {
        {"no indent",
         a + "\n\n" + b,
         {{10, "aaaa bbbb cccc dddd"}, {10, "eeee ffff"}, {10, "gggg hhhh iiii jjjj"}, {10, "kkkk llll"}}},
        {"first-line indent after a paragraph",
         "#set par(first-line-indent: 1.5em)\n" + a + "\n\n" + b,
         {{10, "aaaa bbbb cccc dddd"}, {10, "eeee ffff"}, {25, "gggg hhhh iiii"}, {10, "jjjj kkkk llll"}}},
        {"first-line indent of every paragraph",
         "#set par(first-line-indent: (amount: 1em, all: true))\n" + a + "\n\n" + b,
         {{20, "aaaa bbbb cccc"}, {10, "dddd eeee ffff"}, {20, "gggg hhhh iiii"}, {10, "jjjj kkkk llll"}}},
        {"not after a block",
         "#set par(first-line-indent: 1.5em)\n#block[x]\n" + a,
         {{10, "x"}, {10, "aaaa bbbb cccc dddd"}, {10, "eeee ffff"}}},
        {"after a block with all",
         "#set par(first-line-indent: (amount: 1.5em, all: true))\n#block[x]\n" + a,
         {{10, "x"}, {25, "aaaa bbbb cccc"}, {10, "dddd eeee ffff"}}},
        {"not when centred",
         "#set par(first-line-indent: 1.5em)\n#set align(center)\nx\n\n" + a,
         {{67, "x"}, {13, "aaaa bbbb cccc dddd"}, {43, "eeee ffff"}}},
        {"a later amount keeps an outer all",
         "#set par(first-line-indent: (amount: 3em, all: true))\n#set par(first-line-indent: 1em)\n" + a,
         {{20, "aaaa bbbb cccc"}, {10, "dddd eeee ffff"}}},
        {"hanging indent set",
         "#set par(hanging-indent: 2em)\n" + a + " " + b,
         {{10, "aaaa bbbb cccc dddd"}, {30, "eeee ffff gggg"}, {30, "hhhh iiii jjjj"}, {30, "kkkk llll"}}},
        {"hanging indent of the element",
         "#par(hanging-indent: 2em)[" + a + " " + b + "]",
         {{10, "aaaa bbbb cccc dddd"}, {30, "eeee ffff gggg"}, {30, "hhhh iiii jjjj"}, {30, "kkkk llll"}}},
        {"both indents",
         "#set par(first-line-indent: (amount: 1em, all: true), hanging-indent: 2em)\n" + a + " " + b,
         {{20, "aaaa bbbb cccc"}, {30, "dddd eeee ffff"}, {30, "gggg hhhh iiii"}, {30, "jjjj kkkk llll"}}},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(page + k.body + "\n");
        EXPECT_TRUE(c.warnings.empty()) << k.name;
        std::vector<PageLine> got = page_lines(c);
        for (PageLine& l : got) l.x_pt = std::round(l.x_pt);
        EXPECT_EQ(got, k.lines) << k.name;
    }
}

// Each line's word spaces as a multiple of the natural space: a line's
// spaces all get one width, so the mean over them is that multiple. Lines
// without a space are left out.
std::vector<double> space_ratios(const Compiled& c) {
    std::map<double, std::pair<double, int>> by_y;
    for (const TextRun& r : c.runs) {
        const TextItem& t = *r.item;
        const std::string_view text = t.text.view();
        const double upem = t.font().units_per_em();
        for (const auto& g : t.glyphs) {
            if (text.substr(g.range.first, g.range.second - g.range.first) != " ") continue;
            const double natural = t.font().glyph_advance(g.id) / upem;
            // A space trimmed at the line's end keeps no width.
            if (natural <= 0 || g.x_advance.get() == 0) continue;
            auto& [sum, n] = by_y[r.y_pt];
            sum += g.x_advance.get() / natural;
            ++n;
        }
    }
    std::vector<double> out;
    for (const auto& [y, v] : by_y) out.push_back(v.first / v.second);
    return out;
}

// Ordinary prose, justified in a measure of 108 mm at 10 pt and in a
// column of 4.2 cm.
const char* const kProse =
    "The history of printing is, in large part, the history of the line. Every compositor who set "
    "metal type by hand had to decide, at the end of each line, whether to squeeze one more word in, "
    "to open the spaces a little wider, or to break a word in two. Those decisions were made one line "
    "at a time, and a careless compositor could leave a page full of rivers, wide gaps that run down "
    "the page where the spaces of several lines happen to align.\n\n"
    "When typesetting moved to computers, the same problem returned in a new form. A program can "
    "consider the whole paragraph at once and choose the breaks that make all of its lines about "
    "equally full. It assigns every possible line a cost that grows quickly as its spaces depart from "
    "their natural width, adds a penalty for each hyphen and for a last line holding a single short "
    "word, and then searches for the sequence of breaks whose total cost is smallest.\n\n"
    "The result is usually much more even than what a first-fit method produces, because a slightly "
    "loose line early in the paragraph can save a very loose line later on. Readers rarely notice "
    "good spacing, but they notice bad spacing at once: a line stretched so far that its words float "
    "apart, next to a line squeezed so tightly that the words nearly touch, is a clear sign that "
    "something went wrong.\n";

std::vector<double> justified_ratios(const char* measure) {
    const Compiled c = compile_as_written(std::string("#set page(width: ") + measure +
                                          ", height: auto, margin: 1cm)\n"
                                          "#set text(font: \"Source Serif 4\", size: 10pt, lang: \"en\")\n"
                                          "#set par(justify: true)\n" +
                                          kProse);
    EXPECT_TRUE(c.warnings.empty());
    std::vector<double> ratios = space_ratios(c);
    // MORLA_PRINT_RATIOS=1 shows them.
    if (std::getenv("MORLA_PRINT_RATIOS")) {
        std::printf("%s:", measure);
        for (double r : ratios) std::printf(" %.2f", r);
        std::printf("\n");
    }
    return ratios;
}

// No line that fits shrinks its spaces below the spacing minimum of two
// thirds; the last line of each paragraph keeps its natural spaces.
// A line's text is a piece of its paragraph's own string, not a copy: the
// lines of a paragraph of one text share it, each at its place. Text set
// apart from the paragraph's string (in capitals) is a copy. Either way a
// run's text is what its glyphs' clusters cover.
TEST(Paragraphs, LinesShareTheParagraphsText) {
    const std::string para =
        "Every line of this paragraph is a piece of its one string, shared and never copied, "
        "however many lines it takes.";
    const std::string upper = "a paragraph in capitals over two lines";
    const Compiled c = compile("#set page(width: 120pt + 2cm, height: auto, margin: 1cm)\n" + para +
                               "\n\n#upper[" + upper + "]\n");
    ASSERT_TRUE(c.warnings.empty());
    const morla_utils::StrSlice* shared = nullptr;
    std::size_t shared_at = 0;
    std::size_t lines = 0, copies = 0;
    for (const TextRun& r : c.runs) {
        const morla_utils::StrSlice& text = r.item->text;
        for (const auto& g : r.item->glyphs) EXPECT_LE(g.range.second, text.size()) << r.text;
        if (text.size() <= morla_utils::CompactStr::kInlineCap) continue;
        if (const std::size_t at = para.find(r.text); at != std::string::npos) {
            ++lines;
            if (!shared) {
                shared = &text;
                shared_at = at;
            }
            EXPECT_TRUE(text.shares(*shared)) << r.text;
            EXPECT_EQ(text.data(), shared->data() - shared_at + at) << r.text;
        } else {
            ++copies;
            EXPECT_FALSE(shared && text.shares(*shared)) << r.text;
            EXPECT_EQ(text.buffer_bytes(), 8 + text.size()) << r.text;
            EXPECT_EQ(r.text.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << r.text;
        }
    }
    EXPECT_GE(lines, 4u);
    EXPECT_GE(copies, 1u);
}

TEST(Paragraphs, JustifiedWordSpaces) {
    for (const char* measure : {"108mm + 2cm", "4.2cm + 2cm"}) {
        const std::vector<double> ratios = justified_ratios(measure);
        ASSERT_GT(ratios.size(), 10u) << measure;
        for (double r : ratios) EXPECT_GE(r, 2.0 / 3.0 - 1e-9) << measure;
        EXPECT_NEAR(ratios.back(), 1.0, 1e-9) << measure;
    }
}

}  // namespace

// The leading stands between the lines of a paragraph within a page: a
// page that a paragraph goes on to starts with its next line at the top,
// and the leading before it goes, as a weak spacing does, whether the
// leading is positive or negative, in the page's flow and inside a block.
TEST(Paragraphs, LeadingStandsBetweenTheLinesOfAPageOnly) {
    std::string words;
    for (int i = 0; i < 400; ++i) words += i % 7 == 0 ? "word " : "text ";
    const std::vector<std::pair<const char*, double>> leadings = {{"0pt", 0}, {"7pt", 7}, {"-2pt", -2}};
    for (const bool in_block : {false, true}) {
        std::optional<double> plain_step;
        for (const auto& [leading, amount] : leadings) {
            const std::string body = in_block ? "#block(breakable: true)[" + words + "]" : words;
            const Compiled c = compile(
                "#set page(width: 160pt, height: 130pt, margin: 15pt)\n"
                "#set par(leading: " +
                std::string(leading) + ")\n" + body + "\n");
            ASSERT_TRUE(c.warnings.empty()) << leading;
            ASSERT_GE(c.doc.pages.size(), 3u) << leading;
            std::vector<std::vector<double>> tops;
            for (const auto& page : c.doc.pages) {
                std::vector<TextRun> runs;
                collect(page.frame, 0, 0, runs);
                std::vector<double> ys;
                for (const TextRun& r : runs) {
                    if (ys.empty() || r.y_pt != ys.back()) ys.push_back(r.y_pt);
                }
                tops.push_back(ys);
            }
            // Lines a leading apart: the step is a line's height and it.
            const double step = tops[0][1] - tops[0][0];
            if (!plain_step) plain_step = step;
            EXPECT_NEAR(step - *plain_step, amount, 1e-9) << leading;
            for (std::size_t p = 0; p < tops.size(); ++p) {
                // Every page's first line where the first page's is.
                EXPECT_DOUBLE_EQ(tops[p][0], tops[0][0]) << leading << " page " << p;
                for (std::size_t i = 1; i < tops[p].size(); ++i)
                    EXPECT_NEAR(tops[p][i] - tops[p][i - 1], step, 1e-9) << leading << " page " << p;
            }
            // Full pages hold as many lines as fit with the leading.
            EXPECT_EQ(tops[1].size(), tops[0].size()) << leading;
        }
    }
}
