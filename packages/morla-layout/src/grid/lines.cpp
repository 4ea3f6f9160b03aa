// The lines and fills of every finished region: user lines folded over the
// cells' strokes into merged segments, thicker and more important ones on
// top, all below the cells' content.
#include <algorithm>
#include <bit>
#include <iterator>
#include <unordered_map>

#include "layouter.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_utils/hash.hpp"

namespace morla_layout::grid {

namespace lib = morla_library;
namespace vis = lib::visualize;
using lib::layout::SharedStroke;
using lib::layout::frame::FrameEntry;
using lib::layout::frame::FrameItem;
using lib::layout::frame::ShapeItem;

namespace {

using OptStroke = std::optional<SharedStroke>;
// Outer: whether a line was specified; inner: its stroke or none.
using LineStroke = std::optional<OptStroke>;

// Which of the grid's strokes decided a segment: 0 the grid's, 1 a cell's
// override, 2 a user line.
using StrokeRank = std::uint8_t;

// A run of neighbouring tracks with one stroke and one rank. Offset and length run along the line
// from the region's start, and the half thickness added at each end comes only in `emit`.
struct Segment {
    SharedStroke stroke;
    Abs offset;
    Abs length;
    StrokeRank rank;
};

// Thickness and rank are kept beside the finished shape because the drawing order is sorted on
// them once all lines of a region are known.
struct LineItem {
    Abs thickness;
    StrokeRank rank;
    Point pos;
    vis::Shape shape;
};

bool stroke_same(const SharedStroke& a, const SharedStroke& b) {
    return a.ptr_eq(b) || vis::stroke_eq(a.get(), b.get());
}

// A static empty stroke, so that callers can hand out a reference or pointer to "no stroke" that
// outlives the call.
const OptStroke& no_stroke() {
    static const OptStroke none;
    return none;
}

// Where a track's strokes folded from two are kept while it is looked at:
// the others are taken where they stand, not copied.
struct Folds {
    // The two neighbouring cells' strokes folded together. It has its own slot because the user
    // line's fold, kept in `last`, reads this one by reference.
    OptStroke cell;
    OptStroke last;
};

// The preferred stroke with its unset parts from the other: one of them, or
// their fold, kept in `keep`.
const OptStroke& prefer(const OptStroke& preferred, const OptStroke& other, OptStroke& keep) {
    // With neither side set this returns an empty stroke, so the result still has to be tested
    // before use.
    if (!preferred) return other;
    if (!other) return preferred;
    // A stroke folded with an equal one is itself: neighbouring cells mostly
    // carry equal strokes, and folding allocates.
    if (stroke_same(*preferred, *other)) return preferred;
    keep = lg::fold_shared_stroke(preferred, other);
    return keep;
}

// Without a user line the cell's stroke stands. A line given as none erases the cell's stroke, and
// a line with a stroke wins but takes its unset parts from the cell.
const OptStroke& final_stroke(const LineStroke& line, const OptStroke& cell, OptStroke& keep) {
    if (!line) return cell;
    if (!*line) return no_stroke();
    return prefer(*line, cell, keep);
}

// One step along a line: a column with its width, or a row piece with the height it has in this
// region. The index is the grid's, gutter tracks included, so user lines can be matched against
// it.
struct Track {
    std::size_t index;
    Abs size;
};

// Walks the tracks in order, folds the user lines covering each one, lets `stroke_at` combine that
// with the cells' strokes, and joins equal neighbours. The pointer `stroke_at` returns may lead
// into `line` or `folds`, which live for one track only, so a new segment copies the stroke.
template <class StrokeAt>
std::vector<Segment> segments(const std::vector<Track>& tracks, const std::vector<const lg::Line*>& lines,
                              bool gutter, StrokeAt&& stroke_at) {
    std::vector<Segment> out;
    std::optional<Segment> current;
    Abs offset;
    // User lines count content tracks only; with gutter, content track n sits at index 2n.
    const std::size_t g = gutter ? 2 : 1;
    for (const Track& t : tracks) {
        LineStroke line;
        for (const lg::Line* l : lines) {
            if (l->start * g > t.index) continue;
            if (l->end) {
                // The end is exclusive and leaves out the gutter behind the last covered track:
                // with gutter, start 1 and end 3 cover indices 2 to 4, as 2 * 3 - 1 = 5.
                const std::size_t end = gutter ? 2 * *l->end - 1 : *l->end;
                if (t.index >= end) continue;
            }
            if (!line) {
                line = l->stroke;
            } else if (l->stroke) {
                // A later line wins over an earlier one and takes its unset parts from it. After a
                // line of none there is nothing to fold with, so the later stroke stands alone.
                line = *line ? lg::fold_shared_stroke(l->stroke, **line) : l->stroke;
            } else {
                // A set outer value with an empty inner one: this erases earlier lines and also,
                // in `final_stroke`, the cells' strokes.
                line = OptStroke();
            }
        }
        Folds folds;
        const auto [stroke, rank] = stroke_at(t.index, line, folds);
        if (*stroke) {
            // Rank must match too, since it decides the drawing order among lines of equal
            // thickness; a joined segment can carry only one.
            if (current && current->rank == rank && stroke_same(current->stroke, **stroke)) {
                current->length = nan_zero(current->length + t.size);
            } else {
                if (current) out.push_back(std::move(*current));
                current = Segment{**stroke, offset, t.size, rank};
            }
        } else if (current) {
            out.push_back(std::move(*current));
            current.reset();
        }
        // Advances over tracks without a stroke as well. Sizes 10, 20 and 30 with a stroke on the
        // first and third give segments at 0 with length 10 and at 30 with length 30.
        offset = nan_zero(offset + t.size);
    }
    if (current) out.push_back(std::move(*current));
    return out;
}

// Equal shapes share one item: a table's lines and fills mostly repeat row
// after row and page after page, and an item does not change once made.
class SharedShapes {
public:
    explicit SharedShapes(morla_syntax::Span span) : span_(span) {}

