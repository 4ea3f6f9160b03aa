// A table that a flow lays out again on a page that its footnotes shorten
// goes on from a state of its layout two regions back, and stops after the
// region the flow takes: its rows are measured a few times each, not once
// for every footnote before them, and the pages are those of tables laid
// out anew from their first row.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::grid {
void set_resumed_layouts(bool on) noexcept;
std::uint64_t rows_measured() noexcept;
std::uint64_t cells_laid_out() noexcept;
}  // namespace morla_layout::grid

namespace {

using namespace compile_test;

std::string noted_table(int rows) {
    std::string s =
        "#set page(width: 240pt, height: 220pt, margin: 14pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (auto, 1fr, auto),\n";
    for (int i = 1; i <= rows; ++i) {
        s += "  [" + std::to_string(i);
        if (i % 5 == 0) s += "#footnote[Note " + std::to_string(i) + ".]";
        s += "], [Item number " + std::to_string(i) + "], [" + std::to_string(i * 7 % 100) + ".50],\n";
    }
    return s + ")\n";
}

// That the document's pages gone on from states are those laid out anew,
// on one layout thread and on eight, cold and through the caches.
void expect_resumed_as_anew(const std::string& doc) {
    morla_layout::grid::set_resumed_layouts(false);
    const Laid anew = laid_out_on(doc, 1);
    const std::string uncached = uncached_dump(doc);
    morla_layout::grid::set_resumed_layouts(true);
    ASSERT_GT(anew.dump.size(), 1000u) << (anew.diagnostics.empty() ? "" : anew.diagnostics.front());
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const Laid resumed = laid_out_on(doc, threads);
        EXPECT_EQ(anew.dump, resumed.dump) << doc.substr(0, 300) << " on threads " << threads;
        EXPECT_EQ(anew.diagnostics, resumed.diagnostics);
    }
    expect_through_single_compile_caches(doc, uncached, doc.substr(0, 300));
}

TEST(GridResume, RowsWithNotesAreMeasuredAFewTimesHoweverManyPagesTheTableTakes) {
    std::uint64_t per_size[2] = {};
    std::size_t pages[2] = {};
    for (int k = 0; k < 2; ++k) {
        const int rows = 150 << k;
        const CountedCompile counted =
            compile_counting(noted_table(rows), &morla_layout::grid::rows_measured);
        const Compiled& c = counted.compiled;
        per_size[k] = counted.count;
        ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
        pages[k] = c.doc.pages.size();
        // A few measures of each row (in each pass: the table's first
        // layout, the regions before the one asked for, the state's own
        // region), not one for each page the notes shorten.
        EXPECT_LE(per_size[k], 24u * static_cast<std::uint64_t>(rows)) << rows;
    }
    ASSERT_GE(pages[0], 10u);
    ASSERT_GE(pages[1], 2 * pages[0] - 1);
    // Twice the rows, about twice the measures, not four times.
    EXPECT_LE(per_size[1], per_size[0] * 5 / 2) << per_size[0] << " " << per_size[1];
}

