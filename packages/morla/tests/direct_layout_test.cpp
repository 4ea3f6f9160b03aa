// Cells, list items and stacked children of plain text are laid out
// without their realisation: the pages (frames, tags and their locations, every frame's
// hash) and the messages are those of the general layout, for the cells and
// items it takes and for those it leaves to the general layout, cold and
// through the caches.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::grid {
void set_direct_cells(bool on) noexcept;
void set_unkept_cell_texts(bool on) noexcept;
}  // namespace morla_layout::grid
namespace morla_layout::lists {
void set_direct_markers(bool on) noexcept;
}
namespace morla_layout::stack {
void set_direct_children(bool on) noexcept;
}

namespace {

using namespace compile_test;

std::string general_dump(const std::string& doc) {
    platform_memo::set_enabled(false);
    morla_layout::grid::set_direct_cells(false);
    morla_layout::lists::set_direct_markers(false);
    morla_layout::stack::set_direct_children(false);
    std::string out = full_dump(compile_source(doc));
    morla_layout::grid::set_direct_cells(true);
    morla_layout::lists::set_direct_markers(true);
    morla_layout::stack::set_direct_children(true);
    platform_memo::set_enabled(true);
    return out;
}

void expect_as_general(const std::string& doc, const std::string& what) {
    const std::string general = general_dump(doc);
    EXPECT_EQ(uncached_dump(doc), general) << what;
    expect_through_caches(doc, general, what);
}

// Cells of many kinds, for a table or a grid.
std::string cells(const std::string& kind) {
    return "[a], [Out about], [ spaced  out ], [*Strong*], [_emph_], [#link(\"https://e.org\")[l]],\n"
           "[x <lab>], [], [ ], " +
           kind + ".cell(fill: red)[filled], " + kind +
           ".cell(align: right, inset: 1pt)[set], [123.45], [שלום עולם],\n"
           "[漢字 and 😀], [a-very-long-word-that-overflows-the-column], [many short words that wrap],\n"
           "[#text(red)[styled]], [#box[boxed]], [a#linebreak()b], [*bold words*], [_it_ _two_],\n"
           "[#strong[#emph[both]]], [#strong(delta: 200)[more]], [*a* b], [end]";
}

TEST(Cells, DirectCellsEqualTheGeneralLayout) {
    const std::string settings[] = {
        "",
        "#set table(inset: 0pt)",
        "#set table(inset: (x: 3pt, top: 10%, bottom: 2pt))",
        "#set table(inset: 60%)",
        "#set table(inset: -2pt)",
        "#set table(align: (right, center + horizon, bottom, left + top))",
        "#set table(rows: (5pt, 30pt), align: horizon)",
        "#set table(fill: (x, y) => if calc.odd(y) { luma(90%) }, stroke: 0.5pt + blue)",
        "#set table.cell(align: end, inset: 1em)",
        "#show table.cell.where(y: 0): set text(weight: \"bold\")",
        "#show table.cell.where(x: 1): strong",
        "#show table.cell: it => [#it!]",
        "#show table.cell: set text(fill: green)",
        "#show table.cell.where(x: 0): set block(fill: red)",
        "#show table.cell.where(x: 2): set page(width: 100pt)",
        "#show text: set text(fill: red)",
        "#show \"a\": \"A\"",
        "#show \"zzz\": \"y\"",
        "#show regex(\"\\S{30,}\"): it => [X]",
        "#show regex(\"[0-9]+\"): set text(fill: red)",
        "#show regex(\"b*\"): \"Z\"",
        "#show regex(\"t a\"): \"T\"",
        "#show <lab>: set text(fill: red)",
        "#show strong: set text(fill: blue)",
        "#set strong(delta: 500)",
        "#show emph: it => [(#it)]",
        "#show table: set block(above: 0pt, below: 0pt)",
        "#show heading: set text(red)",
        "#set block(fill: red, inset: 2pt)",
        "#set block(width: 50%)",
        "#set text(dir: rtl)",
        "#set text(lang: \"he\")",
        "#set text(font: \"No Such Font\")",
        "#set text(size: 0pt)",
        "#set par(justify: true, first-line-indent: (amount: 2em, all: true), hanging-indent: 1em)",
        "#set text(hyphenate: true, lang: \"en\")",
        "#set par.line(numbering: \"1\")",
        "#set page(height: 60pt)",
        "#set page(width: 30pt)",
    };
    const std::string tables[] = {
        "#table(columns: 3, " + cells("table") + ")\n",
        "#table(columns: (20pt, auto, 1fr), table.header([H1], [*H2*], [H3]), " + cells("table") + ")\n",
        "#table(columns: (auto, auto), table.cell(colspan: 2)[span], table.cell(rowspan: 2)[tall], [b], "
        "[c])\n",
        "#grid(columns: 3, gutter: 3pt, " + cells("grid") + ")\n",
        "#grid(columns: 2, inset: 2pt, align: right, [a], [b c], [d], [e])\n",
        "#table(columns: 2, [outer], table(columns: 2, [inner], [x y]))\n",
        "#link(\"https://e.org\")[#table([linked], [cells])]\n#hide(table([hidden]))\n",
        "#box(table(columns: 2, [in], [a box]))\n",
        // One body shared by many cells, each located on its own.
        "#let s = [*same*]\n#let p = [same]\n#table(columns: 5, ..range(25).map(i => if calc.odd(i) { s } "
        "else "
        "{ p }))\n",
    };
    for (const std::string& s : settings) {
        for (const std::string& t : tables) {
            expect_as_general(
                "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" + t,
                s + "\n" + t);
        }
    }
}

// A header repeated on every page, rows split across pages and cells in
// rows too short for them.
TEST(Cells, DirectCellsAcrossPagesEqualTheGeneralLayout) {
    std::string rows;
    for (int i = 0; i < 60; ++i) rows += "[" + std::to_string(i) + "], [row " + std::to_string(i) + " text],";
    const std::string docs[] = {
        "#set page(width: 120pt, height: 90pt)\n#table(columns: 2, table.header([No], [Item]), " + rows +
            ")\n",
        "#set page(width: 120pt, height: 90pt)\n#table(columns: 2, rows: 25pt, table.header([No], [Item]), " +
            rows + ")\n",
        "#set page(width: 120pt, height: 40pt)\n#table(columns: 1, [one two three four five six seven "
        "eight nine ten eleven twelve])\n",
        "#set page(width: 120pt, height: 30pt)\n#v(22pt)\n#table(columns: 2, [a], [b])\n",
    };
    for (const std::string& d : docs) expect_as_general("#set text(font: \"Source Serif 4\")\n" + d, d);
    // Tables in tables, up to the show-rule depth and past it.
    for (const int depth : {31, 32}) {
        std::string nested = "table([x], [y])";
        for (int i = 1; i < depth; ++i) nested = "table([#" + nested + "], [y])";
        // Without caches the nested measuring takes exponential time: both
        // ways through them, from cold caches.
        const std::string doc = "#set page(width: auto)\n#" + nested + "\n";
        morla_layout::grid::set_direct_cells(false);
        platform_memo::evict(0);
        const std::string general = full_dump(compile_source(doc));
        morla_layout::grid::set_direct_cells(true);
        platform_memo::evict(0);
        EXPECT_EQ(full_dump(compile_source(doc)), general) << depth;
        EXPECT_EQ(full_dump(compile_source(doc)), general) << depth;
    }
}

// The texts of padded cells (a record's values) are shaped without being
// kept in the shape cache unless they recur: the pages are those of the
// general layout and of the shape cache kept, through the caches and on
// threads, where the same text is shaped and kept elsewhere first, where
// texts wrap or words break at their hyphens in narrow columns, in
// repeated headers and in rows moved on.
TEST(Cells, UnkeptCellTextsEqualTheGeneralLayout) {
    const auto values = [](const std::string& kind) {
        std::string out;
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            out += "[v7-" + n + "-1], [" + std::to_string(i % 3) + "], [x/" + n + " and " + n + "], " + kind +
                   ".cell(fill: luma(96%))[v7-" + n + "-2],\n";
        }
        return out;
    };
    const std::string docs[] = {
        "#set page(width: 160pt, height: 80pt)\n#table(columns: (auto, 1fr, auto, 30pt), "
        "table.header([Col0], [*Col1*], [_Col2_], [Col3]), " +
            values("table") + ")\n",
        // The same words shaped and kept before the table, in a measure and
        // in a paragraph.
        "#set page(width: 160pt, height: 80pt)\nv7-3-1 and 2 #context "
        "measure([v7-5-2]).width\n#table(columns: "
        "4, inset: 2pt, " +
            values("table") + ")\n",
        // Columns too narrow for the words: they break at their hyphens.
        "#set page(width: 60pt, height: 100pt)\n#set text(hyphenate: true, lang: \"en\")\n#table(columns: "
        "(8pt, auto, 1fr, 12pt), " +
            values("table") + ")\n",
        "#set page(width: 160pt, height: 80pt)\n#show \"7-1\": \"X\"\n#grid(columns: 4, inset: 1pt, gutter: "
        "2pt, " +
            values("grid") + ")\n",
    };
    for (const std::string& d : docs) {
        const std::string doc = "#set text(font: \"Source Serif 4\", size: 8pt)\n" + d;
        EXPECT_TRUE(compile_source(doc).doc.is_ok()) << d;
        const std::string general = general_dump(doc);
        morla_layout::grid::set_unkept_cell_texts(false);
        platform_memo::evict(0);
        EXPECT_EQ(full_dump(compile_source(doc)), general) << d;
        morla_layout::grid::set_unkept_cell_texts(true);
        platform_memo::evict(0);
        expect_through_caches(doc, general, d);
    }
    // Texts each their own are not kept: they leave fewer entries behind
    // than kept, a shaped text fewer each. Texts that recur are kept as
    // they would be.
    struct Entries {
        std::size_t total = 0, shaped = 0;
    };
    const auto entries = [&](const std::string& cells, bool unkept) {
        morla_layout::grid::set_unkept_cell_texts(unkept);
        platform_memo::evict(0);
        EXPECT_TRUE(
            compile_source("#set page(height: auto)\n#table(columns: (1fr, 1fr, 1fr, 1fr, 1fr, 1fr), " +
                           cells + ")\n")
                .doc.is_ok());
        Entries out{platform_memo::total_entries(), 0};
        const std::string digest = platform_memo::key_digest();
        const std::string name = "morla_layout::shape_text ";
        if (const std::size_t at = digest.find(name); at != std::string::npos)
            out.shaped = std::stoul(digest.substr(at + name.size()));
        return out;
    };
    std::string own, recurring;
    for (int i = 0; i < 300; ++i) {
        own += "[w-" + std::to_string(i) + " x],";
        recurring += i % 2 ? "[yes]," : "[no],";
    }
    const Entries kept = entries(own, false), unkept = entries(own, true);
    EXPECT_LT(unkept.total, kept.total);
    EXPECT_GE(kept.shaped, unkept.shaped + 300);
    EXPECT_EQ(entries(recurring, false).total, entries(recurring, true).total);
}

