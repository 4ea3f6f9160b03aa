// Cells spanning several rows: laid out once their rows' heights are known
// in every region they cross; measured into the last auto row they span,
// with a simulation of the regions the rows after it will take. And rows
// kept together by an unbreakable cell or as a footer.
#include <algorithm>

#include "layouter.hpp"

namespace morla_layout::grid {

// Lays out cells that span several rows and works out how much those cells add to the height of an
// auto row. A `RowspanRecord` gathers the heights a cell covers, one per region; once they are
// known, the cell is laid out against them and its frames are pushed into the finished frames or
// the current one. `finish_open_spans` does this early, when two trial layouts agree on the frames
// wanted. While an auto row is being measured, `measure_spanning_cells` lays the cell out
// provisionally and, if gutters may vanish at region breaks, simulates the regions ahead.
// `simulate_row_group` supplies the heights of rows that must stay together, both for that
// simulation and for repeated headers and footers.
SourceResult<Fragment> GridLayouter::spanning_cell_frames(const RowspanRecord& record,
                                                          const std::vector<Abs>& heights, Engine& engine) {
    const lg::Cell* cell = cell_at(record.x, record.y);
    if (!cell) morla_utils::panic("a spanning cell of a grid is missing");
    const Abs width = span_width(record.x, cell->colspan);
    // Relative heights inside the cell resolve against its own first height, unless the cell is
    // breakable and spans an auto row; then they resolve against the whole region, as they do when
    // the auto row is measured. `heights` must not be empty.
    Abs full = heights[0];
    if (!record.unbreakable) {
        const std::size_t end = std::min(rows, record.y + record.rowspan);
        for (std::size_t r = record.y; r < end; ++r) {
            if (grid.rows[r].is_auto()) {
                full = record.region_full;
                break;
            }
        }
    }
    // The pod points into this vector, so it has to outlive the `layout_cell` call. No repeating
    // last height is given: the regions end where the known heights end.
    const std::vector<Abs> backlog(heights.begin() + 1, heights.end());
    const Regions pod{Size{width, heights[0]}, full, backlog, std::nullopt, {true, true}};
    return layout_cell(*cell, engine, cell_locator(record.x, record.y, record.disambiguator), pod,
                       record.is_repetition, false);
}

// Frame k belongs to region `first_region + k`. The frames are moved out, and those past the last
// available target are dropped. `current` may be null, in which case only finished frames can
// receive anything.
void GridLayouter::place_spanning_frames(const RowspanRecord& record, Fragment frags, Frame* current,
                                         Abs current_header_height) {
    const Abs width = span_width(record.x, cell_at(record.x, record.y)->colspan);
    // `record.dx` counts from the start side, so right-to-left grids mirror the cell's far edge:
    // with a total width of 300, dx 50 and width 100, the cell lands at 300 - 150 = 150.
    const Abs dx = right_to_left ? nan_zero(total_width - nan_zero(record.dx + width)) : record.dx;
    for (std::size_t k = 0; k < frags.size(); ++k) {
        // A layout gone on from a state keeps no region before the state's:
        // what falls there is not part of its output.
        if (record.first_region + k < region_base) continue;
        // `t` indexes the frames this layouter still holds. With `first_region` 3 and
        // `region_base` 4, frame 0 was skipped above and frame 1 goes to `finished_frames[0]`.
        const std::size_t t = record.first_region + k - region_base;
        Frame* target = nullptr;
        Abs offset;
        if (t < finished_frames.size()) {
            target = &finished_frames[t];
            // Later pieces start below the headers repeated in their region. A region without a
            // header record keeps offset zero.
            if (t < finished_header_records.size()) offset = finished_header_records[t].height;
        } else if (t == finished_frames.size() && current) {
            // The region in progress comes directly after the finished ones, so exactly one index
            // can refer to it.
            target = current;
            offset = current_header_height;
        } else {
            break;
        }
        // The first piece starts at the cell's own vertical position; each further piece starts at
        // the top of the region, under its headers.
        target->push_child(Point{dx, k == 0 ? record.dy : offset}, std::move(frags[k]));
    }
}

SourceResult<void> GridLayouter::layout_spanning_cell(const RowspanRecord& record, Frame* current,
                                                      Abs current_header_height, Engine& engine) {
    // No heights means that no row of the cell was placed in a region, so there is nothing to lay
    // out, and reading `heights[0]` would be out of bounds.
    if (record.heights.empty()) return {};
    MORLA_TRY_ASSIGN(Fragment frags, spanning_cell_frames(record, record.heights, engine));
    place_spanning_frames(record, std::move(frags), current, current_header_height);
    return {};
}

namespace {

// Whether row y, laid out, is surely a piece of its region: a cell spanning
// rows completes at the first piece from its last row on.
bool surely_a_piece(const GridLayouter& g, std::size_t y) {
    // A false answer means "not certain" rather than "no": the caller then gives up early
    // placement instead of risking a different order.
    if (g.is_gutter_row(y)) return false;
    if (!g.grid.rows[y].is_auto()) return true;
    for (std::size_t x = 0; x < g.cols; ++x) {
        const lg::Cell* cell = g.cell_at(x, y);
        // A cell confined to this row makes the auto row count as a piece. With nothing but
        // spanning cells the answer stays uncertain.
        if (cell && cell->rowspan == 1) return true;
    }
    return false;
}

}  // namespace

// Tries to place the open spanning cells before their rows are complete, for output that ends at
// region `upto`. `later` means that more heights must be gathered first, `never` that this route
// cannot be taken, and `placed` that the work is done. The open records, the finished frames and
// the engine's sink are changed only after all checks have passed, so the other two results leave
// them as they were.
SourceResult<GridLayouter::EarlySpans> GridLayouter::finish_open_spans(Engine& engine, std::size_t upto) {
    // The order in which a whole layout would complete them: by their last
    // rows. Where that is not their order here, a row between two last rows
    // must part them (both complete at one piece otherwise, in this order).
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < open_rowspans.size(); ++i) {
        const RowspanRecord& r = open_rowspans[i];
        const std::size_t end = r.y + r.rowspan;
        // One that ends in the footer or past the rows completes after it.
        if (end > rows || (grid.footer && end > grid.footer->inner.start)) return EarlySpans::never;
        // Cells that start after `upto`, or have no heights yet, contribute nothing to the output.
        // They are left out here and dropped with the rest at the end.
        if (r.first_region <= upto && !r.heights.empty()) order.push_back(i);
    }
    // The sort is stable, so cells with the same last row stay in record order and never count as
    // inverted in the check below.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return open_rowspans[a].y + open_rowspans[a].rowspan < open_rowspans[b].y + open_rowspans[b].rowspan;
    });
    for (std::size_t j = 1; j < order.size(); ++j) {
        // Ascending record indices already agree with the order by last row; only an inverted
        // neighbour needs a row that parts the two.
        if (order[j - 1] < order[j]) continue;
        // Say record 0 ends at row 5 and record 1 at row 3: the sorted order is 1, 0, and row 3 or
        // 4 must surely be a piece. Record 1 then completes before row 5 is reached. Row 5 itself
        // is excluded, since there both could complete together.
        const std::size_t from = open_rowspans[order[j - 1]].y + open_rowspans[order[j - 1]].rowspan - 1;
        const std::size_t to = open_rowspans[order[j]].y + open_rowspans[order[j]].rowspan - 1;
        bool parted = false;
        for (std::size_t y = from; y < to && !parted; ++y) parted = surely_a_piece(*this, y);
        if (!parted) return EarlySpans::never;
    }
    // A layout's frames up to region k read of its regions no more than the
    // heights through k + 2, whether k + 3 exists, the last height, and
    // whether a region after those is taller (see
    // `flow::hash_regions_through`). An open cell's rows go on past the
    // regions it has: its regions after those known are given once as none
    // taller, once as one taller; frames alike both ways are its frames.
    // Each layout reports into a sink of its own: only what is placed
    // reports, once; where a layout fails, the cell waits for its rows.
    std::vector<Fragment> laid;
    std::vector<morla_library::diag::Sink> heard(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        const RowspanRecord& r = open_rowspans[order[n]];
        // Index of the last wanted frame, counted from the cell's own first region. The filter on
        // `first_region` above keeps this subtraction from wrapping.
        const std::size_t k = upto - r.first_region;
        // With `first_region` 2 and `upto` 4, k is 2 and five heights are needed, for indices 0 to
        // 4.
        if (r.heights.size() < k + 3) return EarlySpans::later;
        Abs tallest = r.region_full;
        for (const Abs h : r.heights) tallest = std::max(tallest, h);
        // The second trial needs a height greater than all others, and nothing exceeds an infinite
        // one.
        if (!tallest.is_finite()) return EarlySpans::never;
        auto lay = [&](const std::vector<Abs>& heights, morla_library::diag::Sink& sink) {
            Engine e{engine.routines, engine.world, engine.introspector,
                     morla_library::engine::TrackedSink(sink), engine.route};
            return spanning_cell_frames(r, heights, e);
        };
        std::vector<Abs> heights = r.heights;
        // First trial: the unknown region repeats the last height, so it is no taller than those
        // known.
        heights.push_back(heights.back());
        SourceResult<Fragment> low = lay(heights, heard[n]);
        // Second trial: the unknown region is taller than all known ones. If the tallest is 100,
        // it becomes 201.
        heights.back() = Abs::raw(2.0 * tallest.to_raw() + 1.0);
        // Both trials can report the same warnings. Those of the second are discarded so that none
        // appears twice.
        morla_library::diag::Sink unheard;
        const SourceResult<Fragment> high = lay(heights, unheard);
        // An error in a trial is not passed on, because the heights were partly assumed.
        if (!low || !high) return EarlySpans::never;
        // Frames 0 to k must exist in both trials or in neither, and have equal hashes. Frames
        // after k may differ, as they are cut off below.
        for (std::size_t j = 0; j <= k; ++j) {
            if ((j < low->size()) != (j < high->size())) return EarlySpans::never;
            if (j < low->size() && (*low)[j].hash128() != (*high)[j].hash128()) return EarlySpans::never;
        }
        Fragment frags = std::move(*low);
        if (frags.size() > k + 1)
            frags.erase(frags.begin() + static_cast<std::ptrdiff_t>(k + 1), frags.end());
        laid.push_back(std::move(frags));
    }
    // From here on nothing can fail, so reports can be handed over and the frames changed.
    for (morla_library::diag::Sink& sink : heard) engine.sink->extend(std::move(sink));
    // Regions after `upto` are not part of the output.
    const std::size_t kept = upto + 1 - region_base;
    if (finished_frames.size() > kept) finished_frames.resize(kept);
    if (finished_region_rows.size() > kept) finished_region_rows.resize(kept);
    if (finished_header_records.size() > kept) finished_header_records.resize(kept);
    // Placing follows the sorted order, because the order in which children are pushed determines
    // how they stack. The current frame is null, as the output ends with finished regions.
    for (std::size_t j = 0; j < order.size(); ++j)
        place_spanning_frames(open_rowspans[order[j]], std::move(laid[j]), nullptr, Abs::zero());
    open_rowspans.clear();
    return EarlySpans::placed;
}

