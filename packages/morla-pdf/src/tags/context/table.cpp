// Tables and grids in tagged PDF: their cells are recorded at their
// positions as page conversion leaves them, and when the tree is finished a
// complete table becomes rows, optional header, body and footer groups, and
// header and data cells with their scopes, spans and header references.
#include "morla_library/model/table.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "morla_library/foundations/color/color.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "tags/tags.hpp"

namespace morla_pdf::tags {

namespace lg = morla_library::layout::grid;
namespace mt = morla_library::model::table;
using platform_pdf::TagKind;

namespace {

// The reference points into the table's element, so it may be used only while that element lives.
// A table that reaches this point without a resolved grid breaks a precondition and panics.
const lg::CellGrid& grid_of_table(const Content& table) {
    const auto* t = table.to_packed<mt::TableElem>();
    if (!t || !t->grid) morla_utils::panic("a table without its resolved grid");
    return *t->grid;
}

const lg::CellGrid& grid_of_grid(const Content& grid) {
    const auto* g = grid.to_packed<lg::GridElem>();
    if (!g || !g->grid) morla_utils::panic("a grid without its resolved grid");
    return *g->grid;
}

// With gutters, content rows sit on the even tracks with a gutter track between neighbours: 5
// tracks are rows 0, 2 and 4, and 5 / 2 + 1 gives 3.
std::uint64_t content_rows(const lg::CellGrid& g) {
    return g.has_gutter ? g.rows.size() / 2 + 1 : g.rows.size();
}

// Values past 32 bits stick at the maximum instead of wrapping round to a small, valid-looking
// position.
std::uint32_t clamp32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

template <class Cell>
std::pair<std::uint32_t, std::uint32_t> position_of(const Cell& c) {
    // Positions must already be resolved to numbers; an absent or automatic one would leave no
    // slot to record the cell in.
    if (!c.x || !c.y || c.x->is_auto() || c.y->is_auto())
        morla_utils::panic("a cell without its resolved position");
    return {clamp32(c.x->get()), clamp32(c.y->get())};
}

template <class Cell>
std::pair<std::uint32_t, std::uint32_t> spans_of(const Cell& c) {
    // An absent span, or one below 1, counts as 1, so a cell covers at least its own slot. Taking
    // the maximum before the cast also keeps a negative value from turning into a huge unsigned
    // one.
    auto span = [](const std::optional<std::int64_t>& v) {
        return clamp32(static_cast<std::uint64_t>(std::max<std::int64_t>(v.value_or(1), 1)));
    };
    return {span(c.colspan), span(c.rowspan)};
}

// Marks the slots a cell covers; its own slot must be free.
template <class Slot, class CellT>
void place_cell(std::vector<Slot>& slots, std::uint64_t width, std::uint32_t x, std::uint32_t y,
                std::uint32_t colspan, std::uint32_t rowspan, CellT cell) {
    // Slots are stored row by row. In a table 3 wide, a cell at x 1, y 1 with colspan 2 has p = 4,
    // and slot 5 becomes Spanned{4}. A cell later recorded at slot 5 then panics, since that slot
    // is no longer Missing.
    const std::uint64_t p = static_cast<std::uint64_t>(y) * width + x;
    if (p >= slots.size() || !std::holds_alternative<Missing>(slots[p]))
        morla_utils::panic("a table slot covered twice");
    for (std::uint64_t yy = y; yy < static_cast<std::uint64_t>(y) + rowspan; ++yy)
        for (std::uint64_t xx = x; xx < static_cast<std::uint64_t>(x) + colspan; ++xx) {
            const std::uint64_t q = yy * width + xx;
            // Parts of a span past the last column or row are dropped; without the test on xx they
            // would run on into the next row's slots.
            if (q < slots.size() && xx < width) slots[q] = Spanned{p};
        }
    // Written after the loop, because the loop also marks the cell's own slot as spanned.
    slots[p] = std::move(cell);
}

}  // namespace

std::optional<platform_pdf::Rgb8> paint_rgb(const morla_library::visualize::Paint& paint) {
    namespace vz = morla_library::visualize;
    const auto* color = std::get_if<vz::Color>(&paint);
    if (!color) return std::nullopt;
    const vz::Color rgb = vz::color_to_rgba(vz::process_equivalent(*color));
    const auto& c = rgb.components();
    auto channel = [](float v) {
        const double x = std::clamp(static_cast<double>(v), 0.0, 1.0) * 255.0;
        return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0, 255.0));
    };
    return platform_pdf::Rgb8{channel(c[0]), channel(c[1]), channel(c[2])};
}

