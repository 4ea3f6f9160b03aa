// Grids and tables through whole compiles: column sizing, headers across
// pages, cells spanning rows and pages, lines and their precedence, and
// hostile grids that must end cleanly.
#include "morla_library/layout/grid.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/grid/layout.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;
namespace diag = lib::diag;
using lib::layout::Abs;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::ShapeItem;
using lib::layout::frame::TextItem;

using morla_test::FontWorld;

struct TextRun {
    std::string text;
    double x, y;
};
// A drawn shape: its place and extent on the page.
struct Drawn {
    double x, y, w, h;
    bool filled;
    std::optional<lib::visualize::FixedStroke> stroke;
    std::optional<lib::visualize::Paint> fill;
};
struct Cell {
    lib::introspection::location::Location location;
    bool repeated;
    bool elem_located;  // the tag's element carries a location
};
struct Page {
    std::vector<TextRun> runs;
    std::vector<Drawn> shapes;
    std::vector<Cell> cells;
    bool has(std::string_view text) const {
        for (const TextRun& r : runs)
            if (r.text.find(text) != std::string::npos) return true;
        return false;
    }
    const TextRun* find(std::string_view text) const {
        for (const TextRun& r : runs)
            if (r.text.find(text) != std::string::npos) return &r;
        return nullptr;
    }
    std::vector<Drawn> fills() const {
        std::vector<Drawn> out;
        for (const Drawn& d : shapes)
            if (d.filled) out.push_back(d);
        return out;
    }
};

void walk(const Frame& frame, double x, double y, Page& page) {
    for (const auto& e : frame.entries()) {
        const double at = x + e.pos.x.to_pt();
        const double down = y + e.pos.y.to_pt();
        if (const auto* g = e.item.get_if<GroupItem>()) walk(g->frame, at, down, page);
        if (const auto* t = e.item.get_if<TextItem>())
            page.runs.push_back({std::string(t->text.view()), at, down});
        if (const auto* s = e.item.get_if<ShapeItem>()) {
            const auto box = s->shape.geometry.bbox();
            page.shapes.push_back({at + box.min.x.to_pt(), down + box.min.y.to_pt(),
                                   (box.max.x - box.min.x).to_pt(), (box.max.y - box.min.y).to_pt(),
                                   s->shape.fill.has_value(), s->shape.stroke, s->shape.fill});
        }
        if (const auto* tag = e.item.get_if<lib::introspection::tag::Tag>()) {
            if (tag->elem() && tag->elem()->is<lib::model::table::TableCell>())
                page.cells.push_back({tag->location(),
                                      tag->elem()->as<lib::model::table::TableCell>().is_repeated,
                                      tag->elem()->location().has_value()});
        }
    }
}

struct Compiled {
    bool ok = false;
    std::string error;
    std::vector<Page> pages;
    diag::DiagnosticList warnings;
};

// The document: the body in "Source Serif 4".
morla_syntax::Source serif_source(const std::string& body) {
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    return morla_syntax::source::source_new(id.value(), "#set text(font: \"Source Serif 4\")\n" + body);
}

Compiled compile(const std::string& body) {
    const FontWorld world;
    const morla_syntax::Source source = serif_source(body);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    Compiled c;
    if (doc.is_err()) {
        c.error = doc.error().empty() ? "" : doc.error()[0].message.to_string();
        return c;
    }
    c.ok = true;
    c.warnings = diag::sink_into_warnings(std::move(sink));
    for (const auto& p : doc->pages) {
        c.pages.emplace_back();
        walk(p.frame, 0, 0, c.pages.back());
    }
    return c;
}

// A whole compile's frame dump and its warnings, each with its span.
struct Dumped {
    std::string dump;
    std::vector<std::string> warnings;
};

Dumped compile_dumped(const std::string& body) {
    const FontWorld world;
    const morla_syntax::Source source = serif_source(body);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    Dumped d;
    if (doc.is_err()) return d;
    d.dump = morla_layout::dump_document(*doc);
    for (const auto& w : diag::sink_into_warnings(std::move(sink)))
        d.warnings.push_back(std::to_string(w.span.span.raw()) + " " + w.message.to_string());
    return d;
}

// Auto columns that do not fit keep what fits in their fair share; the rest
// share what is left equally.
TEST(Grid, AutoColumnsShrinkByFairShare) {
    const Compiled c = compile(
        "#set page(width: 130pt, height: 200pt, margin: 20pt)\n"
        "#grid(columns: 3, fill: red, box(width: 10pt, height: 5pt), box(width: 50pt, height: 5pt),"
        " box(width: 100pt, height: 5pt))\n");
    ASSERT_TRUE(c.ok) << c.error;
    const auto fills = c.pages.at(0).fills();
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_NEAR(fills[0].w, 10, 1e-6);
    EXPECT_NEAR(fills[1].w, 40, 1e-6);
    EXPECT_NEAR(fills[2].w, 40, 1e-6);
    EXPECT_NEAR(fills[1].x, 30, 1e-6);
}

