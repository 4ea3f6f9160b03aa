// A grid's or table's children resolved into its cell grid, and the
// preparation step that stores the result in the element.
#include "morla_library/layout/grid.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/show.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/grid/resolve.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::layout::grid {

namespace {

namespace el = foundations::element;
using diag::SourceResult;
using foundations::content::Content;
using foundations::styles::StyleChain;
using model::table::TableCellKind;
using model::table::TableCellRole;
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

// What the family resolves a cell's role to; grids have none.
using Role = std::optional<TableCellRole>;
constexpr Role data_role() { return TableCellRole{TableCellKind::Data}; }
constexpr Role header_role(std::uint32_t level) { return TableCellRole{TableCellKind::Header, level}; }
constexpr Role footer_role() { return TableCellRole{TableCellKind::Footer}; }

// Whether the field (optional or of one word) already holds the value.
template <class Field, class T>
bool holds(const Field& field, const T& value) {
    return field && foundations::field_value::field_eq(*field, value);
}

// One side of a cell's stroke: the cell's over the grid's. A cell's none is
// no override, and both none and no stroke leave the side empty.
void stroke_side(SharedStrokeSide& own, const SharedStrokeSide& grid, std::optional<SharedStroke>& to,
                 bool& overridden, SharedStrokeSide& back) {
    overridden = own && *own;
    if (!own) {
        if (grid && *grid) to = **grid;
    } else if (*own) {
        to = grid && *grid ? fold_shared_stroke(std::move(*own), *grid) : std::move(*own);
    }
    back = SharedStrokeSide(to);
}

// The set rules' values of a family's cell fields where the grid stands,
// the same for every cell, read once per resolution; the cell's stroke with
// its lengths made absolute.
template <class CellE>
struct CellChain {
    Smart<std::uint64_t> x;
    Smart<std::uint64_t> y;
    std::int64_t colspan;
    std::int64_t rowspan;
    foundations::Shared<Smart<InsetSides>> inset;
    SmartAlign align;
    foundations::Shared<Smart<OptionalPaint>> fill;
    StrokeSides stroke;
    Smart<bool> breakable;

    template <auto M>
    static auto of(const StyleChain& styles) {
        return el::get_from_styles<CellE, el::field_index_of<CellE, M>()>(styles);
    }
    explicit CellChain(const StyleChain& styles)
        : x(of<&CellE::x>(styles)),
          y(of<&CellE::y>(styles)),
          colspan(of<&CellE::colspan>(styles)),
          rowspan(of<&CellE::rowspan>(styles)),
          inset(of<&CellE::inset>(styles)),
          align(of<&CellE::align>(styles)),
          fill(of<&CellE::fill>(styles)),
          stroke(stroke_sides_resolve(*of<&CellE::stroke>(styles), styles)),
          breakable(of<&CellE::breakable>(styles)) {}
};

// Whether two paints are the same value made of the same objects, so that
// nothing after can tell one from the other.
bool same_paint(const visualize::Paint& a, const visualize::Paint& b) noexcept {
    if (a.index() != b.index()) return false;
    if (const auto* c = std::get_if<visualize::Color>(&a)) {
        const auto& d = std::get<visualize::Color>(b);
        return c->kind() == d.kind() && c->space() == d.space() && c->colorant() == d.colorant() &&
               std::bit_cast<std::uint64_t>(c->tint().get()) ==
                   std::bit_cast<std::uint64_t>(d.tint().get()) &&
               std::memcmp(c->components().data(), d.components().data(), sizeof(c->components())) == 0;
    }
    if (const auto* g = std::get_if<visualize::Gradient>(&a)) {
        const auto& h = std::get<visualize::Gradient>(b);
        return g->kind() == h.kind() && g->shared().ptr_eq(h.shared());
    }
    return std::get<visualize::Tiling>(a).ptr_eq(std::get<visualize::Tiling>(b));
}

bool same_stroke(const std::optional<SharedStroke>& a, const std::optional<SharedStroke>& b) noexcept {
    return a ? b && a->ptr_eq(*b) : !b;
}

// The last few looks made, so that cells with the same fill and strokes
// (every cell of a plain table, or alternating ones) share one.
class LookRing {
public:
    morla_utils::Arc<CellLook> take(const OptionalPaint& fill,
                                    const Sides<std::optional<SharedStroke>>& stroke,
                                    const Sides<bool>& overridden) {
        for (std::size_t k = 0; k < kSize; ++k) {
            const std::size_t i = (last_ + k) % kSize;
            if (ring_[i] && same(*ring_[i], fill, stroke, overridden)) {
                last_ = i;
                return ring_[i];
            }
        }
        last_ = next_;
        next_ = (next_ + 1) % kSize;
        ring_[last_] = morla_utils::make_arc<CellLook>(CellLook{fill, stroke, overridden});
        return ring_[last_];
    }

private:
    static constexpr std::size_t kSize = 8;
    static bool same(const CellLook& l, const OptionalPaint& fill,
                     const Sides<std::optional<SharedStroke>>& stroke, const Sides<bool>& overridden) {
        return l.stroke_overridden == overridden && (l.fill ? fill && same_paint(*l.fill, *fill) : !fill) &&
               same_stroke(l.stroke.left, stroke.left) && same_stroke(l.stroke.top, stroke.top) &&
               same_stroke(l.stroke.right, stroke.right) && same_stroke(l.stroke.bottom, stroke.bottom);
    }
    std::array<morla_utils::Arc<CellLook>, kSize> ring_;
    std::size_t last_ = 0;
    std::size_t next_ = 0;
};

bool any_side(const StrokeSides& s) noexcept { return s.left || s.top || s.right || s.bottom; }

// The cell's own value, else the set rules' one.
template <class Field, class T>
const T& own_or(const Field& own, const T& chain) {
    return own ? *own : chain;
}

template <class F>
struct Resolver {
    using Elem = GridLikeElem<F>;
    using CellE = CellElem<F>;
    using HeaderE = HeaderElem<F>;
    using FooterE = FooterElem<F>;
    using HLineE = HLineElem<F>;
    using VLineE = VLineElem<F>;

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
    // Whether vertical lines at `left` lie before their column.
    std::optional<bool> left_is_start;
    CellChain<CellElem<F>> cells;

