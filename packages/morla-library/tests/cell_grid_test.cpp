// The cell grid: its track assembly and queries, and the placement of cells,
// lines, headers and footers with their messages and limits.
#include "morla_library/layout/grid/cell_grid.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/grid/resolve.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace lg = morla_library::layout::grid;
namespace layout = morla_library::layout;
using lg::CellRequest;
using lg::RowGroupKind;

// ---- assembly and queries -----------------------------------------------------------

std::vector<lg::GridEntry> cells(std::size_t n) {
    // Makes `n` copies of a default cell, enough for tests that look at tracks and indexes and not
    // at what a cell contains.
    return std::vector<lg::GridEntry>(n, lg::GridEntry(lg::Cell{}));
}

layout::Sizing pt(double v) {
    return layout::Sizing::rel(layout::Rel::from_length(layout::Length::from_abs(layout::Abs::pt(v))));
}

// Assembles a grid from tracks and entries alone, passing empty values for the remaining
// arguments, so that the tests see just how the tracks are laid out.
lg::CellGrid assemble(std::vector<layout::Sizing> cols, std::vector<layout::Sizing> rows,
                      std::vector<layout::Sizing> cgut, std::vector<layout::Sizing> rgut,
                      std::vector<lg::GridEntry> entries) {
    return lg::assemble_cell_grid(cols, rows, cgut, rgut, {}, {}, {}, std::nullopt, std::move(entries));
}

TEST(CellGrid, TracksRepeatAndInterleaveGutter) {
    // The wanted sizes count gutter tracks too. n content tracks with gutter become 2n - 1, so
    // three columns give five. In the row with column gutter only, six entries in three columns
    // make two content rows, and the zero-sized gutter between them brings the row tracks to
    // three.
    struct Case {
        std::size_t cols, rows, cgut, rgut, entries;
        std::size_t want_cols, want_rows;
        bool gutter;
    } cases[] = {
        {0, 0, 0, 0, 3, 1, 3, false},  // no columns: one auto column
        {2, 0, 0, 0, 5, 2, 3, false},  // five entries in two columns: three rows
        {2, 4, 0, 0, 8, 2, 4, false},  // row tracks beyond the entries
        {3, 0, 1, 0, 6, 5, 3, true},   // column gutter only: zero row gutter tracks
        {3, 2, 1, 1, 6, 5, 3, true},
    };
    for (const Case& c : cases) {
        const lg::CellGrid g =
            assemble(std::vector<layout::Sizing>(c.cols, pt(10)), std::vector<layout::Sizing>(c.rows, pt(10)),
                     std::vector<layout::Sizing>(c.cgut, pt(5)), std::vector<layout::Sizing>(c.rgut, pt(5)),
                     cells(c.entries));
        EXPECT_EQ(g.cols.size(), c.want_cols) << c.cols;
        EXPECT_EQ(g.rows.size(), c.want_rows) << c.cols;
        EXPECT_EQ(g.has_gutter, c.gutter);
    }
    // Six entries in two columns need three content rows. Gutter was given for the columns alone,
    // yet the rows are interleaved as well, so `rows[1]` is a gutter track of zero size.
    const lg::CellGrid g = assemble({pt(1), pt(2)}, {}, {pt(5)}, {}, cells(6));
    EXPECT_TRUE(g.cols[0] == pt(1) && g.cols[1] == pt(5) && g.cols[2] == pt(2));
    EXPECT_TRUE(g.rows[1] == layout::Sizing::rel(layout::Rel()));
    EXPECT_TRUE(assemble({}, {}, {}, {}, cells(1)).cols[0].is_auto());
}

// The tracks as kept equal the tracks spelled out one by one: every content
// track, each followed by its gutter track, the last gutter dropped.
TEST(CellGrid, TrackListsAreTheTracksSpelledOut) {
    using layout::Sizing;
    // The plain model that `TrackList` is compared with. An index past the end of a list takes its
    // last track: with three tracks and a count of 7, indexes 2 to 6 are all the third one. An
    // empty list means automatic content tracks and zero-sized gutter.
    const auto spelled = [](const std::vector<Sizing>& tracks, const std::vector<Sizing>& gutter,
                            std::size_t count, bool has_gutter) {
        std::vector<Sizing> out;
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(tracks.empty() ? Sizing::auto_() : tracks[std::min(i, tracks.size() - 1)]);
            if (has_gutter)
                out.push_back(gutter.empty() ? Sizing::rel(layout::Rel())
                                             : gutter[std::min(i, gutter.size() - 1)]);
        }
        // Gutter lies between tracks, so the one after the last track goes. The emptiness check
        // covers a count of 0, where `pop_back` on an empty vector would be undefined.
        if (has_gutter && !out.empty()) out.pop_back();
        return out;
    };
    // Lists of zero, one, three and five tracks meet counts from 0 to 7, so a list is at times
    // shorter and at times longer than the count, for tracks and gutter independently.
    const std::vector<std::vector<Sizing>> lists = {{},
                                                    {pt(1)},
                                                    {pt(1), Sizing::auto_(), Sizing::fr(layout::Fr(2))},
                                                    {pt(2), pt(3), pt(4), pt(5), pt(6)}};
    for (const auto& tracks : lists) {
        for (const auto& gutter : lists) {
            for (std::size_t count : {0u, 1u, 2u, 3u, 7u}) {
                for (bool has_gutter : {false, true}) {
                    const lg::TrackList kept(tracks, gutter, count, has_gutter);
                    const std::vector<Sizing> want = spelled(tracks, gutter, count, has_gutter);
                    // The size must match before the loop runs, because the loop indexes `kept` up
                    // to the wanted size.
                    ASSERT_EQ(kept.size(), want.size())
                        << tracks.size() << " " << gutter.size() << " " << count;
                    for (std::size_t i = 0; i < want.size(); ++i)
                        EXPECT_TRUE(kept[i] == want[i]) << tracks.size() << " " << gutter.size() << " " << i;
                }
            }
        }
    }
}

// A cell's spans and its breakable flag share their words: each keeps its
// value beside the other at the widest spans a cell can be given.
TEST(CellGrid, CellsKeepTheirWidestSpansBesideTheirFlag) {
    // The largest signed 64-bit value needs 63 bits, which leaves a single bit of a 64-bit word
    // for the flag. One below it and 2^24 check that other bit patterns survive as well.
    const std::uint64_t widest = std::numeric_limits<std::int64_t>::max();
    for (const std::uint64_t span : {std::uint64_t{1}, std::uint64_t{1} << 24, widest - 1, widest}) {
        for (const bool breakable : {true, false}) {
            lg::Cell c;
            // The flag is set before the spans, so that each write of a span has a chance to
            // disturb it.
            c.breakable = breakable;
            c.rowspan = span;
            c.colspan = span;
            EXPECT_EQ(c.rowspan, span);
            EXPECT_EQ(c.colspan, span);
            EXPECT_EQ(c.breakable, breakable);
            // Going back from a wide span to 1 clears many bits at once, and the flag must still
            // stay as it was.
            c.rowspan = 1;
            EXPECT_EQ(c.breakable, breakable);
        }
    }
}

