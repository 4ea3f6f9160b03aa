// Placing the children of a grid or table: positions, spans, header and
// footer rows, and the automatic positions of lines.
#include <algorithm>
#include <string>

#include "morla_library/layout/grid/resolve.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::layout::grid {

namespace {

using diag::HintedResult;
using diag::HintedString;
using morla_utils::err;

HintedString msg(std::string text) { return HintedString(morla_utils::CompactStr(text)); }
HintedString msg(std::string text, std::string_view hint) {
    return HintedString(morla_utils::CompactStr(text), {hint});
}
HintedString too_large() { return msg("cell position too large"); }

// a * b + c, or none on overflow or past the position limit.
std::optional<std::size_t> index_of(std::uint64_t row, std::uint64_t c, std::uint64_t col) {
    std::uint64_t r;
    // The row is tested before multiplying and the result after adding, so a returned index is
    // below kMaxCellPositions. With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
    if (row >= kMaxCellRows || __builtin_mul_overflow(row, c, &r) || __builtin_add_overflow(r, col, &r) ||
        r >= kMaxCellPositions) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(r);
}

// A slot in `cells_` is 0 when free, this even value when a cell starts there, and odd when a span
// covers it. Code elsewhere tests the low bit alone to recognise covered positions.
constexpr std::uint64_t kCellSlot = 2;
// Growing the entries moves cells rather than copying them.
static_assert(std::is_nothrow_move_constructible_v<GridEntry>);
// Packs the index of the spanning cell above the marker bit: parent 5 becomes 11, and `complete`
// gets 5 back by shifting right once. Parent 0 gives 1, which still differs from a free slot.
std::uint64_t merged_slot(std::size_t parent) { return (std::uint64_t{parent} << 1) | 1u; }

std::size_t saturating_add(std::size_t a, std::uint64_t b) {
    std::size_t r;
    return __builtin_add_overflow(a, b, &r) ? SIZE_MAX : r;
}

}  // namespace

// ---- header rows --------------------------------------------------------------------

bool HeaderRows::contains(std::size_t row) const noexcept {
    // Rows below 64 live in one inline word and later ones in `high_`, 64 to a word. Row 130 is
    // bit 2 of `high_[1]`, as 130 - 64 = 66. A row beyond the stored words is simply not a header
    // row.
    if (row < 64) return (low_ >> row) & 1u;
    const std::size_t k = (row - 64) / 64;
    return k < high_.size() && ((high_[k] >> ((row - 64) % 64)) & 1u);
}

void HeaderRows::insert(std::size_t row) {
    if (row < 64) {
        low_ |= std::uint64_t{1} << row;
        return;
    }
    const std::size_t k = (row - 64) / 64;
    // New words start at zero, so the rows skipped over by a far insert do not count as header
    // rows.
    if (k >= high_.size()) high_.resize(k + 1, 0);
    high_[k] |= std::uint64_t{1} << ((row - 64) % 64);
}

// ---- the builder --------------------------------------------------------------------

CellGridBuilder::CellGridBuilder(std::size_t c, std::size_t children) : c_(c == 0 ? 1 : c) {
    const std::size_t room = std::min<std::size_t>(children, kMaxCellPositions);
    // The reservation is rounded up to whole rows, as `reserve_to` grows by whole rows: 7 children
    // in 3 columns reserve 9 slots. The child count is capped first, so a huge one cannot ask for
    // more than the position limit.
    cells_.reserve((room + c_ - 1) / c_ * c_);
    entries_.reserve(cells_.capacity());
}

bool CellGridBuilder::in_footer(std::size_t index) const noexcept {
    return footer_ && footer_->start * c_ <= index && index < footer_->end * c_;
}

// Checks the rows from `y` up to, but excluding, `y + rowspan` against the closed headers and the
// footer. It is used for cells with a given row outside a group; cells inside a group are checked
// by grow_group instead.
HintedResult<void> CellGridBuilder::conflict(std::size_t y, std::uint64_t rowspan) const {
    // Capping the end bounds the loop below even when the rowspan is enormous.
    const std::uint64_t end = std::min<std::uint64_t>(saturating_add(y, rowspan), kMaxCellRows);
    if (!headers_.empty()) {
        for (std::uint64_t r = y; r < end; ++r) {
            if (header_rows_.contains(r)) {
                return err(msg("cell would conflict with header also spanning row " + std::to_string(r),
                               "try moving the cell or the header"));
            }
        }
    }
    if (footer_ && y < footer_->end && saturating_add(y, rowspan) > footer_->start) {
        const std::size_t r = std::max<std::size_t>(y, footer_->start);
        return err(msg("cell would conflict with footer also spanning row " + std::to_string(r),
                       "try reducing the cell's rowspan or moving the footer"));
    }
    return {};
}

