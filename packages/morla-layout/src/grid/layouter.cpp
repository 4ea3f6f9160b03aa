// Column sizing and the layout of one row: relative rows as one frame,
// fractional rows as placeholders, auto rows measured from their cells and
// laid out over one region or several.
#include "layouter.hpp"

#include <algorithm>
#include <atomic>
#include <exception>

#include "inline/width_watch.hpp"
#include "layout_hash.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "platform_memo/memo.hpp"
#include "rules/grid.hpp"

namespace morla_layout::grid {

namespace lib = morla_library;

namespace {

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_measured_frames{true};
// Both counters use relaxed ordering: they order no other memory access, so a count read while
// another thread is laying out may lag behind.
std::atomic<std::uint64_t> g_rows_measured{0};
std::atomic<std::uint64_t> g_cells_laid_out{0};

// A total of zero makes the ratio infinite or NaN, and the share is then zero, as it is when the
// space is infinite. A negative space is clamped to zero. With f = 1, total = 4 and a space of 200
// the share is 50.
Abs fr_share(double f, double total, Abs space) {
    const double ratio = f / total;
    if (!std::isfinite(ratio) || !space.is_finite()) return Abs::zero();
    return std::max(Abs::zero(), nan_zero(space * ratio));
}

// An empty frame also answers true, which `measure_auto_row` relies on when it asks whether a cell
// placed any content in its first region.
bool only_tags(const Frame& f) {
    for (const auto& e : f.entries()) {
        if (!e.item.get_if<lib::introspection::tag::Tag>()) return false;
    }
    return true;
}

// Folding {15, 5, 8} into {10, 20} leaves {15, 20, 8}. A shorter `sizes` leaves the tail of `into`
// as it was.
void fold_into(std::vector<Abs>& into, const std::vector<Abs>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i < into.size())
            into[i] = std::max(into[i], sizes[i]);
        else
            into.push_back(sizes[i]);
    }
}

// Whether a measured cell's frame holds text and tags alone.
bool text_and_tags(const Frame& f) {
    // Any other item, a nested group for instance, rules the frame out even if it holds nothing
    // but text itself.
    for (const auto& e : f.entries()) {
        if (!e.item.get_if<lib::introspection::tag::Tag>() && !e.item.get_if<lib::layout::frame::TextItem>())
            return false;
    }
    return true;
}

}  // namespace

// One layout loads this flag at several steps: when keeping column frames, when collecting those
// of unbreakable rows and when stretching frames to the row's height. Changing it in mid-layout
// would mix both modes.
void set_measured_frames(bool on) noexcept { g_measured_frames.store(on, std::memory_order_relaxed); }
std::uint64_t rows_measured() noexcept { return g_rows_measured.load(std::memory_order_relaxed); }
std::uint64_t cells_laid_out() noexcept { return g_cells_laid_out.load(std::memory_order_relaxed); }
void count_cell_layout() noexcept { g_cells_laid_out.fetch_add(1, std::memory_order_relaxed); }

Abs fractional_share(double f, double total, Abs space) { return fr_share(f, total, space); }
bool frame_only_tags(const Frame& f) { return only_tags(f); }
void fold_heights(std::vector<Abs>& into, const std::vector<Abs>& sizes) { fold_into(into, sizes); }