// Table index 0 with x 2, y 1 gives "U1x2y1". The letters between the numbers keep positions such
// as (1, 12) and (11, 2) apart. Header references and the header cells' own ids are both built
// here, so they match as long as both pass the cell's own position.
std::string table_cell_id(std::uint32_t table_index, std::uint32_t x, std::uint32_t y) {
    std::string id = "U";
    id += std::to_string(static_cast<std::uint64_t>(table_index) + 1);
    id += 'x';
    id += std::to_string(x);
    id += 'y';
    id += std::to_string(y);
    return id;
}

// Sets up the empty slots and a default kind for each row, before any cell is inserted. The kinds
// come from the grid's headers and footer and serve cells that state none themselves.
TableCtx table_ctx_new(GroupId group, std::uint32_t index, Content table) {
    const lg::CellGrid& g = grid_of_table(table);
    TableCtx ctx;
    ctx.width = g.content_cols();
    const std::uint64_t rows = content_rows(g);
    // Turns a track boundary into a content row boundary. With gutters, a header over tracks 0 to
    // 3 (end excluded) holds rows on tracks 0 and 2 and becomes 0 to 2; an end of 4, which takes
    // in the gutter after it, also gives 2.
    const auto to_cell = [&](std::size_t t) { return clamp32(g.has_gutter ? (t + 1) / 2 : t); };
    for (const auto& h : g.headers)
        ctx.header_blocks.push_back({to_cell(h.inner.start), to_cell(h.inner.end)});
    ctx.row_kinds.reserve(rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::size_t t = g.has_gutter ? 2 * i : i;
        // The three numbers are kind, scope and level. Kind 0 is a header, 1 a footer and 2 body;
        // scope 0 is both directions, 1 column and 2 row.
        TableCellKind k;
        const auto header = std::find_if(g.headers.begin(), g.headers.end(), [&](const auto& h) {
            return h.inner.start <= t && t < h.inner.end;
        });
        if (header != g.headers.end())
            k = TableCellKind{0, 1, header->inner.level};
        else if (g.footer && g.footer->inner.start <= t && t < g.footer->inner.end)
            k = TableCellKind{1, 1, 1};
        else
            k = TableCellKind{2, 1, 1};
        ctx.row_kinds.push_back(k);
    }
    ctx.slots.assign(ctx.width * rows, Missing{});
    // At most one cell per slot.
    ctx.cells.reserve(ctx.slots.size());
    // Moved in last, because g refers into the table and is read up to this point.
    ctx.table = std::move(table);
    ctx.group = group;
    ctx.table_index = index;
    return ctx;
}