// Finds the index of a cell's top left corner from whichever coordinates it gives. Only a cell
// without either coordinate moves the cursor, so cells with a fixed column or row do not shift the
// automatic cells that follow.
HintedResult<std::size_t> CellGridBuilder::position_index(const CellRequest& req) {
    const std::size_t n = c_;
    if (req.x && *req.x >= n) {
        return err(msg("cell could not be placed at invalid column " + std::to_string(*req.x)));
    }
    if (req.x && req.y) {
        // Inside a group the check is skipped, because there grow_group decides whether the rows
        // may be taken.
        if (!group_) MORLA_TRY(conflict(*req.y, req.rowspan));
        const auto i = index_of(*req.y, n, *req.x);
        if (!i) return err(too_large());
        return *i;
    }
    if (req.x) {
        // The search for a fixed column starts at the top of the grid, or at the group's first
        // row, and not at the cursor. A cell may therefore fill a gap above cells placed earlier.
        const std::size_t first = group_ ? group_->first_row : 0;
        auto at = index_of(first, n, *req.x);
        if (!at) return err(too_large());
        std::size_t i = *at;
        for (;;) {
            // The footer is jumped over in one step, then the loop tests the landing row again,
            // since it may be taken or belong to a header. Every step moves down, so the search
            // ends at a free row or at the position limit.
            if (in_footer(i)) {
                at = index_of(footer_->end, n, *req.x);
                if (!at) return err(too_large());
                i = *at;
                continue;
            }
            const bool free = i >= cells_.size() || !cells_[i];
            if (free && !header_rows_.contains(i / n)) return i;
            at = index_of(i / n + 1, n, *req.x);
            if (!at) return err(too_large());
            i = *at;
        }
    }
    if (req.y) {
        if (!group_) MORLA_TRY(conflict(*req.y, req.rowspan));
        const auto start = index_of(*req.y, n, 0);
        if (!start) return err(too_large());
        for (std::size_t i = *start; i < *start + n; ++i) {
            // Positions past the stored slots count as free; `store` creates them later.
            if (i >= cells_.size() || !cells_[i]) return i;
        }
        return err(msg("cell could not be placed in row " + std::to_string(*req.y) + " because it was full",
                       "try specifying your cells in a different order"));
    }
    std::size_t& cursor = local_cursor();
    std::size_t i = cursor;
    // The tests repeat until none applies, because leaving one obstacle can lead straight into
    // another. With 3 columns and a header in row 1, a cursor at free position 3 moves to 6, the
    // start of row 2.
    for (;;) {
        if (i < cells_.size() && cells_[i]) {
            ++i;
        } else if (header_rows_.contains(i / n)) {
            i = (i / n + 1) * n;
        } else if (in_footer(i)) {
            i = footer_->end * n;
        } else {
            break;
        }
    }
    if (i / n >= kMaxCellRows) return err(too_large());
    std::uint64_t step = req.colspan;
    // A cell as wide as the grid fills its rows completely, so the cursor can pass all of them: at
    // index 3 of 3 columns with rowspan 2 it moves to 9. A narrower cell advances it by its
    // colspan alone, and the covered slots below are skipped when they are reached.
    if (req.colspan == n && __builtin_mul_overflow(req.colspan, req.rowspan, &step)) step = UINT64_MAX;
    cursor = saturating_add(i, step);
    return i;
}

std::size_t CellGridBuilder::first_empty_row() const noexcept {
    // Rounding up skips a row that the automatic cursor has already entered: with 3 columns,
    // cursor 4 starts the search at row 2 and cursor 3 at row 1. The search ends at the latest
    // with the first row past the stored slots.
    for (std::size_t r = (auto_index_ + c_ - 1) / c_;; ++r) {
        if (r * c_ >= cells_.size()) return r;
        bool empty = true;
        for (std::size_t j = 0; j < c_ && empty; ++j) empty = !cells_[r * c_ + j];
        if (empty) return r;
    }
}