// Tables gone on from a state give the pages of tables laid out anew:
// with headers and footers that repeat, cells spanning rows across pages
// and columns, gutters and lines, cells that read their page or a counter
// (so that the passes differ), notes that grow in a later pass (so that
// the table's regions differ), a table moved down by a later pass, a last
// row with its own bottom stroke, a table in a cell, rows taller than a page;
// on one layout thread and on several, cold and through the caches.
TEST(GridResume, TablesGoneOnFromAStateGiveThePagesOfTablesLaidOutAnew) {
    std::string framed =
        "#set page(width: 240pt, height: 200pt, margin: 12pt, numbering: \"1\")\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#let c = counter(\"rows\")\n"
        "#table(columns: (auto, 1fr, auto), gutter: 2pt, stroke: 0.5pt,\n"
        "  table.header([*No*], table.cell(colspan: 2)[*Item*]),\n";
    for (int i = 1; i <= 90; ++i) {
        const std::string n = std::to_string(i);
        if (i % 17 == 4) {
            framed += "  table.cell(rowspan: 6)[span " + n + "#footnote[Span " + n + ".] #lorem(40)], [a " +
                      n + "], [b],\n";
            for (int j = 0; j < 5; ++j) framed += "  [r" + std::to_string(j) + "], [x],\n";
            i += 5;
            continue;
        }
        std::string first = n;
        if (i % 4 == 0) first += "#footnote[Note " + n + ".]";
        std::string second = "Item " + n;
        if (i % 7 == 0) second += " on page #context here().page()";
        if (i % 9 == 0) second += " #c.step()#context c.display()";
        if (i % 23 == 0) second += " #lorem(30)";
        if (i % 13 == 0) {
            framed += "  [" + first + "], table.cell(colspan: 2)[" + second + "],\n";
        } else {
            framed += "  [" + first + "], [" + second + "], [" + std::to_string(i % 10) + "],\n";
        }
    }
    framed += "  table.footer([End], [of], [table]),\n)\n";

    std::string nested =
        "#set page(width: 240pt, height: 180pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: 2,\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        nested += "  [" + n + "#footnote[Outer " + n + ".]], [#table(columns: 2, [in#footnote[Inner " + n +
                  ".]], [" + n + "])],\n";
    }
    nested += ")\n";

    std::string tall =
        "#set page(width: 200pt, height: 90pt, margin: 10pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: 2,\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        tall += "  [" + n + "#footnote[Tall " + n + ".]], [" + (i % 6 == 0 ? "#lorem(60)" : "short") + "],\n";
    }
    tall += ")\n";

    // Notes that grow once the page count is known: the pages the table
    // takes differ from one pass to the next.
    std::string growing =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (auto, 1fr),\n";
    for (int i = 1; i <= 80; ++i) {
        const std::string n = std::to_string(i);
        growing += "  [" + n;
        if (i % 3 == 0)
            growing += "#footnote[Note " + n + " #context if counter(page).final().first() > 3 [#lorem(" +
                       std::to_string(4 + i % 11) + ")]]";
        growing += "], [Item " + n + "],\n";
    }
    growing += ")\n";

    // A page count known only from the second pass on moves the table
    // down its first page: its states of the first pass are not those of
    // the second, though nothing the rows before them lay out reads the
    // pass (the notes come later, in a column not measured).
    std::string moved =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#context block(height: if counter(page).final().first() > 3 {70pt} else {4pt})\n"
        "#table(columns: (2em, 1fr),\n";
    for (int i = 1; i <= 70; ++i) {
        const std::string n = std::to_string(i);
        moved += "  [" + n + "], [Item " + n + (i >= 40 && i % 2 == 0 ? "#footnote[Note " + n + ".]" : "") +
                 "],\n";
    }
    moved += ")\n";

    // The last row's own bottom stroke: the line at the foot of every page
    // but the last is drawn with it, the page asked for included.
    std::string foot_stroke =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (auto, 1fr), stroke: 0.5pt,\n";
    for (int i = 1; i < 60; ++i) {
        const std::string n = std::to_string(i);
        foot_stroke +=
            "  [" + n + (i % 4 == 0 ? "#footnote[Note " + n + ".]" : "") + "], [Item " + n + "],\n";
    }
    foot_stroke +=
        "  table.cell(stroke: (bottom: 2pt + red))[60], table.cell(stroke: (bottom: 2pt + red))[Last],\n)\n";

    // Cells spanning rows that cross a page, with notes beside them: no
    // state is taken while one is open.
    std::string spans =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (auto, 1fr),\n";
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        if (i % 12 == 5) {
            spans += "  table.cell(rowspan: 5)[S" + n + "#footnote[Span " + n + ".] #lorem(25)], [" + n +
                     "#footnote[N" + n + ".]],\n";
            for (int j = 1; j <= 4; ++j) spans += "  [" + std::to_string(i + j) + "],\n";
            i += 4;
            continue;
        }
        spans += "  [" + n + (i % 3 == 0 ? "#footnote[Note " + n + ".]" : "") + "], [Item " + n + "],\n";
    }
    spans += ")\n";

    const std::string docs[] = {noted_table(120), framed, nested, tall, growing, moved, foot_stroke, spans};
    for (const std::string& doc : docs) expect_resumed_as_anew(doc);
}

// A table whose first column is one cell spanning `span` rows, a note in
// each row beside it; `rows` rows in all, two cells each after the span.
std::string spanned_table(int rows, int span, const std::string& cell = "Span") {
    std::string s =
        "#set page(width: 240pt, height: 220pt, margin: 14pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (60pt, 1fr),\n"
        "  table.cell(rowspan: " +
        std::to_string(span) + ")[" + cell + "],\n";
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        if (i > span) s += "  [" + n + "],";
        s += "  [Row " + n + "#footnote[Note " + n + ".]],\n";
    }
    return s + ")\n";
}

