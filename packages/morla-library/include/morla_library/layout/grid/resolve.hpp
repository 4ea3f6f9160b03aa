#pragma once
// Where the children of a grid or table go: the automatic cursor, explicit
// positions, spans, header and footer row groups, and the automatic rows and
// columns of lines. The look of each cell is resolved by the caller between
// finding a cell's position and storing it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::foundations::content {
class Content;
}
namespace morla_library::model::table {
struct TableFamily;
}

namespace morla_library::layout::grid {

template <class F>
struct GridLikeElem;
template <class F>
struct HLineElem;
template <class F>
struct VLineElem;
struct GridFamily;

// Limits on positions, so that a far-away cell or a huge track count cannot
// allocate billions of entries: rows, and positions in all.
inline constexpr std::uint64_t kMaxCellRows = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxCellPositions = std::uint64_t{1} << 24;

// A cell's requested place: `x`, `y` (absent: automatic) and its spans.
struct CellRequest {
    std::optional<std::uint64_t> x;
    std::optional<std::uint64_t> y;
    std::uint64_t colspan = 1;
    std::uint64_t rowspan = 1;
};

// Where a cell goes, found before it is resolved.
struct CellPlacement {
    std::size_t index;
    std::size_t x;
    std::size_t y;
};

enum class RowGroupKind : std::uint8_t { Header, Footer };

// The rows of finished headers: one word for the first 64 rows, more words
// beyond.
class HeaderRows {
public:
    bool contains(std::size_t row) const noexcept;
    void insert(std::size_t row);
    bool empty() const noexcept { return low_ == 0 && high_.empty(); }

private:
    std::uint64_t low_ = 0;
    std::vector<std::uint64_t> high_;
};

class CellGridBuilder {
public:
    // `c` content columns (at least 1); room for `children` entries.
    CellGridBuilder(std::size_t c, std::size_t children);

    std::size_t columns() const noexcept { return c_; }
    std::size_t cursor() const noexcept { return auto_index_; }
    bool in_group() const noexcept { return group_.has_value(); }

    // Opens a header or footer at the first empty row from the cursor on.
    diag::HintedResult<void> open_group(RowGroupKind kind, bool repeat, std::uint32_t level);
    // Closes the open group; an empty one gets `empty_cell` at its first row
    // (column 0), resolved by the caller at that place.
    diag::HintedResult<void> close_group(
        const std::function<diag::HintedResult<Cell>(std::size_t x, std::size_t y)>& empty_cell);
    // The row of the group an empty one would take (for resolving its cell).
    std::size_t group_first_row() const noexcept { return group_ ? group_->first_row : 0; }

    // Where the requested cell goes; inside an open group the group grows.
    diag::HintedResult<CellPlacement> position(const CellRequest& req);
    // Stores the resolved cell at its place and marks its span merged.
    diag::HintedResult<void> store(const CellPlacement& at, const CellRequest& req, Cell&& cell);

    // The row of a horizontal line without `y`, the column of a vertical one
    // without `x`.
    std::size_t auto_hline_row();
    std::size_t auto_vline_col() const noexcept;
    // Records a pending horizontal line (so that a header can move its top
    // lines to its first row).
    void push_hline(Line line, bool auto_row);
    void push_vline(Line line) { vlines_.push_back(std::move(line)); }
    std::vector<Line>& pending_hlines() noexcept { return hlines_; }
    std::vector<Line>& pending_vlines() noexcept { return vlines_; }

    // Every position no cell took becomes a default cell, resolved by the
    // caller at its place; at least `row_tracks` rows.
    diag::HintedResult<std::vector<GridEntry>> complete(
        std::size_t row_tracks,
        const std::function<diag::HintedResult<Cell>(std::size_t x, std::size_t y)>& fill);

    std::vector<Repeatable<Header>>& headers() noexcept { return headers_; }
    const std::optional<Footer>& footer() const noexcept { return footer_; }
    bool footer_repeats() const noexcept { return footer_repeats_; }

private:
    struct Group {
        RowGroupKind kind;
        std::optional<std::pair<std::size_t, std::size_t>> range;
        bool repeat;
        std::uint32_t level;
        std::size_t top_lines_start;
        std::optional<std::size_t> top_lines_end;
        std::size_t first_row;
        bool has_auto_cell = false;
    };