// Relative columns come first, fractions share what the auto columns leave.
TEST(Grid, RelativeAndFractionalColumns) {
    const Compiled c = compile(
        "#set page(width: 140pt, height: 200pt, margin: 20pt)\n"
        "#grid(columns: (20pt, auto, 1fr, 3fr), fill: red, [], box(width: 20pt), [], [])\n");
    ASSERT_TRUE(c.ok) << c.error;
    const auto fills = c.pages.at(0).fills();
    ASSERT_EQ(fills.size(), 4u);
    const double widths[] = {20, 20, 15, 45};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(fills[i].w, widths[i], 1e-6) << i;
}

// Fractional rows share what the region's other rows leave; a gutter row
// does not open a region.
TEST(Grid, FractionalRowsAndGutterAtABreak) {
    const Compiled frs = compile(
        "#set page(width: 200pt, height: 120pt, margin: 10pt)\n"
        "#grid(rows: (20pt, 1fr, 3fr), fill: red, [], [], [])\n");
    ASSERT_TRUE(frs.ok) << frs.error;
    const auto fills = frs.pages.at(0).fills();
    ASSERT_EQ(fills.size(), 3u);
    const double heights[] = {20, 20, 60};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(fills[i].h, heights[i], 1e-6) << i;

    const Compiled gutter = compile(
        "#set page(width: 200pt, height: 120pt, margin: 10pt)\n"
        "#grid(rows: 50pt, row-gutter: 10pt, fill: red, [a], [b], [c])\n");
    ASSERT_TRUE(gutter.ok) << gutter.error;
    ASSERT_EQ(gutter.pages.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(gutter.pages[i].fills().size(), 1u);
        EXPECT_NEAR(gutter.pages[i].fills()[0].y, 10, 1e-6) << i;
    }
}

// In right-to-left text the first column is at the right edge.
TEST(Grid, RightToLeftPutsTheFirstColumnRight) {
    const Compiled c = compile(
        "#set page(width: 140pt, height: 200pt, margin: 20pt)\n#set text(dir: rtl)\n"
        "#grid(columns: (30pt, 70pt), fill: (red, blue), [], [])\n");
    ASSERT_TRUE(c.ok) << c.error;
    const auto fills = c.pages.at(0).fills();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NEAR(fills[0].x, 20 + 70, 1e-6);
    EXPECT_NEAR(fills[1].x, 20, 1e-6);
}

// A header with no row after it on a page moves on; repeated headers get
// locations of their own on every page.
TEST(Grid, HeadersMoveOnAndRepeatWithNewLocations) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 200pt, margin: 10pt)\n"
        "#block(height: 150pt)\n"
        "#table(rows: 20pt, table.header([Head]), ..range(12).map(i => [row #i]))\n");
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_GE(c.pages.size(), 3u);
    EXPECT_FALSE(c.pages[0].has("Head"));
    std::set<std::uint64_t> locations;
    for (std::size_t i = 1; i < c.pages.size(); ++i) {
        const Page& p = c.pages[i];
        ASSERT_TRUE(p.has("Head")) << i;
        EXPECT_LT(p.find("Head")->y, p.find("row")->y) << i;
        for (const Cell& cell : p.cells) EXPECT_TRUE(locations.insert(cell.location.hash().lo).second);
        // The tag holds the cell as the grid does, not a located copy.
        for (const Cell& cell : p.cells) EXPECT_FALSE(cell.elem_located);
        bool repeated = false;
        for (const Cell& cell : p.cells) repeated = repeated || cell.repeated;
        EXPECT_EQ(repeated, i > 1) << i;
    }
    EXPECT_TRUE(c.pages[1].has("row 0"));
}

