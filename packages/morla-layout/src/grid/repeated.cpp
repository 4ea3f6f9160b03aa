// Finishing a region: orphaned headers cut back, the repeated footer added,
// fractional rows sized, spanning cells completed; then the next region
// prepared with its reserved footer and its repeated headers.
#include <algorithm>

#include "flow/flow.hpp"
#include "layouter.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace morla_layout::grid {

// Takes a finished row into the current region and charges its height to the room left. A row that
// is no header or footer confirms the headers waiting above it, which drops the orphan cut: from
// then on finish_region keeps them in this region. Header and footer rows are placed with
// placing_repeatable set, so they don't confirm anything.
void GridLayouter::push_row_frame(Frame frame, std::size_t y, bool last_piece) {
    if (!row.placing_repeatable) confirm_headers();
    regions.size.y = nan_zero(regions.size.y - frame.height());
    RegionRow r;
    r.frame = std::move(frame);
    r.y = y;
    r.last_piece = last_piece;
    region_rows.push_back(std::move(r));
}

// The start values are read after regions.next(), so they describe the region being entered, with
// nothing reserved for a footer yet; a caller that repeats a footer has to subtract its height
// again. Header records are kept only for a grid with headers, so in other grids that list stays
// empty while the frames grow.
void GridLayouter::close_region(Frame frame, std::vector<RowPiece> pieces, HeaderRepeatRecord record) {
    finished_frames.push_back(std::move(frame));
    finished_region_rows.push_back(std::move(pieces));
    regions.next();
    region_start_size = regions.size;
    usable_start_height = regions.size.y;
    could_advance_at_start = flow::may_gain_room(regions);
    if (!grid.headers.empty()) finished_header_records.push_back(record);
}

void GridLayouter::close_empty_region() { close_region(Frame::soft(Size{}), {}, {}); }

// Places a run of adjacent headers as one unit. The result is true only if this call set the
// orphan cut; on false, place_header_group confirms the headers at once instead of waiting for a
// row to follow them.
SourceResult<bool> GridLayouter::layout_new_headers(std::size_t first, std::size_t end, bool short_lived,
                                                    Engine& engine) {
    Abs total;
    for (std::size_t i = first; i < end; ++i) {
        const lg::Header& h = header(i);
        MORLA_TRY_ASSIGN(RowGroupSimulation g,
                         simulate_row_group(h.start, header_rows(h), regions.full, engine, 0));
        total = nan_zero(total + g.height);
    }
    // The headers move on together or not at all: with heights of 20 and 30 and 40 left, the total
    // of 50 does not fit and the region is finished before either is placed. Inside an unbreakable
    // group no region may end, so the check is skipped.
    if (unbreakable_rows_to_go == 0) {
        while (!fits(total, regions.size.y) && may_advance()) MORLA_TRY(finish_region(engine, false));
    }
    bool answer = false;
    // The cut is the number of rows before these headers. A cut set earlier stays, as it also
    // covers the headers now being added. Where no further region helps, none is set and the
    // headers remain where they are.
    if (!short_lived && !orphan_cut && may_advance()) {
        orphan_cut = region_rows.size();
        answer = true;
    }
    // True while the region holds nothing that counts as content. Each repeating header then
    // lowers usable_start_height past itself, so the region still counts as unused; the first one
    // that doesn't repeat ends this for those after it.
    bool at_top = regions.size.y == usable_start_height;
    // Counted only after the loop above, which runs just when the count is zero. All headers of
    // the run are added before the first row is laid out, so the run is held together and not
    // merely each header.
    for (std::size_t i = first; i < end; ++i) unbreakable_rows_to_go += header_rows(header(i));
    for (std::size_t i = first; i < end; ++i) {
        const lg::Header& h = header(i);
        Abs height;
        for (std::size_t y = h.start; y < h.end; ++y) {
            MORLA_TRY_ASSIGN(const Abs recorded, layout_recorded_row(y, engine, 0, false));
            height = nan_zero(height + recorded);
        }
        if (!short_lived && grid.headers[i].repeated) {
            headers_in_force_height = nan_zero(headers_in_force_height + height);
            headers_in_force_heights.push_back(height);
            if (at_top) usable_start_height = regions.size.y;
        } else {
            at_top = false;
        }
    }
    return answer;
}

