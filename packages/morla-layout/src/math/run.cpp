// Lines of fragments and the rows of multi-line equations.
#include "math/run.hpp"

#include <algorithm>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/resolve.hpp"

namespace morla_layout::math {

namespace el = lib::foundations::element;
using lib::math::equation::EquationElem;

// Turns math fragments into frames: cells on one baseline, and rows stacked into a multi-line
// equation. layout_multiline lays out every row with layout_row_cells before it builds a frame,
// because the alignment points are running sums of the widest cell in each column over all rows.
// into_line_frame then consumes the cells and places them at those points, and build_frame
// consumes the positioned rows. Extents here start from zero, so a line without fragments measures
// zero, and tags don't count towards them.
std::pair<Abs, Abs> row_ascent_descent(const std::vector<MathRun>& cells) {
    Abs ascent, descent;
    for (const MathRun& cell : cells)
        for (const MathFragment& f : cell) {
            if (f.is_tag()) continue;
            ascent = std::max(ascent, f.ascent());
            descent = std::max(descent, f.descent());
        }
    return {ascent, descent};
}

Abs run_width(const MathRun& run) {
    Abs w;
    for (const MathFragment& f : run) w = w + f.width();
    return w;
}

AlignmentPoints alignment_points(const std::vector<Abs>& widths) {
    // With at most one column there is nothing to align to, so the point list stays empty and only
    // the width is returned. Callers test for the empty list to decide whether a row is placed by
    // the overall alignment instead.
    if (widths.size() <= 1) return {{}, widths.empty() ? Abs::zero() : widths.front()};
    AlignmentPoints out;
    out.points.reserve(widths.size());
    Abs sum;
    for (Abs w : widths) {
        sum = sum + w;
        // Each point is the right edge of its column: widths 10, 20 and 5 give the points 10, 30
        // and 35 and a total width of 35.
        out.points.push_back(sum);
    }
    out.width = sum;
    return out;
}

Frame into_line_frame(std::vector<MathRun> cells, const AlignmentPoints* points,
                      LeftRightAlternator alternator, std::optional<std::pair<Abs, Abs>> size) {
    // A caller that has already measured the cells passes the result in, which saves a second walk
    // over the fragments.
    const auto [ascent, descent] = size ? *size : row_ascent_descent(cells);
    const Abs height = ascent + descent;
    if (!height.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");
    Frame frame = Frame::soft(Size{Abs::zero(), height});
    frame.set_baseline(ascent);
    // `next` is where the following cell may begin, `x` is the pen inside the current cell, and
    // `end` is where the last placed cell stopped.
    Abs x, next;
    std::size_t point = 0;
    Abs end;
    for (MathRun& cell : cells) {
        const Abs w = run_width(cell);
        Abs start = next;
        if (points && point < points->points.size()) {
            const Abs p = points->points[point++];
            // The alternator flips after each cell, so cells pair up around a point. With points
            // 10 and 30, starting at Right, a first cell 6 wide runs from 4 to 10 and a second one
            // 15 wide runs from 10 to 25. None never flips and starts each cell at the previous
            // point.
            if (alternator == LeftRightAlternator::Right) {
                start = p - w;
                alternator = LeftRightAlternator::Left;
            } else if (alternator == LeftRightAlternator::Left) {
                alternator = LeftRightAlternator::Right;
            }
            next = p;
        } else {
            next = start + w;
        }
        x = start;
        for (MathFragment& f : cell) {
            // Ascent and width are read before the fragment is moved into its frame, since the
            // position and the pen still need them.
            const Abs fa = f.ascent();
            const Abs fw = f.width();
            frame.push_child(Point{x, ascent - fa}, math_fragment_into_frame(std::move(f)));
            x = x + fw;
        }
        end = x;
    }
    // The width is known only now. It ends with the last cell and not with the last point, so a
    // left-aligned last cell narrower than its column makes a frame narrower than the columns
    // together.
    frame.set_size(Size{end, height});
    return frame;
}

Frame EquationRows::build_frame(bool take_first_baseline) && {
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("assertion failed: size.is_finite()");
    Frame frame = Frame::soft(size);
    // The baseline counts from the top of the first row's own frame. It holds for the whole frame
    // as long as that row sits at y 0, where layout_multiline puts it. It has to be read before
    // the loop moves the row away.
    if (take_first_baseline && !rows.empty() && rows.front().first.baseline())
        frame.set_baseline(*rows.front().first.baseline());
    for (auto& [row, pos] : rows) {
        // Moved in item by item, never as a group.
        frame.inline_child(frame.size_entries(), pos, std::move(row));
    }
    return frame;
}

SourceResult<std::vector<MathRun>> layout_row_cells(const std::vector<MathItem>& row, MathContext& ctx,
                                                    const StyleChain& styles) {
    std::vector<MathRun> cells;
    cells.reserve(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        MORLA_TRY_ASSIGN(MathRun cell, ctx.layout_into_fragments(row[i], styles));
        // Even cells end at an alignment point and the odd cell after them starts there, so the
        // space is added to the end of the even cell. The last cell of a row has no follower and
        // gets none.
        if (i % 2 == 0 && i + 1 < row.size()) {
            // The space before a relation that opens a left-aligned cell lies
            // before the alignment point.
            const MathItem* first = &row[i + 1];
            if (const auto* g = first->get_if<lib::math::ir::GroupPayload>(); g && first->is_component()) {
                first = nullptr;
                // Tags are passed over to find the group's first real item. A group of nothing but
                // tags, or an empty one, leaves `first` null and adds no space.
                for (const MathItem& c : g->items)
                    if (!c.is(lib::math::ir::MathItemVariant::Tag)) {
                        first = &c;
                        break;
                    }
            }
            if (first && first->is_component() && first->props().has_left_space() &&
                first->props().suppress_left_space) {
                // The space scales with the font size of the item it belongs to, which can differ
                // from that of the row. A result that is not finite counts as zero.
                const double w =
                    finite_or_zero(first->props().left_space *
                                   lib::text::effective_font_size(item_styles(*first, styles)).to_raw());
                cell.emplace_back(SpaceFragment{Abs::raw(w)});
            }
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

SourceResult<EquationRows> layout_multiline(const std::vector<std::vector<MathItem>>& rows, MathContext& ctx,
                                            const StyleChain& styles) {
    // An empty first row yields an empty result, whatever the later rows hold.
    if (rows.empty() || rows.front().empty()) return EquationRows{};
    // The greatest cell count: a row longer than the first keeps its cells.
    std::size_t columns = 0;
    for (const auto& r : rows) columns = std::max(columns, r.size());
    std::vector<Abs> widths(columns);
    std::vector<std::vector<MathRun>> laid;
    laid.reserve(rows.size());
    for (const auto& row : rows) {
        MORLA_TRY_ASSIGN(std::vector<MathRun> cells, layout_row_cells(row, ctx, styles));
        // Rows may have fewer cells than `columns`; the missing ones leave the width of their
        // column as it is.
        for (std::size_t j = 0; j < cells.size(); ++j) widths[j] = std::max(widths[j], run_width(cells[j]));
        laid.push_back(std::move(cells));
    }
    const Abs font_size = lib::text::effective_font_size(styles);
    Abs leading;
    const auto size = lib::math::equation::math_size_of(styles);
    // The two script sizes use a quarter of the font size, 2 pt at 8 pt, and ignore the paragraph
    // leading. The other sizes take that leading, with its em part resolved against the font size.
    if (size == MathSize::Script || size == MathSize::ScriptScript) {
        leading = finite_abs(0.25 * font_size.to_raw());
    } else {
        const auto l =
            el::get_from_styles<lib::model::par::ParElem, lib::model::par::ParElem::kLeading>(styles);
        leading = finite_abs(l.abs.to_raw() + finite_or_zero(l.em.get() * font_size.to_raw()));
    }
    const auto align =
        lib::layout::alignment_resolve(el::get_from_styles<lib::layout::align::AlignElem, 0>(styles), styles);
    const AlignmentPoints points = alignment_points(widths);
    EquationRows out;
    out.rows.reserve(laid.size());
    Abs y, width;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        // Measured before the cells are moved into the frame; the same pair also advances `y`
        // below.
        const auto ad = row_ascent_descent(laid[i]);
        Frame frame = into_line_frame(std::move(laid[i]), &points, LeftRightAlternator::Right, ad);
        if (i > 0) y = y + leading;
        Abs x;
        // Only a single column follows the overall alignment, as alignment points already fix the
        // x of each cell. In a column 100 wide, a row 60 wide starts at 20 when centred and at 40
        // when aligned to the end.
        if (points.points.empty() && align.x != lib::layout::AxisAlignment::Start) {
            x = points.width - frame.width();
            if (align.x == lib::layout::AxisAlignment::Center) x = x / 2.0;
        }
        width = std::max(width, frame.width());
        out.rows.emplace_back(std::move(frame), Point{x, y});
        y = y + ad.first + ad.second;
    }
    // Leading is added before each row but the first, so `y` is now the bottom of the last row,
    // with no leading after it.
    out.size = Size{width, y};
    return out;
}

}  // namespace morla_layout::math