// A long table's pages hold its rows' entries themselves, not a group for
// each row, its lines first (drawn under the cells), and each page's rows
// sit where the first page's do, a row's cells on one baseline.
TEST(Grid, LongTablePagesHoldTheirRowsInPlace) {
    std::string rows;
    for (int i = 0; i < 80; ++i)
        rows += ", [" + std::to_string(i) + "], [item " + std::to_string(i) + "], [x]";
    const std::string body =
        "#set page(width: 200pt, height: 150pt, margin: (x: 13pt, top: 17pt, bottom: 21pt), numbering: "
        "\"1\")\n#table(columns: (auto, 1fr, auto), table.header([No], [Item], [P])" +
        rows + ")\n";
    const FontWorld world;
    const morla_syntax::Source source = serif_source(body);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    ASSERT_TRUE(doc.is_ok());
    ASSERT_GE(doc->pages.size(), 4u);
    std::vector<Page> pages;
    for (const auto& p : doc->pages) {
        pages.emplace_back();
        walk(p.frame, 0, 0, pages.back());
        std::size_t groups = 0;
        std::size_t last_shape = 0;
        std::size_t first_text = SIZE_MAX;
        std::size_t n = 0;
        std::istringstream in(morla_layout::dump_frame(p.frame));
        for (std::string line; std::getline(in, line); ++n) {
            groups += line.find("group") != std::string::npos;
            if (line.find("shape") != std::string::npos) last_shape = n;
            if (line.find("text") != std::string::npos) first_text = std::min(first_text, n);
        }
        // The body, the table's region and the footer.
        EXPECT_LE(groups, 4u);
        EXPECT_LT(last_shape, first_text);
    }
    for (const Page& p : pages) {
        // Rows of three cells (the header first), then the footer's number.
        ASSERT_EQ(p.runs.size() % 3, 1u);
        for (std::size_t k = 0; k + 1 < p.runs.size(); k += 3) {
            EXPECT_NEAR(p.runs[k].y, p.runs[k + 1].y, 1e-9) << p.runs[k + 1].text;
            EXPECT_NEAR(p.runs[k].y, p.runs[k + 2].y, 1e-9) << p.runs[k + 1].text;
            for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(p.runs[k + j].x, pages[0].runs[j].x, 1e-9);
            if (k + 1 < pages[0].runs.size())
                EXPECT_NEAR(p.runs[k].y, pages[0].runs[k].y, 1e-9) << p.runs[k + 1].text;
        }
        EXPECT_NEAR(p.runs.back().y, pages[0].runs.back().y, 1e-9);
    }
}

// A header whose rows hold a spanning cell and that has no row after it
// on a page moves on whole: the cell is laid out once, with the header.
TEST(Grid, OrphanedHeaderWithASpanningCell) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 200pt, margin: 10pt)\n"
        "#table(columns: 2, rows: 20pt, ..range(14).map(i => [c #i]),"
        " table.header(table.cell(rowspan: 2)[Span], [h1], [h2]), ..range(4).map(i => [r #i]))\n");
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.pages.size(), 2u);
    EXPECT_TRUE(c.pages[0].has("c 13"));
    EXPECT_FALSE(c.pages[0].has("Span"));
    std::size_t spans = 0;
    for (const TextRun& r : c.pages[1].runs) spans += r.text.find("Span") != std::string::npos;
    EXPECT_EQ(spans, 1u);
    EXPECT_LT(c.pages[1].find("Span")->y, c.pages[1].find("r 0")->y);
}

// Consecutive headers repeat together; a lower level header replaces the
// ones in force at its level and above.
TEST(Grid, HeaderLevels) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 120pt, margin: 10pt)\n"
        "#table(rows: 20pt, table.header([Top]), table.header(level: 2, [Sub A]),"
        " ..range(6).map(i => [a #i]), table.header(level: 2, [Sub B]), ..range(6).map(i => [b #i]))\n");
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_GE(c.pages.size(), 3u);
    for (const Page& p : c.pages) EXPECT_TRUE(p.has("Top"));
    const Page& last = c.pages.back();
    EXPECT_TRUE(last.has("Sub B"));
    EXPECT_FALSE(last.has("Sub A"));
}

// A repeated footer closes every page.
TEST(Grid, FooterRepeatsAtTheBottom) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 150pt, margin: 10pt)\n"
        "#table(rows: 20pt, ..range(10).map(i => [row #i]), table.footer([Foot]))\n");
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_GE(c.pages.size(), 2u);
    for (const Page& p : c.pages) {
        ASSERT_TRUE(p.has("Foot"));
        for (const TextRun& r : p.runs) {
            if (r.text.find("row") != std::string::npos) {
                EXPECT_LT(r.y, p.find("Foot")->y);
            }
        }
    }
}

// A cell spanning rows across a page break with a gutter: its fill is drawn
// on both pages over its rows there, its text continues on the second.
TEST(Grid, RowspanAcrossPagesWithGutter) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 120pt, margin: 10pt)\n"
        "#grid(columns: (60pt, 60pt), row-gutter: 4pt, fill: (x, y) => if x == 0 { red },\n"
        "  grid.cell(rowspan: 3, breakable: true)[#range(30).map(i => [w#i]).join(\" \")],\n"
        "  [a], [b], [c], [d], [e])\n");
    ASSERT_TRUE(c.ok) << c.error;
    // The rows after the spanning cell do not fit below it on the second page.
    ASSERT_EQ(c.pages.size(), 3u);
    EXPECT_TRUE(c.pages[2].has("d"));
    for (std::size_t i = 0; i < 2; ++i) {
        const auto fills = c.pages[i].fills();
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_NEAR(fills[0].x, 10, 1e-6);
    }
    EXPECT_TRUE(c.pages[0].has("w0"));
    EXPECT_TRUE(c.pages[1].has("w29"));
    EXPECT_NEAR(c.pages[0].fills()[0].h, 100, 1e-3);
}