// The width comes from a memo. `keep` is written inside the measuring closure, so a hit returns
// the width and leaves `keep` empty; callers must cope with having no frame.
SourceResult<Abs> GridLayouter::measure_cell_width(const lg::Cell& cell, Engine& engine, Locator locator,
                                                   const Regions& pod, std::optional<Frame>* keep) const {
    // Allocated and held by reference, the memo is never destroyed, so threads still running at
    // exit cannot find it gone.
    static platform_memo::Memo<SourceResult<Abs>>& memo =
        *new platform_memo::Memo<SourceResult<Abs>>("morla_layout::grid::cell_width");
    // The key covers what the closure captures directly; world, introspector, sink and route go to
    // the memo as separate arguments. Of the cell the body alone is hashed, so a change that makes
    // measuring depend on more captured data has to extend this key.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(cell.body, h);
        hash_chain(h, styles);
        hash_locator(h, locator);
        hash_regions(h, pod);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<Abs> {
            // The layout must run on the handles the memo passes in, not on those of the outer
            // engine, so that what it reads and reports goes through them.
            Engine inner{engine.routines, w, i, s, r};
            // The cell's body (when padded) and its block are not cached;
            // what they hold is.
            const platform_memo::BypassScope bypass(2);
            inline_layout::WidthWatch watch;
            watch.inset_pad = rules::cell_body_padded(cell.body, styles);
            SourceResult<Fragment> laid = [&] {
                // The scope ends with this lambda, so the watch covers this one cell's layout and
                // nothing after it.
                const inline_layout::WidthWatchScope scope(watch);
                return layout_cell(cell, inner, locator, pod, false);
            }();
            MORLA_TRY_ASSIGN(Fragment frags, std::move(laid));
            // The caller passes a pod built with `Regions::one`, so more or fewer frames than one
            // is an internal fault, not an error in the document.
            if (frags.size() != 1) morla_utils::panic("a measured grid cell gave more than one frame");
            // Copied rather than moved, because the width is still read from the frame on the next
            // line.
            if (keep && watch.paragraphs == 1 && watch.fixed && text_and_tags(frags[0])) *keep = frags[0];
            return frags[0].width();
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

// ---- columns ----------------------------------------------------------------------------

SourceResult<void> GridLayouter::measure_columns(Engine& engine) {
    // Order matters: relative columns come first, auto columns are measured in what those leave,
    // and fractional columns share what the auto ones leave. In a region 300 wide with a relative
    // column of 100, an auto column of 80 and two columns of 1fr, each fractional one gets 60.
    Abs rel_sum;
    double fr_total = 0.0;
    for (std::size_t x = 0; x < cols; ++x) {
        const Sizing& s = grid.cols[x];
        if (s.kind() == Sizing::Kind::Rel) {
            column_widths[x] = resolve_rel(s, regions.size.x);
            rel_sum = nan_zero(rel_sum + column_widths[x]);
        } else if (s.kind() == Sizing::Kind::Fr) {
            fr_total += s.fr_value().get();
        }
    }
    const Abs available = nan_zero(regions.size.x - rel_sum);
    // When the relative columns alone overrun the region, nothing is measured: auto and fractional
    // columns keep the widths they had, and `measured_cells` is not set here, which is why its
    // readers test it for null.
    if (available >= Abs::zero()) {
        Abs auto_sum;
        std::size_t count = 0;
        MORLA_TRY(measure_auto_columns(engine, available, auto_sum, count));
        const Abs remaining = nan_zero(available - auto_sum);
        if (remaining >= Abs::zero()) {
            if (fr_total != 0.0) {
                for (std::size_t x = 0; x < cols; ++x) {
                    if (grid.cols[x].kind() == Sizing::Kind::Fr)
                        column_widths[x] = fr_share(grid.cols[x].fr_value().get(), fr_total, remaining);
                }
            }
        } else {
            // The auto columns want more than there is, so they are cut down to `available` and
            // nothing is left to share among the fractional ones.
            shrink_auto_columns(available, count);
        }
    }
    // Summed last, since both branches above still change widths. The sum can be infinite; the row
    // layouts turn that into an error.
    total_width = Abs::zero();
    for (Abs w : column_widths) total_width = nan_zero(total_width + w);
    return {};
}

namespace {

// One cell measured for its column's width.
struct ColumnMeasure {
    // The auto column this job sizes, which may lie to the right of the column where a spanning
    // cell starts.
    std::size_t x = 0;
    // Borrowed from the grid, which has to outlive the job.
    const lg::Cell* cell = nullptr;
    Locator locator;
    Abs height;
    // Width the spanned columns already hold when the job is made. It is taken off the measured
    // width, so column `x` is asked for the rest alone.
    Abs covered;
    std::size_t y = 0;
};

}  // namespace

// Works in three passes: list the cells to measure, lay them all out, then take the outcomes in
// order. `sum` and `count` are added to, not set, so they must come in as zero.
SourceResult<void> GridLayouter::measure_auto_columns(Engine& engine, Abs available, Abs& sum,
                                                      std::size_t& count) {
    std::vector<std::size_t> fr_cols;
    for (std::size_t x = 0; x < cols; ++x) {
        if (grid.cols[x].kind() == Sizing::Kind::Fr) fr_cols.push_back(x);
    }
    std::vector<ColumnMeasure> jobs;
    for (std::size_t x = 0; x < cols; ++x) {
        if (!grid.cols[x].is_auto()) continue;
        for (std::size_t y = 0; y < rows; ++y) {
            const auto parent = parent_of(x, y);
            // A cell covering several rows is met at each of them; taking it at its origin row
            // alone keeps it to one job per column.
            if (!parent || parent->y != y) continue;
            const lg::Cell& cell = *cell_at(parent->x, parent->y);
            const std::size_t s = effective_span(cell.colspan);
            const std::size_t end = std::min(cols, parent->x + s);
            if (s > 1) {
                // Only the last auto column the cell spans takes its width.
                bool later_auto = false;
                // For a cell over columns 1 to 3 with 1 and 3 auto, the visit at x = 1 is skipped
                // and the one at x = 3 measures it.
                for (std::size_t c = x + 1; c < end && !later_auto; ++c) later_auto = grid.cols[c].is_auto();
                if (later_auto) continue;
                // If the cell covers all fractional columns of a finite grid, those already take
                // up the space left over, so the cell need not widen an auto column. `fr_cols` is
                // ascending, so testing its first and last entry is enough. In an infinite width
                // fractional columns get nothing, and the cell is measured after all.
                if (available.is_finite() && !fr_cols.empty() && fr_cols.front() >= parent->x &&
                    fr_cols.back() < end)
                    continue;
            }
            Abs height;
            bool all_rel = true;
            const std::size_t row_end = std::min(rows, parent->y + effective_span(cell.rowspan));
            for (std::size_t r = parent->y; r < row_end; ++r) {
                if (grid.rows[r].kind() != Sizing::Kind::Rel) {
                    all_rel = false;
                    break;
                }
                height = nan_zero(height + resolve_rel(grid.rows[r], regions.full));
            }
            // One row that is not relative makes the cell's height unknown, so the partial sum is
            // thrown away: a cell over rows of 20pt and auto is measured in the full region
            // height, not in 20pt.
            if (!all_rel) height = regions.full;
            // Disambiguator 0 is that of a row's first layout; `reused_cell` accepts a kept frame
            // for that layout alone, so the locations agree.
            jobs.push_back(ColumnMeasure{x, &cell, cell_locator(parent->x, parent->y, 0), height,
                                         span_width(parent->x, cell.colspan), parent->y});
        }
    }
    // A one-column cell whose measuring read nothing of the width keeps its
    // frame for its row.
    std::vector<std::optional<Frame>> kept(jobs.size());
    std::vector<CellOutcome<Abs>> outcomes =
        layout_cells<Abs>(engine, jobs.size(), [&](std::size_t i, Engine& e) {
            // Without expansion on either axis the frame takes the width its content needs instead
            // of filling the region.
            const Regions pod = Regions::one({Size{available, jobs[i].height}, {false, false}});
            const bool keep = jobs[i].cell->colspan == 1 && jobs[i].cell->rowspan == 1 &&
                              g_measured_frames.load(std::memory_order_relaxed);
            return measure_cell_width(*jobs[i].cell, e, jobs[i].locator, pod, keep ? &kept[i] : nullptr);
        });
    // Kept frames move from job order to grid position, where `reused_cell` looks them up.
    auto measured = std::make_shared<std::vector<std::optional<Frame>>>(rows * cols);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (kept[i]) (*measured)[jobs[i].y * cols + jobs[i].x] = std::move(kept[i]);
    }
    measured_cells = std::move(measured);
    measured_released.assign(rows, false);
    // An empty entry marks a column that is not auto. An auto column without any cell to measure
    // ends up with width zero.
    std::vector<std::optional<Abs>> resolved(cols);
    for (std::size_t x = 0; x < cols; ++x) {
        if (grid.cols[x].is_auto()) resolved[x] = Abs::zero();
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        MORLA_TRY_ASSIGN(const Abs width, take_cell(engine, outcomes[i]));
        // A cell measured 120 wide whose other columns already hold 50 asks for 70 here. One that
        // fits in what is covered gives a negative number, which the maximum drops.
        resolved[jobs[i].x] = std::max(*resolved[jobs[i].x], nan_zero(width - jobs[i].covered));
    }
    for (std::size_t x = 0; x < cols; ++x) {
        if (!resolved[x]) continue;
        column_widths[x] = *resolved[x];
        sum = nan_zero(sum + *resolved[x]);
        // Columns of width zero are counted too, because `shrink_auto_columns` starts from the
        // number of all auto columns.
        count += 1;
    }
    return {};
}

// Finds the cap at which the auto columns fill `available`: those no wider than the fair share
// keep their width and leave the pool, and the rest share what remains. With 100 available and
// widths 10, 50 and 90 the share is first 33.3; the 10 leaves, the share becomes 45, nobody else
// leaves, and the result is 10, 45, 45. `count` must be the number of auto columns.
void GridLayouter::shrink_auto_columns(Abs available, std::size_t count) {
    double last = -HUGE_VAL;
    double fair = -HUGE_VAL;
    double redistribute = available.to_raw();
    std::size_t overlarge = count;
    bool changed = true;
    while (changed && overlarge > 0) {
        changed = false;
        last = fair;
        fair = redistribute / static_cast<double>(overlarge);
        if (std::isnan(fair)) fair = 0.0;
        for (std::size_t x = 0; x < cols; ++x) {
            if (!grid.cols[x].is_auto()) continue;
            const double w = column_widths[x].to_raw();
            // The lower bound skips columns that left the pool in an earlier pass; without it
            // their widths would be subtracted again.
            if (w <= fair && w > last) {
                redistribute -= w;
                overlarge -= 1;
                changed = true;
            }
        }
    }
    for (std::size_t x = 0; x < cols; ++x) {
        if (grid.cols[x].is_auto() && column_widths[x].to_raw() > fair) column_widths[x] = Abs::raw(fair);
    }
}

// ---- rows -------------------------------------------------------------------------------

bool GridLayouter::may_advance() const {
    // Guards the loops that finish regions until something fits. Once neither test holds, a row
    // that is too tall is placed where it is and overflows, instead of passing through equally
    // small regions without end.
    return could_advance_at_start || (regions.last && regions.size.y != usable_start_height);
}

bool GridLayouter::regions_may_progress() const {
    return !regions.backlog.empty() || (regions.last && *regions.last != regions.size.y);
}

std::optional<Abs> GridLayouter::region_height(std::size_t i) const {
    // Only index 0 is reduced by rows already placed. With two backlog entries, indexes 1 and 2
    // read them and every later index gets `last`, or nothing when there is none.
    if (i == 0) return regions.size.y;
    if (i - 1 < regions.backlog.size()) return regions.backlog[i - 1];
    return regions.last;
}

std::vector<Abs> GridLayouter::pod_backlog(std::optional<Abs>& last) const {
    std::vector<Abs> out(regions.backlog.begin(), regions.backlog.end());
    last = regions.last;
    // Following regions also have to hold the repeated headers and the footer, so a cell must not
    // count on that room: 700 with headers of 40 and a footer of 20 becomes 640. The current
    // region's own rest is not adjusted here.
    if (has_headers_or_footer()) {
        auto reduce = [&](Abs h) {
            return nan_zero(nan_zero(h - headers_in_force_height) - reserved_footer_height);
        };
        for (Abs& h : out) h = reduce(h);
        if (last) last = reduce(*last);
    }
    return out;
}

// Makes room first, then records the spanning cells that start in the row, settles which rows must
// stay together, and finally lays the row out by its sizing. Each successful return goes through
// `done`, which counts the row off the unbreakable group; a new early return has to do the same or
// the group would never end.
SourceResult<void> GridLayouter::layout_row_inner(std::size_t y, Engine& engine, std::size_t d) {
    const bool gutter = is_gutter_row(y);
    auto done = [&]() -> SourceResult<void> {
        if (unbreakable_rows_to_go > 0) unbreakable_rows_to_go -= 1;
        return {};
    };
    // A row does not start in a region with no height left. Rows inside an unbreakable group are
    // exempt, since breaking here would tear the group apart.
    if (unbreakable_rows_to_go == 0 && !gutter && regions.size.y.to_raw() <= kFitEpsilon &&
        regions_may_progress())
        MORLA_TRY(finish_region(engine, false));
    // Gutter at the top of a region separates nothing and is dropped.
    if (gutter && region_rows.empty()) return done();
    if (!gutter) {
        for (std::size_t x = 0; x < cols; ++x) {
            const lg::Cell* cell = cell_at(x, y);
            // The row layouts below pass over cells spanning rows, so this record is what carries
            // such a cell on. With gutter, a rowspan of 2 covers 2 * 2 - 1 = 3 tracks.
            if (!cell || effective_span(cell->rowspan) <= 1) continue;
            RowspanRecord r;
            r.x = x;
            r.y = y;
            r.disambiguator = d;
            r.rowspan = effective_span(cell->rowspan);
            r.dx = offset_of(x);
            r.unbreakable = !cell->breakable;
            r.is_repetition = row.is_repetition;
            open_rowspans.push_back(std::move(r));
        }
        // A nonzero count means an earlier row already placed the group this row belongs to.
        if (unbreakable_rows_to_go == 0) {
            // A footer that is not repeated is kept together: with 10 rows and the footer starting
            // at row 8, the group is fixed at 2 rows.
            std::optional<std::size_t> fixed;
            if (grid.footer && !grid.footer->repeated && y >= grid.footer->inner.start)
                fixed = rows - grid.footer->inner.start;
            MORLA_TRY_ASSIGN(RowGroupSimulation group, simulate_row_group(y, fixed, regions.full, engine, d));
            while (!fits(group.height, regions.size.y) && may_advance())
                MORLA_TRY(finish_region(engine, false));
            // Counts this row as well. An empty group leaves zero, and the row may then break
            // across regions.
            unbreakable_rows_to_go = group.rows.size();
        }
        if (unbreakable_rows_to_go > 1) {
            for (RowspanRecord& r : open_rowspans) {
                // A span lying wholly inside the group cannot be split: with 3 rows to go, one of
                // 2 rows is marked and one of 4 is not.
                if (r.y == y && r.rowspan <= unbreakable_rows_to_go) r.unbreakable = true;
            }
        }
    }
    const Sizing& sizing = grid.rows[y];
    switch (sizing.kind()) {
        case Sizing::Kind::Rel: {
            // Resolved against the full region height, not what is left of it, so the row's
            // position in the region does not change its height.
            const Abs height = resolve_rel(sizing, regions.full);
            MORLA_TRY_ASSIGN(Frame frame, layout_single_row(engine, d, height, y));
            if (row.height_record) row.height_record = nan_zero(*row.height_record + height);
            if (unbreakable_rows_to_go == 0) {
                while (!fits(frame.height(), regions.size.y) && may_advance()) {
                    MORLA_TRY(finish_region(engine, false));
                    // Gutter that does not fit ends the region and disappears; it is not carried
                    // to the top of the next one.
                    if (gutter) return done();
                }
            }
            push_row_frame(std::move(frame), y, true);
            break;
        }
        // A placeholder alone is recorded: no cell is laid out yet and nothing is taken off the
        // region's height, so later rows are fitted as if this row took no room.
        case Sizing::Kind::Fr: {
            if (!row.placing_repeatable) confirm_headers();
            RegionRow r;
            r.fractional = true;
            r.y = y;
            r.fr = sizing.fr_value();
            r.disambiguator = d;
            region_rows.push_back(std::move(r));
            break;
        }
        case Sizing::Kind::Auto:
            MORLA_TRY(layout_auto_row(engine, d, y));
            break;
    }
    return done();
}

SourceResult<void> GridLayouter::layout_auto_row(Engine& engine, std::size_t d, std::size_t y) {
    // With skipping allowed, the measuring may ask for a fresh region. The second try forbids
    // skipping, so the row moves on at most once for this reason.
    MORLA_TRY_ASSIGN(MeasuredRow m, measure_auto_row(engine, d, y, true, unbreakable_rows_to_go, nullptr));
    if (m.no_fit) {
        MORLA_TRY(finish_region(engine, false));
        MORLA_TRY_ASSIGN(m, measure_auto_row(engine, d, y, false, unbreakable_rows_to_go, nullptr));
        if (m.no_fit) morla_utils::panic("a grid row measured without skipping did not fit");
    }
    std::vector<Abs>& heights = m.heights;
    // No cell gave a height, so the row leaves no frame behind.
    if (heights.empty()) return {};
    if (heights.size() == 1) {
        MORLA_TRY_ASSIGN(Frame frame, layout_single_row(engine, d, heights[0], y, &m.frames, m.unbounded));
        push_row_frame(std::move(frame), y, true);
        if (row.height_record) row.height_record = nan_zero(*row.height_record + heights[0]);
        // Must come after the row's layout: measuring the row still reads the kept frames.
        release_measured(d, y);
        return {};
    }
    bool fractional = false;
    for (const RegionRow& r : region_rows) fractional = fractional || r.fractional;
    // Each piece but the last is stretched to the end of its region. With a fractional row in the
    // current region the first piece is left alone, as the space left there belongs to that row.
    // Heights {100, 300, 50} with 120 left and 640 usable in the next region become {120, 640,
    // 50}.
    for (std::size_t i = fractional ? 1 : 0; i + 1 < heights.size(); ++i) {
        const std::optional<Abs> h = region_height(i);
        if (!h || !h->is_finite()) continue;
        // Headers and footer are taken off later regions alone; for the current one the height
        // left is used as it stands.
        const Abs target =
            i > 0 ? nan_zero(nan_zero(*h - headers_in_force_height) - reserved_footer_height) : *h;
        heights[i] = std::max(heights[i], target);
    }
    MORLA_TRY_ASSIGN(std::vector<Frame> frames, layout_multi_row(engine, d, heights, y));
    release_measured(d, y);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool last = i + 1 == frames.size();
        push_row_frame(std::move(frames[i]), y, last);
        // The region stays open after the last piece so that following rows can share it.
        if (!last) MORLA_TRY(finish_region(engine, false));
    }
    return {};
}