    // A per-cell value at (x, y): a single value or an array item where it
    // is, a function's result in `slot`.
    template <class T>
    SourceResult<const T*> value_ref(const PerCell<T>& p, std::size_t x, std::size_t y,
                                     std::optional<T>& slot) {
        if (const T* v = p.as_value()) return v;
        if (const morla_utils::CowVec<T>* items = p.as_array(); items && !items->empty())
            return &(*items)[x % items->size()];
        MORLA_TRY_ASSIGN(T v, p.value_at(x, y, engine, styles));
        slot = std::move(v);
        return &*slot;
    }

    // A resolved part of a cell's look, kept for the next cell: cells that
    // take the same own value (the same shared box) over the same grid value
    // share one result. `own` keeps its box alive, so that no other box can
    // take its address; results of per-cell functions are not kept.
    template <class Own, class Result>
    struct Last {
        std::optional<Own> own;
        const void* grid = nullptr;
        std::optional<Result> result;

        const Result* find(const std::optional<Own>& o, const void* g) const {
            if (!result || g != grid || o.has_value() != own.has_value()) return nullptr;
            return !o || o->ptr_eq(*own) ? &*result : nullptr;
        }
        const Result& keep(const std::optional<Own>& o, const void* g, Result r) {
            own = o;
            grid = g;
            return result.emplace(std::move(r));
        }
    };
    // The resolved stroke: as the cell element shows it and as the cell grid
    // keeps it.
    struct ResolvedStroke {
        foundations::Shared<StrokeSides> written;
        Sides<std::optional<SharedStroke>> sides;
        Sides<bool> overridden;
    };
    Last<foundations::Shared<Smart<InsetSides>>, foundations::Shared<Smart<InsetSides>>> last_inset;
    Last<foundations::Shared<Smart<OptionalPaint>>, foundations::Shared<Smart<OptionalPaint>>> last_fill;
    Last<foundations::Shared<StrokeSides>, ResolvedStroke> last_stroke;
    // Where the cell being resolved keeps the results of per-cell functions
    // (members, so that the large ones are not set up for every cell).
    std::optional<OptionalPaint> fill_slot;
    std::optional<SmartAlign> align_slot;
    std::optional<InsetSides> inset_slot;
    std::optional<StrokeSides> stroke_slot;
    std::optional<ResolvedStroke> stroke_fresh;
    // The looks made last, for the cells that take one of them again.
    LookRing looks;