    // The hash alone decides whether two shapes are equal, so whatever tells shapes apart must go
    // into `hash_into`. The position is not part of the shape and stays with the frame entry.
    FrameItem item(vis::Shape shape) {
        const morla_utils::Hash128 key =
            morla_utils::hash128_with([&](morla_utils::Hasher& h) { shape.hash_into(h); });
        const auto it = items_.find(key);
        if (it != items_.end()) return it->second;
        FrameItem made(ShapeItem{std::move(shape), span_});
        items_.emplace(key, made);
        return made;
    }

    // A cell's fill: the item of the fill before when it has the same size
    // and paint (as cells down a column mostly have), which is what `item`
    // finds for it, without making and hashing its shape.
    FrameItem fill(Size size, const vis::Paint& paint) {
        // Sizes are compared bit by bit. Zero and negative zero therefore differ here, which only
        // sends the fill on to `item`.
        const std::uint64_t w = std::bit_cast<std::uint64_t>(size.x.to_raw());
        const std::uint64_t h = std::bit_cast<std::uint64_t>(size.y.to_raw());
        const morla_utils::Hash128 p =
            morla_utils::hash128_with([&](morla_utils::Hasher& hasher) { vis::paint_hash(paint, hasher); });
        if (last_fill_ && last_fill_->w == w && last_fill_->h == h && last_fill_->paint == p)
            return last_fill_->item;
        vis::Shape shape;
        shape.geometry = vis::Curve::rect(size);
        shape.fill = paint;
        FrameItem made = item(std::move(shape));
        last_fill_ = LastFill{w, h, p, made};
        return made;
    }

private:
    struct LastFill {
        std::uint64_t w;
        std::uint64_t h;
        morla_utils::Hash128 paint;
        FrameItem item;
    };
    morla_syntax::Span span_;
    std::unordered_map<morla_utils::Hash128, FrameItem> items_;
    std::optional<LastFill> last_fill_;
};

// The line starts at the shape's own origin, so lines of equal length and stroke at different
// places are equal shapes and can share an item.
vis::Shape line_shape(Point to, vis::FixedStroke stroke) {
    vis::Shape s;
    s.geometry.items.push_back(vis::curve::Move{Point{}});
    s.geometry.items.push_back(vis::curve::Line{to});
    s.stroke = std::move(stroke);
    return s;
}

}  // namespace

// Takes the finished frames out of the layouter and puts fills and lines beneath each one's
// content. Frames and `finished_region_rows` are matched by index. `more` tells that further
// regions follow, so the last one here does not yet get the treatment of the grid's end.
Fragment GridLayouter::render_fills_and_lines(bool more) {
    Fragment out = std::move(finished_frames);
    if (cols == 0) return out;
    const vis::FixedStroke default_stroke = vis::FixedStroke::layout_default();
    auto resolve = [&](const SharedStroke& s) {
        return vis::stroke_resolve_with_default(vis::stroke_resolve_lengths(s.get(), styles), default_stroke);
    };
    // A line before gutter track t belongs after the content track preceding it. The border at t
    // == v is the exception: it counts as before the track past the end.
    auto expected = [&](std::size_t t, std::size_t v) {
        return grid.has_gutter && t % 2 == 1 && t != v ? lg::LinePosition::After : lg::LinePosition::Before;
    };
    auto group_lines = [&](const std::vector<std::vector<lg::Line>>& groups, std::size_t t, std::size_t v,
                           std::optional<lg::LinePosition> position, std::vector<const lg::Line*>& into) {
        // With 3 content columns and gutter, v is 5: t = 1 gives group 0, t = 2 gives group 1, and
        // the end border t = 5 gives 5 / 2 + 1 = 3.
        const std::size_t g = !grid.has_gutter ? t : (t == v ? t / 2 + 1 : t / 2);
        if (g >= groups.size()) return;
        const lg::LinePosition pos = position.value_or(expected(t, v));
        for (const lg::Line& l : groups[g]) {
            if (l.position == pos) into.push_back(&l);
        }
    };
    auto origin = [&](std::size_t x, std::size_t y) { return grid.spanning_origin_of(x, y); };
    // A side without a cell points at the shared empty stroke, so the code below can dereference
    // it unchecked.
    struct Side {
        const OptStroke* stroke = &no_stroke();
        bool overridden = false;
    };
    std::vector<Track> column_tracks;
    for (std::size_t x = 0; x < cols; ++x) column_tracks.push_back({x, column_widths[x]});
    // Made once for all regions, so that equal lines and fills are shared across them.
    SharedShapes shapes(span);

    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::vector<RowPiece>& pieces = finished_region_rows[i];
        if (pieces.empty()) continue;
        const HeaderRepeatRecord* record =
            i < finished_header_records.size() ? &finished_header_records[i] : nullptr;
        const bool last_region = !more && i + 1 == out.size();
        std::vector<LineItem> items;
        auto emit = [&](const Segment& seg, bool vertical, Abs fixed) {
            vis::FixedStroke stroke = resolve(seg.stroke);
            const Abs t = stroke.thickness;
            // A NaN thickness would break the ordering that the sort below relies on.
            if (std::isnan(t.to_raw())) morla_utils::panic("float is NaN");
            LineItem item{t, seg.rank, {}, {}};
            if (vertical) {
                // Each end reaches half a thickness further so that crossing lines fill the
                // corner: offset 10, length 40 and thickness 2 run from 9 to 51.
                item.pos = Point{fixed, nan_zero(seg.offset - t / 2.0)};
                item.shape = line_shape(Point{Abs::zero(), nan_zero(seg.length + t)}, std::move(stroke));
            } else {
                // Right to left, the segment's far end becomes its left edge: total width 100,
                // offset 20 and length 30 give 50.
                const Abs dx =
                    right_to_left ? nan_zero(nan_zero(total_width - seg.offset) - seg.length) : seg.offset;
                item.pos = Point{nan_zero(dx - t / 2.0), fixed};
                item.shape = line_shape(Point{nan_zero(seg.length + t), Abs::zero()}, std::move(stroke));
            }
            items.push_back(std::move(item));
        };

        // Vertical lines along the region's row pieces.
        std::vector<Track> row_tracks;
        for (const RowPiece& p : pieces) row_tracks.push_back({p.y, p.height});
        for (std::size_t x = 0; x <= cols; ++x) {
            Abs dx = offset_of(x);
            if (right_to_left) dx = nan_zero(total_width - dx);
            std::vector<const lg::Line*> lines;
            group_lines(grid.vlines, x, cols, std::nullopt, lines);
            auto at = [&](std::size_t y, const LineStroke& line,
                          Folds& folds) -> std::pair<const OptStroke*, StrokeRank> {
                if (x > 0 && x < cols) {
                    const auto p = origin(x, y);
                    // A cell that began further left spans across this line, so nothing is drawn
                    // through it, not even a user line.
                    if (p && p->x < x) return {&no_stroke(), 0};
                }
                Side left, right;
                if (x > 0) {
                    if (const auto p = origin(x - 1, y)) {
                        const lg::Cell* c = cell_at(p->x, p->y);
                        left = {&c->stroke().right, c->stroke_overridden().right};
                    }
                }
                if (x < cols) {
                    if (const auto p = origin(x, y)) {
                        const lg::Cell* c = cell_at(p->x, p->y);
                        right = {&c->stroke().left, c->stroke_overridden().left};
                    }
                }
                const StrokeRank rank = line ? 2 : (left.overridden || right.overridden) ? 1 : 0;
                // The right cell's stroke is preferred unless only the left one is overridden;
                // with both overridden the right still wins. The losing side fills in unset parts.
                const OptStroke& cell = left.overridden && !right.overridden
                                            ? prefer(*left.stroke, *right.stroke, folds.cell)
                                            : prefer(*right.stroke, *left.stroke, folds.cell);
                return {&final_stroke(line, cell, folds.last), rank};
            };
            for (const Segment& seg : segments(row_tracks, lines, grid.has_gutter, at)) emit(seg, true, dx);
        }

        // Horizontal lines above every piece and below the last.
        std::optional<std::size_t> prev_y;
        Abs dy;
        // The extra pass at the end stands for the bottom border and uses y = rows even where the
        // region stops at an earlier row.
        for (std::size_t k = 0; k <= pieces.size(); ++k) {
            const std::size_t y = k < pieces.size() ? pieces[k].y : rows;
            std::optional<std::size_t> header_end_above;
            // Set only at the first piece after the repeated header, whose pieces are the first
            // `count` of the region.
            if (record && prev_y && k == record->count) header_end_above = record->end;
            std::vector<const lg::Line*> lines;
            // Rows are missing between the two pieces, so the lines right below the previous row
            // are collected too. They come first, so those at y win over them. The header's end is
            // handled separately below.
            if (prev_y && *prev_y + 1 != y && !(header_end_above && *prev_y + 1 == *header_end_above))
                group_lines(grid.hlines, *prev_y + 1, rows, std::nullopt, lines);
            group_lines(grid.hlines, y, rows, std::nullopt, lines);
            // A region that starts in the middle of the grid also gets the grid's top border
            // lines, added after those of its own first row so that they win.
            if (!prev_y && y != 0) group_lines(grid.hlines, 0, rows, lg::LinePosition::Before, lines);
            if (prev_y && header_end_above) {
                bool zero_gutter = !grid.has_gutter;
                if (!zero_gutter && grid.rows[*prev_y].kind() == Sizing::Kind::Rel) {
                    const auto& r = grid.rows[*prev_y].rel_value();
                    zero_gutter = r.abs.abs.is_zero() && r.abs.em.is_zero() && r.rel.get() == 0.0;
                }
                // Lines below the header follow its repeat. With gutter this holds only if the
                // header's last track is a gutter of zero size, where both edges fall together.
                if (zero_gutter) group_lines(grid.hlines, *header_end_above, rows, std::nullopt, lines);
            }
            const bool use_top_border = !prev_y && y != 0;
            const bool use_bottom_border = !last_region && y == rows && !(prev_y && *prev_y + 1 == rows);
            auto at = [&](std::size_t x, const LineStroke& line,
                          Folds& folds) -> std::pair<const OptStroke*, StrokeRank> {
                if (y > 0 && y < rows) {
                    const auto p = origin(x, y);
                    if (p && p->y < y) {
                        // A rowspan hides the line only if an earlier piece of it is in this
                        // region. For a cell over rows 2 to 5 in a region starting at row 4, the
                        // line above row 4 is drawn and the one above row 5 is not.
                        const auto first = std::find_if(pieces.begin(), pieces.end(),
                                                        [&](const RowPiece& rp) { return rp.y >= p->y; });
                        if (first != pieces.end() && first->y < y) return {&no_stroke(), 0};
                    }
                }
                Side top, bottom;
                auto cell_side = [&](std::optional<lg::TrackPos> p, bool want_top) -> Side {
                    if (!p) return {};
                    const lg::Cell* c = cell_at(p->x, p->y);
                    return want_top ? Side{&c->stroke().top, c->stroke_overridden().top}
                                    : Side{&c->stroke().bottom, c->stroke_overridden().bottom};
                };
                if (use_top_border)
                    top = cell_side(origin(x, 0), true);
                else if (prev_y)
                    top = cell_side(origin(x, *prev_y), false);
                // The region breaks before the grid's end, so the last row's bottom stroke closes
                // it, preferred over that of the last piece.
                if (use_bottom_border)
                    bottom = cell_side(origin(x, y - 1), false);
                else if (y < rows)
                    bottom = cell_side(origin(x, y), true);
                const StrokeRank rank = line ? 2 : (top.overridden || bottom.overridden) ? 1 : 0;
                bool top_wins = false;
                if (!use_bottom_border) {
                    const std::size_t after_prev = prev_y ? *prev_y + 1 : 1;
                    // A repeated footer that follows skipped rows keeps its own top stroke, ahead
                    // of the rules favouring the side above.
                    const bool footer_top = footer_repeated() && grid.footer->inner.start > after_prev &&
                                            y >= grid.footer->inner.start;
                    // Rows were skipped between the repeated header and this piece, so the
                    // header's bottom stroke is preferred over the top stroke of a row it does not
                    // normally touch.
                    const bool from_header =
                        header_end_above && prev_y && *prev_y < *header_end_above && *header_end_above < y;
                    top_wins = !footer_top &&
                               (from_header || use_top_border || (top.overridden && !bottom.overridden));
                }
                const OptStroke& cell = top_wins ? prefer(*top.stroke, *bottom.stroke, folds.cell)
                                                 : prefer(*bottom.stroke, *top.stroke, folds.cell);
                return {&final_stroke(line, cell, folds.last), rank};
            };
            for (const Segment& seg : segments(column_tracks, lines, grid.has_gutter, at))
                emit(seg, false, dy);
            if (k < pieces.size()) dy = nan_zero(dy + pieces[k].height);
            prev_y = y;
        }
        // Later items are drawn on top. The sort is stable, so at equal thickness and rank
        // horizontal lines stay above vertical ones, as they were added later.
        std::stable_sort(items.begin(), items.end(), [](const LineItem& a, const LineItem& b) {
            if (a.thickness != b.thickness) return a.thickness < b.thickness;
            return a.rank < b.rank;
        });

        // Fills, below the lines.
        std::vector<FrameEntry> front;
        // Going down each column brings cells of equal size and paint one after another, which is
        // what the remembered last fill needs.
        for (std::size_t x = 0; x < cols; ++x) {
            const Abs dx = offset_of(x);
            Abs fy;
            for (const RowPiece& piece : pieces) {
                const Abs h = piece.height;
                const auto p = origin(x, piece.y);
                // Only the cell's own first column paints it, so a colspan is filled once.
                if (p && p->x == x) {
                    bool first = p->y == piece.y;
                    if (!first) {
                        const auto f = std::find_if(pieces.begin(), pieces.end(),
                                                    [&](const RowPiece& rp) { return rp.y >= p->y; });
                        // A cell begun in an earlier region is painted from its first piece in
                        // this one, so every region it reaches gets its part of the fill.
                        first = f != pieces.end() && f->y == piece.y;
                    }
                    const lg::Cell* cell = cell_at(p->x, p->y);
                    if (first && cell->fill()) {
                        Abs height = h;
                        const std::size_t rowspan = effective_span(cell->rowspan);
                        if (rowspan > 1) {
                            height = Abs::zero();
                            for (const RowPiece& rp : pieces) {
                                // Only pieces present here count: a cell at row 2 spanning 3 rows,
                                // with rows 3 and 4 here at heights 15 and 20, gets a fill of
                                // height 35.
                                if (rp.y >= p->y && rp.y < p->y + rowspan)
                                    height = nan_zero(height + rp.height);
                            }
                        }
                        const Abs width = span_width(x, cell->colspan);
                        const Point pos{right_to_left ? nan_zero(nan_zero(total_width - dx) - width) : dx,
                                        fy};
                        front.emplace_back(pos, shapes.fill(Size{width, height}, *cell->fill()));
                    }
                }
                fy = nan_zero(fy + h);
            }
        }
        // Lines go after the fills and before the region's own entries, which keeps them above the
        // fills and below the content.
        for (LineItem& item : items) front.emplace_back(item.pos, shapes.item(std::move(item.shape)));
        // Under the region's entries, in a block of the exact size: a
        // prepend into the full block would double its room.
        if (front.empty()) continue;
        auto& mine = out[i].items_make_mut();
        front.reserve(front.size() + mine.size());
        std::move(mine.begin(), mine.end(), std::back_inserter(front));
        mine = std::move(front);
    }
    return out;
}

}  // namespace morla_layout::grid