// Records one cell: its kind, spans, fill and four side strokes, read partly from the element and
// partly from the laid-out grid. Needs a context from table_ctx_new for the same table;
// finish_table later reads what is stored. A position that does not fit the table panics.
void table_ctx_insert(TableCtx& ctx, const Content& cell_elem, TagId tag, GroupId group) {
    const auto* cell = cell_elem.to_packed<mt::TableCell>();
    if (!cell) morla_utils::panic("a table cell group without its cell");
    auto [x, y] = position_of(*cell);
    auto [colspan, rowspan] = spans_of(*cell);
    if (y >= ctx.row_kinds.size()) morla_utils::panic("a table cell beyond the table's rows");
    TableCtxCell c;
    // A kind set on the cell itself wins over its row's default, and a level of 0 is raised to 1,
    // the lowest level used for header nesting.
    if (cell->kind) {
        const auto& role = *cell->kind;
        c.kind = TableCellKind{static_cast<std::uint8_t>(role.kind), static_cast<std::uint8_t>(role.scope),
                               std::max<std::uint32_t>(role.level, 1)};
    } else {
        c.kind = ctx.row_kinds[y];
    }
    const lg::CellGrid& g = grid_of_table(ctx.table);
    // The grid counts gutter tracks as well, so content column 3 is track 6 when there are
    // gutters.
    const std::size_t tx = g.has_gutter ? 2 * static_cast<std::size_t>(x) : x;
    const std::size_t ty = g.has_gutter ? 2 * static_cast<std::size_t>(y) : y;
    if (tx >= g.cols.size()) morla_utils::panic("a table cell beyond the grid's columns");
    if (ty >= g.rows.size()) morla_utils::panic("a table cell beyond the grid's rows");
    const lg::GridEntry* entry = g.entry_at(tx, ty);
    const auto* laid = entry ? std::get_if<lg::Cell>(entry) : nullptr;
    if (!laid) morla_utils::panic("the laid-out grid holds no cell at a recorded cell's position");
    const lg::CellLook& look = laid->look();
    // The order left, top, right, bottom must match the Side enum, which later indexes c.sides.
    const std::optional<morla_library::layout::SharedStroke>* strokes[4] = {
        &look.stroke.left, &look.stroke.top, &look.stroke.right, &look.stroke.bottom};
    const bool own[4] = {look.stroke_overridden.left, look.stroke_overridden.top,
                         look.stroke_overridden.right, look.stroke_overridden.bottom};
    for (int i = 0; i < 4; ++i)
        c.sides[i] = SideStroke{*strokes[i], static_cast<std::uint8_t>(own[i] ? 1 : 0)};
    c.fill = look.fill;
    c.tag = tag;
    c.rowspan = rowspan;
    c.colspan = colspan;
    c.x = x;
    c.y = y;
    c.group = group;
    // An x past the width has to be caught before placing, since y * width + x would silently name
    // a slot in a later row.
    if (x >= ctx.width) morla_utils::panic("a table cell beyond the table's columns");
    if (ctx.cells.size() >= 0xFFFFFFFFu) morla_utils::panic("too many table cells");
    // The slot gets the index the cell is about to have, so the placing must come before the
    // push_back, with nothing added to cells in between.
    place_cell(ctx.slots, ctx.width, x, y, colspan, rowspan,
               CellRef{static_cast<std::uint32_t>(ctx.cells.size())});
    ctx.cells.push_back(std::move(c));
}

// A grid needs only its slots: unlike a table it keeps no row kinds, header blocks or strokes.
GridCtx grid_ctx_new(GroupId group, const Content& grid) {
    const lg::CellGrid& g = grid_of_grid(grid);
    GridCtx ctx;
    ctx.width = g.content_cols();
    ctx.slots.assign(ctx.width * content_rows(g), Missing{});
    ctx.group = group;
    return ctx;
}

void grid_ctx_insert(GridCtx& ctx, const Content& cell_elem, GroupId group) {
    const auto* cell = cell_elem.to_packed<lg::GridCell>();
    if (!cell) morla_utils::panic("a grid cell group without its cell");
    auto [x, y] = position_of(*cell);
    auto [colspan, rowspan] = spans_of(*cell);
    if (x >= ctx.width) morla_utils::panic("a grid cell beyond the grid's columns");
    // The slot holds the cell's record itself, as there is no separate cell list to index into.
    place_cell(ctx.slots, ctx.width, x, y, colspan, rowspan, GridCellSlot{rowspan, colspan, x, y, group});
}