// With a `count`, simulates that many rows, as for a header or footer. Without one, follows the
// unbreakable cells from `first` on and returns an empty group when that row has none. Both stop
// at the end of the grid.
SourceResult<RowGroupSimulation> GridLayouter::simulate_row_group(std::size_t first,
                                                                  std::optional<std::size_t> count, Abs full,
                                                                  Engine& engine, std::size_t d) {
    RowGroupSimulation out;
    std::size_t remaining = count.value_or(0);
    for (std::size_t r = first; r < rows; ++r) {
        if (!count) {
            for (std::size_t x = 0; x < cols; ++x) {
                const lg::Cell* cell = cell_at(x, r);
                // A later row can lengthen the group. An unbreakable cell spanning 3 rows from row
                // 4 leaves 2 to go at row 5; one spanning 4 rows from there raises that to 4, so
                // the group covers rows 4 to 8.
                if (cell && !cell->breakable) remaining = std::max(remaining, effective_span(cell->rowspan));
            }
        }
        if (remaining == 0) break;
        Abs height;
        const Sizing& s = grid.rows[r];
        if (s.is_auto()) {
            // The group built so far is passed along, so that a spanning cell ending here can
            // count the group's earlier rows as covered. The rows are not to be broken, so one
            // height is enough.
            MORLA_TRY_ASSIGN(MeasuredRow m, measure_auto_row(engine, d, r, false, remaining, &out));
            if (!m.heights.empty()) height = m.heights.front();
        } else if (s.kind() == Sizing::Kind::Rel) {
            // Rows that are neither auto nor relative stay at height zero but still belong to the
            // group.
            height = resolve_rel(s, full);
        }
        out.rows.emplace_back(r, height);
        out.height = nan_zero(out.height + height);
        remaining -= 1;
        if (remaining == 0) break;
    }
    return out;
}

