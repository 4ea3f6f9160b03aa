// Math tables: cells laid out row by row, placed column by column (aligned
// in their column or at their alignment points), augmentation lines in the
// middle of the gaps, and the grid's centre on the math axis.
#include "math/table.hpp"

#include <algorithm>
#include <string>

#include "math/fragment/glyph.hpp"
#include "math/run.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;
namespace vis = lib::visualize;
namespace eq = lib::math::equation;
using lib::layout::frame::ShapeItem;

namespace {

// The text fill at 0.05 em with square caps; a given stroke's unset parts
// come from it.
vis::FixedStroke line_stroke(const ir::TablePayload& table, const StyleChain& styles) {
    // The default is built in full first, because it is both the answer for a table without its
    // own stroke and the source for the parts that stroke leaves unset.
    vis::FixedStroke stroke = vis::FixedStroke::layout_default();
    stroke.paint = vis::paint_as_text_fill(
        lib::foundations::element::get_from_styles<lib::text::TextElem, lib::text::TextElem::kFill>(styles));
    // At a font size of 12 pt the line is 0.6 pt thick.
    stroke.thickness = finite_abs(0.05 * lib::text::effective_font_size(styles).to_raw());
    stroke.cap = vis::LineCap::Square;
    if (table.augment && table.augment->stroke)
        return vis::stroke_resolve_with_default(vis::stroke_resolve_lengths(*table.augment->stroke, styles),
                                                std::move(stroke));
    return stroke;
}

// Offsets counted from the end made positive; the items keep them inside
// the grid.
std::vector<std::size_t> normalised(const lib::math::matrix::AugmentOffsets& offsets, std::size_t count) {
    std::vector<std::size_t> out;
    out.reserve(offsets.size());
    const auto n = static_cast<std::int64_t>(count);
    for (std::int64_t k : offsets.view()) {
        // In a grid of 4, -1 becomes 3 and -4 becomes 0. The offset 4 is valid too and means the
        // edge after the last row or column, so results run from 0 to `count` inclusive.
        if (k < 0) k += n;
        if (k < 0 || k > n)
            morla_utils::panic("augmentation offset " + std::to_string(k) + " outside a grid of " +
                               std::to_string(count));
        out.push_back(static_cast<std::size_t>(k));
    }
    return out;
}

void push_line(Frame& frame, Point at, Point to, const vis::FixedStroke& stroke, morla_syntax::Span span) {
    vis::Shape shape;
    // `to` is relative to `at`, so a vertical line passes (0, height) and a horizontal one (width,
    // 0).
    shape.geometry = vis::Curve::line(Point::zero(), to);
    shape.stroke = stroke;
    frame.push_item(at, ShapeItem{std::move(shape), span});
}

// The extent of a parenthesis one size smaller, cramped: the least a row is.
std::pair<Abs, Abs> paren_extent(MathContext& ctx, const StyleChain& styles) {
    lib::foundations::styles::Styles smaller;
    smaller.push(eq::equation_style_props(styles));
    smaller.push(eq::cramped_property(true));
    const StyleChain chain = styles.chain(smaller);
    const std::optional<GlyphFragment> paren = glyph_from_char(ctx.engine, chain, U'(', morla_syntax::Span());
    // Without a parenthesis glyph both extents are zero and the cells alone decide the height of
    // each row.
    if (!paren) return {};
    return {paren->ascent(), paren->descent()};
}

// A sum that overflows counts 0, as every length that is not finite.
Abs finite(Abs a) noexcept { return finite_abs(a.to_raw()); }

// A cell between the two passes: its parts, split at the alignment points, with the extent
// measured when they were laid out, which the placing pass uses again.
struct Cell {
    std::vector<MathRun> parts;
    Abs ascent;
    Abs descent;
};

}  // namespace