namespace {

// The headers currently in force at one level along a column or row. Several ids gather here when
// header cells of the same level stand in one header block; the block's range, end excluded, tells
// whether a further cell belongs with them.
struct HeaderGroup {
    std::vector<std::string> ids;
    std::uint32_t level = 1;
    bool in_block = false;
    std::uint32_t block_start = 0, block_end = 0;
};

// Follows a covered slot to the cell that covers it, so each slot of a merged cell yields the same
// object. Returns null for a slot that was never filled. The pointer stays good only while
// ctx.cells is not resized.
TableCtxCell* cell_at(TableCtx& ctx, std::uint64_t index) {
    TableSlot* s = &ctx.slots[index];
    if (auto* sp = std::get_if<Spanned>(s)) s = &ctx.slots.at(sp->index);
    const auto* ref = std::get_if<CellRef>(s);
    return ref ? &ctx.cells.at(ref->index) : nullptr;
}

// A merged cell is visited once for each slot it covers, so ids it already has are skipped; the
// order of first arrival is kept.
void receive(TableCtxCell& cell, const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        if (std::find(cell.headers.begin(), cell.headers.end(), id) == cell.headers.end())
            cell.headers.push_back(id);
}

// Walks each column downwards, or each row rightwards, with a stack of header groups whose levels
// rise towards the top. A cell refers only to the nearest level: with A at level 1, B at level 2
// below it and then a data cell, the data cell gets B and B gets A. The width must not be zero.
void header_pass(TableCtx& ctx, bool columns) {
    const std::uint64_t rows = ctx.slots.size() / ctx.width;
    const std::uint64_t outer = columns ? ctx.width : rows;
    const std::uint64_t inner = columns ? rows : ctx.width;
    std::vector<HeaderGroup> stack;
    for (std::uint64_t o = 0; o < outer; ++o) {
        stack.clear();
        for (std::uint64_t i = 0; i < inner; ++i) {
            const std::uint64_t x = columns ? o : i, y = columns ? i : o;
            TableCtxCell* cell = cell_at(ctx, y * ctx.width + x);
            if (!cell) continue;
            bool in_block = false;
            std::uint32_t bs = 0, be = 0;
            if (columns) {
                // Blocks are ranges of rows, so they matter only when going down a column. Along a
                // row in_block stays false, and a header of equal level always replaces the one
                // before it.
                for (const auto& [s, e] : ctx.header_blocks)
                    if (s <= y && y < e) {
                        in_block = true;
                        bs = s;
                        be = e;
                        break;
                    }
            }
            // A header governs this pass if its scope is both, or matches the direction: 1 for
            // columns, 2 for rows. Other cells, including headers of the other direction, only
            // receive references.
            const bool updates =
                cell->kind.kind == 0 && (cell->kind.scope == 0 || cell->kind.scope == (columns ? 1 : 2));
            if (!updates) {
                if (!stack.empty()) receive(*cell, stack.back().ids);
                continue;
            }
            const std::uint32_t level = cell->kind.level;
            std::string id = table_cell_id(ctx.table_index, cell->x, cell->y);
            while (!stack.empty() && stack.back().level > level) stack.pop_back();
            // Deeper levels have been popped by now. In the same block as the group on top, the
            // header joins it; otherwise it starts a new section and replaces it, so cells further
            // on no longer refer to the earlier header.
            if (!stack.empty() && stack.back().level == level) {
                HeaderGroup& top = stack.back();
                if (top.in_block && top.block_start <= y && y < top.block_end) {
                    if (std::find(top.ids.begin(), top.ids.end(), id) == top.ids.end()) top.ids.push_back(id);
                } else {
                    top = HeaderGroup{{id}, level, in_block, bs, be};
                }
            } else {
                stack.push_back(HeaderGroup{{id}, level, in_block, bs, be});
            }
            // The cell's own group is now on top, so the one beneath it is the enclosing level. At
            // the outermost level there is none, and nothing is received.
            if (stack.size() >= 2) receive(*cell, stack[stack.size() - 2].ids);
        }
    }
}

// ---- borders and backgrounds ----------------------------------------------------

namespace vz = morla_library::visualize;
using Stroke = std::optional<morla_library::layout::SharedStroke>;
enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// Two absent strokes are equal, an absent and a present one are not. The pointer test comes first
// because it spares comparing the strokes' contents when both are the same object.
bool same_stroke(const Stroke& a, const Stroke& b) {
    if (!a || !b) return !a && !b;
    return a->ptr_eq(*b) || vz::stroke_eq(a->get(), b->get());
}

// Thickness in points, colour and dash of a stroke over the default
// (black, 1 pt, solid).
struct ResolvedSide {
    float thickness = 1;
    std::optional<platform_pdf::Rgb8> color = platform_pdf::Rgb8{0, 0, 0};
    bool dashed = false;
};
ResolvedSide resolve_side(const morla_library::layout::SharedStroke& s) {
    ResolvedSide r;
    const vz::Stroke& st = s.get();
    // Only the absolute part of the thickness is read; 254 raw units give 2 points.
    if (st.thickness) r.thickness = static_cast<float>(st.thickness->abs.to_raw() / 127.0);
    // True only for NaN, which becomes 0; a NaN would compare unequal to every border thickness
    // later on.
    if (r.thickness != r.thickness) r.thickness = 0;
    // A paint that is not a plain colour clears the default black, leaving the side without a
    // colour.
    if (st.paint) r.color = paint_rgb(*st.paint);
    r.dashed = st.dash && *st.dash;
    return r;
}

// The sides resolved last: a table's cells share a few stroke objects,
// each held here so that no other takes its place.
class SideCache {
public:
    const ResolvedSide& get(const morla_library::layout::SharedStroke& s) {
        for (const auto& e : entries_)
            if (e.first && e.first->ptr_eq(s)) return e.second;
        // Entries are replaced in turn, so a fifth distinct stroke takes the place of the first.
        // The returned reference can therefore be overwritten by a later call; the caller copies
        // the value.
        auto& slot = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        slot.first = s;
        slot.second = resolve_side(s);
        return slot.second;
    }

private:
    std::array<std::pair<Stroke, ResolvedSide>, 4> entries_;
    std::size_t next_ = 0;
};

// For use once the table is known to be complete, when each slot leads to a cell; a gap here
// panics.
TableCtxCell& cell_ref(TableCtx& ctx, std::uint64_t x, std::uint64_t y) {
    TableCtxCell* c = cell_at(ctx, y * ctx.width + x);
    if (!c) morla_utils::panic("a table slot without its cell");
    return *c;
}

// Works in an order that matters: explicit lines are laid over the cells' sides, equal strokes are
// merged into shared objects, neighbours agree on their common edge, and only then are the strokes
// counted to find the table's border.
void settle_table_borders(TableCtx& ctx) {
    const lg::CellGrid& g = grid_of_table(ctx.table);
    const std::uint64_t rows = ctx.slots.size() / ctx.width;
    auto apply = [&](const lg::Line& line, bool horizontal) {
        const std::uint64_t count = horizontal ? rows : ctx.width;
        const std::uint64_t across = horizontal ? ctx.width : rows;
        const std::uint64_t start = line.start;
        const std::uint64_t end = std::min<std::uint64_t>(line.end.value_or(across), across);
        const std::uint64_t i = line.index;
        std::uint64_t track;
        Side side;
        if (i == 0) {
            track = 0;
            side = horizontal ? kTop : kLeft;
        } else if (line.position == lg::LinePosition::After && i + 1 != count) {
            track = i;
            side = horizontal ? kTop : kLeft;
        } else {
            track = i - 1;
            side = horizontal ? kBottom : kRight;
        }
        if (track >= count) return;
        for (std::uint64_t k = start; k < end; ++k) {
            TableCtxCell& c = horizontal ? cell_ref(ctx, k, track) : cell_ref(ctx, track, k);
            // Priority 2 lets the line win over whatever stroke the neighbouring cell has on the
            // same edge, whether inherited or overridden.
            c.sides[side] = SideStroke{line.stroke, 2};
        }
    };
    for (const auto& list : g.hlines)
        for (const auto& line : list) apply(line, true);
    for (const auto& list : g.vlines)
        for (const auto& line : list) apply(line, false);

    // Equal strokes held once: the sides share a few stroke objects, often
    // equal ones, and the comparisons below then find them equal by their
    // pointers. Past a few objects the rest are left as they are.
    {
        constexpr std::size_t kFew = 16;
        // An object met (kept alive, so that no other takes its address),
        // and the stroke it is held as.
        std::vector<std::pair<Stroke, Stroke>> seen;
        std::vector<Stroke> distinct;
        // At most kFew entries are ever added, so with this space reserved the vector never
        // reallocates and last stays valid.
        seen.reserve(kFew);
        // Sides mostly hold the object the side before held.
        const std::pair<Stroke, Stroke>* last = nullptr;
        bool full = false;
        for (std::size_t k = 0; k < ctx.cells.size() && !full; ++k) {
            for (SideStroke& side : ctx.cells[k].sides) {
                if (!side.stroke) continue;
                if (last && last->first->ptr_eq(*side.stroke)) {
                    if (!last->second->ptr_eq(*side.stroke)) side.stroke = last->second;
                    continue;
                }
                auto it = std::find_if(seen.begin(), seen.end(),
                                       [&](const auto& e) { return e.first->ptr_eq(*side.stroke); });
                if (it == seen.end()) {
                    if (seen.size() == kFew) {
                        // The break leaves only the loop over one cell's sides; the flag also ends
                        // the loop over the cells.
                        full = true;
                        break;
                    }
                    const vz::Stroke& object = side.stroke->get();
                    auto d = std::find_if(distinct.begin(), distinct.end(),
                                          [&](const Stroke& e) { return vz::stroke_eq(e->get(), object); });
                    // Pairs the object met with the first equal stroke found so far, or with
                    // itself if it is new.
                    seen.emplace_back(side.stroke, d == distinct.end() ? side.stroke : *d);
                    if (d == distinct.end()) distinct.push_back(side.stroke);
                    it = seen.end() - 1;
                }
                last = &*it;
                if (!it->second->ptr_eq(*side.stroke)) side.stroke = it->second;
            }
        }
    }

    auto share = [](TableCtxCell& first, Side a, TableCtxCell& second, Side b) {
        // Both slots belong to one merged cell, so there is no edge between them to settle.
        if (&first == &second) return;
        SideStroke& s1 = first.sides[a];
        SideStroke& s2 = second.sides[b];
        if (same_stroke(s1.stroke, s2.stroke)) return;
        // The higher priority wins, and on a tie the second cell does, which is the right or lower
        // one. An absent stroke takes part too: a left cell that overrides its right side to
        // nothing (1) clears an inherited stroke (0) on its neighbour. The priorities themselves
        // are not changed.
        if (s1.priority > s2.priority)
            s2.stroke = s1.stroke;
        else
            s1.stroke = s2.stroke;
    };
    if (rows > 0 && ctx.width >= 2)
        for (std::uint64_t y = 0; y < rows; ++y)
            for (std::uint64_t x = 0; x + 1 < ctx.width; ++x)
                share(cell_ref(ctx, x, y), kRight, cell_ref(ctx, x + 1, y), kLeft);
    if (rows >= 2)
        for (std::uint64_t x = 0; x < ctx.width; ++x)
            for (std::uint64_t y = 0; y + 1 < rows; ++y)
                share(cell_ref(ctx, x, y), kBottom, cell_ref(ctx, x, y + 1), kTop);

    // The most frequent side stroke is the table's border.
    std::vector<std::pair<Stroke, std::size_t>> counts;
    for (auto& slot : ctx.slots) {
        const auto* ref = std::get_if<CellRef>(&slot);
        // Covered slots are skipped, so a merged cell adds its four sides once, however large it
        // is.
        if (!ref) continue;
        const TableCtxCell* c = &ctx.cells[ref->index];
        for (const auto& side : c->sides) {
            // The entries differ from each other, so the one holding this
            // very stroke, if any, is the one it equals.
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) {
                return e.first && side.stroke ? e.first->ptr_eq(*side.stroke) : !e.first && !side.stroke;
            });
            if (it == counts.end())
                it = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& e) { return same_stroke(e.first, side.stroke); });
            if (it == counts.end())
                counts.emplace_back(side.stroke, 1);
            else
                ++it->second;
        }
    }
    ctx.border_thickness_known = false;
    ctx.border_color.reset();
    if (counts.empty()) return;
    // On equal counts the stroke met first in slot order is chosen.
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // If most sides have no stroke, the table gets neither a border colour nor a known thickness,
    // and the cells state their own.
    if (!best->first) return;
    const ResolvedSide r = resolve_side(*best->first);
    ctx.border_thickness = r.thickness;
    // The thickness holds for the table only when all sides carry one and the same stroke, while
    // the colour is simply that of the most frequent one. Cells that differ from that colour write
    // their own.
    ctx.border_thickness_known = counts.size() == 1;
    ctx.border_color = r.color;
}