TEST(CellGrid, QueriesWithGutter) {
    // Three columns with gutter; entry 5 merged into 4 (column 1, row 1).
    std::vector<lg::GridEntry> e = cells(9);
    // Entries are stored row by row without gutter. Index 5 is column 2, row 1, and `Merged` holds
    // the index of the cell that covers it: 4, which is column 1, row 1.
    e[5] = lg::Merged{4};
    const lg::CellGrid g = assemble({pt(1), pt(1), pt(1)}, {}, {pt(1)}, {pt(1)}, std::move(e));
    ASSERT_EQ(g.cols.size(), 5u);
    // Queries take track positions, gutter included. Track column 1 is gutter and has no entry,
    // hence the null pointer. Track (4, 2) halves to content column 2, row 1, and 1 * 3 + 2 is
    // entry 5.
    EXPECT_EQ(g.entry_at(1, 0), nullptr);
    EXPECT_EQ(g.entry_at(4, 2), &g.entries[5]);
    // The answer is in track positions again: the merged entry leads to entry 4 at content (1, 1),
    // which is track (2, 2).
    EXPECT_EQ(g.origin_of(4, 2), (lg::TrackPos{2, 2}));
    EXPECT_EQ(g.origin_of(0, 0), (lg::TrackPos{0, 0}));
    EXPECT_EQ(g.origin_of(1, 0), std::nullopt);
    // The gutter between columns 1 and 2 of row 1 lies inside the merged cell.
    EXPECT_EQ(g.spanning_origin_of(3, 2), (lg::TrackPos{2, 2}));
    // This gutter lies between columns 0 and 1 of the same row, which belong to different cells,
    // so nothing spans it.
    EXPECT_EQ(g.spanning_origin_of(1, 2), std::nullopt);
    // Outside the tracks is a broken invariant.
    EXPECT_ANY_THROW((void)g.entry_at(5, 0));
}

// ---- placement ------------------------------------------------------------------------

// A child of a test grid.
struct Child {
    // `Header` and `Footer` open a group and `End` closes it, so each of them needs an `End` later
    // in the list. The request is read for `Cell` alone.
    enum Kind { Cell, HLine, VLine, Header, Footer, End } kind = Cell;
    CellRequest req{};
};
// An empty `x` or `y` leaves that coordinate to automatic placement; spans default to a single
// track.
Child cell(std::optional<std::uint64_t> x = {}, std::optional<std::uint64_t> y = {},
           std::uint64_t colspan = 1, std::uint64_t rowspan = 1) {
    return Child{Child::Cell, CellRequest{x, y, colspan, rowspan}};
}
const Child hline{Child::HLine};
const Child vline{Child::VLine};
const Child header{Child::Header};
const Child footer{Child::Footer};
const Child end{Child::End};

// The grid's positions row by row ('a', 'b', … for the given cells in
// position order, '-' for merged, '.' for default cells, '|' between rows)
// with the header and footer rows, or the error; and the rows or columns of
// the lines. Default cells are told apart by not being breakable.
struct Result {
    // Either the drawn grid or a text starting with "error: ", so tests compare both through the
    // same field.
    std::string grid;
    // Horizontal lines come first, then vertical ones; the tests place one line at a time, so the
    // two are not confused.
    std::vector<std::size_t> lines;
};

// Feeds the children to the builder in order, since each step depends on where the earlier ones
// left the cursor and the open group. The first failure ends the run and becomes the result.
Result place(std::size_t c, std::vector<Child> children, std::size_t row_tracks = 0) {
    lg::CellGridBuilder b(c, children.size());
    auto fail = [](const auto& r) { return Result{"error: " + std::string(r.error().message().view()), {}}; };
    for (const Child& ch : children) {
        switch (ch.kind) {
            case Child::Cell: {
                // Placing a cell takes two steps that can fail separately: `position` finds the
                // index for the request, then `store` puts the cell there and claims the positions
                // of its spans.
                auto at = b.position(ch.req);
                if (at.is_err()) return fail(at);
                auto r = b.store(at.value(), ch.req, lg::Cell{});
                if (r.is_err()) return fail(r);
                break;
            }
            case Child::HLine: {
                lg::Line l;
                // The row is asked for at this moment, so it reflects the cells placed before the
                // line and not those after it.
                l.index = b.auto_hline_row();
                b.push_hline(l, true);
                break;
            }
            case Child::VLine: {
                lg::Line l;
                l.index = b.auto_vline_col();
                b.push_vline(l);
                break;
            }
            case Child::Header:
            case Child::Footer: {
                auto r = b.open_group(ch.kind == Child::Header ? RowGroupKind::Header : RowGroupKind::Footer,
                                      true, 1);
                if (r.is_err()) return fail(r);
                break;
            }
            case Child::End: {
                // Closing a group may have to create cells: an empty header still takes a row,
                // which shows as ".." in the cases below. The callback supplies those cells.
                auto r = b.close_group(
                    [](std::size_t, std::size_t) -> morla_library::diag::HintedResult<lg::Cell> {
                        lg::Cell d;
                        d.breakable = false;  // marks a default cell
                        return d;
                    });
                if (r.is_err()) return fail(r);
                break;
            }
        }
    }
    // Fills what is still open, both the gaps in rows already begun and the rows up to
    // `row_tracks`. With 0 tracks, three cells in two columns still get a fourth entry.
    auto entries =
        b.complete(row_tracks, [](std::size_t, std::size_t) -> morla_library::diag::HintedResult<lg::Cell> {
            lg::Cell d;
            d.breakable = false;
            return d;
        });
    if (entries.is_err()) return fail(entries);
    // Given cells are named in position order.
    std::string out;
    // Letters follow the position in the grid, not the order of the children, so a cell placed
    // early in a late row gets a late letter.
    char next = 'a';
    for (std::size_t i = 0; i < entries.value().size(); ++i) {
        // Entries run row by row over `c` columns, so each multiple of `c` starts a new row; the
        // check for `i > 0` avoids a bar in front.
        if (i > 0 && i % c == 0) out += '|';
        const auto& e = entries.value()[i];
        if (std::holds_alternative<lg::Merged>(e)) {
            out += '-';
        } else if (!std::get<lg::Cell>(e).breakable) {
            out += '.';
        } else {
            out += next++;
        }
    }
    Result res{out, {}};
    for (const auto& l : b.pending_hlines()) res.lines.push_back(l.index);
    for (const auto& l : b.pending_vlines()) res.lines.push_back(l.index);
    std::string hs;
    // Ranges exclude their end: "h0-1" is a header of just row 0. They are still the builder's own
    // content rows, before any gutter is counted in.
    for (const auto& h : b.headers())
        hs += " h" + std::to_string(h.inner.start) + "-" + std::to_string(h.inner.end);
    if (b.footer()) hs += " f" + std::to_string(b.footer()->start) + "-" + std::to_string(b.footer()->end);
    res.grid += hs;
    return res;
}