void GridLayouter::release_measured(std::size_t d, std::size_t y) {
    // The same test as in `reused_cell`: a repeated or disambiguated layout takes no kept frames,
    // so it must not release them either.
    if (d != 0 || row.is_repetition) return;
    // The flags belong to this state while the frames may be shared with others, so a state that
    // has not laid the row out can still take them.
    if (y < measured_released.size()) measured_released[y] = true;
    // Held by this layout alone: the row's frames go now, not at its end.
    if (measured_cells && measured_cells.use_count() == 1) {
        for (std::size_t x = 0; x < cols; ++x) {
            const std::size_t at = y * cols + x;
            if (at < measured_cells->size()) (*measured_cells)[at].reset();
        }
    }
}

namespace {

lib::diag::DiagnosticList infinite(morla_syntax::Span span, const char* what) {
    return lib::diag::error_at_span_list(span, morla_utils::CompactStr(what));
}

}  // namespace

SourceResult<std::vector<Frame>> GridLayouter::layout_multi_row(Engine& engine, std::size_t d,
                                                                const std::vector<Abs>& heights,
                                                                std::size_t y) {
    if (!total_width.is_finite())
        return morla_utils::err(infinite(span, "cannot create grid with infinite width"));
    std::vector<Frame> frames;
    frames.reserve(heights.size());
    for (Abs h : heights) {
        if (!h.is_finite())
            return morla_utils::err(infinite(span, "cannot create grid with infinite height"));
        frames.push_back(Frame::soft(Size{total_width, h}));
    }
    // The first height is the region itself and the rest its backlog, with no last height, so the
    // cell is offered exactly as many regions as the row has pieces. `heights` must not be empty.
    const std::vector<Abs> backlog(heights.begin() + 1, heights.end());
    // Set before the cells are laid out, because `layout_cell` reads it to decide whether their
    // texts count as laid out once.
    relaid_row = true;
    for (std::size_t x = 0; x < cols; ++x) {
        const lg::Cell* cell = cell_at(x, y);
        if (!cell || cell->rowspan != 1) continue;
        const Abs width = span_width(x, cell->colspan);
        const Regions pod{Size{width, heights[0]}, regions.full, backlog, std::nullopt, {true, true}};
        MORLA_TRY_ASSIGN(Fragment frags,
                         layout_cell(*cell, engine, cell_locator(x, y, d), pod, row.is_repetition));
        const Abs dx = offset_of(x);
        // Right to left mirrors the offset: in a grid 300 wide, a cell 100 wide at offset 50 lands
        // at x = 150.
        const Point pos{right_to_left ? nan_zero(total_width - dx - width) : dx, Abs::zero()};
        // Frames beyond the row's pieces are dropped; a cell with fewer leaves the later pieces
        // without content.
        for (std::size_t i = 0; i < frags.size() && i < frames.size(); ++i)
            frames[i].push_child(pos, std::move(frags[i]));
    }
    for (Frame& f : frames) f.shrink_to_fit();
    return frames;
}