namespace {

// The regions the rows after an auto row will take, simulated.
struct SpanSimulator {
    Size size;
    Abs full;
    // A view of the layouter's backlog: advancing narrows the view and leaves the real regions
    // untouched.
    std::span<const Abs> backlog;
    std::optional<Abs> last;
    std::size_t simulated_region = 0;
    Abs header_height;
    Abs footer_height;
    // Space in the simulated region before any row is placed; comparing `size.y` with it tells
    // whether something has been placed.
    Abs usable_height;
    // Height found for the rows after the auto row, less gutters lost at region breaks.
    Abs spanned_total;
    Abs latest_gutter_height;
    bool may_advance = false;

    // Once the backlog is used up, moving on helps only if the repeating last height differs from
    // the present one. This is what ends loops that look for a large enough region.
    bool can_advance() const { return !backlog.empty() || (last && *last != size.y); }
    // The next height, reduced by `reduce`; false when there is none.
    bool advance(Abs reduce) {
        std::optional<Abs> h;
        if (!backlog.empty()) {
            h = backlog.front();
            backlog = backlog.subspan(1);
        } else if (last) {
            h = last;
        }
        // The region counter rises even when no height is left; the size then stays as it was.
        simulated_region += 1;
        if (!h) return false;
        size.y = nan_zero(*h - reduce);
        full = size.y;
        return true;
    }
    // A region already partly filled can still be left for a fresh one of the repeating height,
    // even if fresh regions are no larger.
    bool advancing() const { return may_advance || (last && size.y != usable_height); }
};

}  // namespace