// Writes out a cell's borders and background, leaving out what the table's own border already
// says. Relies on settle_table_borders having run, since it compares against the border found
// there.
void cell_layout_attributes(const TableCtx& ctx, const TableCtxCell& cell, SideCache& cache,
                            platform_pdf::TagAttributes& attrs) {
    std::array<std::optional<ResolvedSide>, 4> sides;
    bool any = false;
    for (int i = 0; i < 4; ++i)
        if (cell.sides[i].stroke) {
            sides[i] = cache.get(*cell.sides[i].stroke);
            any = true;
        }
    // The writer's order: top, bottom, left, right.
    static constexpr int kOrder[4] = {kTop, kBottom, kLeft, kRight};
    if (any) {
        platform_pdf::Sides4<platform_pdf::BorderStyle> style;
        platform_pdf::Sides4<float> thickness;
        bool all_default = true;
        // sides is indexed by Side, the writer's arrays by k; kOrder maps one to the other, so
        // style[1] is the bottom side.
        for (int k = 0; k < 4; ++k) {
            const auto& s = sides[kOrder[k]];
            style[k] = !s          ? platform_pdf::BorderStyle::None
                       : s->dashed ? platform_pdf::BorderStyle::Dashed
                                   : platform_pdf::BorderStyle::Solid;
            thickness[k] = s ? s->thickness : 0;
            if (s && s->thickness != ctx.border_thickness) all_default = false;
        }
        attrs.border_style = style;
        // Left out only if the table's thickness is known and each present side equals it.
        if (!(ctx.border_thickness_known && all_default)) attrs.border_thickness = thickness;
    }
    // Sides without a colour take the first colour found, left, top, right,
    // bottom.
    std::optional<platform_pdf::Rgb8> first;
    for (const auto& s : sides)
        if (s && s->color && !first) first = s->color;
    if (first) {
        // The colours are left out when the table has a border colour and each coloured side
        // matches it. Sides that merely borrow the first colour do not count as a difference.
        bool all_table = ctx.border_color.has_value();
        platform_pdf::Sides4<platform_pdf::Rgb8> colors;
        for (int k = 0; k < 4; ++k) {
            const auto& s = sides[kOrder[k]];
            const bool has = s && s->color;
            colors[k] = has ? *s->color : *first;
            if (has && ctx.border_color && !(*s->color == *ctx.border_color)) all_table = false;
        }
        if (!all_table) attrs.border_color = colors;
    }
    if (cell.fill) attrs.background_color = paint_rgb(*cell.fill);
}