// Rules on cells found once for a whole grid: filtered ones that match some
// cells and not others, in every order with unfiltered ones, rules that
// stop the cells they match, and grids in cells or after one another
// under other rules.
TEST(Cells, DirectCellsUnderRulesOnCellsEqualTheGeneralLayout) {
    const std::string body = "[a], [b c], [*d*], [e], [_f_], [g], [h i], [j]";
    const std::string rules[] = {
        "#show table.cell.where(y: 0): set text(weight: \"bold\")\n#show table.cell: set text(fill: green)",
        "#show table.cell: set text(fill: green)\n#show table.cell.where(y: 0): set text(fill: blue)",
        "#show table.cell.where(x: 1): set text(fill: blue)\n#show table.cell.where(y: 1): set text(fill: "
        "red)\n#show table.cell.where(x: 1): set text(size: 14pt)",
        "#show table.cell.where(x: 0): it => [(#it)]\n#show table.cell.where(y: 1): set text(fill: red)",
        "#show table.cell.where(y: 2): set block(fill: red)\n#show table.cell: set text(fill: red)",
        "#show table.cell.where(x: 1): set page(width: 150pt)",
        "#show table.cell.where(x: 0): emph",
        "#show table.cell: set text(fill: red)\n#show table.cell: set block(fill: red)",
        "#set align(center)\n#show table.cell.where(x: 0): set align(right + bottom)",
    };
    const std::string tables[] = {
        "#table(columns: 2, table.header([H], [*I*]), " + body + ")\n",
        "#table(columns: 2, [outer], [#show table.cell: set text(fill: red)\n#table(columns: 2, " + body +
            ")], [#show table.cell.where(x: 0): strong\n#table(columns: 2, " + body + ")], [x])\n",
        "#[#show table.cell.where(x: 0): set text(fill: red)\n#table(columns: 2, " + body + ")]\n" +
            "#table(columns: 2, " + body + ")\n#grid(columns: 2, " + body + ")\n",
        "#table(columns: (40pt, 40pt), [x], [many words that wrap], [y z], [w])\n",
    };
    for (const std::string& r : rules) {
        for (const std::string& t : tables) {
            expect_as_general(
                "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + r + "\n" + t,
                r + "\n" + t);
        }
    }
}