TEST(GridResume, ACellSpanningEveryRowLeavesTheLayoutsLinearInTheRows) {
    std::uint64_t measured[2] = {};
    std::uint64_t cells[2] = {};
    std::size_t pages[2] = {};
    for (int k = 0; k < 2; ++k) {
        const int rows = 100 * (1 + 2 * k);
        const std::string doc = spanned_table(rows, rows);
        const std::uint64_t before = morla_layout::grid::cells_laid_out();
        const CountedCompile counted = compile_counting(doc, &morla_layout::grid::rows_measured);
        cells[k] = morla_layout::grid::cells_laid_out() - before;
        measured[k] = counted.count;
        ASSERT_TRUE(counted.compiled.warnings.empty())
            << counted.compiled.warnings.front().message.to_string();
        pages[k] = counted.compiled.doc.pages.size();
    }
    ASSERT_GE(pages[0], 12u);
    ASSERT_GE(pages[1], 3 * pages[0] - 2);
    // Three times the rows, about three times the work, not nine.
    EXPECT_LE(measured[1], measured[0] * 4) << measured[0] << " " << measured[1];
    EXPECT_LE(cells[1], cells[0] * 4) << cells[0] << " " << cells[1];
}

// Open cells spanning rows laid out before their rows end give the pages of
// a layout from the first row: a cell spanning every row, one that ends
// mid-table, one under a repeated header that spans rows itself, one whose
// text runs over pages (so that its frame on a page reads the regions after
// it), cells spanning rows nested in a longer one and in two columns, with
// gutters, lines and a note of their own.
TEST(GridResume, OpenSpanningCellsGiveThePagesOfATableLaidOutAnew) {
    std::string header =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (auto, 1fr, auto), stroke: 0.5pt,\n"
        "  table.header(table.cell(rowspan: 2)[*H*], [*Item*], [*V*], [*a*], [*b*]),\n"
        "  table.cell(rowspan: 70)[Span#footnote[Of the span.]],\n";
    for (int i = 1; i <= 70; ++i) {
        const std::string n = std::to_string(i);
        header += "  [Row " + n + (i % 2 == 0 ? "#footnote[Note " + n + ".]" : "") + "], [" +
                  std::to_string(i % 10) + "],\n";
    }
    header += ")\n";

    // Spans inside a longer one end first; two columns of spans end in
    // another order than they begin.
    std::string nested =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (40pt, 40pt, 1fr), gutter: 2pt, stroke: 0.5pt,\n"
        "  table.cell(rowspan: 80)[Outer #lorem(12)],\n";
    for (int i = 1; i <= 80; ++i) {
        const std::string n = std::to_string(i);
        if ((i - 1) % 16 == 0) nested += "  table.cell(rowspan: 13)[Inner " + n + "],\n";
        if ((i - 1) % 16 >= 13) nested += "  [x" + n + "],";
        nested += "  [Row " + n + "#footnote[Note " + n + ".]],\n";
    }
    nested += ")\n";

    // Under a repeated header and beside a repeated footer.
    std::string footed =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (50pt, 1fr),\n"
        "  table.header([*Span*], [*Rows*]),\n"
        "  table.cell(rowspan: 60)[#lorem(50)],\n";
    for (int i = 1; i <= 60; ++i)
        footed += "  [Row " + std::to_string(i) + "#footnote[Note " + std::to_string(i) + ".]],\n";
    footed += "  table.footer([*End*], [*of rows*]),\n)\n";

    // A short span ends a row before a long one, in a row of spans alone:
    // both complete at one piece, in the order they began.
    std::string unparted =
        "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n"
        "#table(columns: (50pt, 1fr),\n"
        "  table.cell(rowspan: 70)[Long],\n";
    for (int i = 1; i <= 60; ++i)
        unparted += "  [Row " + std::to_string(i) + "#footnote[Note " + std::to_string(i) + ".]],\n";
    unparted +=
        "  table.cell(rowspan: 9)[Short #lorem(40)#footnote[In the short span.] #lorem(300)],\n"
        "  [Last],\n)\n";

    const std::string docs[] = {
        spanned_table(90, 90),
        spanned_table(90, 45),
        spanned_table(70, 70, "Span #lorem(400)"),
        spanned_table(50, 30, "#lorem(60) #footnote[In the span.] #lorem(60)"),
        header,
        nested,
        footed,
        unparted,
    };
    for (const std::string& doc : docs) expect_resumed_as_anew(doc);
}

}  // namespace
