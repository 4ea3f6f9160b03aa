// A grid element's children resolved into its cell grid.
#include "morla_library/layout/grid.hpp"

#include "morla_library/foundations/styles.hpp"
#include "morla_library/layout/grid/resolve.hpp"

namespace morla_library::layout::grid {

namespace {

namespace el = foundations::element;
using diag::SourceResult;
using foundations::content::Content;
using foundations::styles::StyleChain;
using morla_syntax::Span;
using morla_utils::err;

template <class T>
SourceResult<T> at(diag::HintedResult<T> r, Span s) {
    if (r.is_err()) return err(diag::error_at_span_list_lib(s, std::move(r).error()));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(r).value();
    }
}

struct GridResolver {
    const GridElem& grid;
    engine::Engine& engine;
    const StyleChain& styles;
    TrackSizings rows;
    TrackSizings row_gutter;
    PerCell<OptionalPaint> fill;
    PerCell<SmartAlign> align;
    PerCell<InsetSides> inset;
    PerCell<StrokeSides> stroke;
    CellGridBuilder b;
    std::vector<Span> hline_spans;
    std::vector<Span> vline_spans;
    bool at_least_one_cell = false;

    // The cell's look from the cell, the grid at its place and the
    // defaults, written back into the cell element.
    SourceResult<Cell> resolve_cell(Content body, std::size_t x, std::size_t y, std::size_t rowspan) {
        const GridCell& cell = body.as<GridCell>();
        const bool breakable_default = cell_breakable_default(y, rowspan, rows.view(), row_gutter.view());
        MORLA_TRY_ASSIGN(OptionalPaint grid_fill, fill.value_at(x, y, engine, styles));
        MORLA_TRY_ASSIGN(SmartAlign grid_align, align.value_at(x, y, engine, styles));
        MORLA_TRY_ASSIGN(InsetSides grid_inset, inset.value_at(x, y, engine, styles));
        MORLA_TRY_ASSIGN(StrokeSides grid_stroke, stroke.value_at(x, y, engine, styles));
        Cell out;
        out.colspan = static_cast<std::size_t>(el::get_resolved<&GridCell::colspan>(cell, styles));
        out.rowspan = static_cast<std::size_t>(el::get_resolved<&GridCell::rowspan>(cell, styles));
        const Smart<bool> breakable = el::get_resolved<&GridCell::breakable>(cell, styles);
        out.breakable = breakable.is_auto() ? breakable_default : breakable.get();
        const Smart<OptionalPaint> own_fill = el::get_resolved<&GridCell::fill>(cell, styles);
        out.fill = own_fill.is_auto() ? std::move(grid_fill) : own_fill.get();
        // Stroke: the cell's sides over the grid's; a cell's none is no
        // override.
        const StrokeSides own_stroke = el::get_resolved<&GridCell::stroke>(cell, styles);
        StrokeSides written;
        auto side = [&](const SharedStrokeSide& own, const SharedStrokeSide& grid,
                        std::optional<SharedStroke>& to, bool& overridden, SharedStrokeSide& back) {
            overridden = own && *own;
            const SharedStrokeSide folded = fold_side_stroke(own, grid);
            if (folded && *folded) to = **folded;
            back = SharedStrokeSide(to);
        };
        side(own_stroke.left, grid_stroke.left, out.stroke.left, out.stroke_overridden.left, written.left);
        side(own_stroke.top, grid_stroke.top, out.stroke.top, out.stroke_overridden.top, written.top);
        side(own_stroke.right, grid_stroke.right, out.stroke.right, out.stroke_overridden.right,
             written.right);
        side(own_stroke.bottom, grid_stroke.bottom, out.stroke.bottom, out.stroke_overridden.bottom,
             written.bottom);
        // Alignment: the cell's components over the grid's.
        const SmartAlign own_align = el::get_resolved<&GridCell::align>(cell, styles);
        SmartAlign resolved_align = own_align;
        if (!grid_align.is_auto()) {
            if (own_align.is_auto()) {
                resolved_align = grid_align;
            } else {
                const Alignment& o = own_align.get();
                const Alignment& g = grid_align.get();
                const std::optional<HAlignment> h = o.x() ? o.x() : g.x();
                const std::optional<VAlignment> v = o.y() ? o.y() : g.y();
                resolved_align = SmartAlign::custom(h && v ? Alignment::both(*h, *v)
                                                    : h    ? Alignment::horizontal(*h)
                                                           : Alignment::vertical(*v));
            }
        }
        const Smart<InsetSides> own_inset = el::get_resolved<&GridCell::inset>(cell, styles);
        const InsetSides resolved_inset =
            own_inset.is_auto() ? grid_inset : fold_inset_sides(own_inset.get(), grid_inset);
        GridCell& m = body.as_mut<GridCell>();
        m.x = Smart<std::uint64_t>::custom(x);
        m.y = Smart<std::uint64_t>::custom(y);
        m.fill = Smart<OptionalPaint>::custom(out.fill);
        m.align = resolved_align;
        m.inset = Smart<InsetSides>::custom(resolved_inset);
        m.stroke = std::move(written);
        m.breakable = Smart<bool>::custom(out.breakable);
        out.body = std::move(body);
        return out;
    }

    SourceResult<Cell> default_cell(std::size_t x, std::size_t y) {
        return resolve_cell(grid_family_records().new_cell(Content::empty()), x, y, 1);
    }