    // The cell's own stroke over the set rules', its lengths made absolute,
    // over the grid's (already absolute). No stroke anywhere leaves every
    // side empty.
    ResolvedStroke resolve_stroke(const std::optional<foundations::Shared<StrokeSides>>& own,
                                  const StrokeSides& grid_stroke) {
        ResolvedStroke r{StrokeSides::splat(SharedStrokeSide(std::optional<SharedStroke>())), {}, {}};
        if (own || any_side(cells.stroke) || any_side(grid_stroke)) {
            StrokeSides own_stroke =
                own ? fold_stroke_sides(stroke_sides_resolve(**own, styles), cells.stroke) : cells.stroke;
            StrokeSides written;
            stroke_side(own_stroke.left, grid_stroke.left, r.sides.left, r.overridden.left, written.left);
            stroke_side(own_stroke.top, grid_stroke.top, r.sides.top, r.overridden.top, written.top);
            stroke_side(own_stroke.right, grid_stroke.right, r.sides.right, r.overridden.right,
                        written.right);
            stroke_side(own_stroke.bottom, grid_stroke.bottom, r.sides.bottom, r.overridden.bottom,
                        written.bottom);
            r.written = std::move(written);
        }
        return r;
    }

    // The cell's look from the cell, the grid at its place and the
    // defaults, written back into the cell element (a copy when the cell
    // is shared), and the cell grid's cell in `out` (`body` may be its
    // body).
    // A cell that already holds its resolved look (resolved before) is not
    // changed, so a shared one is not copied.
    SourceResult<void> resolve_cell(Content& body, std::size_t x, std::size_t y, std::size_t rowspan,
                                    Role role, Cell& out) {
        const CellE& cell = body.as<CellE>();
        const bool breakable_default = cell_breakable_default(y, rowspan, rows.view(), row_gutter.view());
        fill_slot.reset();
        align_slot.reset();
        inset_slot.reset();
        stroke_slot.reset();
        MORLA_TRY_ASSIGN(const OptionalPaint* grid_fill, value_ref(fill, x, y, fill_slot));
        MORLA_TRY_ASSIGN(const SmartAlign* grid_align, value_ref(align, x, y, align_slot));
        MORLA_TRY_ASSIGN(const InsetSides* grid_inset, value_ref(inset, x, y, inset_slot));
        MORLA_TRY_ASSIGN(const StrokeSides* grid_stroke, value_ref(stroke, x, y, stroke_slot));
        out.colspan = static_cast<std::size_t>(own_or(cell.colspan, cells.colspan));
        out.rowspan = static_cast<std::size_t>(own_or(cell.rowspan, cells.rowspan));
        const Smart<bool>& breakable = own_or(cell.breakable, cells.breakable);
        out.breakable = breakable.is_auto() ? breakable_default : breakable.get();

        const foundations::Shared<Smart<OptionalPaint>>& own_fill = own_or(cell.fill, cells.fill);
        // A fill of its own is its resolved fill as it stands.
        std::optional<foundations::Shared<Smart<OptionalPaint>>> sfill;
        if (!own_fill->is_auto()) {
            sfill = own_fill;
        } else if (fill_slot) {
            sfill.emplace(Smart<OptionalPaint>::custom(std::move(*fill_slot)));
        } else if (const auto* kept = last_fill.find(cell.fill, grid_fill)) {
            sfill = *kept;
        } else {
            sfill = last_fill.keep(cell.fill, grid_fill, Smart<OptionalPaint>::custom(*grid_fill));
        }

        const ResolvedStroke* stroke_r = stroke_slot ? nullptr : last_stroke.find(cell.stroke, grid_stroke);
        if (!stroke_r) {
            ResolvedStroke r = resolve_stroke(cell.stroke, *grid_stroke);
            stroke_r = stroke_slot ? &stroke_fresh.emplace(std::move(r))
                                   : &last_stroke.keep(cell.stroke, grid_stroke, std::move(r));
        }
        // The resolved fill is the one its box holds.
        out.set_look(looks.take((*sfill)->get(), stroke_r->sides, stroke_r->overridden));

        // Alignment: the cell's components over the grid's.
        const SmartAlign& own_align = own_or(cell.align, cells.align);
        SmartAlign resolved_align = own_align;
        if (!grid_align->is_auto()) {
            if (own_align.is_auto()) {
                resolved_align = *grid_align;
            } else {
                const Alignment& o = own_align.get();
                const Alignment& g = grid_align->get();
                const std::optional<HAlignment> h = o.x() ? o.x() : g.x();
                const std::optional<VAlignment> v = o.y() ? o.y() : g.y();
                resolved_align = SmartAlign::custom(h && v ? Alignment::both(*h, *v)
                                                    : h    ? Alignment::horizontal(*h)
                                                           : Alignment::vertical(*v));
            }
        }

        const Smart<InsetSides>& own_inset = *own_or(cell.inset, cells.inset);
        auto inset_of = [&] {
            return Smart<InsetSides>::custom(
                own_inset.is_auto() ? *grid_inset : fold_inset_sides(own_inset.get(), *grid_inset));
        };
        std::optional<foundations::Shared<Smart<InsetSides>>> sinset;
        if (inset_slot) {
            sinset.emplace(inset_of());
        } else if (const auto* kept = last_inset.find(cell.inset, grid_inset)) {
            sinset = *kept;
        } else {
            sinset = last_inset.keep(cell.inset, grid_inset, inset_of());
        }

        const Smart<std::uint64_t> sx = Smart<std::uint64_t>::custom(x);
        const Smart<std::uint64_t> sy = Smart<std::uint64_t>::custom(y);
        const Smart<bool> sbreakable = Smart<bool>::custom(out.breakable);
        bool kind_set = true;
        if constexpr (F::kCellHasRole) kind_set = cell.kind.has_value() || !role;
        if (!(kind_set && holds(cell.x, sx) && holds(cell.y, sy) && holds(cell.fill, *sfill) &&
              holds(cell.align, resolved_align) && holds(cell.inset, *sinset) &&
              holds(cell.stroke, stroke_r->written) && holds(cell.breakable, sbreakable))) {
            CellE& m = body.as_mut<CellE>();
            m.x = sx;
            m.y = sy;
            m.fill = std::move(sfill);
            m.align = resolved_align;
            m.inset = std::move(sinset);
            m.stroke = stroke_r->written;
            m.breakable = sbreakable;
            if constexpr (F::kCellHasRole) {
                if (!m.kind) m.kind = role;
            }
        }
        if (&body != &out.body) out.body = body;
        return {};
    }