TEST(CellGridPlacement, Cells) {
    // In the rowspan case the first cell takes column 0 of rows 0 and 1, so after "b" the cursor
    // finds (0, 1) taken and moves on to (1, 1), giving "ab|-c". In the case with only `x`, "b"
    // goes to column 1 without moving the cursor, and the next automatic cell then steps over it.
    // A cell with only `y` takes the first column of row 5, and the rows between are filled with
    // default cells.
    struct Case {
        const char* what;
        std::size_t c;
        std::vector<Child> children;
        std::size_t row_tracks;
        const char* want;
    } cases[] = {
        {"three children in two columns", 2, {cell(), cell(), cell()}, 0, "ab|c."},
        {"no columns: one per row", 1, {cell(), cell()}, 0, "a|b"},
        {"a full-width span moves the cursor", 3, {cell({}, {}, 3), cell()}, 0, "a--|b.."},
        {"past both rows of a full-width span", 3, {cell({}, {}, 3, 2), cell()}, 0, "a--|---|b.."},
        {"rowspan is skipped", 2, {cell({}, {}, 1, 2), cell(), cell()}, 0, "ab|-c"},
        {"only x: first free row, cursor stays", 2, {cell(), cell(1), cell()}, 0, "ab|c."},
        {"only y far below", 2, {cell(), cell(), cell(), cell({}, 5)}, 0, "ab|c.|..|..|..|d."},
        {"row tracks add default cells", 2, {cell(), cell()}, 4, "ab|..|..|.."},
    };
    for (const Case& c : cases) EXPECT_EQ(place(c.c, c.children, c.row_tracks).grid, c.want) << c.what;
}

