#pragma once
// The grid layouter: one resolved cell grid laid out row by row into a
// sequence of regions, with repeated headers and footers, cells spanning
// rows and regions, and the lines and fills drawn per region.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/grid/layout.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/grid/cell_grid.hpp"
#include "morla_library/layout/regions.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::foundations::str {
class Regex;
}
namespace morla_library::foundations::selector {
class Selector;
}

namespace morla_layout::grid {

namespace lg = morla_library::layout::grid;
using flow::Content;
using flow::Engine;
using flow::Locator;
using flow::SourceResult;
using flow::StyleChain;
using morla_library::layout::Abs;
using morla_library::layout::Fr;
using morla_library::layout::Fragment;
using morla_library::layout::Point;
using morla_library::layout::Regions;
using morla_library::layout::Size;
using morla_library::layout::Sizing;
using morla_library::layout::frame::Frame;

// A height fits into what remains when it is at most that plus this, in raw
// units.
inline constexpr double kFitEpsilon = 1e-4;
inline bool fits(Abs h, Abs remaining) { return h.to_raw() <= remaining.to_raw() + kFitEpsilon; }
// A sum or difference that comes out NaN counts as zero.
inline Abs nan_zero(Abs a) { return std::isnan(a.to_raw()) ? Abs::zero() : a; }

// The share of `f` out of `total` in `space`; 0 when not finite.
Abs fractional_share(double f, double total, Abs space);
// Whether a frame holds nothing but introspection tags.
bool frame_only_tags(const Frame& f);
// Entry by entry the larger height; entries past the end are appended.
void fold_heights(std::vector<Abs>& into, const std::vector<Abs>& sizes);

inline constexpr std::size_t kNotPlaced = std::numeric_limits<std::size_t>::max();

// One row piece in the current region: a laid-out frame, or a fractional row
// whose height is known only when the region is finished.
struct RegionRow {
    bool fractional = false;
    Frame frame;
    std::size_t y = 0;
    bool last_piece = true;
    Fr fr;
    std::size_t disambiguator = 0;
};

struct RowPiece {
    Abs height;
    std::size_t y = 0;
};

struct HeaderRepeatRecord {
    std::size_t count = 0;
    std::size_t end = 0;
    Abs height;
};

struct RowspanRecord {
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t disambiguator = 0;
    std::size_t rowspan = 1;
    Abs dx;
    Abs dy;
    std::size_t first_region = kNotPlaced;
    Abs region_full;
    std::vector<Abs> heights;
    std::optional<std::size_t> max_resolved_row;
    bool unbreakable = false;
    bool is_repetition = false;
};

struct RowGroupSimulation {
    std::vector<std::pair<std::size_t, Abs>> rows;
    Abs height;
};

// The heights an auto row takes, one per region, or: move it on.
struct MeasuredRow {
    bool no_fit = false;
    std::vector<Abs> heights;
    // Per column, the single frame a cell measured into, when it measured
    // into one region like a laid-out row's: a cell as tall as the row is
    // not laid out again. Or, for a row of an unbreakable group (`unbounded`),
    // into a region of no bounds: only what a taller region only makes
    // taller is kept from it.
    std::vector<std::optional<Frame>> frames;
    bool unbounded = false;
};

// What the row being laid out belongs to.
struct RowState {
    std::optional<Abs> height_record;
    bool placing_repeatable = false;
    bool is_repetition = false;
};

// A cell laid out: its result or error, what it reported, or the internal
// fault it stopped with.
template <class T>
struct CellOutcome {
    std::optional<SourceResult<T>> result;
    morla_library::diag::Sink sink;
    std::exception_ptr fault;
};

// A cell's outcome taken as if it had been laid out on this thread.
template <class T>
SourceResult<T> take_cell(Engine& engine, CellOutcome<T>& out) {
    engine.sink->extend(std::move(out.sink));
    if (out.fault) std::rethrow_exception(out.fault);
    return std::move(*out.result);
}

// What the direct path finds in a grid's chain for a kind of cell: the
// show rules on the cell it applies itself and the regex rules that may
// match its text, or that the cells are not its. Found once for the grid:
// the chain is the same for all its cells.
class DirectChainCache {
public:
    // A show-set rule on the cell's element, with its filter if it has one;
    // without styles, a rule that stops the direct path where it applies.
    struct ShowSet {
        const morla_library::foundations::selector::Selector* filtered = nullptr;
        const morla_library::foundations::styles::Styles* styles = nullptr;
    };
    struct Answer {
        const morla_library::foundations::content::ElementRecord* elem = nullptr;
        bool direct = false;
        std::vector<ShowSet> steps;
        std::vector<const morla_library::foundations::str::Regex*> regexes;
        // Under the chain alone (no styles of a cell's own on top): whether
        // nothing links or hides the cells, and the alignment they take.
        bool plain = false;
        morla_library::layout::ResolvedAlignment align{};
    };
    // The answer kept for cells of `elem` under `chain`, if any.
    const Answer* find(const morla_library::foundations::content::ElementRecord& elem,
                       const StyleChain& chain) const;
    // Takes an answer found under `chain` when it is the chain of those
    // kept (or the first).
    bool keep(Answer& answer, const StyleChain& chain);

private:
    StyleChain chain_;
    std::vector<std::unique_ptr<Answer>> answers_;
};

// A cell element whose body is plain text, laid out as its show rule and
// the flows around it would lay it out, without them (direct.cpp); none
// where anything could make that differ, and the caller lays it out. With
// `known`, the answers about the chain are taken from it and kept in it.
// With `texts_once`, the cell's row is laid out once (not a header's or a
// footer's, which repeat): the text of a padded cell is shaped without
// keeping it in the shape cache unless it recurs.
std::optional<Fragment> direct_cell_body(const Content& cell, Engine& engine, Locator locator,
                                         StyleChain styles, const Regions& regions,
                                         DirectChainCache* known = nullptr, bool texts_once = false);
// Whether the cell, laid out in a region taller than one that holds it, gives
// the same frame, only taller: plain text at the top, nothing that reads the
// height. A guess on the safe side: false says nothing.
bool cell_grows_alike(const Content& cell, Engine& engine, const StyleChain& styles,
                      DirectChainCache* known = nullptr);
// A grid cell laid out, as the public entry, with the grid's answers about
// its chain. With `texts_once`, a process that compiles once lays a padded
// body out without an entry of its own.
SourceResult<Fragment> layout_grid_cell(const lg::Cell& cell, Engine& engine, Locator locator,
                                        StyleChain styles, Regions regions, bool is_repetition,
                                        DirectChainCache* known, bool texts_once = false);
// Whether plain cells are laid out so (on; off for tests that compare).
void set_direct_cells(bool on) noexcept;
// Whether the texts of padded plain cells are shaped without keeping them
// in the shape cache (on; off for tests that compare).
void set_unkept_cell_texts(bool on) noexcept;
// Whether measured cells keep their frames for their rows (on; off for
// tests that compare).
void set_measured_frames(bool on) noexcept;
// Whether a table or grid that a flow lays out again with regions sharing
// a beginning goes on from a state of its last layout and stops after the
// region asked for (on; off for tests that compare).
void set_resumed_layouts(bool on) noexcept;
bool resumed_layouts() noexcept;
// How many auto rows have been measured (for tests that count).
std::uint64_t rows_measured() noexcept;
// How many times a grid layouter has laid a cell out (for tests that count).
std::uint64_t cells_laid_out() noexcept;
void count_cell_layout() noexcept;

// The local keys of the cells' locators (under the grid's), by y * cols + x;
// positions without a cell are not set.
struct CellKeys {
    std::vector<morla_utils::Hash128> local;
    std::vector<bool> has;
};

// What a grid's layout has done so far: everything but the grid, its chain
// and its place, so that a layout may go on from it in another call (see
// `GridLayouter::resume`). Earlier regions' frames are not part of a state
// taken to go on from: only their count.
struct GridRunState {
    Regions regions;
    // The cells' locators under the grid's, shared by the states of one
    // layout (see `CellKeys`).
    std::shared_ptr<const CellKeys> cell_keys;
    std::vector<Abs> column_widths;
    // Measured frames a row may take as they are, by y * cols + x, shared
    // by the states of one layout; a row's are released by its first layout
    // (and dropped, when no state shares them).
    std::shared_ptr<std::vector<std::optional<Frame>>> measured_cells;
    std::vector<bool> measured_released;
    Abs total_width;
    bool right_to_left = false;
    // Whether the last auto row laid out a measured cell again (cells
    // beside a taller one): the rows of such a table mostly lay their texts
    // out twice, and keep them in the shape cache.
    bool relaid_row = false;