// Sorts the cells into those whose measured frame can be taken and those to lay out afresh, then
// pushes both in column order. Frames taken are moved out of `measured`, so the caller must not
// use them afterwards.
SourceResult<Frame> GridLayouter::layout_single_row(Engine& engine, std::size_t d, Abs height, std::size_t y,
                                                    std::vector<std::optional<Frame>>* measured,
                                                    bool unbounded) {
    if (!total_width.is_finite())
        return morla_utils::err(infinite(span, "cannot create grid with infinite width"));
    if (!height.is_finite())
        return morla_utils::err(infinite(span, "cannot create grid with infinite height"));
    Frame frame = Frame::soft(Size{total_width, height});
    // A breakable auto row resolves heights inside its cells against the whole region; other rows
    // use their own height.
    const Abs full = grid.rows[y].is_auto() && unbreakable_rows_to_go == 0 ? regions.full : height;
    // Cells measured as tall as the row keep their frames, and so do
    // shorter ones that a taller region would only make taller; the others
    // are laid out again.
    std::vector<std::size_t> xs;
    std::vector<std::size_t> fresh;
    for (std::size_t x = 0; x < cols; ++x) {
        const lg::Cell* cell = cell_at(x, y);
        if (!cell || cell->rowspan != 1) continue;
        bool reused = false;
        // A frame measured without bounds was laid out with another full
        // height: only text that reads none of it is kept.
        if (measured && x < measured->size() && (*measured)[x] && (unbounded || full == regions.full)) {
            Frame& f = *(*measured)[x];
            reused = !unbounded && f.height() == height;
            // A shorter frame is stretched if it already has the column's full width: in a row 40
            // tall, a text cell of 25 gets a frame of 40. For frames measured without bounds this
            // is the one way to be reused, even at equal height.
            if (!reused && f.height() <= height && f.width() == span_width(x, cell->colspan) &&
                g_measured_frames.load(std::memory_order_relaxed) &&
                cell_grows_alike(cell->body, engine, styles, &direct_chain)) {
                f.set_size(Size{f.width(), height});
                reused = true;
            }
        }
        if (!reused) fresh.push_back(x);
        xs.push_back(x);
    }
    // Without measured frames, as for relative rows, the flag keeps the value of the last auto
    // row.
    if (measured) relaid_row = !fresh.empty();
    std::vector<CellOutcome<Fragment>> outcomes =
        layout_cells(engine, fresh.size(), [&](std::size_t i, Engine& e) {
            const std::size_t x = fresh[i];
            const lg::Cell* cell = cell_at(x, y);
            const Regions pod{
                Size{span_width(x, cell->colspan), height}, full, {}, std::nullopt, {true, true}};
            return layout_cell(*cell, e, cell_locator(x, y, d), pod, row.is_repetition);
        });
    std::size_t next = 0;
    for (std::size_t x : xs) {
        const Abs width = span_width(x, cell_at(x, y)->colspan);
        const Abs dx = offset_of(x);
        const Point pos{right_to_left ? nan_zero(total_width - dx - width) : dx, Abs::zero()};
        // `fresh` is a subsequence of `xs` in the same order, so one running index pairs each cell
        // with its outcome.
        if (next < fresh.size() && fresh[next] == x) {
            MORLA_TRY_ASSIGN(Fragment frags, take_cell(engine, outcomes[next]));
            ++next;
            frame.push_child(pos, lib::layout::fragment_into_single_frame(std::move(frags)));
        } else {
            frame.push_child(pos, std::move(*(*measured)[x]));
        }
    }
    // The row is finished and kept: the room its entries grew into goes.
    frame.shrink_to_fit();
    return frame;
}