TEST(CellGridPlacement, Errors) {
    // Each case stops at its last child or the one before its `End`. A colspan of 2 from column 1
    // would need column 2 of a grid that has 0 and 1. A rowspan of the largest 64-bit value must
    // be caught before it is added to a position, as the sum would wrap around. A footer cell in
    // row 1 claims that row, so a later cell covering rows 0 to 2 conflicts with it.
    struct Case {
        std::size_t c;
        std::vector<Child> children;
        const char* want;
    } cases[] = {
        {2, {cell(2)}, "error: cell could not be placed at invalid column 2"},
        {2, {cell(1, {}, 2)}, "error: cell's colspan would cause it to exceed the available column(s)"},
        {2, {cell(0, 0), cell(0, 0)}, "error: attempted to place a second cell at column 0, row 0"},
        {2,
         {cell(0, 1), cell(0, 0, 1, 2)},
         "error: cell would span a previously placed cell at column 0, row 1"},
        {2, {cell(), cell(), cell({}, 0)}, "error: cell could not be placed in row 0 because it was full"},
        {2, {cell(0, 0, 1, UINT64_MAX)}, "error: cell would span an exceedingly large position"},
        // Positions are limited, so that a far cell cannot allocate billions.
        {1, {cell(0, 1000000000000)}, "error: cell position too large"},
        {1, {cell({}, {}, 1, 1u << 21)}, "error: cell position too large"},
        {2, {footer, cell(), end, footer, end}, "error: cannot have more than one footer"},
        {2,
         {cell(), header, cell({}, 0), end},
         "error: cell would cause header to expand to non-empty row 0"},
        {2, {header, cell(), end, cell(0, 0)}, "error: cell would conflict with header also spanning row 0"},
        {2,
         {footer, cell({}, 1), end, cell(0, 0, 1, 3)},
         "error: cell would conflict with footer also spanning row 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(place(c.c, c.children).grid, c.want);
    // Too many rows for the position limit.
    EXPECT_EQ(place(65536, {}, 65536).grid, "error: too many rows were specified");
}

// Covers how groups and the automatic cursor act on each other, which depends on whether the cells
// in a group were placed automatically or with explicit coordinates.
TEST(CellGridPlacement, HeadersAndFooters) {
    // A header is kept apart from the cells around it: after one cell it starts on row 1, and the
    // cell after it goes to row 2 though column 1 of row 1 is free. A rowspan of 2 inside makes
    // the header two rows tall. The footer at row 1 with cells below it is accepted here; that a
    // footer ends at the last row is checked later, by `finish_headers_and_footer`.
    struct Case {
        const char* what;
        std::vector<Child> children;
        const char* want;
    } cases[] = {
        {"a header, then cells", {header, cell(), cell(), end, cell(), cell()}, "ab|cd h0-1"},
        {"a header after one cell starts below it", {cell(), header, cell(), end, cell()}, "a.|b.|c. h1-2"},
        {"explicit header cells leave the cursor",
         {header, cell(0, 0), cell(1, 0), end, cell()},
         "ab|c. h0-1"},
        {"an empty header takes a row", {header, end, cell()}, "..|a. h0-1"},
        {"after a footer of automatic cells", {footer, cell(), end, cell()}, "a.|b. f0-1"},
        {"an explicit footer row is skipped",
         {cell(), cell(), footer, cell({}, 1), end, cell(), cell()},
         "ab|c.|de f1-2"},
        {"a tall header cell", {header, cell({}, {}, 1, 2), end, cell()}, "a.|-.|b. h0-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(place(2, c.children).grid, c.want) << c.what;
}

TEST(CellGridPlacement, AutomaticLines) {
    // An automatic horizontal line goes below the rows in use. With no cells that is row 0; three
    // cells in two columns reach into row 1, so the line is at 2.
    EXPECT_EQ(place(2, {hline}).lines, (std::vector<std::size_t>{0}));
    EXPECT_EQ(place(2, {cell(), cell(), cell(), hline}).lines, (std::vector<std::size_t>{2}));
    EXPECT_EQ(place(2, {cell(), cell(), hline}).lines, (std::vector<std::size_t>{1}));
    // An automatic vertical line follows the last placed cell. After a full row of three it is at
    // 3, the right edge, and does not wrap to column 0 of the next row.
    EXPECT_EQ(place(3, {cell(), vline}).lines, (std::vector<std::size_t>{1}));
    EXPECT_EQ(place(3, {cell(), cell(), cell(), vline}).lines, (std::vector<std::size_t>{3}));
    // A line at the top of a header moves to the header's first row.
    EXPECT_EQ(place(2, {cell(), header, hline, cell(), end}).lines, (std::vector<std::size_t>{1}));
}

// ---- finishing ------------------------------------------------------------------------

lg::Repeatable<lg::Header> hdr(std::size_t start, std::size_t end, std::uint32_t level = 1) {
    // Makes a repeating header over the rows from `start` up to but not including `end`.
    return {lg::Header{start, end, level, false}, true};
}

// Each header as "start-end" with "*" when short-lived, then the footer.
std::string finished(std::vector<lg::Repeatable<lg::Header>> hs, bool gutter, std::optional<lg::Footer> f,
                     std::size_t rows, bool cells = true) {
    // The headers are changed in place, being sorted, widened and marked, while the footer comes
    // back as the result. The text is therefore built from `hs` after the call, and `hs` is a copy
    // so that the caller's list stays as it was.
    auto r = lg::finish_headers_and_footer(hs, gutter, f, true, rows, cells);
    if (r.is_err()) return "error: " + std::string(r.error().message().view());
    std::string out;
    auto range = [&](std::size_t a, std::size_t b) {
        out += std::to_string(a);
        out += '-';
        out += std::to_string(b);
    };
    for (const auto& h : hs) {
        range(h.inner.start, h.inner.end);
        out += h.inner.short_lived ? "* " : " ";
    }
    if (r.value()) {
        out += 'f';
        range(r.value()->inner.start, r.value()->inner.end);
        if (r.value()->repeated) out += " repeats";
    }
    return out;
}

TEST(CellGridFinish, HeadersAndFooter) {
    // Headers may arrive in any order and leave sorted by their first row.
    EXPECT_EQ(finished({hdr(4, 5), hdr(0, 1)}, false, {}, 6), "0-1 4-5 ");
    // A header directly followed by another of the same level, or of a lower level number as in
    // the next check, is short-lived. With level 1 followed by level 2 the second is nested under
    // the first, and both stay.
    EXPECT_EQ(finished({hdr(0, 1), hdr(1, 2)}, false, {}, 3), "0-1* 1-2 ");
    EXPECT_EQ(finished({hdr(0, 1, 2), hdr(1, 2, 1)}, false, {}, 3), "0-1* 1-2 ");
    EXPECT_EQ(finished({hdr(0, 1, 1), hdr(1, 2, 2)}, false, {}, 3), "0-1 1-2 ");
    // No row is left below this header, so it is short-lived as well.
    EXPECT_EQ(finished({hdr(2, 3)}, false, {}, 3), "2-3* ");
    // Gutter: a header takes the gutter below it, except at the end.
    EXPECT_EQ(finished({hdr(0, 1)}, true, {}, 3), "0-2 ");
    // Rows are turned into tracks here. Header 2-3 would become 4-6 with the gutter below it, but
    // three rows with gutter have five tracks, so it ends at 5.
    EXPECT_EQ(finished({hdr(2, 3)}, true, {}, 3), "4-5* ");
    // A footer takes the gutter above it: row 2 is track 4, and the range starts at 3. In the next
    // check a header ends right before the footer and already holds track 3, so the footer starts
    // at 4 and the ranges do not overlap.
    EXPECT_EQ(finished({}, true, lg::Footer{2, 3, 1}, 3), "f3-5 repeats");
    EXPECT_EQ(finished({hdr(1, 2)}, true, lg::Footer{2, 3, 1}, 3), "2-4* f4-5 repeats");
    EXPECT_EQ(finished({}, false, lg::Footer{1, 2, 1}, 3), "error: footer must end at the last row");
    // The last argument is false here, and the footer no longer repeats, unlike in the checks
    // above.
    EXPECT_EQ(finished({hdr(0, 1)}, false, lg::Footer{1, 2, 1}, 2, false), "0-1* f1-2");
}

TEST(CellGridFinish, BreakableDefault) {
    const std::vector<layout::Sizing> fixed{pt(10), pt(10)};
    const std::vector<layout::Sizing> autos{layout::Sizing::auto_()};
    // The cell covers rows 0 and 1, both fixed, but also the automatic gutter between them, and
    // that alone makes it breakable. Without gutter, or with a rowspan of 1 that does not reach
    // the gutter, it is not.
    EXPECT_TRUE(lg::cell_breakable_default(0, 2, fixed, autos));
    EXPECT_FALSE(lg::cell_breakable_default(0, 2, fixed, {}));
    EXPECT_FALSE(lg::cell_breakable_default(0, 1, fixed, autos));
    // Rows without any track given are automatic, so the cell is breakable. In the next check row
    // 9 lies past the two tracks listed and takes the last one, which is automatic.
    EXPECT_TRUE(lg::cell_breakable_default(5, 1, {}, {}));
    EXPECT_TRUE(
        lg::cell_breakable_default(9, 1, std::vector<layout::Sizing>{pt(1), layout::Sizing::auto_()}, {}));
}

// ---- lines ------------------------------------------------------------------------

lg::Line line_at(std::size_t index, lg::LinePosition pos = lg::LinePosition::Before) {
    lg::Line l;
    l.index = index;
    l.position = pos;
    return l;
}

// Where one horizontal line is filed in a grid of three rows: "index" or
// "index after", or the error.
std::string filed(lg::Line l, bool gutter) {
    auto r = lg::place_grid_lines({l}, {}, gutter, 2, 3);
    if (r.is_err()) return "error: " + std::string(r.error().error.message().view());
    const auto& h = r.value().hlines;
    // The lists reach just as far as the last index that has a line. With a single line given, the
    // last list is therefore the one that holds it.
    const std::size_t at = h.size() - 1;
    return std::to_string(at) + (h[at][0].position == lg::LinePosition::After ? " after" : "");
}

TEST(CellGridLines, Placement) {
    using P = lg::LinePosition;
    EXPECT_EQ(filed(line_at(3), false), "3");
    // Without gutter, after row 1 and before row 2 are the same place, so the line is filed under
    // 2 as a line before it. With gutter the two are apart, and the line stays at 1 with its side
    // kept.
    EXPECT_EQ(filed(line_at(1, P::After), false), "2");
    EXPECT_EQ(filed(line_at(1, P::After), true), "1 after");
    // Row 2 is the last of three and has no gutter below it, so the line moves to the bottom
    // border, index 3, even in a grid with gutter.
    EXPECT_EQ(filed(line_at(2, P::After), true), "3");
    EXPECT_EQ(filed(line_at(4), false), "error: cannot place horizontal line at invalid row 4");
    // Index 3 is the bottom border, with no row that a line could come after. The same index with
    // the other side is accepted in the first check.
    EXPECT_EQ(filed(line_at(3, P::After), false),
              "error: cannot place horizontal line at the 'bottom' position of the bottom border (y = 3)");
    // Vertical lines come after the horizontal ones; indexes without lines
    // hold empty lists.
    auto r = lg::place_grid_lines({line_at(1)}, {line_at(5)}, false, 2, 3);
    ASSERT_TRUE(r.is_err());
    // The flag tells which of the two lists the refused line came from. The horizontal line here
    // is valid, so the error can concern the vertical one.
    EXPECT_TRUE(r.error().vertical);
    EXPECT_EQ(r.error().error.message().view(), "cannot place vertical line at invalid column 5");
    // The lines come unsorted: rows 2 and 0 give three lists with an empty one between. The
    // vertical line after column 2, the last of three, moves to the right border at index 3, which
    // makes four lists.
    auto ok = lg::place_grid_lines({line_at(2), line_at(0)}, {line_at(2, P::After)}, true, 3, 3);
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value().hlines.size(), 3u);
    EXPECT_TRUE(ok.value().hlines[1].empty());
    EXPECT_EQ(ok.value().vlines.size(), 4u);
}

// ---- a grid element ------------------------------------------------------------------

// The grid's entries as in `place` ('.' default cells, '-' merged, 'x' given
// cells), or the first error.
std::string resolved(native_test::ArgsBuilder args) {
    namespace fnd = morla_library::foundations;
    const fnd::content::Content g =
        element_test::built(fnd::content::element_of<lg::GridElem>(), std::move(args));
    element_test::TestEngine t;
    const fnd::styles::StyleChain none;
    auto r = lg::grid_to_cellgrid(g.as<lg::GridElem>(), g.span(), t.engine, none);
    if (r.is_err()) return "error: " + r.error()[0].message.to_string();
    const lg::CellGrid& cg = r.value();
    std::string out;
    // Entries exist for content positions and not for gutter, so rows are split by the content
    // columns.
    const std::size_t c = cg.content_cols();
    for (std::size_t i = 0; i < cg.entries.size(); ++i) {
        if (i > 0 && i % c == 0) out += '|';
        // A default cell is told by its empty body. A cell given with empty content would be drawn
        // as '.' too, which is why the tests pass text.
        const auto* cell = std::get_if<lg::Cell>(&cg.entries[i]);
        out +=
            !cell ? '-'
            : fnd::content::content_equals(cell->body.as<lg::GridCell>().body, fnd::content::Content::empty())
                ? '.'
                : 'x';
    }
    return out;
}

TEST(GridToCellGrid, ChildrenBecomeTheCellGrid) {
    using native_test::ArgsBuilder;
    using native_test::I;
    using native_test::S;
    // Three children in two columns leave one gap, which gets a default cell. In the next check
    // two row tracks without children still yield two rows of one automatic column.
    EXPECT_EQ(resolved(ArgsBuilder().named("columns", I(2)).pos(S("a")).pos(S("b")).pos(S("c"))), "xx|x.");
    EXPECT_EQ(resolved(ArgsBuilder().named("rows", I(2))), ".|.");
    namespace fnd = morla_library::foundations;
    auto elem = [](const fnd::content::ElementRecord& e, ArgsBuilder a) {
        return fnd::Value::from_content(element_test::built(e, std::move(a)));
    };
    const fnd::Value header = elem(fnd::content::element_of<lg::GridHeader>(), ArgsBuilder().pos(S("h")));
    // The header takes a row of its own: "b" does not fill the free column beside "a" but starts
    // below the header, which leaves a gap in each row.
    EXPECT_EQ(resolved(ArgsBuilder().named("columns", I(2)).pos(S("a")).pos(header).pos(S("b"))), "x.|x.|x.");
    const fnd::Value far =
        elem(fnd::content::element_of<lg::GridCell>(), ArgsBuilder().pos(S("a")).named("x", I(2)));
    EXPECT_EQ(resolved(ArgsBuilder().named("columns", I(2)).pos(far)),
              "error: cell could not be placed at invalid column 2");
    // Huge positions and track counts are refused before anything is allocated.
    const fnd::Value deep = elem(fnd::content::element_of<lg::GridCell>(),
                                 ArgsBuilder().pos(S("a")).named("y", I(1000000000000)));
    EXPECT_EQ(resolved(ArgsBuilder().pos(deep)), "error: cell position too large");
    EXPECT_EQ(resolved(ArgsBuilder().named("columns", I(65536)).named("rows", I(65536))),
              "error: too many rows were specified");
    const fnd::Value line = elem(fnd::content::element_of<lg::GridHLine>(), ArgsBuilder().named("y", I(5)));
    EXPECT_EQ(resolved(ArgsBuilder().pos(line)), "error: cannot place horizontal line at invalid row 5");
}

// The first cell of a one-column grid of one child, after resolution: the
// fields written back into it, or the error.
std::string first_cell(native_test::ArgsBuilder grid_args, native_test::ArgsBuilder cell_args) {
    namespace fnd = morla_library::foundations;
    const fnd::Value cell = fnd::Value::from_content(element_test::built(
        fnd::content::element_of<lg::GridCell>(), std::move(cell_args.pos(native_test::S("a")))));
    const fnd::content::Content g =
        element_test::built(fnd::content::element_of<lg::GridElem>(), std::move(grid_args.pos(cell)));
    element_test::TestEngine t;
    const fnd::styles::StyleChain none;
    auto r = lg::grid_to_cellgrid(g.as<lg::GridElem>(), g.span(), t.engine, none);
    if (r.is_err()) return "error: " + r.error()[0].message.to_string();
    const lg::Cell& c = std::get<lg::Cell>(r.value().entries[0]);
    std::string out;
    for (const char* f : {"fill", "align", "inset"}) {
        out += f;
        out += ": ";
        out += native_test::flat(element_test::field(c.body, f));
        out += "; ";
    }
    out += "stroke overridden:";
    // The four digits stand for left, top, right and bottom, in that order.
    for (bool b : {c.stroke_overridden().left, c.stroke_overridden().top, c.stroke_overridden().right,
                   c.stroke_overridden().bottom}) {
        out += b ? " 1" : " 0";
    }
    // Only the top side is reported, as it is the one that the tests below set or remove.
    out += c.stroke().top ? " top" : " no top";
    return out;
}

TEST(GridToCellGrid, CellPropertiesFromCellAndGrid) {
    using native_test::ArgsBuilder;
    namespace fnd = morla_library::foundations;
    auto pt = [](double v) { return fnd::Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); };
    auto align = [](layout::Alignment a) { return fnd::value_from_dynamic(a); };
    const fnd::Value blue = fnd::Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {0, 0, 1, 1}));
    // An explicit `none` on the cell counts as a value and wins over the grid's blue; it is not
    // read as "not set".
    EXPECT_EQ(first_cell(ArgsBuilder().named("fill", blue), ArgsBuilder().named("fill", fnd::Value::none())),
              "fill: none; align: auto; inset: (:); stroke overridden: 0 0 0 0 no top");
    // Properties are merged by part. The grid gives the horizontal alignment and the cell the
    // vertical one, so both survive as "left + bottom". The cell's inset for `x` replaces left and
    // right by 2pt, while top and bottom keep the grid's 5pt.
    EXPECT_EQ(first_cell(ArgsBuilder()
                             .named("align", align(layout::Alignment::horizontal(layout::HAlignment::Left)))
                             .named("inset", pt(5)),
                         ArgsBuilder()
                             .named("align", align(layout::Alignment::vertical(layout::VAlignment::Bottom)))
                             .named("inset", native_test::Dict({{"x", pt(2)}}))),
              "fill: none; align: left + bottom; inset: (left: 0% + 2pt, top: 0% + 5pt, right: 0% + 2pt, "
              "bottom: 0% + "
              "5pt); stroke overridden: 0 0 0 0 no top");
    // Setting the top side to `none` removes the stroke there but does not mark the side as
    // overridden, so the digits stay 0.
    EXPECT_EQ(first_cell(ArgsBuilder().named("stroke", pt(1)),
                         ArgsBuilder().named("stroke", native_test::Dict({{"top", fnd::Value::none()}}))),
              "fill: none; align: auto; inset: (:); stroke overridden: 0 0 0 0 no top");
    // A plain stroke on the cell applies to all four sides, and each is marked as overridden
    // though the grid gives a stroke too.
    EXPECT_EQ(first_cell(ArgsBuilder().named("stroke", blue), ArgsBuilder().named("stroke", pt(2))),
              "fill: none; align: auto; inset: (:); stroke overridden: 1 1 1 1 top");
}

