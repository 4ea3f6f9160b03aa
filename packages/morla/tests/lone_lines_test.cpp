// A flow of one paragraph's one line (an outline entry, a heading, a block
// or box of one line) or of one unbreakable block (an outline entry's fill,
// a box around one element) places it without distributing it: the pages
// (frames, their sizes, kinds and baselines, tags and their locations) and
// the messages are those of distribution, for the flows it takes and for
// those it leaves to distribution, cold and through the caches.
#include <string>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/layout.hpp"
#include "platform_memo/memo.hpp"

namespace {

using namespace compile_test;

std::string distributed_dump(const std::string& doc) {
    morla_layout::set_lone_lines(false);
    std::string out = uncached_dump(doc);
    morla_layout::set_lone_lines(true);
    return out;
}

void expect_as_distributed(const std::string& doc, const std::string& what) {
    const std::string distributed = distributed_dump(doc);
    ASSERT_GT(distributed.size(), 200u) << what << "\n" << distributed;
    EXPECT_EQ(uncached_dump(doc), distributed) << what;
    expect_through_caches(doc, distributed, what);
}

const char* const kPreamble =
    "#set text(font: \"Source Serif 4\", size: 10pt)\n"
    "#set page(width: 10cm, height: 7cm, margin: 1cm, numbering: \"1\")\n";

TEST(LoneLines, FlowsOfOneLineEqualDistribution) {
    // Each case a body of one line somewhere, or one that distribution
    // alone must lay out (two lines, strong spacing, no room, no size).
    const std::string cases[] = {
        "#set heading(numbering: \"1.1\")\n#outline()\n= One\n== Two <two>\n= Three\n#lorem(30)\n= Four",
        "#set outline.entry(fill: repeat[~+~])\n#outline(indent: 1em)\n= A\n== B\n=== C\n= D",
        "#show heading: set align(right)\n= Right\n#show heading: set align(center)\n= Centred",
        "#block(width: 50%)[Narrow] #block(width: 4cm, inset: 4pt, stroke: 0.5pt)[Inset]",
        "#block(height: 2cm, fill: luma(230))[#set align(bottom + right)\nLow and right]",
        "#block(height: 2cm)[#set align(horizon)\nMiddle] #block(height: 1cm)[Top]",
        "#block[#v(5pt, weak: true) weak around #v(8pt, weak: true)]",
        "#block[#v(5pt) strong before] #block[strong after #v(5pt)]",
        "#block[#v(1fr) a fraction]",
        "#block[Labelled <lab>] #block[#link(\"https://e.org\")[linked]] #block[#metadata(1) tagged]",
        "#block[A note #footnote[below] in one line]",
        "#block[two lines #linebreak() of one paragraph]",
        "#block[First.\n\nSecond.]",
        "#block(height: 4pt)[Taller than its block]",
        "#block[#box(width: 0pt, height: 0pt)] #block[#h(0pt)] #block[]",
        "x #box(width: 1fr)[a box's line] y #box(height: 1cm, fill: red)[#set align(bottom)\nlow]",
        "#set text(lang: \"ar\", dir: rtl)\n#block[مرحبا بالعالم] #block(width: 3cm)[سطر]",
        "#set par(justify: true, leading: -2pt)\n#block[Negative leading] #block[#lorem(25)]",
        "#lorem(140) #block(breakable: true)[At the page's end] #block(breakable: false)[Kept whole]",
        "#stack(dir: ltr, block[one], block[#set align(end)\ntwo]) #grid(columns: 2, [a], block[b])",
    };
    for (const std::string& c : cases) expect_as_distributed(kPreamble + c, c);
}

TEST(LoneLines, FlowsOfOneBlockEqualDistribution) {
    // Outlines whose fills, indents, depths, wrapping and page numbers vary,
    // and boxes and blocks of one element that distribution alone must lay
    // out (a fraction, a sticky block, a second child, strong spacing).
    const std::string cases[] = {
        "#set heading(numbering: \"1.a\")\n#set page(numbering: \"i\")\n#outline(depth: 2)\n= One\n== "
        "Two\n=== Three\n= Four",
        "#set outline.entry(fill: repeat(gap: 3pt, justify: false)[-])\n#outline(indent: auto)\n= A\n== "
        "B\n= C",
        "#set outline.entry(fill: align(center, repeat[.]))\n#outline(indent: 2em)\n= A\n== B",
        "#set outline.entry(fill: box(width: 1fr, repeat[=]))\n#outline(indent: n => n * 1.5em)\n= "
        "A\n== B",
        "#set outline.entry(fill: none)\n#outline()\n= Without a fill\n== Below it",
        "#set heading(numbering: \"I.\")\n#outline(title: none)\n= " + std::string(60, 'w') +
            " long title that wraps over the entry's width and on\n= Short",
        "#set text(lang: \"ar\", dir: rtl)\n#outline()\n= مرحبا\n== بالعالم",
        "x #box(width: 1fr, repeat[ab]) y #box(width: 2cm, repeat(justify: false)[c]) z",
        "#show repeat: set align(end)\nx #box(width: 1fr, repeat(justify: false)[.]) y",
        "#set block(breakable: false)\n#box[#block(width: 2cm, height: 5pt, fill: red)] #box(width: "
        "3cm)[#block("
        "width: 1cm, height: 3pt, fill: red)[] <lab>]",
        "#set block(breakable: false)\n#box[#block(sticky: true)[sticky]] #box(height: 2cm)[#block(height: "
        "1fr, "
        "fill: red)[]]",
        "#set block(breakable: false)\n#box[#v(4pt) #block[strong before]] #box[#block[a] #block[b]] "
        "#box[#v(4pt, "
        "weak: true) #block[weak] #v(1em, weak: true)]",
        "#set block(breakable: false)\n#box(width: 3cm, height: 1cm)[#set align(bottom + "
        "right)\n#block(width: "
        "1cm, height: 3pt, fill: red)[]]",
        "#set block(breakable: false)\n#box(width: 3cm, height: 1cm)[#set align(horizon + "
        "center)\n#metadata(1) "
        "#block(width: 1cm, height: 3pt, fill: red)[] #metadata(2)]",
        "#set block(breakable: false)\n#block(width: 4cm, height: 2cm)[#block(width: 50%)[inner #linebreak() "
        "two]]",
        "#set block(breakable: false)\n#box[#block(width: 0pt, height: 0pt)[]] #block(height: 9cm)[taller "
        "than "
        "the page]",
        "#box(width: 0pt, repeat[.]) #box(width: 1fr)[#repeat[#metadata(1).]]",
    };
    for (const std::string& c : cases) expect_as_distributed(kPreamble + c, c);
}

// Many tiny blocks and blocks nested deep: each level's one line placed
// directly gives what distribution gives, within the depth limits.
TEST(LoneLines, ManyAndNestedBlocksEqualDistribution) {
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "#block[" + std::to_string(i) + "]\n";
    expect_as_distributed(kPreamble + many, "3000 blocks");
    std::string nested;
    for (int i = 0; i < 60; ++i) nested += "#block(inset: (left: 1pt))[";
    nested += "deep";
    for (int i = 0; i < 60; ++i) nested += "]";
    expect_as_distributed(kPreamble + nested, "60 levels");
    // Deeper than the parser takes: the same error either way.
    std::string too_deep;
    for (int i = 0; i < 200; ++i) too_deep += "#block[";
    too_deep += "deep";
    for (int i = 0; i < 200; ++i) too_deep += "]";
    const std::string distributed = distributed_dump(kPreamble + too_deep);
    EXPECT_EQ(uncached_dump(kPreamble + too_deep), distributed);
}

}  // namespace