// Items of plain text and items of anything else, in tight and wide lists,
// nested, across pages and in narrow columns.
TEST(Items, DirectBodiesEqualTheGeneralLayout) {
    const std::string items =
        "- one\n- two words\n  - nested *strong*\n    - deeper _emph_\n- #link(\"https://e.org\")[l]\n"
        "- many words that surely wrap around the narrow column here\n- x <lab>\n- שלום עולם\n"
        "- 漢字 😀\n+ numbered\n+ a-very-long-word-that-overflows\n+ [ spaced  out ]\n"
        "#enum(start: 9, [nine], [ten words], [eleven])\n";
    const std::string settings[] = {
        "",
        "#set list(tight: false)",
        "#set enum(spacing: 2em, body-indent: 1em, number-align: bottom)",
        "#set align(center)",
        "#set text(dir: rtl)",
        // Lists of other alignments and directions one after another: each
        // item's line is placed as its own list's chain aligns it.
        "#[#set align(center)\n- a\n- b c\n]\n#[#set align(right)\n+ a\n+ b c\n]\n"
        "#[#set text(dir: rtl)\n- a\n- b\n]\n#[#set align(center)\n- a\n]",
        "#set text(font: \"No Such Font\")",
        "#set par(justify: true, first-line-indent: (amount: 2em, all: true), hanging-indent: 1em)",
        "#set par.line(numbering: \"1\")",
        "#show \"o\": \"0\"",
        "#show list.item: it => it",
        "#show text: set text(fill: red)",
        // Rules that leave the items' text, and regex rules that find
        // something in some numbers or bodies only.
        "#show heading: set text(fill: red)",
        "#show <lab>: set text(fill: red)",
        "#show enum: set text(fill: blue)",
        "#show: it => it",
        "#show par: set text(fill: red)",
        "#show par: it => [#it!]",
        "#show regex(\"[0-9]+\"): set text(fill: red)",
        "#show regex(\"1[0-9]\"): \"X\"",
        "#show regex(\"o w\"): \"O\"",
        "#show regex(\"\\S{30,}\"): it => [X]",
        "#show regex(\"b*\"): \"Z\"",
        "#set page(height: 50pt)",
        "#set page(width: 40pt)",
        "#set text(size: 0pt)",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
            items + "#box(width: 80pt)[\n" + items + "]\n#table(columns: 2, [\n" + items + "], [x])\n";
        expect_as_general(doc, s);
    }
    // Deep nesting: the show-rule depth is reached before the layout depth.
    std::string deep;
    for (int i = 0; i < 60; ++i) deep += std::string(static_cast<std::size_t>(2 * i), ' ') + "- level\n";
    expect_as_general("#set text(font: \"Source Serif 4\")\n" + deep, "deep");
    // Long lists of each kind whose items share their levels, just within
    // the depth allowed and past it.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "+ item " + std::to_string(i) + "\n- point\n";
    for (const int depth : {60, 62}) {
        std::string nested = many;
        for (int i = 0; i < depth; ++i) nested = "#block[\n" + nested + "]\n";
        expect_as_general("#set text(font: \"Source Serif 4\")\n" + nested,
                          "nested " + std::to_string(depth));
    }
}