// ---- tables, preparation and stroke resolution ---------------------------------------

namespace fnd = morla_library::foundations;
namespace tb = morla_library::model::table;
using fnd::content::Content;
using fnd::content::element_of;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;

fnd::Value elem_value(const fnd::content::ElementRecord& e, ArgsBuilder a) {
    return fnd::Value::from_content(element_test::built(e, std::move(a)));
}

// A length relative to the font size, with no absolute part. It gets a definite value only when
// resolved against a text size.
fnd::Value em(double v) { return fnd::Value::from_length(layout::Length{layout::Abs(), layout::Em(v)}); }

// Turns the kind stored in a table cell into a short text, with "auto" for a cell that has none.
// Rows and both directions get a suffix; any other scope is left out of the text.
std::string role(const Content& body) {
    const std::optional<tb::TableCellRole>& k = body.as<tb::TableCell>().kind;
    if (!k) return "auto";
    switch (k->kind) {
        case tb::TableCellKind::Header:
            return "header" + std::to_string(k->level) +
                   (k->scope == tb::TableHeaderScope::Row    ? "/row"
                    : k->scope == tb::TableHeaderScope::Both ? "/both"
                                                             : "");
        case tb::TableCellKind::Footer:
            return "footer";
        case tb::TableCellKind::Data:
            return "data";
    }
    return "?";
}

