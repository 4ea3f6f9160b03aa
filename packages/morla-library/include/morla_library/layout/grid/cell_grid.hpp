#pragma once
// The resolved form of a grid or table: a row-major array of cells and
// merged positions, the column and row tracks (gutter interleaved), the
// lines at each track boundary, and the header and footer rows. Built once
// per element and then only read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::layout::grid {

// Whether a line lies before (above, or at the start side of) its track
// boundary's track, or after it.
enum class LinePosition : std::uint8_t { Before, After };

// A grid line: at boundary `index`, from track `start` to `end` (exclusive;
// absent: to the last track).
struct Line {
    std::size_t index = 0;
    std::size_t start = 0;
    std::optional<std::size_t> end;
    std::optional<SharedStroke> stroke;  // none removes lines along its range
    LinePosition position = LinePosition::Before;
};

// A cell's resolved fill and strokes, and which sides' strokes are its own.
struct CellLook {
    std::optional<visualize::Paint> fill;
    Sides<std::optional<SharedStroke>> stroke;
    Sides<bool> stroke_overridden{};
};

// Its look is boxed: the cells of a long table mostly resolve to one look,
// which they share.
struct Cell {
    Cell() = default;
    explicit Cell(foundations::content::Content b) noexcept : body(std::move(b)) {}

    foundations::content::Content body = foundations::content::Content::empty();
    std::uint64_t colspan = 1;
    // The flag in the span's top bit: a long table keeps an entry for each
    // of its positions. A span is a positive 64-bit integer.
    std::uint64_t rowspan : 63 = 1;
    bool breakable : 1 = true;

    // No fill and no strokes until a look is set.
    const CellLook& look() const noexcept {
        static const CellLook kNone;
        return look_ ? *look_ : kNone;
    }
    const std::optional<visualize::Paint>& fill() const noexcept { return look().fill; }
    const Sides<std::optional<SharedStroke>>& stroke() const noexcept { return look().stroke; }
    const Sides<bool>& stroke_overridden() const noexcept { return look().stroke_overridden; }
    const morla_utils::Arc<CellLook>& shared_look() const noexcept { return look_; }
    void set_look(morla_utils::Arc<CellLook> look) noexcept { look_ = std::move(look); }
    // The look for changing, its own copy when shared (cells made by hand).
    CellLook& look_mut() {
        if (!look_) look_ = morla_utils::make_arc<CellLook>();
        return look_.make_mut();
    }

private:
    morla_utils::Arc<CellLook> look_;
};
static_assert(sizeof(Cell) == 40);

// A position: the origin of a cell, or covered by the cell whose origin
// entry is `parent`.
struct Merged {
    std::size_t parent;
};
using GridEntry = std::variant<Cell, Merged>;
static_assert(sizeof(GridEntry) == 48);

// Row ranges are content rows during resolution and track rows (gutter
// counted) once it has finished.
struct Header {
    std::size_t start = 0;
    std::size_t end = 0;  // exclusive
    std::uint32_t level = 1;
    bool short_lived = false;
};
struct Footer {
    std::size_t start = 0;
    std::size_t end = 0;  // exclusive
    std::uint32_t level = 1;
};
template <class T>
struct Repeatable {
    T inner;
    bool repeated = true;
};

// A track position (column, row).
struct TrackPos {
    std::size_t x;
    std::size_t y;
    friend bool operator==(const TrackPos&, const TrackPos&) = default;
};

// A grid's tracks in one direction, gutter interleaved: the sizes given,
// the last one repeating (auto when none), each followed by a gutter size
// (the last one repeating; zero when none) when there is gutter, the gutter
// after the last track dropped. Kept as given: a long table's rows are not
// spelled out one by one.
class TrackList {
public:
    TrackList() = default;
    TrackList(std::span<const Sizing> tracks, std::span<const Sizing> gutter, std::size_t count,
              bool has_gutter)
        : tracks_(tracks.begin(), tracks.begin() + std::min(tracks.size(), count)),
          gutter_(has_gutter ? gutter.begin() : gutter.end(),
                  has_gutter ? gutter.begin() + std::min(gutter.size(), count) : gutter.end()),
          size_(count == 0   ? 0
                : has_gutter ? 2 * count - 1
                             : count),
          has_gutter_(has_gutter) {}