void cell_tag(TableCtx& ctx, TableCtxCell& cell, SideCache& cache, platform_pdf::Tag& t) {
    if (cell.kind.kind == 0) {
        t.kind = TagKind::TH;
        // The id must be the one header_pass handed out, so it uses the cell's own position and
        // the same table index.
        t.id = table_cell_id(ctx.table_index, cell.x, cell.y);
        t.attrs.scope = cell.kind.scope == 0   ? platform_pdf::TableHeaderScope::Both
                        : cell.kind.scope == 1 ? platform_pdf::TableHeaderScope::Column
                                               : platform_pdf::TableHeaderScope::Row;
    } else {
        t.kind = TagKind::TD;
    }
    // Moves the list out of the cell, so a cell can be tagged only once and both header passes
    // must be done before.
    t.attrs.headers = std::move(cell.headers);
    // A span of 1 is the default in PDF and is not written.
    if (cell.rowspan != 1) t.attrs.row_span = cell.rowspan;
    if (cell.colspan != 1) t.attrs.col_span = cell.colspan;
    cell_layout_attributes(ctx, cell, cache, t.attrs);
}

// The cells live on as their tags; resolution reads only the table's own
// fields.
void release_cells(TableCtx& ctx) {
    give_back(ctx.cells);
    give_back(ctx.slots);
    give_back(ctx.row_kinds);
}

}  // namespace