// A spanning cell taller than the rows it spans grows the last auto row
// only by what the fixed rows after it do not cover.
TEST(Grid, RowspanGrowsTheLastAutoRow) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 300pt, margin: 10pt)\n"
        "#grid(columns: 2, rows: (auto, 30pt), fill: (x, y) => if x == 1 { blue },\n"
        "  grid.cell(rowspan: 2, box(height: 100pt)), [x], [y])\n");
    ASSERT_TRUE(c.ok) << c.error;
    double total = 0;
    for (const Drawn& d : c.pages.at(0).fills()) total += d.h;
    EXPECT_NEAR(total, 100, 1e-3);
}

// Who decides a line: a user line over a cell's override over the grid's.
TEST(Grid, LinePrecedence) {
    struct Case {
        std::string args;
        std::optional<double> thickness;  // of the line between the two cells; none: not drawn
        bool colored;                     // not the default black
    };
    const Case cases[] = {
        {"stroke: 1pt, [a], table.cell(stroke: (left: red + 2pt))[b]", 2, true},
        {"stroke: 1pt, table.cell(stroke: (right: red + 3pt))[a], [b]", 3, true},
        {"stroke: 1pt, table.cell(stroke: (right: red + 3pt))[a], table.cell(stroke: (left: 0.5pt))[b]", 0.5,
         true},
        {"stroke: 1pt, table.vline(x: 1, stroke: none), table.cell(stroke: (right: red))[a], [b]",
         std::nullopt, false},
        {"stroke: blue, table.vline(x: 1, stroke: 2pt), [a], [b]", 2, true},
        {"stroke: 1pt, [a], [b]", 1, false},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(
            "#set page(width: 200pt, height: 200pt, margin: 10pt)\n"
            "#table(columns: (40pt, 40pt), " +
            k.args + ")\n");
        ASSERT_TRUE(c.ok) << c.error;
        const Drawn* between = nullptr;
        for (const Drawn& d : c.pages.at(0).shapes) {
            if (d.stroke && d.h > d.w && std::abs(d.x + d.w / 2 - 50) < 0.01) between = &d;
        }
        if (!k.thickness) {
            EXPECT_EQ(between, nullptr) << k.args;
            continue;
        }
        ASSERT_NE(between, nullptr) << k.args;
        EXPECT_NEAR(between->stroke->thickness.to_pt(), *k.thickness, 1e-6) << k.args;
        const bool colored = !lib::visualize::paint_eq(between->stroke->paint,
                                                       lib::visualize::FixedStroke::layout_default().paint);
        EXPECT_EQ(colored, k.colored) << k.args;
    }
}

// A table broken over pages is closed on every page: a line above its
// first row there and one below its last.
TEST(Grid, BordersCloseEveryRegion) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 150pt, margin: 10pt)\n"
        "#table(rows: 20pt, ..range(12).map(i => [row #i]))\n");
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.pages.size(), 2u);
    for (const Page& p : c.pages) {
        double top = 1e9, bottom = -1e9, last_row = 0;
        for (const Drawn& d : p.shapes) {
            if (!d.stroke || d.w < d.h) continue;
            top = std::min(top, d.y + d.h / 2);
            bottom = std::max(bottom, d.y + d.h / 2);
        }
        for (const TextRun& r : p.runs) last_row = std::max(last_row, r.y);
        EXPECT_NEAR(top, 10, 1e-6);
        EXPECT_GT(bottom, last_row);
        EXPECT_LT(bottom, last_row + 20);
    }
}