// A cell's measured frame, when laying it out in its row would give the
// same: the first layout of a row of its own (the same location), the
// column at least as wide as the cell, the region tall enough for it.
std::optional<Frame> GridLayouter::reused_cell(std::size_t d, std::size_t x, std::size_t y, Abs width,
                                               std::size_t unbreakable) const {
    // The kept frame carries the location of disambiguator 0, so later layouts of the row cannot
    // use it.
    if (d != 0 || row.is_repetition) return std::nullopt;
    const std::size_t at = y * cols + x;
    if (!measured_cells || at >= measured_cells->size() || !(*measured_cells)[at] ||
        (y < measured_released.size() && measured_released[y]))
        return std::nullopt;
    const Frame& f = *(*measured_cells)[at];
    // For a row of an unbreakable group the height is not tested, because such rows are measured
    // without a height limit.
    if (!(f.width() <= width) || (unbreakable == 0 && !(f.height() <= regions.size.y))) return std::nullopt;
    // Copied, since the same row can be measured more than once before it is released, and other
    // states may share the frames.
    Frame out = f;
    out.set_size(Size{width, f.height()});
    return out;
}

// Lays out every cell of the row that spans no other row and folds the frame heights region by
// region; spanning cells then get their say. With `unbreakable` nonzero the cells get infinite
// height, so the row comes out in one piece.
SourceResult<MeasuredRow> GridLayouter::measure_auto_row(Engine& engine, std::size_t d, std::size_t y,
                                                         bool may_skip, std::size_t unbreakable,
                                                         const RowGroupSimulation* group) {
    g_rows_measured.fetch_add(1, std::memory_order_relaxed);
    MeasuredRow out;
    out.unbounded = unbreakable != 0;
    std::vector<std::size_t> xs;
    for (std::size_t x = 0; x < cols; ++x) {
        const lg::Cell* cell = cell_at(x, y);
        if (cell && cell->rowspan == 1) xs.push_back(x);
    }
    std::vector<Abs> backlog;
    std::optional<Abs> last;
    if (unbreakable == 0) backlog = pod_backlog(last);
    std::vector<CellOutcome<Fragment>> outcomes =
        layout_cells(engine, xs.size(), [&](std::size_t i, Engine& e) -> SourceResult<Fragment> {
            const std::size_t x = xs[i];
            const lg::Cell* cell = cell_at(x, y);
            const Abs width = span_width(x, cell->colspan);
            if (std::optional<Frame> f = reused_cell(d, x, y, width, unbreakable)) {
                Fragment out;
                out.push_back(std::move(*f));
                return out;
            }
            const Regions pod =
                unbreakable == 0
                    ? Regions{Size{width, regions.size.y}, regions.full, backlog, last, regions.expand}
                    : Regions{Size{width, Abs::inf()}, Abs::inf(), {}, std::nullopt, regions.expand};
            return layout_cell(*cell, e, cell_locator(x, y, d), pod, row.is_repetition, unbreakable == 0);
        });
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::size_t x = xs[i];
        MORLA_TRY_ASSIGN(Fragment frags, take_cell(engine, outcomes[i]));
        // Nothing but tags in the first region and content later means the cell found no room
        // here, so the row asks to be moved on. Outcomes not yet taken are abandoned with their
        // diagnostics, and the second measuring reports its own.
        if (may_skip && unbreakable == 0 && !frags.empty() && only_tags(frags[0])) {
            bool later = false;
            for (std::size_t k = 1; k < frags.size() && !later; ++k) later = !only_tags(frags[k]);
            if (later) {
                out.no_fit = true;
                return out;
            }
        }
        std::vector<Abs> sizes;
        sizes.reserve(frags.size());
        for (const Frame& f : frags) sizes.push_back(f.height());
        fold_into(out.heights, sizes);
        // A cell broken over regions keeps no frames. The heights were read above, before the
        // frame is moved away.
        if (frags.size() == 1 && (unbreakable == 0 || g_measured_frames.load(std::memory_order_relaxed))) {
            out.frames.resize(cols);
            out.frames[x] = std::move(frags[0]);
        }
    }
    bool no_fit = false;
    // Runs after the row's own cells, as it works on the heights they settled.
    MORLA_TRY(measure_spanning_cells(engine, d, y, may_skip, unbreakable, group, out.heights, no_fit));
    if (no_fit) {
        out.no_fit = true;
        out.heights.clear();
    }
    return out;
}

}  // namespace morla_layout::grid