    std::vector<RegionRow> region_rows;
    std::optional<std::size_t> orphan_cut;
    Size region_start_size;
    Abs usable_start_height;
    bool could_advance_at_start = false;
    std::size_t repeated_header_row_count = 0;
    std::size_t repeated_header_end = 0;
    std::vector<Abs> headers_in_force_heights;
    Abs headers_in_force_height;
    Abs reserved_footer_height;

    RowState row;
    std::size_t unbreakable_rows_to_go = 0;
    std::vector<RowspanRecord> open_rowspans;

    std::vector<Frame> finished_frames;
    std::vector<std::vector<RowPiece>> finished_region_rows;
    std::vector<HeaderRepeatRecord> finished_header_records;

    // Indexes into the cell grid's headers.
    std::size_t headers_ahead = 0;
    std::size_t unconfirmed_begin = 0;
    std::size_t unconfirmed_end = 0;
    std::vector<std::size_t> headers_in_force;  // sorted by level

    // Regions finished before the first of `finished_frames`.
    std::size_t region_base = 0;
    // The main loop's place: the next row, and the headers of a group seen.
    std::size_t next_y = 0;
    std::size_t next_k = 0;
};

class GridLayouter : public GridRunState {
public:
    GridLayouter(const lg::CellGrid& grid, Regions regions, Locator locator, StyleChain styles,
                 morla_syntax::Span span);

