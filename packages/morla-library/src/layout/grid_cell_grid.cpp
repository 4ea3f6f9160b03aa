// The cell grid's queries and its assembly.
#include <algorithm>

#include "morla_library/layout/grid/cell_grid.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::layout::grid {

void CellGrid::outside(std::size_t x, std::size_t) const {
    // The column is tested first, so it is the one named when both are outside. The row is never
    // checked: a column inside the tracks is taken to mean that the row was at fault, so this may
    // be called only after a lookup has failed.
    morla_utils::panic(x >= cols.size() ? "cell grid: column outside the tracks"
                                        : "cell grid: row outside the tracks");
}

CellGrid assemble_cell_grid(std::span<const Sizing> col_tracks, std::span<const Sizing> row_tracks,
                            std::span<const Sizing> col_gutter, std::span<const Sizing> row_gutter,
                            std::vector<std::vector<Line>> vlines, std::vector<std::vector<Line>> hlines,
                            std::vector<Repeatable<Header>> headers, std::optional<Repeatable<Footer>> footer,
                            std::vector<GridEntry> entries) {
    CellGrid g;
    // A grid without column tracks has one column, which also keeps the division below from
    // dividing by zero.
    const std::size_t c = col_tracks.empty() ? 1 : col_tracks.size();
    // Rows are the entries divided by the columns, rounded up, but no fewer than the given tracks:
    // 7 entries in 3 columns need (7 + 2) / 3 = 3 rows, and with 5 row tracks there are 5. This
    // has to read `entries` before it is moved.
    const std::size_t r = std::max(row_tracks.size(), (entries.size() + c - 1) / c);
    // A gutter on either axis sets the flag for both track lists, so columns and rows are built
    // under the same scheme.
    g.has_gutter = !col_gutter.empty() || !row_gutter.empty();
    g.cols = TrackList(col_tracks, col_gutter, c, g.has_gutter);
    g.rows = TrackList(row_tracks, row_gutter, r, g.has_gutter);
    g.vlines = std::move(vlines);
    g.hlines = std::move(hlines);
    g.headers = std::move(headers);
    g.footer = std::move(footer);
    g.entries = std::move(entries);
    return g;
}

namespace {

void hash_lines(const std::vector<std::vector<Line>>& lists, morla_utils::Hasher& h) {
    // Each length goes in before its items, so two lists of one line each hash differently from
    // one list of two and an empty one.
    h.write_usize(lists.size());
    for (const std::vector<Line>& list : lists) {
        h.write_usize(list.size());
        for (const Line& l : list) {
            h.write_usize(l.index);
            h.write_usize(l.start);
            // Shifted by one to leave 0 for a line without an end: an end of 0 is written as 1, an
            // end of 4 as 5.
            h.write_usize(l.end ? *l.end + 1 : 0);
            h.write_bool(static_cast<bool>(l.stroke));
            // The stroke is hashed by what it holds, not by its address, so equal strokes in
            // separate allocations agree.
            if (l.stroke) visualize::stroke_hash(l.stroke->get(), h);
            h.write_u8(static_cast<std::uint8_t>(l.position));
        }
    }
}

}  // namespace

void cell_grid_hash(const CellGrid& g, morla_utils::Hasher& h) {
    h.write_usize(g.entries.size());
    for (const GridEntry& e : g.entries) {
        // The variant number keeps a merged position apart from a cell. A merged one writes only
        // its parent's index, as the content is hashed with the parent.
        if (const Merged* m = std::get_if<Merged>(&e)) {
            h.write_variant(1);
            h.write_usize(m->parent);
            continue;
        }
        const Cell& c = std::get<Cell>(e);
        h.write_variant(0);
        foundations::content::content_hash(c.body, h);
        h.write_usize(c.colspan);
        h.write_usize(c.rowspan);
        h.write_bool(c.breakable);
    }
    for (const TrackList* tracks : {&g.cols, &g.rows}) {
        h.write_usize(tracks->size());
        for (std::size_t i = 0; i < tracks->size(); ++i) (*tracks)[i].hash(h);
    }
    hash_lines(g.vlines, h);
    hash_lines(g.hlines, h);
    h.write_usize(g.headers.size());
    for (const Repeatable<Header>& r : g.headers) {
        h.write_usize(r.inner.start);
        h.write_usize(r.inner.end);
        h.write_u32(r.inner.level);
        h.write_bool(r.inner.short_lived);
        h.write_bool(r.repeated);
    }
    // Written even when there is no footer, so that its absence is part of the hash.
    h.write_bool(static_cast<bool>(g.footer));
    if (g.footer) {
        h.write_usize(g.footer->inner.start);
        h.write_usize(g.footer->inner.end);
        h.write_u32(g.footer->inner.level);
        h.write_bool(g.footer->repeated);
    }
    h.write_bool(g.has_gutter);
}

}  // namespace morla_library::layout::grid