// Cells' fills, many of them equal and shared, each cover their own cell:
// down a column they tile it row after row, in their cell's paint and the
// width of its span, on every page, whatever the rows' heights; with one
// paint, one per column or a new one in every row.
TEST(Grid, FillsCoverTheirOwnCells) {
    namespace vz = lib::visualize;
    // By row: odd rows red, even ones blue and green.
    enum class Paints { One, PerColumn, ByRow };
    struct Case {
        const char* fill;
        Paints paints;
        bool wrap;  // some cells wrap onto more lines: their rows are taller
    };
    const Case cases[] = {
        {"red", Paints::One, false},
        {"red", Paints::One, true},
        {"(x, y) => if x == 0 { red } else { blue }", Paints::PerColumn, true},
        {"(x, y) => if calc.odd(y) { red } else if x == 0 { blue } else { green }", Paints::ByRow, true}};
    for (const Case& k : cases) {
        for (const std::string dir : {"ltr", "rtl"}) {
            const Compiled c = compile(
                "#set page(width: 200pt, height: 150pt, margin: 10pt)\n#set text(size: 8pt, dir: " + dir +
                ")\n#table(columns: (40pt, 60pt), inset: 2pt, stroke: none, fill: " + k.fill +
                ",\n"
                "  ..range(40).map(i => if " +
                (k.wrap ? "calc.rem(i, 7) == 3" : "false") +
                " { [a cell long enough to wrap onto lines] } else { [#i] }),\n"
                "  table.cell(colspan: 2)[wide])\n");
            ASSERT_TRUE(c.ok) << c.error;
            ASSERT_GE(c.pages.size(), 2u) << dir;
            const std::string what = dir + " " + k.fill + (k.wrap ? " wrapping" : "");
            std::size_t wide = 0;
            for (const Page& p : c.pages) {
                std::vector<Drawn> fills = p.fills();
                std::sort(fills.begin(), fills.end(),
                          [](const Drawn& a, const Drawn& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
                // The spanning cell's fill apart, each column's cells top down.
                std::vector<const Drawn*> column[2];
                for (const Drawn& d : fills) {
                    if (std::abs(d.w - 100) < 1e-6) {
                        ++wide;
                        continue;
                    }
                    const bool narrow = std::abs(d.w - 40) < 1e-6;
                    ASSERT_TRUE(narrow || std::abs(d.w - 60) < 1e-6) << d.w;
                    column[narrow ? 0 : 1].push_back(&d);
                }
                ASSERT_FALSE(column[0].empty()) << what;
                ASSERT_EQ(column[0].size(), column[1].size()) << what;
                const double gap =
                    dir == "ltr" ? column[1][0]->x - column[0][0]->x : column[0][0]->x - column[1][0]->x;
                EXPECT_NEAR(gap, dir == "ltr" ? 40 : 60, 1e-6) << what;
                for (std::size_t r = 0; r < column[0].size(); ++r) {
                    const Drawn& a = *column[0][r];
                    const Drawn& b = *column[1][r];
                    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
                    EXPECT_NEAR(a.h, b.h, 1e-6) << what;
                    const bool same = vz::paint_eq(*a.fill, *b.fill);
                    if (k.paints != Paints::ByRow) {
                        EXPECT_EQ(same, k.paints == Paints::One) << what;
                    }
                    if (r + 1 == column[0].size()) continue;
                    const Drawn& below = *column[0][r + 1];
                    EXPECT_NEAR(a.x, below.x, 1e-6) << what;
                    EXPECT_NEAR(a.y + a.h, below.y, 1e-6) << what;
                    const bool by_row = k.paints == Paints::ByRow;
                    EXPECT_EQ(vz::paint_eq(*a.fill, *below.fill), !by_row) << what;
                    EXPECT_EQ(vz::paint_eq(*b.fill, *column[1][r + 1]->fill), !by_row) << what;
                    // By row: red in both cells of every other row.
                    if (by_row) {
                        EXPECT_NE(same, vz::paint_eq(*below.fill, *column[1][r + 1]->fill)) << what;
                    }
                }
            }
            EXPECT_EQ(wide, 1u) << what;
        }
    }
}

// Thicker lines are drawn later, on top.
TEST(Grid, ThickerLinesOnTop) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 200pt, margin: 10pt)\n"
        "#table(columns: 2, stroke: 1pt, table.hline(y: 1, stroke: 3pt), [a], [b], [c], [d])\n");
    ASSERT_TRUE(c.ok) << c.error;
    double last = 0;
    for (const Drawn& d : c.pages.at(0).shapes) {
        if (!d.stroke) continue;
        EXPECT_GE(d.stroke->thickness.to_pt(), last);
        last = d.stroke->thickness.to_pt();
    }
    EXPECT_DOUBLE_EQ(last, 3);
}

TEST(Grid, SubtractTrailingHeights) {
    using morla_layout::grid::subtract_trailing_heights;
    auto pt = [](double v) { return Abs::pt(v); };
    struct Case {
        std::vector<double> heights;
        double amount;
        std::vector<double> after;
        double answer;
    };
    const Case cases[] = {
        {{10, 20, 30}, 50, {10}, 0}, {{10, 20, 30}, 5, {10, 20, 25}, 25}, {{10, 20, 30}, 100, {}, 0},
        {{10, 20}, 0, {10, 20}, 0},  {{10, 20}, -5, {10, 20}, 0},
    };
    for (const Case& k : cases) {
        std::vector<Abs> h;
        for (double v : k.heights) h.push_back(pt(v));
        const Abs answer = subtract_trailing_heights(h, pt(k.amount));
        ASSERT_EQ(h.size(), k.after.size());
        for (std::size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i].to_pt(), k.after[i], 1e-9);
        EXPECT_NEAR(answer.to_pt(), k.answer, 1e-9);
    }
}