// The roles of the cells of a table's cell grid, in grid order.
std::string roles_of(const lg::CellGrid& g) {
    std::string roles;
    for (const lg::GridEntry& entry : g.entries) roles += role(std::get<lg::Cell>(entry).body) + " ";
    return roles;
}

// Walks through the sections of a two-column table, each with a single cell, so each row also ends
// in a gap.
TEST(TableToCellGrid, CellsGetTheRoleOfTheirSection) {
    const fnd::Value header =
        elem_value(element_of<tb::TableHeader>(), ArgsBuilder().named("level", I(2)).pos(S("h")));
    // Has no children and no level. It still takes a row whose first cell is given the role, and
    // its level comes out as 1.
    const fnd::Value empty_header = elem_value(element_of<tb::TableHeader>(), ArgsBuilder());
    const fnd::Value footer = elem_value(element_of<tb::TableFooter>(), ArgsBuilder().pos(S("f")));
    const Content t = element_test::built(
        element_of<tb::TableElem>(),
        ArgsBuilder().named("columns", I(2)).pos(header).pos(S("a")).pos(empty_header).pos(footer));
    element_test::TestEngine e;
    const fnd::styles::StyleChain none;
    auto r = lg::table_to_cellgrid(t.as<tb::TableElem>(), t.span(), e.engine, none);
    ASSERT_TRUE(r.is_ok()) << r.error()[0].message.view();
    // Cells that only fill gaps keep whatever role their own fields give.
    EXPECT_EQ(roles_of(r.value()), "header2 auto data auto header1 auto footer auto ");
    // The table's default inset and stroke reach its cells.
    const lg::Cell& first = std::get<lg::Cell>(r.value().entries[0]);
    EXPECT_TRUE(first.stroke().left && first.stroke().bottom);
    EXPECT_EQ(native_test::flat(element_test::field(first.body, "inset")), "0% + 5pt");
}

// A kind the `pdf` module gave a cell stays; the section gives only the
// missing ones.
TEST(TableToCellGrid, CellsKeepTheirOwnKind) {
    // Runs a native function the way a script would and takes its result, so the cells under test
    // carry the kind that the function itself gives them.
    auto call = [](const fnd::native::NativeFuncRecord& f, ArgsBuilder a) {
        fnd::args::Args args = a.build();
        return native_test::call_native(f, args).value();
    };
    // A cell marked as data is then put into a header. It must stay "data" while its neighbour "h"
    // becomes "header1". The row header with level 3 stands among the body cells and must not
    // become "data" either.
    const fnd::Value data = call(morla_library::pdf::kDataCell, ArgsBuilder().pos(S("d")));
    const fnd::Value header = elem_value(element_of<tb::TableHeader>(), ArgsBuilder().pos(data).pos(S("h")));
    const fnd::Value row_header =
        call(morla_library::pdf::kHeaderCell,
             ArgsBuilder().named("scope", S("row")).named("level", I(3)).pos(S("r")));
    const Content t =
        element_test::built(element_of<tb::TableElem>(),
                            ArgsBuilder().named("columns", I(2)).pos(header).pos(row_header).pos(S("b")));
    element_test::TestEngine e;
    auto r = lg::table_to_cellgrid(t.as<tb::TableElem>(), t.span(), e.engine, fnd::styles::StyleChain());
    ASSERT_TRUE(r.is_ok()) << r.error()[0].message.view();
    EXPECT_EQ(roles_of(r.value()), "data header1 header3/row data ");
}