    static const GridFamilyRecords& records() {
        return std::is_same_v<F, GridFamily> ? grid_family_records() : model::table::table_family_records();
    }

    SourceResult<Cell> default_cell(std::size_t x, std::size_t y, Role role) {
        Cell out(records().new_cell(Content::empty()));
        MORLA_TRY(resolve_cell(out.body, x, y, 1, role, out));
        return out;
    }

    // A default cell as the builder asks for one; its errors wait in
    // `failed`.
    auto default_cell_fn(Role role, diag::DiagnosticList& failed) {
        return [this, role, &failed](std::size_t x, std::size_t y) -> diag::HintedResult<Cell> {
            auto r = default_cell(x, y, role);
            if (r.is_err()) {
                failed = std::move(r).error();
                return err(diag::HintedString("default cell failed"));
            }
            return std::move(r).value();
        };
    }

    // `slot`, when given, is where `c` is held for changing: the resolved
    // cell goes back there, changed in place when nobody else holds it.
    SourceResult<void> place_cell(const Content& c, Content* slot, Role role) {
        const CellE& cell = c.as<CellE>();
        const Smart<std::uint64_t>& x = own_or(cell.x, cells.x);
        const Smart<std::uint64_t>& y = own_or(cell.y, cells.y);
        CellRequest req{x.is_auto() ? std::nullopt : std::optional(x.get()),
                        y.is_auto() ? std::nullopt : std::optional(y.get()),
                        static_cast<std::uint64_t>(own_or(cell.colspan, cells.colspan)),
                        static_cast<std::uint64_t>(own_or(cell.rowspan, cells.rowspan))};
        MORLA_TRY_ASSIGN(CellPlacement p, at(b.position(req), c.span()));
        const Span span = c.span();
        // Without a slot the cell grid's cell holds the only handle that is
        // changed.
        Cell out(slot ? Content::empty() : c);
        MORLA_TRY(resolve_cell(slot ? *slot : out.body, p.x, p.y, req.rowspan, role, out));
        return at(b.store(p, req, std::move(out)), span);
    }