// Widens the open group's row range to take in a cell at row `y`. The rows gained must be empty,
// or the header or footer would swallow cells placed outside it. The range is written last, so an
// error leaves it unchanged.
HintedResult<void> CellGridBuilder::grow_group(std::size_t y, std::uint64_t rowspan) {
    Group& g = *group_;
    const std::size_t end = saturating_add(y, rowspan);
    const std::size_t new_start = g.range ? std::min(g.range->first, y) : y;
    const std::size_t new_end = g.range ? std::max(g.range->second, end) : end;
    const std::string_view kind = g.kind == RowGroupKind::Header ? "header" : "footer";
    auto expand_error = [&](std::size_t r) {
        return err(
            msg("cell would cause " + std::string(kind) + " to expand to non-empty row " + std::to_string(r),
                "try moving its cells to available rows"));
    };
    // `first_row` can't be 0 here, as `new_start` is smaller, so the subtraction does not wrap.
    if (new_start < g.first_row) return expand_error(g.first_row - 1);
    // The first gained row that holds a cell; rows past the end are new, and
    // the examination stops at the first of them.
    auto failed_row = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        for (std::size_t r = from; r < to; ++r) {
            if (r * c_ >= cells_.size()) return std::nullopt;
            for (std::size_t j = 0; j < c_ && r * c_ + j < cells_.size(); ++j) {
                if (cells_[r * c_ + j]) return r;
            }
        }
        return std::nullopt;
    };
    if (!g.range) {
        if (auto r = failed_row(new_start, new_end)) return expand_error(*r);
    } else {
        // Only the gained rows are examined, above the old range and below it. Rows already inside
        // hold the group's own cells and would be reported as taken by mistake.
        const std::size_t old_start = g.range->first, old_end = g.range->second;
        bool past_end = false;
        for (std::size_t r = new_start; r < old_start; ++r) {
            if (r * c_ >= cells_.size()) {
                past_end = true;
                break;
            }
            if (auto f = failed_row(r, r + 1)) return expand_error(*f);
        }
        // If a row above the old range is already past the stored slots, the rows below it are
        // too, so there is nothing left to examine.
        if (!past_end) {
            if (auto r = failed_row(old_end, new_end)) return expand_error(*r);
        }
    }
    g.range = std::pair{new_start, new_end};
    return {};
}

// Turns a request into a checked place without storing anything. The caller resolves the cell for
// that place and then passes the same placement and request to `store`. Both spans must be at
// least 1, since 1 is subtracted from each.
HintedResult<CellPlacement> CellGridBuilder::position(const CellRequest& req) {
    MORLA_TRY_ASSIGN(std::size_t index, position_index(req));
    const std::size_t x = index % c_, y = index / c_;
    if (req.colspan > c_ - x) {
        return err(msg("cell's colspan would cause it to exceed the available column(s)",
                       "try placing the cell in another position or reducing its colspan"));
    }
    std::uint64_t last;
    // Computes the index of the span's bottom right corner purely to rule out overflow, so that
    // `store` can repeat the arithmetic unchecked.
    if (__builtin_mul_overflow(std::uint64_t{c_}, req.rowspan - 1, &last) ||
        __builtin_add_overflow(last, req.colspan - 1, &last) || __builtin_add_overflow(last, index, &last)) {
        return err(msg("cell would span an exceedingly large position",
                       "try reducing the cell's rowspan or colspan"));
    }
    if (group_) {
        MORLA_TRY(grow_group(y, req.rowspan));
        // Once an automatic cell has moved the cursor past the group's start, later automatic
        // lines no longer belong to its top edge. The lines pushed so far are the ones close_group
        // may move.
        if (!group_->top_lines_end && group_cursor_ > group_->first_row * c_) {
            group_->top_lines_end = hlines_.size();
        }
    }
    return CellPlacement{index, x, y};
}

HintedResult<void> CellGridBuilder::reserve_to(std::size_t last) {
    if (last < cells_.size()) return {};
    // Growing by whole rows keeps the slot count a multiple of the column count, which the
    // row-wise scans depend on. With 3 columns, a last index of 7 gives (7 / 3 + 1) * 3 = 9 slots.
    const std::size_t len = (last / c_ + 1) * c_;
    if (len / c_ > kMaxCellRows || len > kMaxCellPositions) return err(too_large());
    cells_.resize(len);
    // New entries begin as Merged with a placeholder parent. `store` replaces those where a cell
    // starts, and `complete` fills in the real parent of the covered ones.
    entries_.resize(len, GridEntry(std::in_place_type<Merged>, Merged{0}));
    return {};
}