// Item bodies of several lines are composed from the lines laid out
// directly: across page and column breaks, on pages shorter than a line or
// than the lines kept together, in every alignment and direction, with
// widows and orphans kept or not and leading of every sign.
TEST(Items, DirectBodiesOfSeveralLinesEqualTheGeneralLayout) {
    std::string items;
    for (int i = 0; i < 12; ++i) {
        std::string body;
        for (int w = 0; w < 6 + 5 * (i % 4); ++w)
            body += w % 3 == 0 ? " many" : w % 3 == 1 ? " words" : " here";
        items += (i % 2 ? "+" : "-") + body + "\n";
        if (i == 5) items += "  - a nested item of words that surely wrap around the column here\n";
    }
    const std::string settings[] = {
        "",
        "#set page(height: 60pt)",
        "#set page(height: 27pt)",
        "#set page(height: 8pt)",
        "#set page(height: 60pt, columns: 2)",
        "#set page(height: 60pt)\n#set par(justify: true)",
        "#set page(height: 60pt)\n#set align(right)",
        "#set page(height: 60pt)\n#set align(center + bottom)",
        "#set page(height: 60pt)\n#set text(dir: rtl, lang: \"he\")",
        "#set page(height: 60pt)\n#set text(costs: (widow: 0%, orphan: 0%))",
        "#set page(height: 45pt)\n#set text(costs: (widow: 0%))",
        "#set page(height: 60pt)\n#set par(leading: -2pt)",
        "#set page(height: 60pt)\n#set par(leading: 12pt)",
        "#set page(height: 60pt)\n#set text(size: 14pt)\n#set list(indent: 10pt)",
        "#set page(height: 60pt)\n#set list(spacing: 1pt)\n#set enum(spacing: 6pt)",
    };
    for (const std::string& s : settings) {
        const std::string doc =
            "#set page(width: 120pt, margin: 4pt)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" + items +
            "#columns(2)[\n" + items + "]\n#block(height: 50pt)[\n" + items + "]\n#box(width: 70pt)[\n" +
            items + "]\n";
        expect_as_general(doc, s);
    }
}