    // The line's stroke folded over the set rules and the default, its
    // lengths made absolute.
    template <class L>
    Line line_of(const L& l, bool& auto_index) {
        Line line;
        line.start = el::get_resolved<&L::start>(l, styles);
        line.end = el::get_resolved<&L::end>(l, styles);
        line.stroke = shared_stroke_resolve(el::get_resolved<&L::stroke>(l, styles), styles);
        if constexpr (std::is_same_v<L, HLineE>) {
            const Smart<std::uint64_t> y = el::get_resolved<&L::y>(l, styles);
            auto_index = y.is_auto();
            line.index = auto_index ? 0 : y.get();
            line.position = el::get_resolved<&L::position>(l, styles) == OuterVAlignment::Bottom
                                ? LinePosition::After
                                : LinePosition::Before;
        } else {
            const Smart<std::uint64_t> x = el::get_resolved<&L::x>(l, styles);
            auto_index = x.is_auto();
            line.index = auto_index ? 0 : x.get();
            // Left and right follow the text direction.
            const OuterHAlignment pos = el::get_resolved<&L::position>(l, styles);
            bool after = pos == OuterHAlignment::End;
            if (pos == OuterHAlignment::Left || pos == OuterHAlignment::Right) {
                if (!left_is_start) {
                    left_is_start = text::text_dir_resolve(HAlignment::Start, styles) == AxisAlignment::Start;
                }
                after = (pos == OuterHAlignment::Right) == *left_is_start;
            }
            line.position = after ? LinePosition::After : LinePosition::Before;
        }
        return line;
    }

