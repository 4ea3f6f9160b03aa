// The cell grid's queries and its assembly.
#include <algorithm>

#include "morla_library/layout/grid/cell_grid.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::layout::grid {

namespace {

void check_inside(const CellGrid& g, std::size_t x, std::size_t y) {
    if (x >= g.cols.size()) morla_utils::panic("cell grid: column outside the tracks");
    if (y >= g.rows.size()) morla_utils::panic("cell grid: row outside the tracks");
}

// Content tracks, each followed by a gutter track when there is gutter; the
// gutter after the last one is dropped.
std::vector<Sizing> interleave(std::span<const Sizing> tracks, std::span<const Sizing> gutter,
                               std::size_t count, bool has_gutter) {
    std::vector<Sizing> out;
    out.reserve(has_gutter ? 2 * count : count);
    for (std::size_t i = 0; i < count; ++i) {
        if (tracks.empty()) {
            out.push_back(Sizing::auto_());
        } else {
            out.push_back(i < tracks.size() ? tracks[i] : tracks.back());
        }
        if (has_gutter) {
            if (gutter.empty()) {
                out.push_back(Sizing::rel(Rel()));
            } else {
                out.push_back(i < gutter.size() ? gutter[i] : gutter.back());
            }
        }
    }
    if (has_gutter && !out.empty()) out.pop_back();
    return out;
}

}  // namespace

const GridEntry* CellGrid::entry_at(std::size_t x, std::size_t y) const {
    check_inside(*this, x, y);
    const std::size_t c = content_cols();
    std::size_t i;
    if (has_gutter) {
        if (x % 2 != 0 || y % 2 != 0) return nullptr;
        i = (y / 2) * c + x / 2;
    } else {
        i = y * c + x;
    }
    return i < entries.size() ? &entries[i] : nullptr;
}

std::optional<TrackPos> CellGrid::origin_of(std::size_t x, std::size_t y) const {
    const GridEntry* e = entry_at(x, y);
    if (!e) return std::nullopt;
    if (std::holds_alternative<Cell>(*e)) return TrackPos{x, y};
    const std::size_t c = content_cols();
    const std::size_t f = has_gutter ? 2 : 1;
    const std::size_t p = std::get<Merged>(*e).parent;
    return TrackPos{(p % c) * f, (p / c) * f};
}

std::optional<TrackPos> CellGrid::spanning_origin_of(std::size_t x, std::size_t y) const {
    if (!has_gutter) return origin_of(x, y);
    const std::optional<TrackPos> o = origin_of(x + x % 2, y + y % 2);
    if (o && o->x <= x && o->y <= y) return o;
    return std::nullopt;
}

CellGrid assemble_cell_grid(std::span<const Sizing> col_tracks, std::span<const Sizing> row_tracks,
                            std::span<const Sizing> col_gutter, std::span<const Sizing> row_gutter,
                            std::vector<std::vector<Line>> vlines, std::vector<std::vector<Line>> hlines,
                            std::vector<Repeatable<Header>> headers, std::optional<Repeatable<Footer>> footer,
                            std::vector<GridEntry> entries) {
    CellGrid g;
    const std::size_t c = col_tracks.empty() ? 1 : col_tracks.size();
    const std::size_t r = std::max(row_tracks.size(), (entries.size() + c - 1) / c);
    g.has_gutter = !col_gutter.empty() || !row_gutter.empty();
    g.cols = interleave(col_tracks, col_gutter, c, g.has_gutter);
    g.rows = interleave(row_tracks, row_gutter, r, g.has_gutter);
    g.vlines = std::move(vlines);
    g.hlines = std::move(hlines);
    g.headers = std::move(headers);
    g.footer = std::move(footer);
    g.entries = std::move(entries);
    return g;
}

}  // namespace morla_library::layout::grid
