// A list that a flow lays out again on a page that its footnotes shorten
// goes on from a state of its layout two regions back, and stops after the
// region the flow takes: its items are laid out a few times each, not once
// for every page before them, and the pages are those of lists laid out
// anew from their first item.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::lists {
void set_resumed_layouts(bool on) noexcept;
std::uint64_t items_laid_out() noexcept;
}  // namespace morla_layout::lists

namespace {

using namespace compile_test;

// Items that hold a block beside their note, which their first layout
// cannot stand for once the notes shorten a page.
std::string noted_blocks(int items, const char* mark) {
    std::string s =
        "#set page(width: 200pt, height: 160pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n";
    for (int i = 1; i <= items; ++i) {
        const std::string n = std::to_string(i);
        s += std::string(mark) + " Item " + n + "#footnote[Note " + n + ".]\n  #block(height: 14pt)[b " + n +
             "]\n";
    }
    return s;
}

TEST(ListResume, ItemsWithNotesAreLaidOutAFewTimesHoweverManyPagesTheListTakes) {
    for (const char* mark : {"-", "+"}) {
        std::uint64_t per_size[2] = {};
        std::size_t pages[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int items = 100 << k;
            const CountedCompile counted =
                compile_counting(noted_blocks(items, mark), &morla_layout::lists::items_laid_out);
            const Compiled& c = counted.compiled;
            per_size[k] = counted.count;
            ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
            pages[k] = c.doc.pages.size();
            // A few layouts of each item in each pass (the list's first
            // layout, the regions about the one asked for, the state's
            // own), not one for each page its notes shorten.
            EXPECT_LE(per_size[k], 30u * static_cast<std::uint64_t>(items)) << mark << " " << items;
        }
        ASSERT_GE(pages[0], 10u);
        ASSERT_GE(pages[1], 2 * pages[0] - 1);
        // Twice the items, about twice the layouts, not four times.
        EXPECT_LE(per_size[1], per_size[0] * 5 / 2) << mark << " " << per_size[0] << " " << per_size[1];
    }
}

// Lists gone on from a state give the pages of lists laid out anew: items
// holding blocks, nested lists with notes of their own, enumerations with
// a start whose numbers read a counter and the page, markers that read the
// page, items spanning pages, an item taller than a page, wide lists,
// notes that grow in a later pass (so that the list's regions differ), a
// list moved down by a later pass, numbers that widen in a later pass, a
// list in a table's cell, pages shorter than an item's first line; on one layout
// thread and on several, cold and through the caches.
TEST(ListResume, ListsGoneOnFromAStateGiveThePagesOfListsLaidOutAnew) {
    const std::string head =
        "#set page(width: 200pt, height: 160pt, margin: 12pt, numbering: \"1\")\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n";

    std::string mixed = head;
    for (int i = 1; i <= 70; ++i) {
        const std::string n = std::to_string(i);
        mixed += "+ Item " + n + "#footnote[Note " + n + ".]";
        if (i % 3 == 0) mixed += "\n  #block(stroke: 0.5pt, inset: 3pt)[a block " + n + "]";
        if (i % 7 == 0) mixed += " #lorem(" + std::to_string(30 + i) + ")";
        if (i % 11 == 0)
            mixed += "\n  - nested#footnote[Nested " + n + ".]\n  - again\n    - deeper#footnote[D.]";
        if (i % 13 == 0) mixed += " #v(10%) spaced";
        if (i % 17 == 0) mixed += " #v(1fr) apart";
        if (i == 40) mixed += "\n  #block(height: 190pt, breakable: false)[taller than a page]";
        mixed += "\n";
        if (i == 35) mixed += "\n#set enum(tight: false)\n";
    }

    std::string counted = head +
                          "#let c = counter(\"items\")\n"
                          "#set enum(start: 5, numbering: (..n) => context [#n.pos().first().#c.get().first()"
                          "/#here().page()])\n";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        counted +=
            "+ #c.step()Item " + n + (i % 2 == 0 ? "#footnote[Note " + n + ".]" : "") + "\n  #block[b]\n";
    }

    std::string marked = head + "#set list(marker: context [#here().page()])\n";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        marked += "- Item " + n + "#footnote[Note " + n + ".]" + (i % 5 == 0 ? " #lorem(50)" : "") +
                  "\n  #block[b " + n + "]\n";
    }

    // Notes that grow once the page count is known: the pages the list
    // takes differ from one pass to the next.
    std::string growing = head;
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        growing += "- Item " + n + "#footnote[Note " + n +
                   " #context if counter(page).final().first() > 3 [#lorem(" + std::to_string(4 + i % 9) +
                   ")]]\n  #block[b]\n";
    }

    // A page count known only from the second pass on moves the list down
    // its first page.
    std::string moved =
        head + "#context block(height: if counter(page).final().first() > 3 {70pt} else {4pt})\n";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        moved +=
            "+ Item " + n + (i >= 20 && i % 2 == 0 ? "#footnote[Note " + n + ".]" : "") + "\n  #block[b]\n";
    }

    // The last item's number is known only from the second pass on: every
    // body's width moves with it, though nothing the items before it lay
    // out reads the pass (the notes come later).
    std::string widened = head + "#set enum(numbering: n => if n == 60 { context [";
    for (int k = 0; k < 6; ++k) widened += "#counter(page).final().first()";
    widened += ".] } else [#n.])\n";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        widened += "+ Item " + n + " has words that fill most of its line and a few more" +
                   (i >= 30 && i % 2 == 0 ? "#footnote[Note " + n + ".]" : "") + "\n  #block[b]\n";
    }

    std::string celled = head + "#table(columns: 2,\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        celled += "  [" + n + "#footnote[Row " + n + ".]], [";
        for (int j = 1; j <= 4; ++j) celled += "\n  - in " + n + "." + std::to_string(j) + "#footnote[In.]\n";
        celled += "],\n";
    }
    celled += ")\n";

    // Pages shorter than an item's first line.
    std::string shallow =
        "#set page(width: 200pt, height: 34pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n";
    for (int i = 1; i <= 20; ++i)
        shallow += "- #text(size: 14pt)[Item " + std::to_string(i) + "]#footnote[N.]\n  #block[b]\n";

    const std::string docs[] = {
        noted_blocks(60, "-"), mixed, counted, marked, growing, moved, widened, celled, shallow};
    for (const std::string& doc : docs) {
        morla_layout::lists::set_resumed_layouts(false);
        const Laid anew = compile_test::laid_out_on(doc, 1);
        morla_layout::lists::set_resumed_layouts(true);
        ASSERT_GT(anew.dump.size(), 1000u) << (anew.diagnostics.empty() ? "" : anew.diagnostics.front());
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const Laid resumed = compile_test::laid_out_on(doc, threads);
            EXPECT_EQ(anew.dump, resumed.dump) << doc.substr(0, 300) << " on threads " << threads;
            EXPECT_EQ(anew.diagnostics, resumed.diagnostics);
        }
        compile_test::expect_through_single_compile_caches(doc, compile_test::uncached_dump(doc),
                                                           "noted list");
    }
}

}  // namespace