    SourceResult<void> item(const Content& c, Content* slot, Role role) {
        if (c.is<CellE>()) return place_cell(c, slot, role);
        const bool h = c.is<HLineE>();
        if (!h && !c.is<VLineE>()) {
            // Plain content given as a cell: its cell is made here, and is
            // the only one made for it.
            if (!slot) return place_cell(records().new_cell(c), nullptr, role);
            *slot = records().new_cell(std::move(*slot));
            return place_cell(*slot, slot, role);
        }
        {
            bool auto_index = false;
            Line line = h ? line_of(c.as<HLineE>(), auto_index) : line_of(c.as<VLineE>(), auto_index);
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
    SourceResult<void> group(const Content& c, Content* slot, RowGroupKind kind) {
        const G& g = c.as<G>();
        std::uint32_t level = 1;
        if constexpr (requires { g.level; }) level = el::get_resolved<&G::level>(g, styles);
        MORLA_TRY(at(b.open_group(kind, el::get_resolved<&G::repeat>(g, styles), level), c.span()));
        const Role role = kind == RowGroupKind::Header ? header_role(level) : footer_role();
        if (slot) {
            for (Content& i : slot->as_mut<G>().children.items.make_mut()) MORLA_TRY(item(i, &i, role));
        } else {
            for (const Content& i : g.children) MORLA_TRY(item(i, nullptr, role));
        }
        diag::DiagnosticList failed;
        auto closed = b.close_group(
            default_cell_fn(kind == RowGroupKind::Header ? header_role(1) : footer_role(), failed));
        if (!failed.empty()) return err(std::move(failed));
        return at(std::move(closed), c.span());
    }

    // `kids`, when not empty, are the grid's children held for changing.
    static SourceResult<CellGrid> run(const Elem& grid, std::span<Content> kids, Span span,
                                      engine::Engine& engine, const StyleChain& styles) {
        const TrackSizings cols = el::get_resolved<&Elem::columns>(grid, styles);
        const TrackSizings col_gutter = el::get_resolved<&Elem::column_gutter>(grid, styles);
        Resolver r{engine,
                   styles,
                   el::get_resolved<&Elem::rows>(grid, styles),
                   el::get_resolved<&Elem::row_gutter>(grid, styles),
                   el::get_resolved<&Elem::fill>(grid, styles),
                   el::get_resolved<&Elem::align>(grid, styles),
                   el::get_resolved<&Elem::inset>(grid, styles),
                   per_cell_stroke_resolve(el::get_resolved<&Elem::stroke>(grid, styles), styles),
                   CellGridBuilder(cols.empty() ? 1 : cols.size(), grid.children.size()),
                   {},
                   {},
                   false,
                   std::nullopt,
                   CellChain<CellE>(styles),
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {}};
        std::optional<Span> footer_span;
        for (std::size_t i = 0; i < grid.children.size(); ++i) {
            const Content& c = grid.children.items[i];
            Content* slot = kids.empty() ? nullptr : &kids[i];
            if (c.is<HeaderE>()) {
                MORLA_TRY(r.template group<HeaderE>(c, slot, RowGroupKind::Header));
            } else if (c.is<FooterE>()) {
                footer_span = c.span();
                MORLA_TRY(r.template group<FooterE>(c, slot, RowGroupKind::Footer));
            } else {
                if (!c.is<HLineE>() && !c.is<VLineE>()) r.at_least_one_cell = true;
                MORLA_TRY(r.item(c, slot, data_role()));
            }
        }
        diag::DiagnosticList failed;
        auto entries = r.b.complete(r.rows.size(), r.default_cell_fn(std::nullopt, failed));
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
};

// Errors that do not lie inside the element's own text get a trace point
// named after the element.
template <class F>
SourceResult<CellGrid> resolve_traced(const GridLikeElem<F>& elem, std::span<Content> kids, Span span,
                                      engine::Engine& engine, const StyleChain& styles) {
    SourceResult<CellGrid> r = Resolver<F>::run(elem, kids, span, engine, styles);
    if (r.is_ok() || span.is_detached()) return r;
    return err(diag::diagnostics_with_trace(std::move(r).error(), diag::TraceKind::FunctionCall,
                                            morla_utils::CompactStr(F::kName), span,
                                            &foundations::content::range_in_world, &engine.world));
}

// Resolves a copy of the element and stores its new grid in it; the
// children and the cell grid share the resolved cells. Their look is then
// fixed, so preparing the element again keeps its grid (resolving cells
// placed before would lose where automatic lines go). On failure the
// element is left as it was.
template <class F>
SourceResult<void> prepare(Content& elem, engine::Engine& engine, const StyleChain& styles,
                           std::string_view name) {
    MORLA_TIMING_SCOPE(name, elem.span().raw());
    if (elem.as<GridLikeElem<F>>().cells_resolved) return {};
    // Every pass of a compile prepares the same element: the prepared one is
    // kept, so its cells (and the hashes they cache) are the same from pass
    // to pass instead of new ones to hash again.
    static platform_memo::Memo<SourceResult<Content>>& memo =
        *new platform_memo::Memo<SourceResult<Content>>("morla_library::layout::grid::prepare");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(engine::routines_identity(engine.routines));
        foundations::content::content_hash(elem, h);
        foundations::styles::style_chain_hash(h, styles);
    });
    SourceResult<Content> prepared = memo.call(
        key,
        [&](const engine::TrackedWorld& w, const engine::TrackedIntrospector& i, const engine::TrackedSink& s,
            const engine::TrackedRoute& r) -> SourceResult<Content> {
            engine::Engine inner{engine.routines, w, i, s, r};
            Content out = elem;
            GridLikeElem<F>& e = out.as_mut<GridLikeElem<F>>();
            const std::span<Content> kids = e.children.items.make_mut();
            MORLA_TRY_ASSIGN(CellGrid grid, resolve_traced(e, kids, out.span(), inner, styles));
            e.grid = morla_utils::make_arc<CellGrid>(std::move(grid));
            e.cells_resolved = true;
            return out;
        },
        engine.world, engine.introspector, engine.sink, engine.route);
    if (prepared.is_err()) return err(std::move(prepared).error());
    elem = std::move(prepared).value();
    return {};
}

}  // namespace

SourceResult<CellGrid> grid_to_cellgrid(const GridElem& grid, Span span, engine::Engine& engine,
                                        const StyleChain& styles) {
    MORLA_TIMING_SCOPE("grid_to_cellgrid", span.raw());
    return resolve_traced(grid, {}, span, engine, styles);
}

SourceResult<CellGrid> table_to_cellgrid(const model::table::TableElem& table, Span span,
                                         engine::Engine& engine, const StyleChain& styles) {
    MORLA_TIMING_SCOPE("table_to_cellgrid", span.raw());
    return resolve_traced(table, {}, span, engine, styles);
}

SourceResult<void> prepare_grid(Content& grid, engine::Engine& engine, const StyleChain& styles) {
    return prepare<GridFamily>(grid, engine, styles, "grid_to_cellgrid");
}

}  // namespace morla_library::layout::grid

namespace morla_library::model::table {

diag::SourceResult<void> prepare_table(Content& table, engine::Engine& engine,
                                       const foundations::styles::StyleChain& styles) {
    return layout::grid::prepare<TableFamily>(table, engine, styles, "table_to_cellgrid");
}

}  // namespace morla_library::model::table