// Grids that users can write to hurt: each ends, cleanly, soon.
// The pages and the warnings, in their order, do not depend on the number
// of layout threads.
TEST(Grid, LayoutThreadsGiveTheLayoutOfOne) {
    std::string body =
        "#set page(width: 200pt, height: 160pt, margin: 10pt)\n"
        "#table(columns: (auto, auto, 1fr), table.header([*A*], [*B*], [*C*]),\n"
        "  table.cell(rowspan: 3)[span #text(font: \"NoSuchFamilyA\")[x]], [b], [c],\n";
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        body += "  [" + n + " #text(font: \"NoSuch" + n + "\")[w]], [item " + n + "], [" +
                (i % 4 ? "a longer note that wraps over lines" : "") + "],\n";
    }
    body += ")\n";
    Dumped runs[2];
    platform_memo::set_enabled(false);
    for (int i = 0; i < 2; ++i) {
        morla_layout::set_layout_threads(i == 0 ? 1 : 8);
        runs[i] = compile_dumped(body);
    }
    morla_layout::set_layout_threads(0);
    platform_memo::set_enabled(true);
    EXPECT_GT(runs[0].dump.size(), 1000u);
    EXPECT_GE(runs[0].warnings.size(), 2u);
    EXPECT_EQ(runs[0].dump, runs[1].dump);
    EXPECT_EQ(runs[0].warnings, runs[1].warnings);
}

// Cells answered from the cache, in a later pass or a later compile, are
// what laying them out again gives: cells that read the page or a counter
// counted after the table (their reads change from pass to pass), header
// cells repeated on every page, and cells whose warnings are replayed.
TEST(Grid, CachedCellsAreWhatAFreshLayoutGives) {
    std::string body =
        "#set page(width: 220pt, height: 180pt, margin: 10pt, numbering: \"1\")\n"
        "#let c = counter(\"rows\")\n"
        "#table(columns: (auto, 1fr, auto), table.header([*N*], [*Text*], [#context here().page()]),\n";
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        body += "  [" + n + "], [item " + n + (i % 3 ? " with a longer text that wraps" : "") + "], [" +
                (i % 5 == 0   ? "#context c.final().first()"
                 : i % 7 == 0 ? "#text(font: \"NoSuch\")[w]"
                              : n) +
                "],\n";
    }
    body += ")\n#for i in range(3) { c.step() }\n";
    Dumped runs[3];
    for (int i = 0; i < 3; ++i) {
        // Without caches, then twice with them: the second compile is
        // answered from the first one's entries.
        platform_memo::set_enabled(i != 0);
        runs[i] = compile_dumped(body);
    }
    platform_memo::set_enabled(true);
    EXPECT_GT(runs[0].dump.size(), 1000u);
    EXPECT_GE(runs[0].warnings.size(), 1u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(runs[0].dump, runs[i].dump);
        EXPECT_EQ(runs[0].warnings, runs[i].warnings);
    }
}

// A number cell in an auto column is placed in its row from its measuring
// layout where that layout read nothing of the width; where it did (aligned,
// relatively inset, a box) it is laid out again. Either way the text lands
// where it does in a cell boxed so that it is always laid out again.
TEST(Grid, MeasuredCellsPlaceAsTheirRowLayout) {
    const char* const setups[] = {
        "",
        "align: center,",
        "align: right,",
        "align: (x, y) => if calc.odd(y) { right } else { left },",
        "inset: 10%,",
        "inset: (x: 5%, y: 2pt),",
        "inset: 0pt,",
    };
    const auto table = [](const std::string& setup, bool boxed) {
        std::string body = "#table(columns: (auto, 1fr, auto), " + setup;
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i * i * 37);
            const std::string m = std::to_string(i) + "." + std::to_string(i % 10);
            body += boxed ? "[#box[" + n + "]], [x], [#box[" + m + "]]," : "[" + n + "], [x], [" + m + "],";
        }
        return body + ")\n";
    };
    for (const char* setup : setups) {
        const std::string page = "#set page(width: 240pt, height: 160pt, margin: 10pt)\n";
        const Compiled plain =
            compile(page + table(setup, false) + "#set align(center)\n" + table(setup, false));
        const Compiled boxed =
            compile(page + table(setup, true) + "#set align(center)\n" + table(setup, true));
        ASSERT_TRUE(plain.ok && boxed.ok) << setup;
        ASSERT_GT(plain.pages.size(), 2u) << setup;
        ASSERT_EQ(plain.pages.size(), boxed.pages.size()) << setup;
        for (std::size_t p = 0; p < plain.pages.size(); ++p) {
            const auto& a = plain.pages[p].runs;
            const auto& b = boxed.pages[p].runs;
            ASSERT_EQ(a.size(), b.size()) << setup << " page " << p;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].text, b[i].text) << setup;
                EXPECT_NEAR(a[i].x, b[i].x, 1e-6) << setup << " " << a[i].text;
                EXPECT_NEAR(a[i].y, b[i].y, 1e-6) << setup << " " << a[i].text;
            }
        }
    }
}

