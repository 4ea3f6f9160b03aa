// Cells of auto columns keep the frame they were measured into for their
// row, and a row drops the frames it took once it is laid out: the pages
// (frames, tags and their locations, every frame's hash) are those of a
// layout that measures and lays out every cell afresh, cold and through the
// caches, also where rows are laid out again (repeated headers and footers,
// rows split across pages or moved on, unbreakable groups).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::grid {
void set_direct_cells(bool on) noexcept;
void set_measured_frames(bool on) noexcept;
std::uint64_t cells_laid_out() noexcept;
}  // namespace morla_layout::grid

namespace {

using namespace compile_test;

// Without caches, direct cells and measured frames every measure and every
// row is laid out from scratch.
void expect_as_fresh(const std::string& doc) {
    platform_memo::set_enabled(false);
    morla_layout::grid::set_direct_cells(false);
    morla_layout::grid::set_measured_frames(false);
    const Outcome cold = compile_source(doc);
    // A document that fails compares nothing.
    EXPECT_TRUE(cold.doc.is_ok()) << doc;
    const std::string fresh = full_dump(cold);
    morla_layout::grid::set_measured_frames(true);
    EXPECT_EQ(full_dump(compile_source(doc)), fresh) << doc;
    morla_layout::grid::set_direct_cells(true);
    EXPECT_EQ(full_dump(compile_source(doc)), fresh) << doc;
    platform_memo::set_enabled(true);
    platform_memo::evict(0);
    expect_through_caches(doc, fresh, doc);
}

std::string rows(int n, const std::string& middle) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "[" + std::to_string(i) + "], " + middle + ", [" + std::to_string(i * 37 % 1000) + ".5],\n";
    return out;
}

// Tables whose rows are laid out again in awkward ways.
std::vector<std::string> awkward_tables() {
    const std::string head = "#set text(font: \"Source Serif 4\", size: 8pt)\n";
    const std::string cols = "columns: (auto, 1fr, auto)";
    const std::string docs[] = {
        // A header and a footer repeated on every page.
        "#set page(width: 140pt, height: 100pt)\n#table(" + cols +
            ", table.header([*No*], [Item], [Price]), " + rows(40, "[some words]") +
            "table.footer([end], [of], [table]))\n",
        // Rows split across pages: a tall cell beside measured ones, placed
        // by their alignment in the row.
        "#set page(width: 140pt, height: 60pt)\n#table(" + cols + ", align: (bottom, top, horizon), " +
            rows(6, "[many words that wrap over lines and lines and more lines of text in a column]") + ")\n",
        // Rows taller than the measured cells beside a cell that wraps.
        "#set page(width: 140pt, height: 200pt)\n#table(" + cols + ", align: (bottom, top, horizon), " +
            rows(10, "[words that wrap onto a second line]") + ")\n",
        // Unbreakable rows and rows spanning rows, moved on as a group.
        "#set page(width: 140pt, height: 70pt)\n#table(" + cols +
            ", table.cell(rowspan: 3)[tall], [a], [1], " +
            "[b], [2], [c], [3], table.cell(breakable: false)[x], [wrapping words in a narrow column "
            "here], " +
            "[9], " + rows(12, "[w]") + ")\n",
        // A row that does not fit what is left of the page.
        "#set page(width: 140pt, height: 60pt)\n#v(40pt)\n#table(" + cols + ", " +
            rows(8, "[#v(25pt) tall]") + ")\n",
        // Fixed rows, gutters, fills and strokes, a nested table in an auto column.
        "#set page(width: 160pt, height: 90pt)\n#table(" + cols +
            ", rows: (auto, 20pt), gutter: 2pt, fill: (x, y) => if calc.odd(y) { luma(90%) }, "
            "stroke: (x, y) => if y == 0 { 1pt }, table.header(repeat: true, [A], [B], [C]), "
            "table([in], [ner]), [n], [7], " +
            rows(20, "[cell]") + ")\n",
        // The same numbers in many cells: their bodies and hashes are shared.
        "#set page(width: 140pt, height: 80pt)\n#let s = [*42*]\n#table(" + cols + ", " +
            [] {
                std::string out;
                for (int i = 0; i < 30; ++i) out += "s, [row], s,\n";
                return out;
            }() +
            ")\n",
        // A grid, right to left.
        "#set page(width: 140pt, height: 80pt)\n#set text(dir: rtl)\n#grid(" + cols + ", gutter: 3pt, " +
            rows(20, "[text]") + ")\n",
        // Cells that read the document beside plain ones: the table is laid
        // out again in a later pass, its plain cells in the same places.
        "#set page(width: 140pt, height: 80pt)\n#table(" + cols +
            ", [#context counter(page).final().first()], [#context here().page()], [*p*], " +
            rows(16, "[_plain_]") + ")\n",
        // Show rules on cells and on their text, fractional and fixed rows,
        // a cell of fixed height.
        "#set page(width: 140pt, height: 90pt)\n#show table.cell.where(x: 1): set text(weight: \"bold\")\n"
        "#show \"37\": [x]\n#table(" +
            cols +
            ", rows: (auto, 1fr, 12pt), inset: (x: 2pt, y: 10%), [a], [#block(height: 15pt)[b]], [c], " +
            rows(9, "[*tall* words here]") + ")\n",
        // Tables measured before they are laid out, two page runs on their
        // own threads.
        "#set page(width: 150pt, height: 90pt)\n#box(width: 100pt, table(" + cols + ", " + rows(3, "[w]") +
            "))\n#layout(size => table(" + cols + ", " + rows(4, "[in a layout]") +
            "))\n#context measure(table(" + cols + ", " + rows(2, "[m]") +
            ")).height\n#set page(width: 130pt, height: 70pt)\n#table(" + cols + ", " +
            rows(12, "[next run]") + ")\n",
        // Cells given explicitly beside plain ones: fills, strokes and
        // spans of their own, fills and strokes by function, a footer that
        // does not repeat.
        "#set page(width: 150pt, height: 80pt)\n#table(" + cols +
            ", fill: (x, y) => if calc.even(x + y) { luma(95%) }, stroke: (x, y) => (bottom: y * 0.1pt), "
            "table.header([A], table.cell(fill: blue)[B], [C]), "
            "table.cell(colspan: 2, fill: red)[wide], [1], table.cell(stroke: 2pt)[s], [plain], "
            "table.cell(inset: 0pt)[tight], " +
            rows(14, "table.cell(fill: green)[g]") + "table.footer(repeat: false, [f], [o], [ot]))\n",
        // Short cells beside text that wraps, kept and made as tall as
        // their rows: plain, strong and emphasised text, numbers to the
        // right, in rows split across pages; beside them cells that a
        // taller row moves (aligned lower, an inset of a ratio of the
        // height, a cell of its own alignment).
        "#set page(width: 150pt, height: 90pt)\n#table(columns: (30pt, 60pt, 34pt), inset: 3pt, "
        "align: (auto, auto, right), table.header([*No*], [Text], [_Sum_]), " +
            rows(20, "[words that wrap onto lines of their own in a narrow column]") +
            "[*bold*], [a text of two lines or more], [_it_], table.cell(align: bottom)[low], "
            "[wrapping words in their column here], table.cell(inset: (x: 2pt, top: 20%))[r])\n",
        "#set page(width: 150pt, height: 90pt)\n#table(columns: (30pt, 60pt, 34pt), inset: (x: 2pt, y: 3pt), "
        "align: (top, horizon, bottom + right), " +
            rows(12, "[words that wrap onto lines of their own in a narrow column]") + ")\n",
        // The same in rows measured without bounds: a repeated header and
        // a group of rows held together by a cell spanning them.
        "#set page(width: 150pt, height: 90pt)\n#table(columns: (30pt, 60pt, 34pt), inset: 3pt, "
        "align: (bottom, auto, horizon), table.header([*No*], [a header text that wraps over lines], "
        "[_Sum_]), table.cell(rowspan: 2)[span], [words that wrap in a group of rows held together], [1], "
        "[two], [3], " +
            rows(10, "[text that wraps onto a line or two]") + ")\n",
    };
    std::vector<std::string> out;
    for (const std::string& d : docs) out.push_back(head + d);
    return out;
}