    std::size_t size() const noexcept { return size_; }
    // The track at `i`, which must lie below the size.
    const Sizing& operator[](std::size_t i) const noexcept {
        if (!has_gutter_) return track(i);
        return i % 2 == 0 ? track(i / 2) : gutter(i / 2);
    }

private:
    const Sizing& track(std::size_t i) const noexcept {
        static const Sizing kAuto = Sizing::auto_();
        return tracks_.empty() ? kAuto : tracks_[std::min(i, tracks_.size() - 1)];
    }
    const Sizing& gutter(std::size_t i) const noexcept {
        static const Sizing kZero = Sizing::rel(Rel());
        return gutter_.empty() ? kZero : gutter_[std::min(i, gutter_.size() - 1)];
    }

    std::vector<Sizing> tracks_;
    std::vector<Sizing> gutter_;
    std::size_t size_ = 0;
    bool has_gutter_ = false;
};

class CellGrid {
public:
    std::vector<GridEntry> entries;
    TrackList cols;
    TrackList rows;
    std::vector<std::vector<Line>> vlines;
    std::vector<std::vector<Line>> hlines;
    std::vector<Repeatable<Header>> headers;
    std::optional<Repeatable<Footer>> footer;
    bool has_gutter = false;

    // The number of content columns.
    std::size_t content_cols() const noexcept { return has_gutter ? cols.size() / 2 + 1 : cols.size(); }
    // The entry at a track position; none at gutter or past the end. The
    // position must lie inside the tracks.
    const GridEntry* entry_at(std::size_t x, std::size_t y) const;
    // The track position of the cell that occupies a track position.
    std::optional<TrackPos> origin_of(std::size_t x, std::size_t y) const;
    // As `origin_of`, and at gutter positions the cell whose span covers the
    // gutter on both sides.
    std::optional<TrackPos> spanning_origin_of(std::size_t x, std::size_t y) const;

private:
    [[noreturn]] void outside(std::size_t x, std::size_t y) const;
};

// Inline: layout asks for the entries of every row's cells several times,
// and for their lines' neighbours.
inline const GridEntry* CellGrid::entry_at(std::size_t x, std::size_t y) const {
    if (x >= cols.size() || y >= rows.size()) outside(x, y);
    std::size_t i;
    if (has_gutter) {
        if (x % 2 != 0 || y % 2 != 0) return nullptr;
        i = (y / 2) * content_cols() + x / 2;
    } else {
        i = y * cols.size() + x;
    }
    return i < entries.size() ? &entries[i] : nullptr;
}

inline std::optional<TrackPos> CellGrid::origin_of(std::size_t x, std::size_t y) const {
    const GridEntry* e = entry_at(x, y);
    if (!e) return std::nullopt;
    if (std::holds_alternative<Cell>(*e)) return TrackPos{x, y};
    const std::size_t c = content_cols();
    const std::size_t f = has_gutter ? 2 : 1;
    const std::size_t p = std::get<Merged>(*e).parent;
    return TrackPos{(p % c) * f, (p / c) * f};
}

inline std::optional<TrackPos> CellGrid::spanning_origin_of(std::size_t x, std::size_t y) const {
    if (!has_gutter) return origin_of(x, y);
    const std::optional<TrackPos> o = origin_of(x + x % 2, y + y % 2);
    if (o && o->x <= x && o->y <= y) return o;
    return std::nullopt;
}

// Feeds the whole grid: the cells' bodies carry their resolved look.
void cell_grid_hash(const CellGrid& g, morla_utils::Hasher& h);

// The grid from its resolved parts: content tracks repeat their last size
// (auto when none is given), gutter tracks interleave (zero when one gutter
// list is empty but not the other).
CellGrid assemble_cell_grid(std::span<const Sizing> col_tracks, std::span<const Sizing> row_tracks,
                            std::span<const Sizing> col_gutter, std::span<const Sizing> row_gutter,
                            std::vector<std::vector<Line>> vlines, std::vector<std::vector<Line>> hlines,
                            std::vector<Repeatable<Header>> headers, std::optional<Repeatable<Footer>> footer,
                            std::vector<GridEntry> entries);

}  // namespace morla_library::layout::grid