// What queries find of a table over pages and of figures nested in figures,
// and the pages they stand on: the introspector made from the pages gives
// each element where it was laid out and the elements inside each.
TEST(Grid, QueriesFindWhatIsInsideATableAndWhereItStands) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 120pt, margin: 10pt)\n"
        "#table(columns: 2, ..range(40).map(i => if calc.rem(i, 4) == 0 [*s#i*] else [c#i]))\n"
        "#figure([*a* #figure([*c*], caption: [x])], caption: [y])\n"
        "#context [T#query(selector(strong).within(table)).len()"
        " F#query(selector(strong).within(figure)).len()"
        " N#query(selector(figure).within(figure)).len() S#query(strong).len()"
        " P#query(selector(strong).within(table)).map(s => str(s.location().page())).join(\"-\")]\n");
    ASSERT_TRUE(c.ok) << c.error;
    for (const char* answer : {"T10", "F2", "N1", "S12", "P1-1-1-2-2-3-3-3-4-4"})
        EXPECT_TRUE(c.pages.back().has(answer)) << answer;
}

// A cell's own inset padding is laid out afresh while it is measured, but a
// padding inside it may be found in the cache from an earlier pass, and
// what that padding holds then says nothing of whether it read the width:
// its right-aligned text must still sit at the column's right.
TEST(Grid, AMeasuredCellWithACachedPaddingIsLaidOutInItsRow) {
    const std::string n = "#context query(<mark>).len()";
    const std::string right = "#pad(left: 2pt)[#align(right)[ab]]";
    const Compiled c = compile("#set page(width: 200pt, height: auto, margin: 10pt)\n"
                               "#table(columns: (auto, auto),\n"
                               "[" + right + " " + n + "], [1],\n"
                               "[" + n + " " + right + "], [2],\n"
                               "[" + right + "#pad(left: 2pt)[" + n + "]], [3],\n"
                               "[#pad(left: 2pt)[" + right + "] " + n + "], [4],\n"
                               "[" + right + right + "], [5],\n"
                               ")\n#metadata(1) <mark>\n#pagebreak()\n#metadata(1) <mark>\n");
    ASSERT_TRUE(c.ok);
    std::vector<double> xs;
    for (const auto& run : c.pages.at(0).runs) {
        if (run.text == "ab") xs.push_back(run.x);
    }
    ASSERT_EQ(xs.size(), 6u);
    for (double x : xs) EXPECT_NEAR(x, xs.front(), 1e-6);
}

// Each table's cells, realised one by one, see the show rules and the long
// set rules of their own table, though every table's styles are made at the
// same place of the same loop: what is cached by a style link is that
// link's.
TEST(Grid, CellsSeeTheRulesOfTheirOwnTable) {
    const Compiled c = compile(
        "#set page(width: 200pt, height: 400pt, margin: 10pt)\n"
        "#for i in range(40) {\n"
        "  set text(size: 8pt + calc.rem(i, 7) * 1pt, tracking: 0pt, spacing: 100%, baseline: 0pt,\n"
        "    weight: 400, style: \"normal\", stretch: 100%, hyphenate: false, kerning: true)\n"
        "  show \"x\": it => context [#i:#(text.size / 1pt)]\n"
        "  table(columns: 2, [x], [y #i])\n"
        "}\n");
    ASSERT_TRUE(c.ok) << c.error;
    const auto has = [&](const std::string& text) {
        for (const Page& p : c.pages)
            if (p.has(text)) return true;
        return false;
    };
    for (int i = 0; i < 40; ++i) {
        const std::string want = std::to_string(i) + ":" + std::to_string(8 + i % 7);
        EXPECT_TRUE(has(want)) << want;
        EXPECT_TRUE(has("y " + std::to_string(i))) << i;
    }
}