TEST(MeasuredCells, RowsLaidOutAgainEqualAFreshLayout) {
    for (const std::string& d : awkward_tables()) expect_as_fresh(d);
}

// A process that compiles once lays the cells of rows laid out once out in
// place, without entries of their own: the pages are those of a fresh
// layout, in every pass, through the caches and on threads.
TEST(MeasuredCells, CellsOfASingleCompileEqualAFreshLayout) {
    for (const std::string& d : awkward_tables()) {
        expect_through_single_compile_caches(d, uncached_dump(d), d);
    }
}

// A long table whose middle column wraps, as a CSV file's: each cell is
// laid out once (its measure is its row's frame, made taller where its
// row is; the repeated header's too, measured twice a page), and each
// text's lines are broken once a layout (a text of several lines is not
// laid out as one line first). A row split at a page's end is laid out
// again.
TEST(MeasuredCells, CellsOfWrappingRowsAreLaidOutOnceAndTheirLinesBrokenOnce) {
    auto table = [](int n) {
        std::string s =
            "#set page(width: 200pt, height: 300pt, margin: 10pt)\n"
            "#set text(font: \"Source Serif 4\", size: 8pt)\n"
            "#table(columns: (30pt, 80pt, 40pt), inset: 3pt, align: (auto, auto, right),\n"
            "  table.header([*No*], [*Text*], [*Sum*]),\n";
        for (int i = 0; i < n; ++i)
            s += "  [" + std::to_string(i) + "], [a few words of text that wrap in row " + std::to_string(i) +
                 "], [" + std::to_string(i * 37 % 1000) + ".25],\n";
        return s + ")\n";
    };
    std::uint64_t cells[2] = {};
    std::uint64_t breaks[2] = {};
    std::size_t pages[2] = {};
    for (int k = 0; k < 2; ++k) {
        const int n = 60 << k;
        platform_memo::set_single_compile(true);
        platform_memo::evict(0);
        morla_timing::timing_take_events();
        morla_timing::timing_set_enabled(true);
        const std::uint64_t before = morla_layout::grid::cells_laid_out();
        const Compiled c = compile_as_written(table(n));
        cells[k] = morla_layout::grid::cells_laid_out() - before;
        morla_timing::timing_set_enabled(false);
        platform_memo::set_single_compile(false);
        for (const morla_timing::TimingEvent& e : morla_timing::timing_take_events()) {
            if (e.kind == morla_timing::TimingEventKind::Start && e.name_view().starts_with("linebreak_"))
                ++breaks[k];
        }
        ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
        pages[k] = c.doc.pages.size();
        // Per page: the header measured twice, a split row laid out again.
        const std::uint64_t laid = 3 * static_cast<std::uint64_t>(n);
        const std::uint64_t per_page = 9 * static_cast<std::uint64_t>(pages[k]);
        EXPECT_LE(cells[k], laid + per_page) << n;
        EXPECT_LE(breaks[k], cells[k] + 3 * static_cast<std::uint64_t>(pages[k])) << n;
    }
    ASSERT_GE(pages[0], 4u);
    ASSERT_GE(pages[1], 2 * pages[0] - 1);
}

}  // namespace