    SourceResult<void> place_cell(const Content& c) {
        const GridCell& cell = c.as<GridCell>();
        const Smart<std::uint64_t> x = el::get_resolved<&GridCell::x>(cell, styles);
        const Smart<std::uint64_t> y = el::get_resolved<&GridCell::y>(cell, styles);
        CellRequest req{x.is_auto() ? std::nullopt : std::optional(x.get()),
                        y.is_auto() ? std::nullopt : std::optional(y.get()),
                        static_cast<std::uint64_t>(el::get_resolved<&GridCell::colspan>(cell, styles)),
                        static_cast<std::uint64_t>(el::get_resolved<&GridCell::rowspan>(cell, styles))};
        MORLA_TRY_ASSIGN(CellPlacement p, at(b.position(req), c.span()));
        MORLA_TRY_ASSIGN(Cell resolved, resolve_cell(c, p.x, p.y, req.rowspan));
        return at(b.store(p, req, std::move(resolved)), c.span());
    }

    SourceResult<void> item(const Content& c) {
        if (c.is<GridCell>()) return place_cell(c);
        const bool h = c.is<GridHLine>();
        if (h || c.is<GridVLine>()) {
            bool auto_index = false;
            Line line = h ? hline_to_line(c.as<GridHLine>(), styles, auto_index)
                          : vline_to_line(c.as<GridVLine>(), styles, auto_index);
            if (auto_index) line.index = h ? b.auto_hline_row() : b.auto_vline_col();
            if (line.end && *line.end < line.start) {
                return err(diag::error_at_span_list_lib(
                    c.span(), diag::HintedString("line cannot end before it starts")));
            }
            if (h) {
                b.push_hline(std::move(line), auto_index);
                hline_spans.push_back(c.span());
            } else {
                b.push_vline(std::move(line));
                vline_spans.push_back(c.span());
            }
        }
        return {};
    }

    template <class G>
    SourceResult<void> group(const Content& c, RowGroupKind kind) {
        const G& g = c.as<G>();
        std::uint32_t level = 1;
        if constexpr (requires { g.level; }) level = el::get_resolved<&G::level>(g, styles);
        MORLA_TRY(at(b.open_group(kind, el::get_resolved<&G::repeat>(g, styles), level), c.span()));
        for (const Content& i : g.children) MORLA_TRY(item(i));
        diag::DiagnosticList failed;
        auto closed = b.close_group([&](std::size_t x, std::size_t y) -> diag::HintedResult<Cell> {
            auto r = default_cell(x, y);
            if (r.is_err()) {
                failed = std::move(r).error();
                return err(diag::HintedString("default cell failed"));
            }
            return std::move(r).value();
        });
        if (!failed.empty()) return err(std::move(failed));
        return at(std::move(closed), c.span());
    }
};

}  // namespace

SourceResult<CellGrid> grid_to_cellgrid(const GridElem& grid, Span span, engine::Engine& engine,
                                        const StyleChain& styles) {
    const TrackSizings cols = el::get_resolved<&GridElem::columns>(grid, styles);
    const TrackSizings col_gutter = el::get_resolved<&GridElem::column_gutter>(grid, styles);
    GridResolver r{grid,
                   engine,
                   styles,
                   el::get_resolved<&GridElem::rows>(grid, styles),
                   el::get_resolved<&GridElem::row_gutter>(grid, styles),
                   el::get_resolved<&GridElem::fill>(grid, styles),
                   el::get_resolved<&GridElem::align>(grid, styles),
                   el::get_resolved<&GridElem::inset>(grid, styles),
                   el::get_resolved<&GridElem::stroke>(grid, styles),
                   CellGridBuilder(cols.empty() ? 1 : cols.size(), grid.children.size()),
                   {},
                   {}};
    std::optional<Span> footer_span;
    for (const Content& c : grid.children) {
        if (c.is<GridHeader>()) {
            MORLA_TRY(r.group<GridHeader>(c, RowGroupKind::Header));
        } else if (c.is<GridFooter>()) {
            MORLA_TRY(r.group<GridFooter>(c, RowGroupKind::Footer));
            footer_span = c.span();
        } else {
            if (c.is<GridCell>()) r.at_least_one_cell = true;
            MORLA_TRY(r.item(c));
        }
    }
    diag::DiagnosticList failed;
    auto entries = r.b.complete(r.rows.size(), [&](std::size_t x, std::size_t y) -> diag::HintedResult<Cell> {
        auto d = r.default_cell(x, y);
        if (d.is_err()) {
            failed = std::move(d).error();
            return err(diag::HintedString("default cell failed"));
        }
        return std::move(d).value();
    });
    if (!failed.empty()) return err(std::move(failed));
    MORLA_TRY_ASSIGN(std::vector<GridEntry> cells, at(std::move(entries), span));
    const std::size_t c = r.b.columns();
    const std::size_t content_rows = (cells.size() + c - 1) / c;
    const bool has_gutter = !col_gutter.empty() || !r.row_gutter.empty();
    auto lines = place_grid_lines(std::move(r.b.pending_hlines()), std::move(r.b.pending_vlines()),
                                  has_gutter, c, content_rows);
    if (lines.is_err()) {
        LinePlacementError e = std::move(lines).error();
        const Span s = e.vertical ? r.vline_spans[e.item] : r.hline_spans[e.item];
        return err(diag::error_at_span_list_lib(s, std::move(e.error)));
    }
    std::vector<Repeatable<Header>> headers = std::move(r.b.headers());
    MORLA_TRY_ASSIGN(std::optional<Repeatable<Footer>> footer,
                     at(finish_headers_and_footer(headers, has_gutter, r.b.footer(), r.b.footer_repeats(),
                                                  content_rows, r.at_least_one_cell),
                        footer_span.value_or(span)));
    PlacedLines placed = std::move(lines).value();
    return assemble_cell_grid(cols.view(), r.rows.view(), col_gutter.view(), r.row_gutter.view(),
                              std::move(placed.vlines), std::move(placed.hlines), std::move(headers),
                              std::move(footer), std::move(cells));
}

}  // namespace morla_library::layout::grid