HintedResult<void> CellGridBuilder::store(const CellPlacement& at, const CellRequest& req, Cell&& cell) {
    const std::size_t last = at.index + c_ * (req.rowspan - 1) + (req.colspan - 1);
    MORLA_TRY(reserve_to(last));
    // This is tested before the entry is written, so a cell stored earlier is not replaced.
    if (cells_[at.index]) {
        return err(msg("attempted to place a second cell at column " + std::to_string(at.x) + ", row " +
                           std::to_string(at.y),
                       "try specifying your cells in a different order"));
    }
    if (!req.x && !req.y && group_) group_->has_auto_cell = true;
    cell.colspan = req.colspan;
    cell.rowspan = req.rowspan;
    cells_[at.index] = kCellSlot;
    entries_[at.index].emplace<Cell>(std::move(cell));
    for (std::size_t i = 0; i < req.rowspan; ++i) {
        for (std::size_t j = 0; j < req.colspan; ++j) {
            // The first position already holds the cell's own marker and would otherwise be
            // reported as a collision with itself.
            if (i == 0 && j == 0) continue;
            auto& slot = cells_[at.index + c_ * i + j];
            if (slot) {
                return err(
                    msg("cell would span a previously placed cell at column " + std::to_string(at.x + j) +
                            ", row " + std::to_string(at.y + i),
                        "try specifying your cells in a different order or reducing the cell's rowspan or "
                        "colspan"));
            }
            slot = merged_slot(at.index);
        }
    }
    return {};
}

// Starts a header or footer at the first wholly empty row at or after the automatic cursor. No
// range is set yet: it grows with the cells placed, and close_group must run before the group
// counts as a header or footer.
HintedResult<void> CellGridBuilder::open_group(RowGroupKind kind, bool repeat, std::uint32_t level) {
    if (kind == RowGroupKind::Footer && footer_) return err(msg("cannot have more than one footer"));
    const std::size_t first = first_empty_row();
    if (first >= kMaxCellRows) return err(too_large());
    group_ = Group{kind,           std::nullopt, repeat, kind == RowGroupKind::Header ? level : 1u,
                   hlines_.size(), std::nullopt, first};
    group_cursor_ = first * c_;
    return {};
}

HintedResult<void> CellGridBuilder::close_group(
    const std::function<HintedResult<Cell>(std::size_t x, std::size_t y)>& empty_cell) {
    Group& g = *group_;
    // A group without cells still takes up one row, which gets a default cell in its first column;
    // `complete` fills the rest of that row.
    if (!g.range) {
        group_cursor_ = g.first_row * c_;
        g.range = std::pair{g.first_row, g.first_row + 1};
        MORLA_TRY(reserve_to(group_cursor_));
        if (cells_[group_cursor_]) morla_utils::panic("an empty row group's first position is taken");
        MORLA_TRY_ASSIGN(Cell cell, empty_cell(0, g.first_row));
        cells_[group_cursor_] = kCellSlot;
        entries_[group_cursor_].emplace<Cell>(std::move(cell));
        g.has_auto_cell = true;
    }
    const auto [start, end] = *g.range;
    // Automatic lines pushed before the group's first automatic cell were given a row before the
    // range was final. They are moved to its actual first row, while lines with an explicit row
    // stay put.
    for (std::size_t i = g.top_lines_start; i < g.top_lines_end.value_or(hlines_.size()); ++i) {
        if (hline_auto_[i]) hlines_[i].index = start;
    }
    // Automatic cells after the group continue below it only if it held an automatic cell itself.
    // A group made solely of cells with given coordinates leaves the outer cursor where it was.
    if (g.has_auto_cell) auto_index_ = end * c_;
    if (g.kind == RowGroupKind::Footer) {
        footer_ = Footer{start, end, 1};
        footer_repeats_ = g.repeat;
    } else {
        headers_.push_back(Repeatable<Header>{Header{start, end, g.level, false}, g.repeat});
        // Registering the rows makes later automatic placement skip them and lets `conflict`
        // report cells that would enter them.
        for (std::size_t r = start; r < end; ++r) header_rows_.insert(r);
    }
    group_.reset();
    return {};
}