// Raises `resolved`, the heights of auto row `y` in the current and following regions, to what the
// spanning cells ending their growth there need. `group` holds the rows already simulated before
// `y` in an unbreakable group, and a nonzero `unbreakable` means the row may not be split. When
// `no_fit` is set the function returns at once, and `resolved` may be only partly updated.
SourceResult<void> GridLayouter::measure_spanning_cells(Engine& engine, std::size_t d, std::size_t y,
                                                        bool may_skip, std::size_t unbreakable,
                                                        const RowGroupSimulation* group,
                                                        std::vector<Abs>& resolved, bool& no_fit) {
    struct Pending {
        std::size_t first;
        std::size_t rowspan;
        std::vector<Abs> sizes;
    };
    std::vector<Pending> pending;
    const Abs reduce = nan_zero(headers_in_force_height + reserved_footer_height);
    for (std::size_t x = 0; x < cols; ++x) {
        const auto parent = parent_of(x, y);
        // A cell that also spans columns is found at each of them, so it is handled at its first
        // column alone.
        if (!parent || parent->x != x) continue;
        const lg::Cell& cell = *cell_at(parent->x, parent->y);
        const std::size_t span = effective_span(cell.rowspan);
        if (span == 1) continue;
        const std::size_t last_row = std::min(rows, parent->y + span) - 1;
        // Only the last auto row the cell spans grows for it.
        std::optional<std::size_t> last_auto;
        for (std::size_t r = last_row + 1; r-- > parent->y;) {
            if (grid.rows[r].is_auto()) {
                last_auto = r;
                break;
            }
        }
        // If a cell spans rows 2 to 5 and rows 2 and 4 are auto, it is skipped at row 2 and
        // measured at row 4. A cell without auto rows never matches.
        if (last_auto != y) continue;
        Abs covered;
        for (const RegionRow& r : region_rows) {
            // The rows of this cell already placed in the current region hold part of its content.
            // Fractional rows are left out, as are rows of earlier regions, which the record
            // accounts for.
            if (!r.fractional && r.y >= parent->y && r.y <= last_row)
                covered = nan_zero(covered + r.frame.height());
        }
        if (group) {
            for (const auto& [gy, gh] : group->rows) {
                if (gy >= parent->y && gy <= last_row) covered = nan_zero(covered + gh);
            }
        }
        const Abs width = span_width(parent->x, cell.colspan);
        const RowspanRecord* record = nullptr;
        for (const RowspanRecord& r : open_rowspans) {
            if (r.x == parent->x && r.y == parent->y) record = &r;
        }
        std::vector<Abs> backlog;
        Regions pod;
        std::size_t skip = 0;
        if (record && !record->heights.empty()) {
            // The cell has pieces in earlier regions, so it is laid out from its beginning through
            // those heights and then the current region. With recorded heights 100 and 80, the pod
            // runs 100, 80, current, and `skip` is 2: frame 2 is the first that concerns this row.
            backlog.assign(record->heights.begin() + 1, record->heights.end());
            std::optional<Abs> last;
            if (unbreakable == 0) {
                backlog.push_back(usable_start_height);
                for (Abs h : regions.backlog) backlog.push_back(nan_zero(h - reduce));
            } else {
                backlog.push_back(Abs::inf());
            }
            if (regions.last) last = nan_zero(*regions.last - reduce);
            pod =
                Regions{Size{width, record->heights[0]}, record->region_full, backlog, last, regions.expand};
            skip = record->heights.size();
        } else if (unbreakable == 0) {
            std::optional<Abs> last;
            backlog = pod_backlog(last);
            // The cell began in this region, so it has the remaining space plus what its earlier
            // rows have used.
            pod = Regions{Size{width, nan_zero(regions.size.y + covered)}, regions.full, backlog, last,
                          regions.expand};
        } else {
            pod = Regions{Size{width, Abs::inf()}, Abs::inf(), {}, std::nullopt, regions.expand};
        }
        MORLA_TRY_ASSIGN(Fragment frags, layout_cell(cell, engine, cell_locator(parent->x, parent->y, d), pod,
                                                     row.is_repetition, false));
        // Nothing but tags would land in this region while real content follows, so the row is
        // better started in the next region.
        if (may_skip && unbreakable == 0 && frags.size() > skip && frame_only_tags(frags[skip])) {
            bool later = false;
            for (std::size_t i = skip + 1; i < frags.size() && !later; ++i)
                later = !frame_only_tags(frags[i]);
            if (later) {
                no_fit = true;
                return {};
            }
        }
        std::vector<Abs> sizes;
        for (std::size_t i = skip; i < frags.size(); ++i) sizes.push_back(frags[i].height());
        if (sizes.empty() || (sizes.size() == 1 && sizes[0] <= covered)) continue;
        // Frame heights 120 and 40 with 50 already covered leave 70 and 40 for this row and those
        // after it. The floor at zero keeps a well-covered first region from giving a negative
        // height.
        sizes[0] = std::max(Abs::zero(), nan_zero(sizes[0] - covered));
        // What the later rows contribute depends on which gutters survive the breaks, so such
        // cells wait for the simulation below. For the others, the relative rows that follow have
        // a fixed total that can be subtracted directly.
        if (last_row > y && cell.breakable && last_row >= y + unbreakable && grid.has_gutter) {
            pending.push_back(Pending{parent->y, span, std::move(sizes)});
            continue;
        }
        Abs fixed;
        for (std::size_t r = y + 1; r <= last_row; ++r) {
            if (grid.rows[r].kind() == Sizing::Kind::Rel)
                fixed = nan_zero(fixed + resolve_rel(grid.rows[r], regions.full));
        }
        subtract_trailing_heights(sizes, fixed);
        fold_heights(resolved, sizes);
    }
    if (pending.empty()) return {};

    // Gutter rows may vanish at region breaks: simulate the rows after this
    // one to find how much this row must still grow.
    std::vector<Abs> simulated;
    // Remembers the last height before the pending cells raise it; the simulation has to measure
    // growth from there.
    const std::optional<Abs> last_resolved = resolved.empty() ? std::nullopt : std::optional(resolved.back());
    std::size_t max_row = y;
    const std::size_t fixed_count = resolved.size();
    for (const Pending& p : pending) {
        for (std::size_t i = 0; i < p.sizes.size(); ++i) {
            if (i < fixed_count) {
                // Regions the row already reaches are raised in place, and regions beyond them are
                // collected apart. With `resolved` at 50 and sizes 70 and 40, `resolved` becomes
                // 70 and `simulated` holds 40.
                resolved[i] = std::max(resolved[i], p.sizes[i]);
            } else {
                const std::size_t j = i - fixed_count;
                if (j < simulated.size())
                    simulated[j] = std::max(simulated[j], p.sizes[i]);
                else
                    simulated.push_back(p.sizes[i]);
            }
        }
        max_row = std::max(max_row, std::min(rows, p.first + p.rowspan) - 1);
    }
    if (simulated.empty() && (!last_resolved || resolved.back() == *last_resolved)) return {};
    if (last_resolved) {
        // The last resolved region can still grow, so it joins the simulated ones: 70 and 40, with
        // `resolved` now empty.
        simulated.insert(simulated.begin(), resolved.back());
        resolved.pop_back();
    }
    Abs requested;
    for (Abs h : simulated) requested = nan_zero(requested + h);
    // Extra height wanted beyond what the row already had: 70 + 40 - 50 = 60. The rows after this
    // one and its own growth must cover it together.
    requested = nan_zero(requested - last_resolved.value_or(Abs::zero()));

    SpanSimulator sim;
    sim.size = regions.size;
    sim.full = regions.full;
    sim.backlog = regions.backlog;
    sim.last = regions.last;
    if (group) sim.size.y = nan_zero(sim.size.y - group->height);
    sim.simulated_region = d;
    // Moves past the regions the row fills before the one where it currently ends.
    for (std::size_t i = 0; i < resolved.size(); ++i) sim.advance(reduce);
    sim.header_height = headers_in_force_height;
    sim.footer_height = reserved_footer_height;
    sim.may_advance = could_advance_at_start;
    sim.usable_height = usable_start_height;
    if (last_resolved) sim.size.y = nan_zero(sim.size.y - *last_resolved);

    // The simulated region after the current one, with its repeated
    // headers and footer.
    auto next_region = [&]() -> SourceResult<void> {
        // A gutter at the end of a region vanishes, so it no longer helps to cover the cell.
        sim.spanned_total = nan_zero(sim.spanned_total - sim.latest_gutter_height);
        sim.latest_gutter_height = Abs::zero();
        // The region is entered at full height, because its headers and footer are measured anew
        // and subtracted below.
        sim.advance(Abs::zero());
        sim.may_advance = sim.can_advance();
        const std::size_t disambiguator = sim.simulated_region;
        auto repeated = [&](Abs& header, Abs& footer) -> SourceResult<void> {
            header = footer = Abs::zero();
            for (std::size_t i : headers_in_force) {
                const lg::Header& h = this->header(i);
                MORLA_TRY_ASSIGN(RowGroupSimulation g, simulate_row_group(h.start, header_rows(h), sim.full,
                                                                          engine, disambiguator));
                header = nan_zero(header + g.height);
            }
            // Headers not yet confirmed count as well if they repeat, since they would be in force
            // by the next region.
            for (std::size_t i = unconfirmed_begin; i < unconfirmed_end; ++i) {
                if (!grid.headers[i].repeated) continue;
                const lg::Header& h = this->header(i);
                MORLA_TRY_ASSIGN(RowGroupSimulation g, simulate_row_group(h.start, header_rows(h), sim.full,
                                                                          engine, disambiguator));
                header = nan_zero(header + g.height);
            }
            if (footer_repeated()) {
                const auto& f = grid.footer->inner;
                MORLA_TRY_ASSIGN(RowGroupSimulation g, simulate_row_group(f.start, f.end - f.start, sim.full,
                                                                          engine, disambiguator));
                footer = g.height;
            }
            return {};
        };
        Abs header, footer;
        MORLA_TRY(repeated(header, footer));
        bool skipped = false;
        // A region too small for its headers and footer holds no rows and is passed over, as long
        // as another size is to come.
        while (!fits(nan_zero(header + footer), sim.size.y) && sim.can_advance()) {
            sim.advance(Abs::zero());
            skipped = true;
        }
        // Relative heights in the headers depend on the region's full height, so they are measured
        // again after a skip.
        if (skipped) MORLA_TRY(repeated(header, footer));
        sim.header_height = header;
        sim.footer_height = footer;
        sim.size.y = nan_zero(sim.size.y - nan_zero(header + footer));
        sim.usable_height = sim.size.y;
        return {};
    };

    Abs growth;
    // Growing the row moves later rows, which can change the gutters lost and so the growth
    // needed. The limit of five ends the search if it does not settle.
    for (int attempt = 0; attempt < 5; ++attempt) {
        sim.spanned_total = Abs::zero();
        sim.latest_gutter_height = Abs::zero();
        std::size_t in_group = 0;
        // This row is the last auto row of each pending cell, so none of the rows walked here is
        // auto. The relative ones add height and fractional ones add nothing.
        for (std::size_t r = y + 1; r <= max_row; ++r) {
            bool broke = false;
            if (in_group == 0) {
                MORLA_TRY_ASSIGN(RowGroupSimulation g,
                                 simulate_row_group(r, std::nullopt, sim.full, engine, 0));
                // An unbreakable group moves to a new region as a whole; its rows then skip the
                // separate check below.
                while (!fits(g.height, sim.size.y) && sim.advancing()) {
                    MORLA_TRY(next_region());
                    broke = true;
                }
                in_group = g.rows.size();
            }
            const Sizing& s = grid.rows[r];
            const bool gutter = is_gutter_row(r);
            if (s.kind() == Sizing::Kind::Rel) {
                const Abs h = resolve_rel(s, sim.full);
                if (in_group == 0) {
                    while (!fits(h, sim.size.y) && sim.advancing()) {
                        MORLA_TRY(next_region());
                        broke = true;
                    }
                }
                sim.spanned_total = nan_zero(sim.spanned_total + h);
                if (gutter) sim.latest_gutter_height = h;
                // A gutter that did not fit in the old region takes no space at the top of the new
                // one.
                if (!(gutter && broke)) sim.size.y = nan_zero(sim.size.y - h);
            } else if (gutter) {
                sim.latest_gutter_height = Abs::zero();
            }
            if (in_group > 0) in_group -= 1;
        }
        // With 60 requested and 20 spanned, the first attempt falls short and growth becomes 40.
        // If the next still spans 20, the two suffice, and the 20 covered by other rows is
        // subtracted from the heights.
        if (fits(requested, nan_zero(sim.spanned_total + growth))) {
            subtract_trailing_heights(simulated, nan_zero(requested - growth));
            if (simulated.empty()) {
                if (last_resolved) simulated.push_back(*last_resolved);
            } else if (last_resolved) {
                // Other cells in this row already need the earlier height, so the subtraction must
                // not shrink the row below it.
                simulated[0] = std::max(simulated[0], *last_resolved);
            }
            resolved.insert(resolved.end(), simulated.begin(), simulated.end());
            return {};
        }
        // The part not yet included in `growth`: with 60 requested, growth 40 and only 10 spanned
        // this time, another 10 must be taken.
        Abs extra = nan_zero(nan_zero(requested - sim.spanned_total) - growth);
        // Each further region takes what it can hold; a region that holds
        // nothing ends the consumption rather than loop.
        while (extra > sim.size.y && sim.size.y > Abs::zero() && extra.is_finite()) {
            extra = std::max(Abs::zero(), nan_zero(extra - sim.size.y));
            if (!sim.advance(nan_zero(sim.header_height + sim.footer_height))) break;
        }
        sim.size.y = nan_zero(sim.size.y - extra);
        growth = nan_zero(requested - sim.spanned_total);
        sim.latest_gutter_height = Abs::zero();
    }
    // No attempt settled. Gutters are left out of the subtraction, since they may vanish, so the
    // row may come out taller than needed rather than too short for the cell.
    Abs fixed;
    for (std::size_t r = y + 1; r <= max_row; ++r) {
        if (!is_gutter_row(r) && grid.rows[r].kind() == Sizing::Kind::Rel)
            fixed = nan_zero(fixed + resolve_rel(grid.rows[r], regions.full));
    }
    subtract_trailing_heights(simulated, fixed);
    resolved.insert(resolved.end(), simulated.begin(), simulated.end());
    return {};
}

}  // namespace morla_layout::grid