TEST(PrepareGrid, StoresTheCellGridInAnUnsharedElement) {
    element_test::TestEngine e;
    const fnd::styles::StyleChain none;
    // `shared` below is a second holder of the same element. Preparing `g` must therefore work on
    // a copy of its own, or the change would be visible through `shared`.
    Content g = element_test::built(element_of<lg::GridElem>(), ArgsBuilder().pos(S("a")).pos(S("b")));
    const Content shared = g;
    // The preparation is looked up as a capability of the element type, as general code would find
    // it. The pointer is null for a type without it, so it is checked before use.
    const auto* synth = g.elem().capability_of<fnd::content::Synthesizable>();
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(synth->synthesize(g, e.engine, none).is_ok());
    ASSERT_TRUE(g.as<lg::GridElem>().grid);
    EXPECT_EQ(g.as<lg::GridElem>().grid->entries.size(), 2u);
    EXPECT_FALSE(shared.as<lg::GridElem>().grid);
    // The stored cell grid must be reflected in the hash. A hash kept from before the change would
    // make the prepared element pass for the unprepared one.
    EXPECT_NE(fnd::content::content_field_hash(g), fnd::content::content_field_hash(shared));
    // A failed resolution leaves the element as it was.
    const fnd::Value far = elem_value(element_of<lg::GridCell>(), ArgsBuilder().pos(S("a")).named("x", I(3)));
    // No columns are given, so there is one, and `x` 3 lies outside it.
    Content bad = element_test::built(element_of<lg::GridElem>(), ArgsBuilder().pos(S("a")).pos(far));
    const Content before = bad;
    auto r = lg::prepare_grid(bad, e.engine, none);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message.view(), "cell could not be placed at invalid column 3");
    // Compared by pointer: on failure the handle still refers to the very same element, not to an
    // equal copy.
    EXPECT_TRUE(bad.ptr_eq(before));
    EXPECT_FALSE(bad.as<lg::GridElem>().grid);
    // Cells nobody else holds take their look in place: the children and
    // the cell grid share them, and preparing again changes nothing.
    Content own = element_test::built(element_of<lg::GridElem>(), ArgsBuilder().pos(S("a")).pos(S("b")));
    ASSERT_TRUE(lg::prepare_grid(own, e.engine, none).is_ok());
    const lg::GridElem& ge = own.as<lg::GridElem>();
    const Content& kid = ge.children.items[1];
    // The child in the list and the body in the cell grid are one object, so the position written
    // into it shows in both. With one column the second child is in row 1.
    EXPECT_TRUE(kid.ptr_eq(std::get<lg::Cell>(ge.grid->entries[1]).body));
    EXPECT_EQ(native_test::flat(element_test::field(kid, "y")), "1");
    // Holding a second handle makes the check strict: if preparing again wrote anything, `own`
    // would have to split off and the pointers would differ.
    const Content again = own;
    ASSERT_TRUE(lg::prepare_grid(own, e.engine, none).is_ok());
    EXPECT_TRUE(own.ptr_eq(again));
    // Tables prepare the same way.
    Content t = element_test::built(element_of<tb::TableElem>(), ArgsBuilder().pos(S("a")));
    ASSERT_TRUE(t.elem().capability_of<fnd::content::Synthesizable>()->synthesize(t, e.engine, none).is_ok());
    EXPECT_TRUE(t.as<tb::TableElem>().grid);
}

// A prepared element is kept: an equal one prepared again (the next pass's)
// is given the very same cells, whose hashes are known; under other styles
// it resolves on its own.
TEST(PrepareGrid, AnEqualElementGetsTheKeptPreparation) {
    using morla_library::text::TextElem;
    // Makes a style list that sets just the text size, the one thing on which the `em` stroke
    // below depends.
    const auto chain_at = [](double pt) {
        fnd::styles::Styles rules;
        rules.push(
            fnd::element::property<TextElem, TextElem::kSize>(layout::Length::from_abs(layout::Abs::pt(pt))));
        return rules;
    };
    const fnd::styles::Styles ten = chain_at(10), twenty = chain_at(20);
    const fnd::styles::StyleChain none;
    // Each call builds a new element, equal in its fields but separate in memory, as the following
    // pointer check confirms.
    const auto build = [] {
        return element_test::built(element_of<lg::GridElem>(),
                                   ArgsBuilder().named("stroke", em(1)).pos(S("a")).pos(S("b")));
    };
    element_test::TestEngine e;
    Content first = build(), second = build(), other = build();
    ASSERT_FALSE(first.ptr_eq(second));
    ASSERT_TRUE(lg::prepare_grid(first, e.engine, none.chain(ten)).is_ok());
    ASSERT_TRUE(lg::prepare_grid(second, e.engine, none.chain(ten)).is_ok());
    // The handle `second` now refers to the element prepared first, so equality under the same
    // styles led to reuse and not to a second resolution.
    EXPECT_TRUE(second.ptr_eq(first));
    ASSERT_TRUE(lg::prepare_grid(other, e.engine, none.chain(twenty)).is_ok());
    // The element is equal but the text size is not. Reuse would be wrong here, because 1em is
    // 10pt in one and 20pt in the other, as the thickness checks show.
    EXPECT_FALSE(other.ptr_eq(first));
    const auto thickness = [](const Content& g) {
        const lg::Cell& c = std::get<lg::Cell>(g.as<lg::GridElem>().grid->entries[0]);
        return fnd::repr::length_repr(*c.stroke().left->get().thickness);
    };
    EXPECT_EQ(thickness(first), "10pt");
    EXPECT_EQ(thickness(other), "20pt");
}