    std::size_t& local_cursor() noexcept { return group_ ? group_cursor_ : auto_index_; }
    bool in_footer(std::size_t index) const noexcept;
    diag::HintedResult<void> conflict(std::size_t y, std::uint64_t rowspan) const;
    diag::HintedResult<std::size_t> position_index(const CellRequest& req);
    diag::HintedResult<void> grow_group(std::size_t y, std::uint64_t rowspan);
    std::size_t first_empty_row() const noexcept;
    diag::HintedResult<void> reserve_to(std::size_t last);

    std::size_t c_;
    // One word per position: 0 absent, odd a merged position (parent index
    // shifted up), else a cell; the entries themselves are kept at their
    // places in `entries_` (absent ones as placeholders), which becomes the
    // result.
    std::vector<std::uint64_t> cells_;
    std::vector<GridEntry> entries_;
    std::size_t auto_index_ = 0;
    std::size_t group_cursor_ = 0;
    std::optional<Group> group_;
    HeaderRows header_rows_;
    std::vector<Repeatable<Header>> headers_;
    std::optional<Footer> footer_;
    bool footer_repeats_ = false;
    std::vector<Line> hlines_;
    std::vector<bool> hline_auto_;
    std::vector<Line> vlines_;
};

// The lines of a finished grid filed by boundary index, or the first line
// that does not fit: its place in its list (horizontal lines are checked
// first) and the error.
struct PlacedLines {
    std::vector<std::vector<Line>> hlines;
    std::vector<std::vector<Line>> vlines;
};
struct LinePlacementError {
    bool vertical;
    std::size_t item;
    diag::HintedString error;
};
// A line below a row (after a column) with no gutter in between, or below
// the last row, becomes a line above the next one.
morla_utils::Result<PlacedLines, LinePlacementError> place_grid_lines(std::vector<Line> hlines,
                                                                      std::vector<Line> vlines,
                                                                      bool has_gutter, std::size_t cols,
                                                                      std::size_t rows);

// Orders the headers by their first row, marks the short-lived ones (followed
// at once by another header, the footer or the end, at a level at least that
// of the next lasting one), converts header and footer rows to track rows
// when there is gutter, and decides whether the footer repeats. Fails with
// "footer must end at the last row".
diag::HintedResult<std::optional<Repeatable<Footer>>> finish_headers_and_footer(
    std::vector<Repeatable<Header>>& headers, bool has_gutter, const std::optional<Footer>& footer,
    bool footer_repeats, std::size_t rows, bool at_least_one_cell);

// Whether a cell on rows y to y + rowspan - 1 may break across pages when
// nothing says: one of its rows, or of the row gutters between them, is auto.
// Lists repeat their last size; no rows means all auto, no gutter a fixed zero.
bool cell_breakable_default(std::size_t y, std::size_t rowspan, std::span<const Sizing> rows,
                            std::span<const Sizing> row_gutter) noexcept;

// The cell grid of a grid element with the styles where it stands: its
// children placed, each cell's look resolved and written back into it,
// default cells in the gaps, lines filed, headers and the footer finished.
// Errors are reported at the child's span, else at `span`, the grid's; an
// error outside the grid's own text gets a trace point at the grid.
diag::SourceResult<CellGrid> grid_to_cellgrid(const GridLikeElem<GridFamily>& grid, morla_syntax::Span span,
                                              engine::Engine& engine,
                                              const foundations::styles::StyleChain& styles);
// The same for a table; its cells also get their role (data, or header or
// footer by the section they are in) unless they have one.
diag::SourceResult<CellGrid> table_to_cellgrid(const GridLikeElem<model::table::TableFamily>& table,
                                               morla_syntax::Span span, engine::Engine& engine,
                                               const foundations::styles::StyleChain& styles);

// Resolves the grid (content holding a grid element) and stores the cell
// grid in it, copying the element first when it is shared; on failure the
// element is left as it was.
diag::SourceResult<void> prepare_grid(foundations::content::Content& grid, engine::Engine& engine,
                                      const foundations::styles::StyleChain& styles);

}  // namespace morla_library::layout::grid