// Cells and stacked children of several lines are composed from the lines
// laid out directly: in rows split across pages and headers repeated on
// them, in fixed rows too short for them, spanning rows and columns, in
// every alignment and direction, padded or not, with strokes, leading of
// every sign and widows and orphans kept or not.
TEST(Cells, DirectTextsOfSeveralLinesEqualTheGeneralLayout) {
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) {
        // Some strong or emphasised: their tags go around the lines.
        const char* mark = i % 5 == 3 ? "*" : i % 5 == 4 ? "_" : "";
        std::string text = mark;
        for (int w = 0; w < 4 + 5 * (i % 4); ++w)
            text += w == 0 ? "many" : w % 3 == 0 ? " many" : w % 3 == 1 ? " words" : " here";
        text += mark;
        texts.push_back(text);
    }
    std::string cells, kids;
    for (const std::string& t : texts) {
        cells += "[" + t + "], [" + std::to_string(cells.size()) + "],";
        kids += "[" + t + "],";
    }
    const std::string settings[] = {
        "",
        "#set page(height: 60pt)",
        "#set page(height: 8pt)",
        "#set par(justify: true)",
        "#set align(right + bottom)",
        "#set text(dir: rtl, lang: \"he\")",
        "#set text(costs: (widow: 0%, orphan: 0%))\n#set page(height: 45pt)",
        "#set par(leading: -2pt)",
        "#set par(leading: 12pt)\n#set page(height: 60pt)",
        "#set text(hyphenate: true, lang: \"en\")",
        "#set table(inset: 0pt, stroke: 2pt + blue)\n#set page(height: 60pt)",
        "#set table(inset: (x: 3pt, top: 10%, bottom: 2pt), align: center + horizon)",
        "#set table(rows: (12pt, 30pt))\n#set page(height: 60pt)",
        "#set grid(inset: 2pt, stroke: 0.5pt)\n#set page(height: 50pt)",
    };
    const std::string docs[] = {
        "#table(columns: (1fr, auto), table.header([*H1* of several lines here], [H2]), " + cells + ")\n",
        "#table(columns: (auto, 1fr, 1fr), table.cell(colspan: 2)[" + texts[5] +
            "], table.cell(rowspan: 2)[" + texts[6] + "], [" + texts[1] + "], [b], " + cells + ")\n",
        "#grid(columns: (1fr, 1fr), gutter: 3pt, " + cells + ")\n",
        "#grid(columns: 2, rows: 20pt, " + cells + ")\n",
        "#table(columns: (auto, auto), " + cells + ")\n",
        "#stack(spacing: 3pt, " + kids + ")\n#stack(dir: btt, " + kids + ")\n",
        "#block(height: 50pt, stack(spacing: 1fr, " + kids + "))\n#box(width: 40pt, stack(" + kids + "))\n",
        "#context measure(stack(" + kids + ")).height\n#table(columns: 2, stack(" + kids + "), [b])\n",
    };
    for (const std::string& s : settings) {
        for (const std::string& d : docs) {
            expect_as_general(
                "#set page(width: 120pt, margin: 4pt)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" + d,
                s + "\n" + d);
        }
    }
}