// An unbreakable block taller than the body runs past it whole: rows keep
// their natural height, the caption stands below the last one, and what
// follows goes to the next page, drawn over nothing.
TEST(Grid, UnbreakableBlocksTallerThanThePageKeepTheirRows) {
    const Compiled fig = compile(
        "#set page(width: 200pt, height: 300pt)\n"
        "#figure(table(columns: 2, ..range(80).map(i => ([Row #i], [x])).flatten()), caption: [The "
        "caption])\n"
        "After the figure.\n");
    ASSERT_TRUE(fig.ok) << fig.error;
    ASSERT_EQ(fig.pages.size(), 2u);
    const Page& first = fig.pages[0];
    double last_y = 0;
    for (int i = 0; i < 80; ++i) {
        const TextRun* row = first.find("Row " + std::to_string(i));
        ASSERT_NE(row, nullptr) << i;
        if (i > 0) EXPECT_GT(row->y - last_y, 10.0) << "row " << i << " has no height";
        last_y = row->y;
    }
    const TextRun* caption = first.find("The caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_GT(caption->y, last_y);
    EXPECT_FALSE(first.has("After"));
    EXPECT_TRUE(fig.pages[1].has("After the figure."));

    const Compiled nested = compile(
        "#set page(width: 200pt, height: 200pt)\n"
        "#block(breakable: false, fill: red)[Outer start\n"
        "#block(breakable: false, height: 300pt, fill: blue)[Inner]\nOuter end]\n"
        "After the blocks.\n");
    ASSERT_TRUE(nested.ok) << nested.error;
    ASSERT_EQ(nested.pages.size(), 2u);
    const std::vector<Drawn> fills = nested.pages[0].fills();
    ASSERT_EQ(fills.size(), 2u);
    // The outer fill reaches below the inner block and its last line.
    const TextRun* end = nested.pages[0].find("Outer end");
    ASSERT_NE(end, nullptr);
    EXPECT_GE(fills[0].y + fills[0].h, fills[1].y + fills[1].h);
    EXPECT_GE(fills[0].y + fills[0].h + 0.01, end->y);
    EXPECT_GT(end->y, fills[1].y + fills[1].h);
    EXPECT_TRUE(nested.pages[1].has("After the blocks."));

    // Floating, it starts at the top of the body rather than above it.
    for (const char* placement : {"auto", "bottom"}) {
        const Compiled floating = compile(
            "#set page(width: 200pt, height: 300pt, margin: 20pt)\nBefore.\n"
            "#figure(table(columns: 2, ..range(40).map(i => ([Row #i], [x])).flatten()), caption: [Cap], "
            "placement: " +
            std::string(placement) + ")\n");
        ASSERT_TRUE(floating.ok) << floating.error;
        const TextRun* row = nullptr;
        for (const Page& p : floating.pages)
            if (!row) row = p.find("Row 0");
        ASSERT_NE(row, nullptr);
        EXPECT_GT(row->y, 20.0) << placement;
    }
}

TEST(Grid, HostileGridsEnd) {
    const std::string nested = [] {
        std::string s = "x";
        for (int i = 0; i < 40; ++i) s = "#grid(columns: 2, [" + s + "], [y])";
        return s;
    }();
    const std::string cases[] = {
        "#grid(columns: 10000, [a])\n",
        "#table(columns: 2, rows: 2, table.cell(rowspan: 50)[a], [b])\n",
        "#grid(columns: 3, gutter: -200pt, [a], [b], [c], [d])\n",
        "#grid(columns: 3, gutter: 1e6pt, [a], [b], [c], [d])\n",
        "#grid(columns: (1fr, 1fr), row-gutter: 5pt, grid.cell(breakable: false, box(height: 2000pt)), [b], "
        "[c], "
        "[d])\n",
        "#grid(columns: 1, box(height: 3000pt), [after])\n",
        "#table(table.header(box(height: 2000pt)), [a], [b])\n",
        "#table(table.header([h]), table.footer(box(height: 900pt)), ..range(5).map(i => [#i]))\n",
        nested + "\n",
        "#grid()\n#table()\n#grid(columns: 3)\n",
        "#block(grid(rows: (1fr, 2fr), [a], [b]))\n#box(grid(rows: 1fr, [a]))\n",
        "#set page(height: auto)\n#grid(rows: (1fr, 20pt), [a], [b])\n",
        "#table(columns: 2, gutter: 3pt, table.cell(rowspan: 4, breakable: "
        "true)[#range(400).map(str).join(\" \")], "
        "..range(8).map(str))\n",
        // The widest spans a cell can be given, taken by the default cells
        // of empty positions.
        "#set table.cell(rowspan: 9223372036854775807, colspan: 9223372036854775807, breakable: false)\n"
        "#table(columns: 3, gutter: 2pt, table.cell(rowspan: 1, colspan: 1)[b], "
        "table.cell(rowspan: 1, colspan: 1, x: 1, y: 2)[c])\n",
    };
    for (const std::string& k : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Compiled c = compile(k);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << k;
        if (!c.ok) {
            EXPECT_FALSE(c.error.empty()) << k;
        }
    }
}

}  // namespace
