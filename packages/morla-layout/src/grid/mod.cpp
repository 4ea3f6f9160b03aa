// The grid and table entries, the layout of one cell, and the layouter's
// creation and main loop over the rows.
#include <algorithm>

#include "flow/flow.hpp"
#include "layout_hash.hpp"
#include "layouter.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/hash.hpp"
#include "platform_memo/memo.hpp"
#include "rules/grid.hpp"

namespace morla_layout::grid {

namespace lib = morla_library;
using lib::introspection::locator::SiblingLocator;
using lib::introspection::tag::Tag;
using lib::layout::frame::FrameEntry;
using lib::layout::frame::FrameItem;

namespace {

template <class E>
SourceResult<Fragment> layout_grid_like(const flow::Content& elem, Engine& engine, Locator locator,
                                        StyleChain styles, Regions regions, const char* scope) {
    morla_timing::TimingScope timing(scope, elem.span().raw());
    // A grid measured inside another's cell caches its own work again: its
    // cells are laid out several times each.
    const platform_memo::BypassScope cached(0);
    const auto& e = elem.as<E>();
    if (!e.grid) morla_utils::panic("a grid reached layout without its cell grid");
    GridLayouter layouter(*e.grid, regions, locator, styles, elem.span());
    return layouter.run(engine);
}

// The cell element with its repetition flag set, when the body is one. A
// flag that already holds leaves the copy shared, so its hash stays cached.
template <class C>
bool tag_copy(Content& copy, bool is_repetition) {
    if (!copy.is<C>()) return false;
    if (copy.as<C>().is_repeated != is_repetition) copy.as_mut<C>().is_repeated = is_repetition;
    return true;
}

// A padded cell's body laid out, cached on the cell, whose hash the cell
// grid keeps, rather than on the padding's block, which its show rule makes
// anew each time: its key would hash it through for every layout. (An
// unpadded body's children are cached one by one, as in any flow.)
SourceResult<Fragment> cell_body_fragment(const Content& body, Engine& engine, Locator locator,
                                          StyleChain styles, Regions regions, DirectChainCache* known,
                                          bool texts_once) {
    if (!rules::cell_body_padded(body, styles)) {
        if (std::optional<Fragment> direct =
                direct_cell_body(body, engine, locator, styles, regions, known, texts_once))
            return std::move(*direct);
        return flow::layout_fragment_uncached(engine, body, locator, styles, regions);
    }
    if (platform_memo::passes_through()) {
        const platform_memo::BodyLevelScope level;
        if (std::optional<Fragment> direct =
                direct_cell_body(body, engine, locator, styles, regions, known, texts_once))
            return std::move(*direct);
        return flow::layout_fragment_uncached(engine, body, locator, styles, regions);
    }
    // What the entry's body does; the padding's block is covered by it.
    const auto laid = [&](Engine& e) -> SourceResult<Fragment> {
        const platform_memo::BypassScope bypass(1);
        if (std::optional<Fragment> direct =
                direct_cell_body(body, e, locator, styles, regions, known, texts_once))
            return std::move(*direct);
        return flow::layout_fragment_uncached(e, body, locator, styles, regions);
    };
    // A row laid out once, in a process that compiles once: only a layout of
    // the grid again within the pass could ask for the entry, and that asks
    // with other regions; the next pass asks the grid's own entry. It is laid
    // out in place, as a body the grid's entry covers: the entries of a long
    // table's cells would be held to the pass's end for nothing.
    if (texts_once && platform_memo::single_compile()) {
        const platform_memo::BodyLevelScope level;
        return laid(engine);
    }
    static platform_memo::Memo<SourceResult<Fragment>>& memo =
        *new platform_memo::Memo<SourceResult<Fragment>>("morla_layout::grid::cell");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(body, h);
        hash_chain(h, styles);
        hash_locator(h, locator);
        hash_regions(h, regions);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<Fragment> {
            Engine inner{engine.routines, w, i, s, r};
            return laid(inner);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

}  // namespace

SourceResult<Fragment> layout_grid(const flow::Content& elem, Engine& engine, Locator locator,
                                   StyleChain styles, Regions regions) {
    return layout_grid_like<lib::layout::grid::GridElem>(elem, engine, locator, styles, regions,
                                                         "layout_grid");
}

SourceResult<Fragment> layout_table(const flow::Content& elem, Engine& engine, Locator locator,
                                    StyleChain styles, Regions regions) {
    return layout_grid_like<lib::model::table::TableElem>(elem, engine, locator, styles, regions,
                                                          "layout_table");
}

SourceResult<Fragment> layout_grid_cell(const lg::Cell& cell, Engine& engine, Locator locator,
                                        StyleChain styles, Regions regions, bool is_repetition) {
    return layout_grid_cell(cell, engine, locator, styles, std::move(regions), is_repetition, nullptr);
}

SourceResult<Fragment> layout_grid_cell(const lg::Cell& cell, Engine& engine, Locator locator,
                                        StyleChain styles, Regions regions, bool is_repetition,
                                        DirectChainCache* known, bool texts_once) {
    SiblingLocator split(locator);
    const Content& body = cell.body;
    std::optional<Content> tagged;
    morla_utils::Hash128 key{};
    lib::introspection::location::Location location;
    Content copy = body;
    if (tag_copy<lib::layout::grid::GridCell>(copy, is_repetition) ||
        tag_copy<lib::model::table::TableCell>(copy, is_repetition)) {
        key = morla_utils::hash128_with(
            [&](morla_utils::Hasher& h) { lib::foundations::content::content_hash(copy, h); });
        location = split.next_location(engine, key, body.span());
        // The tag keeps the cell as the grid holds it (a copy only for a
        // repetition) and the location beside it: a located copy of every
        // cell would stay with the pages; queries locate what they return.
        tagged = std::move(copy);
    }
    const Locator body_locator = split.next(span_key(body.span()));
    MORLA_TRY_ASSIGN(Fragment frames,
                     cell_body_fragment(body, engine, body_locator, styles, regions, known, texts_once));
    if (tagged && !frames.empty()) {
        const lib::introspection::tag::TagMarks marks{true, true};
        FrameEntry start(Point{}, FrameItem(Tag::start_at(std::move(*tagged), location, marks)));
        FrameEntry end(Point{}, FrameItem(Tag::end_of(location, key, marks)));
        if (frames.size() == 1 && frames[0].holds_repeats()) {
            std::vector<FrameEntry> front;
            front.push_back(std::move(start));
            frames[0].prepend_items(std::move(front));
            frames[0].push_item(Point{}, std::move(end.item));
        } else if (frames.size() == 1) {
            // One list of the exact length: the frame may be kept as it is
            // (a measured cell until its row is laid out).
            // The entries move over when the frame's block is its own (a
            // fresh layout), the block staying the frame's.
            Frame& f = frames[0];
            std::vector<FrameEntry> all;
            all.reserve(f.size_entries() + 2);
            all.push_back(std::move(start));
            std::vector<FrameEntry>& mine = f.items_make_mut();
            for (FrameEntry& e : mine) all.push_back(std::move(e));
            all.push_back(std::move(end));
            mine = std::move(all);
        } else {
            for (Frame& f : frames) f.wrap_with_parent(location, 0);
            std::vector<FrameEntry> front;
            front.push_back(std::move(start));
            front.push_back(std::move(end));
            frames[0].prepend_items(std::move(front));
        }
    }
    return frames;
}

Abs subtract_trailing_heights(std::vector<Abs>& heights, Abs amount) {
    if (amount.to_raw() <= 0) return Abs::zero();
    while (!heights.empty()) {
        const Abs last = heights.back();
        if (std::isnan(last.to_raw()) || std::isnan(amount.to_raw())) morla_utils::panic("float is NaN");
        if (amount >= last) {
            heights.pop_back();
            amount = amount - last;
            if (amount.to_raw() <= 0) return Abs::zero();
        } else {
            heights.back() = last - amount;
            return heights.back();
        }
    }
    return Abs::zero();
}

// ---- the layouter ----------------------------------------------------------------------

GridLayouter::GridLayouter(const lg::CellGrid& g, Regions r, Locator locator, StyleChain st,
                           morla_syntax::Span sp)
    : grid(g), cols(g.cols.size()), rows(g.rows.size()), styles(st), span(sp), regions(r) {
    font_size = lib::text::effective_font_size(styles);
    regions.expand = {true, false};
    SiblingLocator split(locator);
    cell_locators.resize(rows * cols);
    has_cell_locator.resize(rows * cols);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < cols; ++x) {
            if (const lg::Cell* c = cell_at(x, y)) {
                cell_locators[y * cols + x] = split.next(span_key(c->body.span()));
                has_cell_locator[y * cols + x] = true;
            }
        }
    }
    column_widths.assign(cols, Abs::zero());
    right_to_left = lib::layout::text_dir_from_styles(styles) == lib::layout::Dir::Rtl;
    region_start_size = regions.size;
    usable_start_height = regions.size.y;
    could_advance_at_start = regions.can_advance();
}

Abs GridLayouter::resolve_rel(const Sizing& s, Abs base) const {
    const auto& r = s.rel_value();
    Abs em;
    if (r.abs.em.get() != 0.0) {
        const double v = r.abs.em.get() * font_size.to_raw();
        em = Abs::raw(std::isfinite(v) ? v : 0.0);
    }
    return nan_zero(nan_zero(r.abs.abs + em) + ratio_of(r.rel.get(), base));
}

Abs GridLayouter::span_width(std::size_t x, std::size_t colspan) const {
    Abs w;
    const std::size_t end = std::min(cols, x + effective_span(colspan));
    for (std::size_t i = x; i < end; ++i) w = w + column_widths[i];
    return w;
}

Abs GridLayouter::offset_of(std::size_t x) const {
    Abs w;
    for (std::size_t i = 0; i < x && i < cols; ++i) w = w + column_widths[i];
    return w;
}

Locator GridLayouter::cell_locator(std::size_t x, std::size_t y, std::size_t d) const {
    const std::size_t at = y * cols + x;
    if (at >= cell_locators.size() || !has_cell_locator[at])
        morla_utils::panic("a grid position without a cell has no locator");
    if (d == 0) return cell_locators[at];
    SiblingLocator split(cell_locators[at]);
    return split.next(morla_utils::hash128_with([&](morla_utils::Hasher& h) { h.write_u64(d); }));
}

void GridLayouter::confirm_headers() {
    orphan_cut.reset();
    for (std::size_t i = unconfirmed_begin; i < unconfirmed_end; ++i) {
        if (grid.headers[i].repeated) headers_in_force.push_back(i);
    }
    unconfirmed_begin = unconfirmed_end = 0;
}

SourceResult<void> GridLayouter::layout_row(std::size_t y, Engine& engine, std::size_t d, RowState state) {
    const RowState saved = row;
    row = state;
    auto result = layout_row_inner(y, engine, d);
    row = saved;
    return result;
}

SourceResult<Abs> GridLayouter::layout_recorded_row(std::size_t y, Engine& engine, std::size_t d,
                                                    bool is_repetition) {
    const RowState saved = row;
    row = RowState{Abs::zero(), true, is_repetition};
    auto result = layout_row_inner(y, engine, d);
    const Abs height = row.height_record.value_or(Abs::zero());
    row = saved;
    MORLA_TRY(result);
    return height;
}

SourceResult<void> GridLayouter::place_header_group(std::size_t end, Engine& engine) {
    const std::size_t first = headers_ahead;
    headers_ahead = end;
    const std::uint32_t level = header(first).level;
    const auto cut = std::find_if(headers_in_force.begin(), headers_in_force.end(),
                                  [&](std::size_t i) { return header(i).level >= level; });
    const std::size_t p = static_cast<std::size_t>(cut - headers_in_force.begin());
    headers_in_force.erase(cut, headers_in_force.end());
    while (headers_in_force_heights.size() > p) {
        headers_in_force_height = nan_zero(headers_in_force_height - headers_in_force_heights.back());
        headers_in_force_heights.pop_back();
    }
    if (header(end - 1).short_lived) {
        confirm_headers();
        MORLA_TRY(layout_new_headers(first, end, true, engine));
        return {};
    }
    MORLA_TRY_ASSIGN(const bool cut_set, layout_new_headers(first, end, false, engine));
    unconfirmed_begin = first;
    unconfirmed_end = end;
    if (!cut_set) confirm_headers();
    return {};
}

SourceResult<Fragment> GridLayouter::run(Engine& engine) {
    MORLA_TRY(measure_columns(engine));
    if (footer_repeated()) {
        MORLA_TRY(prepare_repeated_footer(grid.footer->inner.start, grid.footer->inner.end, engine, 0));
        regions.size.y = nan_zero(regions.size.y - reserved_footer_height);
        usable_start_height = regions.size.y;
    }
    std::size_t y = 0;
    std::size_t k = 0;
    while (y < rows) {
        const std::size_t hi = headers_ahead + k;
        if (hi < grid.headers.size() && header(hi).start <= y && y < header(hi).end) {
            const lg::Header& h = header(hi);
            k += 1;
            bool complete = true;
            if (hi + 1 < grid.headers.size()) {
                const lg::Header& n = header(hi + 1);
                if (!h.short_lived && n.start == h.end && !n.short_lived) complete = false;
            }
            if (complete) {
                MORLA_TRY(place_header_group(hi + 1, engine));
                k = 0;
            }
            y = std::max(y + 1, h.end);
            continue;
        }
        if (footer_repeated() && y >= grid.footer->inner.start) {
            if (y == grid.footer->inner.start) {
                regions.size.y = nan_zero(regions.size.y + reserved_footer_height);
                unbreakable_rows_to_go += rows - y;
                for (std::size_t r = y; r < rows; ++r)
                    MORLA_TRY(layout_row(r, engine, region_index(), RowState{std::nullopt, true, false}));
                confirm_headers();
            }
            y = std::max(y + 1, grid.footer->inner.end);
            continue;
        }
        MORLA_TRY(layout_row(y, engine, 0, RowState{}));
        confirm_headers();
        y += 1;
    }
    MORLA_TRY(finish_region(engine, true));
    std::vector<RowspanRecord> remaining = std::move(open_rowspans);
    open_rowspans.clear();
    for (const RowspanRecord& r : remaining) MORLA_TRY(layout_spanning_cell(r, nullptr, Abs::zero(), engine));
    // What is left of the measured frames is not placed any more, and no
    // cell is laid out any more.
    std::vector<std::optional<Frame>>().swap(measured_cells);
    std::vector<Locator>().swap(cell_locators);
    std::vector<bool>().swap(has_cell_locator);
    return render_fills_and_lines();
}

}  // namespace morla_layout::grid