// Neighbouring cells that take the same look share it, so a cell with a
// look of its own, or in another column of a per-column value, must not
// take its neighbour's; and the cells the grid holds stay as they were.
TEST(GridToCellGrid, NeighboursKeepTheirOwnLook) {
    auto pt = [](double v) { return fnd::Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); };
    auto rgb = [](float r, float g, float b) {
        return fnd::Value::from_color(morla_library::visualize::Color::in_space(
            morla_library::visualize::ColorSpace::Srgb, {r, g, b, 1}));
    };
    auto cell = [](ArgsBuilder a) {
        return elem_value(element_of<lg::GridCell>(), std::move(a.pos(S("x"))));
    };
    // Seven children in two columns make four rows with a gap at the end. The fill is a list by
    // column, red for column 0 and blue for column 1. The second child has its own fill, the
    // fourth its own inset and the fifth its own stroke, each placed between cells that take the
    // grid's values.
    const Content g =
        element_test::built(element_of<lg::GridElem>(),
                            ArgsBuilder()
                                .named("columns", I(2))
                                .named("fill", native_test::Arr({rgb(1, 0, 0), rgb(0, 0, 1)}))
                                .named("inset", pt(3))
                                .named("stroke", pt(1))
                                .pos(S("a"))
                                .pos(cell(ArgsBuilder().named("fill", rgb(0, 1, 0))))
                                .pos(S("c"))
                                .pos(cell(ArgsBuilder().named("inset", native_test::Dict({{"x", pt(1)}}))))
                                .pos(cell(ArgsBuilder().named("stroke", native_test::Dict({{"top", pt(2)}}))))
                                .pos(S("f"))
                                .pos(S("g")));
    element_test::TestEngine e;
    const fnd::styles::StyleChain none;
    auto r = lg::grid_to_cellgrid(g.as<lg::GridElem>(), g.span(), e.engine, none);
    ASSERT_TRUE(r.is_ok()) << r.error()[0].message.view();
    // One line of text per entry, so a value taken from the wrong neighbour shows at its index.
    std::vector<std::string> looks;
    for (const lg::GridEntry& entry : r.value().entries) {
        const Content& body = std::get<lg::Cell>(entry).body;
        std::string look;
        for (const char* f : {"fill", "inset", "stroke"})
            look += native_test::flat(element_test::field(body, f)) + " | ";
        looks.push_back(look);
    }
    const std::string red = "rgb(\"#ff0000\") | ";
    const std::string blue = "rgb(\"#0000ff\") | ";
    const std::string inset = "0% + 3pt | ";
    const std::string stroke = "1pt | ";
    // Own values are merged with the grid's: the inset for `x` changes left and right of entry 3
    // to 1pt, and the stroke for the top changes that side alone of entry 4 to 2pt.
    const std::vector<std::string> want = {
        red + inset + stroke,
        "rgb(\"#00ff00\") | " + inset + stroke,
        red + inset + stroke,
        blue + "(left: 0% + 1pt, top: 0% + 3pt, right: 0% + 1pt, bottom: 0% + 3pt) | " + stroke,
        red + inset + "(left: 1pt, top: 2pt, right: 1pt, bottom: 1pt) | ",
        blue + inset + stroke,
        red + inset + stroke,
        blue + inset + stroke,  // the default cell in the gap
    };
    EXPECT_EQ(looks, want);
    // The cell grid's looks are the fills and strokes written into the
    // bodies, the same stroke objects; cells of the same fill and strokes
    // share one look, others do not.
    const auto same = [](const std::optional<layout::SharedStroke>& a, const layout::SharedStrokeSide& b) {
        return b && (a ? *b && a->ptr_eq(**b) : !*b);
    };
    // Plain pointers are enough for comparing identity, as the cells in `r` hold the looks for as
    // long as the test runs.
    std::vector<const lg::CellLook*> shared;
    for (const lg::GridEntry& entry : r.value().entries) {
        const lg::Cell& c = std::get<lg::Cell>(entry);
        const lg::GridCell& body = c.body.as<lg::GridCell>();
        ASSERT_TRUE(body.fill && body.stroke);
        EXPECT_TRUE(morla_library::visualize::optional_paint_eq(c.fill(), (*body.fill)->get()));
        const layout::StrokeSides& written = **body.stroke;
        EXPECT_TRUE(same(c.stroke().left, written.left) && same(c.stroke().top, written.top) &&
                    same(c.stroke().right, written.right) && same(c.stroke().bottom, written.bottom));
        shared.push_back(c.shared_look().get());
    }
    // Red: 0, 2, 6; blue: 3, 5, 7; the green cell and the one with a
    // stroke of its own apart.
    const std::vector<std::size_t> look_of = {0, 1, 0, 3, 4, 3, 0, 3};
    for (std::size_t i = 0; i < shared.size(); ++i) {
        for (std::size_t j = 0; j < shared.size(); ++j)
            EXPECT_EQ(shared[i] == shared[j], look_of[i] == look_of[j]) << i << " " << j;
    }
    // The children read back as written must not show what resolution adds: the row they were
    // placed in stays unset.
    for (const Content& kid : lg::children_as_written(g.as<lg::GridElem>().children)) {
        EXPECT_EQ(element_test::field(kid, "y"), "(unset)");
        if (kid.is<lg::GridCell>() && !kid.as<lg::GridCell>().stroke) {
            EXPECT_EQ(element_test::field(kid, "stroke"), "(unset)");
        }
    }
}

// Font-relative stroke lengths of the grid, the cell and the lines are made
// absolute with the text size where the grid stands.
TEST(GridToCellGrid, StrokesAreResolvedAgainstTheStyles) {
    using morla_library::text::TextElem;
    fnd::styles::Styles rules;
    rules.push(
        fnd::element::property<TextElem, TextElem::kSize>(layout::Length::from_abs(layout::Abs::pt(10))));
    // Arabic is written from right to left, which decides what the left side of the vertical line
    // below means.
    rules.push(
        fnd::element::property<TextElem, TextElem::kLang>(morla_library::text::lang::Lang::from_code("ar")));
    const fnd::styles::StyleChain none;
    const fnd::styles::StyleChain chain = none.chain(rules);
    // Sets the top side alone, at 2em. The other sides come from the grid's 1em, so with 10pt text
    // the cell ends up with 20pt on top and 10pt elsewhere.
    const fnd::Value cell =
        elem_value(element_of<lg::GridCell>(),
                   ArgsBuilder().pos(S("a")).named("stroke", native_test::Dict({{"top", em(2)}})));
    // Stands before the cell and gives no row, so it is filed at index 0; 0.5em of 10pt text is
    // 5pt.
    const fnd::Value hline = elem_value(element_of<lg::GridHLine>(), ArgsBuilder().named("stroke", em(0.5)));
    const fnd::Value vline = elem_value(
        element_of<lg::GridVLine>(),
        ArgsBuilder().named("x", I(0)).named(
            "position", fnd::value_from_dynamic(layout::Alignment::horizontal(layout::HAlignment::Left))));
    const Content g = element_test::built(
        element_of<lg::GridElem>(), ArgsBuilder().named("stroke", em(1)).pos(hline).pos(cell).pos(vline));
    element_test::TestEngine e;
    auto r = lg::grid_to_cellgrid(g.as<lg::GridElem>(), g.span(), e.engine, chain);
    ASSERT_TRUE(r.is_ok()) << r.error()[0].message.view();
    const lg::Cell& c = std::get<lg::Cell>(r.value().entries[0]);
    // A side without a stroke is an empty optional, so it is checked before the thickness is read.
    auto thickness = [](const std::optional<layout::SharedStroke>& s) {
        return s ? fnd::repr::length_repr(*s->get().thickness) : std::string("none");
    };
    EXPECT_EQ(thickness(c.stroke().left), "10pt");
    EXPECT_EQ(thickness(c.stroke().top), "20pt");
    EXPECT_EQ(native_test::flat(element_test::field(c.body, "stroke")),
              "(left: 10pt, top: 20pt, right: 10pt, bottom: 10pt)");
    ASSERT_EQ(r.value().hlines.size(), 1u);
    EXPECT_EQ(thickness(r.value().hlines[0][0].stroke), "5pt");
    // Left is the end side in right-to-left text: after column 0, which
    // without gutter is before column 1.
    ASSERT_EQ(r.value().vlines.size(), 2u);
    EXPECT_TRUE(r.value().vlines[0].empty());
    EXPECT_EQ(r.value().vlines[1].size(), 1u);
}

}  // namespace