// Turns the recorded cells into the table's part of the tag tree, once all cells are inserted. The
// cells, slots and row kinds are released at the end, so it can run only once for a context.
void finish_table(TagTree& tree, TableCtx& ctx) {
    const bool complete = ctx.width > 0 && !ctx.slots.empty() &&
                          std::none_of(ctx.slots.begin(), ctx.slots.end(),
                                       [](const TableSlot& s) { return std::holds_alternative<Missing>(s); });
    if (!complete) {
        // With a slot still missing, or no slots at all, no rows can be formed: the groups of the
        // recorded cells are hung directly under the table in slot order, without cell tags,
        // header references or borders.
        for (auto& s : ctx.slots)
            if (auto* ref = std::get_if<CellRef>(&s))
                push_child(tree, ctx.group, ctx.cells[ref->index].group);
        release_cells(ctx);
        return;
    }
    const std::uint64_t rows = ctx.slots.size() / ctx.width;
    // Row groups only when every row is of one kind and the kinds differ.
    bool pass = true, any_data = false, any_other = false;
    // Worked on as a copy, so that a row failing the test halfway leaves the defaults in
    // ctx.row_kinds untouched.
    std::vector<TableCellKind> kinds = ctx.row_kinds;
    for (std::uint64_t y = 0; y < rows && pass; ++y) {
        const TableCtxCell* first = cell_at(ctx, y * ctx.width);
        const TableCellKind k = first->kind;
        // A header row may form a group only if its cells are column headers; one row header in
        // the first column, as in a table with labels on the left, turns grouping off for the
        // whole table.
        if (k.kind == 0 && k.scope != 1) {
            pass = false;
            break;
        }
        for (std::uint64_t x = 1; x < ctx.width; ++x) {
            const TableCellKind o = cell_at(ctx, y * ctx.width + x)->kind;
            // Header cells must also agree in scope and level, while footer and body cells need
            // only the same kind.
            const bool same =
                k.kind == 0 ? (o.kind == 0 && o.scope == 1 && o.level == k.level) : o.kind == k.kind;
            if (!same) {
                pass = false;
                break;
            }
        }
        if (!pass) break;
        kinds[y] = k;
        (k.kind == 2 ? any_data : any_other) = true;
    }
    if (pass) ctx.row_kinds = kinds;
    // A table with body rows alone, or with none, gets its rows directly under the table.
    ctx.row_groups = pass && any_data && any_other;

    // Columns go first, so a cell lists its column headers before its row headers. Both passes and
    // the borders must be settled before the loop below, which builds the tags from them.
    header_pass(ctx, true);
    header_pass(ctx, false);
    settle_table_borders(ctx);

    SideCache sides;
    GroupId row_group = kNone;
    std::uint8_t group_kind = 255;
    for (std::uint64_t y = 0; y < rows; ++y) {
        GroupId into = ctx.group;
        if (ctx.row_groups) {
            const std::uint8_t k = ctx.row_kinds[y].kind;
            // A new group starts whenever the kind changes. Only the first group can be a THead;
            // later header rows go into a TBody. Row kinds 0, 2, 2, 0, 2 thus give THead, TBody,
            // TBody, TBody.
            if (row_group == kNone || k != group_kind) {
                const TagKind tk = row_group == kNone ? (k == 0   ? TagKind::THead
                                                         : k == 1 ? TagKind::TFoot
                                                                  : TagKind::TBody)
                                                      : (k == 1 ? TagKind::TFoot : TagKind::TBody);
                row_group = push_tagged_group(tree, ctx.group, tk);
                group_kind = k;
            }
            into = row_group;
        }
        // Each row gets its TR, even one whose slots are all covered by cells from rows above.
        const GroupId tr = push_tagged_group(tree, into, TagKind::TR);
        for (std::uint64_t x = 0; x < ctx.width; ++x) {
            const auto* ref = std::get_if<CellRef>(&ctx.slots[y * ctx.width + x]);
            // A merged cell is emitted only at its own slot, in the row where it starts.
            if (!ref) continue;
            TableCtxCell* cell = &ctx.cells[ref->index];
            auto e = std::make_unique<platform_pdf::TagElement>();
            cell_tag(ctx, *cell, sides, e->tag);
            Group& cg = tree.group(cell->group);
            if (!cg.span.is_detached()) e->tag.location = cg.span.raw();
            // The element now belongs to the tree, and the cell's group keeps its index, which
            // ties the content collected during page conversion to this tag.
            cg.kind.index = tree.push_element(std::move(e));
            tree.group(cell->group).parent = tr;
            push_child(tree, tr, cell->group);
        }
    }
    release_cells(ctx);
}

}  // namespace morla_pdf::tags