std::size_t CellGridBuilder::auto_hline_row() {
    std::size_t& cursor = local_cursor();
    std::size_t k = cursor;
    // At the start of a row, the rows right below may be covered entirely by rowspans from above.
    // They are passed first, because a line there would cut through the merged cells instead of
    // lying under them.
    if (k % c_ == 0) {
        while (k + c_ <= cells_.size() && std::all_of(cells_.begin() + k, cells_.begin() + k + c_,
                                                      [](std::uint64_t slot) { return (slot & 1u) != 0; })) {
            k += c_;
        }
        cursor = k;
    }
    // The line goes below the row of the last position passed. With 3 columns, cursor 3 gives row
    // 1 and cursor 4 gives row 2; cursor 0 means the top edge.
    return k == 0 ? 0 : (k - 1) / c_ + 1;
}

std::size_t CellGridBuilder::auto_vline_col() const noexcept {
    const std::size_t k = group_ ? group_cursor_ : auto_index_;
    const std::size_t f = group_ ? group_->first_row : 0;
    // The line goes right after the last position passed: with 3 columns, cursor 2 gives column 2,
    // and cursor 3 gives 3, the end border. If the cursor has not left its starting point, the
    // line goes to the start border.
    return k <= f * c_ ? 0 : (k - 1) % c_ + 1;
}

void CellGridBuilder::push_hline(Line line, bool auto_row) {
    // The two vectors run in parallel, and close_group looks up `hline_auto_` by the index of the
    // line, so both must grow together.
    hlines_.push_back(std::move(line));
    hline_auto_.push_back(auto_row);
}

HintedResult<std::vector<GridEntry>> CellGridBuilder::complete(
    std::size_t row_tracks, const std::function<HintedResult<Cell>(std::size_t x, std::size_t y)>& fill) {
    std::uint64_t expected;
    if (row_tracks > kMaxCellRows || __builtin_mul_overflow(std::uint64_t{c_}, row_tracks, &expected) ||
        expected > kMaxCellPositions) {
        return err(msg("too many rows were specified"));
    }
    // Rows given as tracks exist even without cells: 4 row tracks in 3 columns give 12 entries
    // although cells may fill just 6. Cells reaching beyond the tracks keep their rows.
    const std::size_t total = std::max<std::size_t>(cells_.size(), expected);
    entries_.resize(total, GridEntry(std::in_place_type<Merged>, Merged{0}));
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint64_t slot = i < cells_.size() ? cells_[i] : 0;
        if (slot & 1u) {
            // The access to Merged holds because entries are created as Merged, and `store` puts a
            // Cell only where the slot is even.
            std::get<Merged>(entries_[i]).parent = static_cast<std::size_t>(slot >> 1);
        } else if (slot == 0) {
            MORLA_TRY_ASSIGN(Cell cell, fill(i % c_, i / c_));
            entries_[i].emplace<Cell>(std::move(cell));
        }
    }
    cells_.clear();
    // The entries are moved out, so the builder cannot place or complete anything after this.
    return std::move(entries_);
}

// ---- lines -------------------------------------------------------------------------

morla_utils::Result<PlacedLines, LinePlacementError> place_grid_lines(std::vector<Line> hlines,
                                                                      std::vector<Line> vlines,
                                                                      bool has_gutter, std::size_t cols,
                                                                      std::size_t rows) {
    struct Axis {
        std::string_view line, track, border, side, toward, index;
    };
    static constexpr Axis kH{"horizontal", "row", "bottom", "bottom", "top", "y"};
    static constexpr Axis kV{"vertical", "column", "end", "end", "start", "x"};
    auto file = [&](std::vector<Line>& lines, std::size_t tracks, const Axis& a, bool vertical,
                    std::vector<std::vector<Line>>& out) -> std::optional<LinePlacementError> {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& l = lines[i];
            const std::string n = std::to_string(l.index);
            // An index equal to the track count is valid, as it names the far border: with 3 rows,
            // a horizontal line may have indices 0 to 3.
            if (l.index > tracks) {
                return LinePlacementError{vertical, i,
                                          msg("cannot place " + std::string(a.line) + " line at invalid " +
                                              std::string(a.track) + " " + n)};
            }
            const bool after = l.position == LinePosition::After;
            // Nothing follows the far border, so a line there can only lie before it.
            if (after && l.index == tracks) {
                return LinePlacementError{
                    vertical, i,
                    msg("cannot place " + std::string(a.line) + " line at the '" + std::string(a.side) +
                            "' position of the " + std::string(a.border) + " border (" +
                            std::string(a.index) + " = " + n + ")",
                        "set the line's position to '" + std::string(a.toward) +
                            "' or place it at a smaller '" + std::string(a.index) + "' index")};
            }
            // Without gutter, the place after track 1 is the place before track 2, so the line is
            // stored in that one form. With gutter the two differ, except after the last track,
            // which has no gutter behind it.
            if (after && (!has_gutter || l.index + 1 == tracks)) {
                l.index += 1;
                l.position = LinePosition::Before;
            }
            if (l.index >= out.size()) out.resize(l.index + 1);
            out[l.index].push_back(std::move(l));
        }
        return std::nullopt;
    };
    PlacedLines placed;
    if (auto e = file(hlines, rows, kH, false, placed.hlines)) return err(std::move(*e));
    if (auto e = file(vlines, cols, kV, true, placed.vlines)) return err(std::move(*e));
    return placed;
}