    SourceResult<Fragment> run(Engine& engine);
    // The layout up to what a flow taking region `upto` asks: that region
    // and whether more follow. Regions before it may be left empty; one
    // empty frame after it stands for all that follows.
    SourceResult<Fragment> run_upto(Engine& engine, std::size_t upto);

    // ---- the grid ---------------------------------------------------------------------
    const lg::CellGrid& grid;
    std::size_t cols = 0;
    std::size_t rows = 0;
    StyleChain styles;
    morla_syntax::Span span;
    Abs font_size;

    const lg::Cell* cell_at(std::size_t x, std::size_t y) const {
        const lg::GridEntry* e = grid.entry_at(x, y);
        return e ? std::get_if<lg::Cell>(e) : nullptr;
    }
    // The cell covering (x, y) and its origin; none at gutter or empty
    // positions.
    std::optional<lg::TrackPos> parent_of(std::size_t x, std::size_t y) const { return grid.origin_of(x, y); }
    std::size_t effective_span(std::size_t n) const { return grid.has_gutter ? 2 * n - 1 : n; }
    bool is_gutter_row(std::size_t y) const { return grid.has_gutter && y % 2 == 1; }
    Abs resolve_rel(const Sizing& s, Abs base) const;
    // The widths of the columns from x over a cell's colspan, clipped.
    Abs span_width(std::size_t x, std::size_t colspan) const;
    Abs offset_of(std::size_t x) const;  // sum of the widths left of x
    Locator cell_locator(std::size_t x, std::size_t y, std::size_t disambiguator) const;
    // A cell laid out under the grid's chain, with its answers about it;
    // `once` when nothing lays it out again but its row's layout (not a
    // cell spanning rows, not a row of an unbreakable group measured first).
    SourceResult<Fragment> layout_cell(const lg::Cell& cell, Engine& engine, Locator locator,
                                       const Regions& pod, bool is_repetition, bool once = true) const {
        count_cell_layout();
        return layout_grid_cell(cell, engine, locator, styles, pod, is_repetition, &direct_chain,
                                once && !row.placing_repeatable && !relaid_row);
    }