SourceResult<void> layout_table(const ir::TablePayload& table, MathContext& ctx, const StyleChain& styles,
                                const MathItem& item) {
    morla_timing::TimingScope timing("math table layout", item.props().span.raw());
    const auto& rows = table.cells;
    // An empty table still pushes a fragment of zero size, so the item leaves its size and class
    // behind.
    if (rows.empty() || rows.front().empty()) {
        ctx.push_frame_fragment(FrameFragment::from_frame(Frame::soft(Size::zero()), styles,
                                                          item.props().size, item.props().class_));
        return morla_utils::ok;
    }
    const std::size_t n = rows.size();
    // The first row sets the number of columns. Shorter rows are filled up with empty cells.
    const std::size_t m = rows.front().size();
    // The relative part of a gap counts against the region and the absolute part is added: a tenth
    // of 200 plus 5 is 25. In an infinite region the relative part becomes zero.
    const Abs gap_x =
        Abs::raw(finite_or_zero(table.gaps.column_ratio * ctx.region.x.to_raw()) + table.gaps.column_abs);
    const Abs gap_y =
        Abs::raw(finite_or_zero(table.gaps.row_ratio * ctx.region.y.to_raw()) + table.gaps.row_abs);
    const Abs half_x = gap_x / 2.0;
    const Abs half_y = gap_y / 2.0;
    const vis::FixedStroke stroke = line_stroke(table, styles);
    std::vector<std::size_t> hlines, vlines;
    if (table.augment) {
        hlines = normalised(table.augment->hline, n);
        vlines = normalised(table.augment->vline, m);
    }
    const auto [paren_ascent, paren_descent] = paren_extent(ctx, styles);

    // Row by row, so that the first failing cell is the first in reading
    // order; cells are kept by row.
    std::vector<Cell> cells(n * m);
    std::vector<std::pair<Abs, Abs>> row_extent(n, {paren_ascent, paren_descent});
    // A named empty list lets the choice below bind a reference to either side without copying the
    // cell.
    static const std::vector<MathItem> kNoParts;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const std::vector<MathItem>& parts = j < rows[i].size() ? rows[i][j] : kNoParts;
            MORLA_TRY_ASSIGN(std::vector<MathRun> laid, layout_row_cells(parts, ctx, styles));
            const auto [a, d] = row_ascent_descent(laid);
            // Rows start at the parenthesis extent and only grow, so a row of low or empty cells
            // keeps that least height.
            row_extent[i].first = std::max(row_extent[i].first, a);
            row_extent[i].second = std::max(row_extent[i].second, d);
            cells[i * m + j] = Cell{std::move(laid), a, d};
        }
    }

    // Which boundaries have a vertical line, and whether the outer edges
    // have horizontal ones.
    std::vector<bool> vline_at(m + 1, false);
    // normalised has limited the offsets to 0 through m, which is why m + 1 entries are enough.
    // Repeated offsets fall together here.
    for (std::size_t k : vlines) vline_at[k] = true;
    const bool hline_top = std::find(hlines.begin(), hlines.end(), 0) != hlines.end();
    const bool hline_bottom = std::find(hlines.begin(), hlines.end(), n) != hlines.end();
    // Running sums: the top of each row, and past the last the top of a row
    // that would follow it.
    std::vector<Abs> row_top(n + 1);
    // A line on the top edge takes one gap above the first row. For two rows of height 8 with a
    // gap of 4 and no outer lines, the tops are 0, 12 and 24, and the height below is 24 - 4 = 20.
    row_top[0] = hline_top ? gap_y : Abs::zero();
    for (std::size_t i = 0; i < n; ++i)
        row_top[i + 1] = finite(row_top[i] + row_extent[i].first + row_extent[i].second + gap_y);
    const Abs height = finite(row_top[n] - gap_y + (hline_bottom ? gap_y : Abs::zero()));

    // The height is known before any cell is placed, so vertical lines can be drawn along the way;
    // the width is filled in at the end.
    Frame frame = Frame::soft(Size{Abs::zero(), height});
    Abs x;
    // A line on the left edge gets a gap of its own, with the line in the middle and the first
    // column after it.
    if (vline_at[0]) {
        push_line(frame, Point{half_x, Abs::zero()}, Point{Abs::zero(), height}, stroke, item.props().span);
        x = gap_x;
    }
    // The number in the payload is cast directly, so it has to follow the order of the enum: 0
    // None, 1 Left, 2 Right.
    const auto alternator = static_cast<LeftRightAlternator>(table.alternation);
    // The share of a cell's free width that goes to its left: half for 1, all for 2, none for
    // other values.
    const double shift = table.align == 1 ? 0.5 : table.align == 2 ? 1.0 : 0.0;
    std::vector<Abs> widths;
    std::vector<std::pair<Frame, Point>> column(n);
    for (std::size_t j = 0; j < m; ++j) {
        // Part widths are compared within one column only, so each column has alignment points of
        // its own.
        widths.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& parts = cells[i * m + j].parts;
            if (widths.size() < parts.size()) widths.resize(parts.size());
            for (std::size_t k = 0; k < parts.size(); ++k)
                widths[k] = std::max(widths[k], run_width(parts[k]));
        }
        if (widths.empty()) widths.push_back(Abs::zero());
        const AlignmentPoints points = alignment_points(widths);
        Abs right = x;
        for (std::size_t i = 0; i < n; ++i) {
            Cell& cell = cells[i * m + j];
            Frame f = into_line_frame(std::move(cell.parts), &points, alternator,
                                      std::pair{cell.ascent, cell.descent});
            // Free width is shared out only when the column has no alignment points. A cell 6 wide
            // in a column of 10 moves by 2 when centred.
            const Abs dx = points.points.empty() ? (points.width - f.width()) * shift : Abs::zero();
            // Lowering each cell by the difference between the row's ascent and its own puts the
            // row on one baseline: with a row top of 12, a row ascent of 6 and a cell ascent of 4,
            // the cell starts at 14 and its baseline is at 18.
            const Point at{finite(x + dx), finite(row_top[i] + row_extent[i].first - cell.ascent)};
            // The shift `dx` is left out: where it applies, the widest cell has none and already
            // marks the column's right edge. Starting from `x`, a column of empty cells has no
            // width.
            right = std::max(right, finite(x + f.width()));
            column[i] = {std::move(f), at};
        }
        for (auto& [f, at] : column) frame.push_child(at, std::move(f));
        if (vline_at[j + 1])
            push_line(frame, Point{finite(right + half_x), Abs::zero()}, Point{Abs::zero(), height}, stroke,
                      item.props().span);
        // The gap is added after each column, including the last, and a line in it stands half a
        // gap past the column's right edge.
        x = finite(right + gap_x);
    }
    // The gap after the last column stays only when a line on the right edge stands in it.
    const Abs width = finite(vline_at[m] ? x : x - gap_x);
    // Horizontal lines come last because they span the full width, known only now. Offset 0 lies
    // at the top of the first row; the others lie half a gap above row k, where k equal to n uses
    // the extra entry in row_top.
    for (std::size_t k : hlines) {
        const Abs y = k == 0 ? gap_y : finite(row_top[k] - half_y);
        push_line(frame, Point{Abs::zero(), y}, Point{width, Abs::zero()}, stroke, item.props().span);
    }
    frame.set_size(Size{width, height});
    // The baseline counts from the top and the axis lies above it, so this puts the axis at half
    // the height: with a height of 20 and an axis height of 2.5 the baseline is at 12.5.
    frame.set_baseline(finite(height / 2.0 + axis_height(ctx, styles)));
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