// Turns the collected rows into one output frame and, unless this is the last region, sets up the
// next one. The order matters: orphans and a trailing gutter go first, then the footer is added,
// and only then are heights summed, since fractional rows divide what all the others leave.
SourceResult<void> GridLayouter::finish_region(Engine& engine, bool last) {
    // Headers with no row after them move on to the next region.
    const std::optional<std::size_t> cut = orphan_cut;
    orphan_cut.reset();
    // With a cut of 3 and 5 rows, rows 3 and 4 are dropped; their headers are still in the
    // unconfirmed range and are laid out anew below. In the last region the cut is ignored, as
    // there is nowhere to move them.
    if (cut && !last) {
        const std::size_t n = *cut;
        if (n <= region_rows.size()) {
            // Spanning cells that start in the removed rows start again
            // with them in the next region.
            for (std::size_t i = n; i < region_rows.size(); ++i) {
                const std::size_t y = region_rows[i].y;
                std::erase_if(open_rowspans, [&](const RowspanRecord& r) {
                    return r.y == y && r.first_region == kNotPlaced;
                });
            }
            region_rows.resize(n);
        }
        repeated_header_row_count = std::min(repeated_header_row_count, n);
        // A cut at 0 also removes the headers repeated at the top, so the region must not be
        // recorded as having any.
        if (n == 0) repeated_header_end = 0;
    }
    // With gutters, odd rows are the gaps between content rows. A gap at the end of a region
    // separates nothing and is dropped, before the footer rows can follow it.
    if (grid.has_gutter && !region_rows.empty() && region_rows.back().y % 2 == 1) {
        region_rows.pop_back();
        repeated_header_row_count = std::min(repeated_header_row_count, region_rows.size());
    }
    bool footer_here = false;
    // A region left without rows gets no footer if the content could move on from it. If the
    // footer's own rows are already here, as next_row places them at the end of the grid, it isn't
    // added a second time.
    if (footer_repeated() && (!region_rows.empty() || !could_advance_at_start)) {
        const std::size_t start = grid.footer->inner.start;
        const bool present = std::any_of(region_rows.begin(), region_rows.end(),
                                         [&](const RegionRow& r) { return r.y >= start; });
        if (!present) {
            // The room held back for the footer is returned first, because its rows are charged to
            // the region like any others.
            regions.size.y = nan_zero(regions.size.y + reserved_footer_height);
            unbreakable_rows_to_go += rows - start;
            for (std::size_t y = start; y < rows; ++y)
                MORLA_TRY(layout_row(y, engine, region_index(), RowState{std::nullopt, true, true}));
            footer_here = true;
        }
    }

    Abs used;
    double fr = 0.0;
    for (const RegionRow& r : region_rows) {
        if (r.fractional)
            fr += r.fr.get();
        else
            used = nan_zero(used + r.frame.height());
    }
    // Rows that overflow the last region keep their height.
    Abs height = used;
    // Fractional rows stretch the frame to the whole region; in a region of unbounded height there
    // is nothing to stretch to, and the sum of the other rows stands.
    if (fr > 0.0 && region_start_size.y.is_finite()) height = region_start_size.y;
    Frame output = Frame::soft(Size{std::min(total_width, region_start_size.x), height});

    std::vector<RegionRow> taken = std::move(region_rows);
    region_rows.clear();
    std::vector<RowPiece> pieces;
    pieces.reserve(taken.size());
    Abs pos;
    Abs header_height;
    const std::size_t index = region_index();
    bool reserved = false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        RegionRow& r = taken[i];
        Frame frame;
        if (r.fractional) {
            // Fractional rows are laid out only now that every fixed height is known: with a full
            // height of 100 and 40 used, 60 is left to divide among them.
            const Abs h = fractional_share(r.fr.get(), fr, nan_zero(regions.full - used));
            MORLA_TRY_ASSIGN(frame, layout_single_row(engine, r.disambiguator, h, r.y));
        } else {
            frame = std::move(r.frame);
        }
        const std::size_t y = r.y;
        const bool last_piece = r.fractional || r.last_piece;
        if (i < repeated_header_row_count) header_height = nan_zero(header_height + frame.height());
        for (RowspanRecord& rs : open_rowspans) {
            if (!(rs.y <= y && y < rs.y + rs.rowspan)) continue;
            // Rows up to max_resolved_row are already counted in full, so a header or footer row
            // repeated in a later region does not add to the span again.
            if (rs.max_resolved_row && *rs.max_resolved_row >= y) continue;
            if (index < rs.first_region) {
                rs.first_region = index;
                rs.dy = pos;
                rs.region_full = regions.full;
            }
            // One height per region since the first. For a span begun in region 2, region 4
            // resizes the list to 3 entries, and a region without rows of the span keeps a zero.
            rs.heights.resize(index - rs.first_region + 1, Abs::zero());
            rs.heights.back() = nan_zero(rs.heights.back() + frame.height());
            // A row broken across regions is resolved only by its last piece; until then its
            // pieces add to the height in each region.
            if (last_piece) rs.max_resolved_row = y;
        }
        for (std::size_t k = 0; k < open_rowspans.size();) {
            const RowspanRecord& rs = open_rowspans[k];
            const std::size_t end = rs.y + rs.rowspan;
            // A span from row 2 over 3 rows has its end at 5: it completes with the last piece of
            // row 4, or at any row from 5 on.
            const bool complete = end < y + 1 || (end == y + 1 && last_piece);
            // A repeated footer has higher row numbers than the body, so a span that continues in
            // the next region would look complete at the footer's rows. It is held open instead.
            const bool held = footer_here && y >= grid.footer->inner.start && rs.y < grid.footer->inner.start;
            if (complete && !held) {
                const RowspanRecord record = std::move(open_rowspans[k]);
                // The index is not advanced, since the next record moves into place k. The record
                // was moved out beforehand, as the erase would overwrite it.
                open_rowspans.erase(open_rowspans.begin() + static_cast<std::ptrdiff_t>(k));
                MORLA_TRY(layout_spanning_cell(record, &output, header_height, engine));
            } else {
                ++k;
            }
        }
        // Read before the frame is moved into the output, as both the row piece and the next
        // position need it.
        const Abs h = frame.height();
        // A row made for this region alone (no other frame holds it) goes
        // in entry by entry rather than as a group of its own; room for the
        // rest is made once, after the first row, which may hand its block
        // over.
        if (frame.kind() == morla_library::layout::frame::FrameKind::Soft) {
            output.inline_child(output.size_entries(), Point{Abs::zero(), pos}, std::move(frame));
            if (!reserved && !output.is_empty()) {
                std::size_t count = output.size_entries();
                for (std::size_t k = i + 1; k < taken.size(); ++k)
                    count +=
                        taken[k].fractional ? 1 : std::max<std::size_t>(1, taken[k].frame.size_entries());
                output.items_make_mut().reserve(count);
                reserved = true;
            }
        } else {
            output.push_child(Point{Abs::zero(), pos}, std::move(frame));
        }
        pieces.push_back(RowPiece{h, y});
        pos = nan_zero(pos + h);
    }
    close_region(std::move(output), std::move(pieces),
                 HeaderRepeatRecord{repeated_header_row_count, repeated_header_end, header_height});
    if (last) return {};

    // The next region: its footer reserved, its headers repeated.
    headers_in_force_heights.clear();
    repeated_header_row_count = 0;
    repeated_header_end = 0;
    headers_in_force_height = Abs::zero();
    if (footer_repeated()) {
        MORLA_TRY(prepare_repeated_footer(grid.footer->inner.start, grid.footer->inner.end, engine,
                                          region_index()));
        // Rows can't use the footer's room from here on; finish_region or next_row gives it back
        // when the footer is placed.
        regions.size.y = nan_zero(regions.size.y - reserved_footer_height);
        usable_start_height = regions.size.y;
    }
    if (headers_in_force.empty() && unconfirmed_begin == unconfirmed_end) return {};

    auto headers_height = [&](Abs& sum) -> SourceResult<void> {
        sum = Abs::zero();
        auto add = [&](std::size_t i) -> SourceResult<void> {
            const lg::Header& h = header(i);
            MORLA_TRY_ASSIGN(RowGroupSimulation g, simulate_row_group(h.start, header_rows(h), regions.full,
                                                                      engine, region_index()));
            sum = nan_zero(sum + g.height);
            return {};
        };
        for (std::size_t i : headers_in_force) MORLA_TRY(add(i));
        for (std::size_t i = unconfirmed_begin; i < unconfirmed_end; ++i) MORLA_TRY(add(i));
        return {};
    };
    Abs sum;
    MORLA_TRY(headers_height(sum));
    if (unbreakable_rows_to_go == 0) {
        bool skipped = false;
        while (!fits(sum, regions.size.y) && may_advance()) {
            close_empty_region();
            // Closing a region resets the room to the plain region size, so the footer's share is
            // taken off again each time.
            regions.size.y = nan_zero(regions.size.y - reserved_footer_height);
            usable_start_height = regions.size.y;
            skipped = true;
        }
        // The full height may differ in the region reached, so the footer is measured again: the
        // old reservation is returned and the new one taken.
        if (skipped && footer_repeated()) {
            regions.size.y = nan_zero(regions.size.y + reserved_footer_height);
            const auto& f = grid.footer->inner;
            MORLA_TRY_ASSIGN(RowGroupSimulation g, simulate_row_group(f.start, f.end - f.start, regions.full,
                                                                      engine, region_index()));
            reserved_footer_height = g.height;
            regions.size.y = nan_zero(regions.size.y - reserved_footer_height);
            usable_start_height = regions.size.y;
        }
    }

    for (std::size_t i : headers_in_force) unbreakable_rows_to_go += header_rows(header(i));
    for (std::size_t i = unconfirmed_begin; i < unconfirmed_end; ++i)
        unbreakable_rows_to_go += header_rows(header(i));
    repeated_header_end = headers_in_force.empty() ? 0 : header(headers_in_force.back()).end;
    headers_in_force_height = Abs::zero();
    headers_in_force_heights.clear();
    const bool cut_set = may_advance();
    // No row has been placed since region_rows was cleared, so the cut lies before the repeated
    // headers: if no content row follows, they are dropped too and repeated in the next region.
    if (cut_set) orphan_cut = region_rows.size();
    for (std::size_t i : headers_in_force) {
        const lg::Header& h = header(i);
        Abs height;
        for (std::size_t y = h.start; y < h.end; ++y) {
            MORLA_TRY_ASSIGN(const Abs recorded, layout_recorded_row(y, engine, region_index(), true));
            height = nan_zero(height + recorded);
        }
        headers_in_force_height = nan_zero(headers_in_force_height + height);
        headers_in_force_heights.push_back(height);
    }
    repeated_header_row_count = region_rows.size();
    usable_start_height = regions.size.y;
    bool non_repeating = false;
    // These headers were cut from the region before, so this is their real placement and not a
    // repetition. Their heights are recorded already, in the order in which confirm_headers later
    // puts them in force.
    for (std::size_t i = unconfirmed_begin; i < unconfirmed_end; ++i) {
        const lg::Header& h = header(i);
        const bool repeats = grid.headers[i].repeated;
        if (!repeats) {
            // The usable height is taken above a header that doesn't repeat, so its rows count as
            // content of the region.
            usable_start_height = regions.size.y;
            non_repeating = true;
        }
        Abs height;
        for (std::size_t y = h.start; y < h.end; ++y) {
            MORLA_TRY_ASSIGN(const Abs recorded, layout_recorded_row(y, engine, region_index(), false));
            height = nan_zero(height + recorded);
        }
        if (repeats) {
            headers_in_force_height = nan_zero(headers_in_force_height + height);
            headers_in_force_heights.push_back(height);
        }
    }
    if (!non_repeating) usable_start_height = regions.size.y;
    // Done after the loop, because confirming empties the range it runs over.
    if (!cut_set) confirm_headers();
    return {};
}

// Expects the room without any footer reserved and only sets reserved_footer_height; the caller
// subtracts it. If no region can hold the footer, the loop ends when the regions can't advance,
// and the height is reserved all the same.
SourceResult<void> GridLayouter::prepare_repeated_footer(std::size_t start, std::size_t end, Engine& engine,
                                                         std::size_t d) {
    MORLA_TRY_ASSIGN(RowGroupSimulation group,
                     simulate_row_group(start, end - start, regions.full, engine, d));
    bool skipped = false;
    while (unbreakable_rows_to_go == 0 && !fits(group.height, regions.size.y) && regions.can_advance()) {
        close_empty_region();
        skipped = true;
    }
    // Measured again because the full height may have changed with the regions skipped.
    if (skipped) {
        MORLA_TRY_ASSIGN(group, simulate_row_group(start, end - start, regions.full, engine, d));
    }
    reserved_footer_height = group.height;
    return {};
}

}  // namespace morla_layout::grid