    // Cells independent of each other, laid out one after the other by
    // `f(i, engine)`, each reporting into a sink of its own; `take_cell`
    // takes their outcomes in order, so a caller that stops early reports
    // only what it took. (Only page runs lay out in parallel.)
    template <class T = Fragment, class F>
    std::vector<CellOutcome<T>> layout_cells(Engine& engine, std::size_t n, F&& f) const {
        std::vector<CellOutcome<T>> outcomes(n);
        for (std::size_t i = 0; i < n; ++i) {
            CellOutcome<T>& out = outcomes[i];
            try {
                Engine e{engine.routines, engine.world, engine.introspector,
                         morla_library::engine::TrackedSink(out.sink), engine.route};
                out.result.emplace(f(i, e));
            } catch (...) {
                out.fault = std::current_exception();
            }
        }
        return outcomes;
    }
    // The width of a cell's frame in a single region, cached as a width; on
    // a fresh measure, into `keep` the frame when it read nothing of the
    // width (one line of digits, say), for the cell's row.
    SourceResult<Abs> measure_cell_width(const lg::Cell& cell, Engine& engine, Locator locator,
                                         const Regions& pod, std::optional<Frame>* keep) const;
    std::optional<Frame> reused_cell(std::size_t d, std::size_t x, std::size_t y, Abs width,
                                     std::size_t unbreakable) const;
    // Drops the measured frames of a row once it is laid out where they
    // would be taken (its first layout): the row holds what it took, and a
    // later layout of the row lays its cells out afresh, as without them.
    void release_measured(std::size_t d, std::size_t y);

    // ---- sizing and rows ----------------------------------------------------------------
    SourceResult<void> measure_columns(Engine& engine);
    SourceResult<void> measure_auto_columns(Engine& engine, Abs available, Abs& sum, std::size_t& count);
    void shrink_auto_columns(Abs available, std::size_t count);

    SourceResult<void> layout_row(std::size_t y, Engine& engine, std::size_t d, RowState state);
    // A row laid out with a height record; answers the recorded height.
    SourceResult<Abs> layout_recorded_row(std::size_t y, Engine& engine, std::size_t d, bool is_repetition);
    SourceResult<void> layout_row_inner(std::size_t y, Engine& engine, std::size_t d);
    SourceResult<void> layout_auto_row(Engine& engine, std::size_t d, std::size_t y);
    SourceResult<Frame> layout_single_row(Engine& engine, std::size_t d, Abs height, std::size_t y,
                                          std::vector<std::optional<Frame>>* measured = nullptr,
                                          bool unbounded = false);
    SourceResult<std::vector<Frame>> layout_multi_row(Engine& engine, std::size_t d,
                                                      const std::vector<Abs>& heights, std::size_t y);
    SourceResult<MeasuredRow> measure_auto_row(Engine& engine, std::size_t d, std::size_t y, bool may_skip,
                                               std::size_t unbreakable, const RowGroupSimulation* group);
    bool may_advance() const;
    bool regions_may_progress() const;
    std::vector<Abs> pod_backlog(std::optional<Abs>& last) const;
    // The height of region i of the current ones: the rest of the current
    // region, then the backlog, then the last height.
    std::optional<Abs> region_height(std::size_t i) const;