// ---- finishing --------------------------------------------------------------------

HintedResult<std::optional<Repeatable<Footer>>> finish_headers_and_footer(
    std::vector<Repeatable<Header>>& headers, bool has_gutter, const std::optional<Footer>& footer,
    bool footer_repeats, std::size_t rows, bool at_least_one_cell) {
    // Headers arrive in the order they were closed, which need not be their row order. The loop
    // below compares each with its neighbour, and the footer step takes the last one as the
    // lowest.
    std::sort(headers.begin(), headers.end(),
              [](const auto& a, const auto& b) { return a.inner.start < b.inner.start; });
    std::uint32_t level = 0;
    for (std::size_t i = headers.size(); i-- > 0;) {
        Header& h = headers[i].inner;
        const std::size_t boundary =
            i + 1 < headers.size() ? headers[i + 1].inner.start : (footer ? footer->start : rows);
        // Walks upwards and marks a header that ends exactly where the next header, the footer or
        // the grid's end begins, unless its level is below the one remembered. If a level 2 header
        // directly precedes a level 1 header that has rows below it, just the level 2 one is
        // marked.
        if (h.end == boundary && h.level >= level) {
            h.short_lived = true;
        } else {
            level = h.level;
        }
    }
    if (has_gutter) {
        const std::size_t last_track = rows == 0 ? 0 : 2 * rows - 1;
        for (auto& h : headers) {
            h.inner.start *= 2;
            // Row r becomes track 2r, and the doubled end takes in the gutter below the header.
            // With 4 rows, a header over row 0 covers tracks 0 and 1, while one ending at row 4 is
            // cut to 7, as no gutter follows the last row.
            h.inner.end = std::min(2 * h.inner.end, last_track);
        }
    }
    if (!footer) return std::optional<Repeatable<Footer>>();
    if (footer->end != rows) return err(msg("footer must end at the last row"));
    Footer f = *footer;
    if (has_gutter) {
        const bool after_header = !headers.empty() && headers.back().inner.end == 2 * f.start;
        // The footer takes in the gutter above it, unless a header directly above already owns
        // that track. In a grid of 5 rows, a footer in row 4 covers tracks 7 and 8, or just track
        // 8 after such a header. This needs the header ends already converted above.
        f.start = after_header ? 2 * f.start : (f.start == 0 ? 0 : 2 * f.start - 1);
        f.end = f.end == 0 ? 0 : 2 * f.end - 1;
    }
    return std::optional<Repeatable<Footer>>(Repeatable<Footer>{f, footer_repeats && at_least_one_cell});
}

bool cell_breakable_default(std::size_t y, std::size_t rowspan, std::span<const Sizing> rows,
                            std::span<const Sizing> row_gutter) noexcept {
    // With no row sizes given, the cell counts as breakable. This return also protects `at`, which
    // calls back() on the list.
    if (rows.empty()) return true;
    auto at = [](std::span<const Sizing> list, std::size_t i) -> const Sizing& {
        return i < list.size() ? list[i] : list.back();
    };
    // Past the last row every size repeats: one look past the list is enough.
    const std::size_t end = y + std::min<std::size_t>(rowspan, rows.size() + 1);
    for (std::size_t r = y; r < end; ++r) {
        if (at(rows, r).is_auto()) return true;
    }
    if (rowspan >= 2 && !row_gutter.empty()) {
        // A cell over n rows crosses n - 1 gutters, so a cell in a single row ignores the gutter
        // sizes altogether.
        const std::size_t gend = y + std::min<std::size_t>(rowspan - 1, row_gutter.size() + 1);
        for (std::size_t r = y; r < gend; ++r) {
            if (at(row_gutter, r).is_auto()) return true;
        }
    }
    return false;
}

}  // namespace morla_library::layout::grid
