// Paragraphs through whole compiles: where first-line and hanging indents
// apply, and how evenly justified lines are spaced.
#include <algorithm>
#include <map>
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

}  // namespace