    // ---- regions, headers, footers ---------------------------------------------------------
    SourceResult<void> finish_region(Engine& engine, bool last);
    void push_row_frame(Frame frame, std::size_t y, bool last_piece);
    void close_region(Frame frame, std::vector<RowPiece> pieces, HeaderRepeatRecord record);
    void close_empty_region();
    SourceResult<bool> layout_new_headers(std::size_t first, std::size_t end, bool short_lived,
                                          Engine& engine);
    void confirm_headers();
    SourceResult<void> place_header_group(std::size_t end, Engine& engine);
    std::size_t region_index() const { return region_base + finished_frames.size(); }
    std::size_t header_rows(const lg::Header& h) const { return h.end - h.start; }

    // ---- rowspans and unbreakable groups ------------------------------------------------------
    SourceResult<RowGroupSimulation> simulate_row_group(std::size_t first, std::optional<std::size_t> count,
                                                        Abs full, Engine& engine, std::size_t d);
    SourceResult<void> prepare_repeated_footer(std::size_t start, std::size_t end, Engine& engine,
                                               std::size_t d);
    SourceResult<void> layout_spanning_cell(const RowspanRecord& record, Frame* current,
                                            Abs current_header_height, Engine& engine);
    // The cell of `record` laid out into the regions of `heights`, one for
    // each region from its first.
    SourceResult<Fragment> spanning_cell_frames(const RowspanRecord& record, const std::vector<Abs>& heights,
                                                Engine& engine);
    // Its frames put into the finished regions they fall in (and `current`,
    // the region being finished).
    void place_spanning_frames(const RowspanRecord& record, Fragment frags, Frame* current,
                               Abs current_header_height);
    SourceResult<void> measure_spanning_cells(Engine& engine, std::size_t d, std::size_t y, bool may_skip,
                                              std::size_t unbreakable, const RowGroupSimulation* group,
                                              std::vector<Abs>& resolved, bool& no_fit);

    // ---- lines and fills ---------------------------------------------------------------------
    // `more` when regions follow the last one finished.
    Fragment render_fills_and_lines(bool more = false);
    // `frames` after an empty frame for each region before the first of
    // them, and one for what follows when `more`.
    Fragment with_earlier_regions(Fragment frames, bool more) const;

    // ---- going on from a state -----------------------------------------------------------------
    SourceResult<void> start(Engine& engine);
    // One step of the main loop over the rows.
    SourceResult<void> next_row(Engine& engine);
    // Whether a layout may go on from here in another call: between rows,
    // with no group that must stay together under way. Cells spanning rows
    // may be open: their records hold the heights they have so far.
    bool at_checkpoint() const { return unbreakable_rows_to_go == 0; }
    // What `finish_open_spans` found.
    enum class EarlySpans { placed, later, never };
    // The cells spanning rows still open put into regions up to `upto`
    // before their rows end, when that gives what the whole layout would
    // (`placed`; the regions after `upto` dropped); or not yet (`later`:
    // too few regions known) or not at all (`never`).
    SourceResult<EarlySpans> finish_open_spans(Engine& engine, std::size_t upto);
    // The state at the first checkpoint in region `c`, or when that region
    // has none, the last one before it (none at all from the start).
    // Memoised.
    SourceResult<std::shared_ptr<const GridRunState>> state_at(Engine& engine, std::size_t c);
    // Takes a state, the regions from its own on those of this layout.
    void resume(const GridRunState& state);
    // The hash of what a state in region `c` depends on.
    morla_utils::Hash128 state_key(const Engine& engine, std::size_t c) const;
    SourceResult<Fragment> finish_rows(Engine& engine);

    // What the direct path found of `styles` for the cells.
    mutable DirectChainCache direct_chain;
    // The regions the layout was asked for, and its place.
    Regions given;
    Locator locator;
    // The element laid out, for the keys of its states.
    const Content* elem = nullptr;

    bool footer_repeated() const { return grid.footer && grid.footer->repeated; }
    bool has_headers_or_footer() const {
        return !headers_in_force.empty() || unconfirmed_begin < unconfirmed_end || footer_repeated();
    }
    const lg::Header& header(std::size_t i) const { return grid.headers[i].inner; }
};

}  // namespace morla_layout::grid