// Children of many kinds, for a stack.
std::string children() {
    return "[a], [two words], [ spaced  out ], \"a string\", [*Strong*], [_emph_], "
           "link(\"https://e.org\")[l], [x <lab>], [], [ ], [123.45], [שלום עולם], [漢字 and 😀],\n"
           "[a-very-long-word-that-overflows-the-page], [many short words that surely wrap around here],\n"
           "[#text(red)[styled]], [#box[boxed]], [a#linebreak()b], [#metadata(1) <m>], heading[Head],\n"
           "[#counter(\"c\").step()], [#context counter(\"c\").get().first()], [end]";
}

// Stacks in every direction, with spacing of every kind, nested, in a
// measure, across pages and in a table's cell, under rules that touch the
// children and rules that do not.
TEST(Stacks, DirectChildrenEqualTheGeneralLayout) {
    const std::string settings[] = {
        "",
        "#show text: set text(fill: red)",
        "#show \"a\": \"A\"",
        "#show regex(\"[0-9]+\"): set text(fill: red)",
        "#show regex(\"o w\"): \"O\"",
        "#show regex(\"\\S{30,}\"): it => [X]",
        "#show <lab>: set text(fill: red)",
        "#show heading: set text(fill: red)",
        "#show stack: set text(fill: blue)",
        "#show: it => it",
        "#set align(center + horizon)",
        "#set text(dir: rtl)",
        "#set text(font: \"No Such Font\")",
        "#set text(size: 0pt)",
        "#set par(justify: true, first-line-indent: (amount: 2em, all: true), hanging-indent: 1em)",
        "#set par.line(numbering: \"1\")",
        "#set page(height: 60pt)",
        "#set page(width: 30pt)",
        "#set stack(spacing: 1fr)",
    };
    const std::string kids = children();
    const std::string stacks =
        "#stack(" + kids + ")\n#stack(dir: ltr, spacing: 4pt, [a], [b c], h(3pt), [d], 1fr, [e])\n" +
        "#stack(dir: rtl, [a], [b c], 2pt, [d])\n#stack(dir: btt, spacing: 10%, " + kids + ")\n" +
        "#stack(dir: ttb, spacing: 1em, [a], v(5pt), [b], 1fr, [c], stack(dir: ltr, [in], [ner]), "
        "stack([x], stack([y], [z])))\n" +
        "#context [#measure(stack(" + kids + ")).width #measure(stack(dir: ltr, [a], [bb])).height " +
        "#measure(stack(\"" + std::string(40, 'x') + "\", [b])).width]\n" +
        "#block(height: 80pt, stack(spacing: 1fr, [top], [bottom]))\n" +
        "#box(width: 50pt, stack([a], [two words], [three more words]))\n" +
        "#table(columns: 2, stack([a], [b c]), stack(dir: ltr, [d], [e]))\n" +
        "#link(\"https://e.org\")[#stack([linked], [text])]\n#hide(stack([hidden]))\n" +
        "#let s = [same]\n#stack(..range(12).map(_ => s))\n" +
        // Stacks that share their first children, and children under other rules.
        "#context { let b = ([a], [bb], \"ccc\", [d d]); for i in range(1, 5) [#measure(stack(..b.slice(0, "
        "i))).width ] }\n" +
        "#stack([two words], [b])\n#[#show \"o\": \"0\"\n#stack([two words], [b])]\n" +
        // Stacks measured, whose shaping is not kept, then laid out with the
        // same texts; measured inside a layout callback and inside a child.
        "#context { let s = stack([shared text], [b c], \"shared text\"); [#measure(s).width]; s }\n" +
        "#layout(size => [#measure(stack(..range(40).map(i => [row #i of many]))).width #size.width])\n" +
        "#stack([x], [#context measure(stack([x], [yy], stack([x]))).width], [x])\n" +
        "#context measure(block(width: 20pt, stack([wrapped words here], [b]))).height\n";
    for (const std::string& s : settings) {
        expect_as_general("#set page(width: 200pt, height: auto)\n#set text(font: \"Source Serif 4\")\n" + s +
                              "\n" + stacks,
                          s);
    }
    // Deep nesting, within the depth allowed and past it.
    for (const int depth : {20, 80}) {
        std::string deep = "[x]";
        for (int i = 0; i < depth; ++i) deep = "stack(dir: ltr, [a], " + deep + ")";
        expect_as_general("#" + deep + "\n", "deep " + std::to_string(depth));
        expect_as_general("#context measure(" + deep + ").width\n", "measured deep " + std::to_string(depth));
    }
}

}  // namespace
