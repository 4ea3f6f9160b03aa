// The grid and table entries, the layout of one cell, and the layouter's
// creation and main loop over the rows.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>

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
    layouter.elem = &elem;
    if (const std::optional<std::size_t> upto = flow::take_layout_upto(); upto && resumed_layouts())
        return layouter.run_upto(engine, *upto);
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
        const morla_utils::Arc<Tag> opened =
            morla_utils::make_arc<Tag>(Tag::start_at(std::move(*tagged), location, marks));
        FrameEntry start(Point{}, FrameItem(opened));
        FrameEntry end(Point{}, FrameItem(Tag::end_of(opened, key)));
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
            auto& mine = f.items_make_mut();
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
    : grid(g), cols(g.cols.size()), rows(g.rows.size()), styles(st), span(sp) {
    regions = r;
    font_size = lib::text::effective_font_size(styles);
    regions.expand = {true, false};
    given = regions;
    this->locator = locator;
    column_widths.assign(cols, Abs::zero());
    right_to_left = lib::layout::text_dir_from_styles(styles) == lib::layout::Dir::Rtl;
    region_start_size = regions.size;
    usable_start_height = regions.size.y;
    could_advance_at_start = flow::may_gain_room(regions);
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
    if (!cell_keys || at >= cell_keys->has.size() || !cell_keys->has[at])
        morla_utils::panic("a grid position without a cell has no locator");
    const Locator own(cell_keys->local[at], locator.outer());
    if (d == 0) return own;
    SiblingLocator split(own);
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

SourceResult<void> GridLayouter::start(Engine& engine) {
    SiblingLocator split(locator);
    auto keys = std::make_shared<CellKeys>();
    keys->local.resize(rows * cols);
    keys->has.resize(rows * cols);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < cols; ++x) {
            if (const lg::Cell* c = cell_at(x, y)) {
                keys->local[y * cols + x] = split.next(span_key(c->body.span())).local();
                keys->has[y * cols + x] = true;
            }
        }
    }
    cell_keys = std::move(keys);
    MORLA_TRY(measure_columns(engine));
    if (footer_repeated()) {
        MORLA_TRY(prepare_repeated_footer(grid.footer->inner.start, grid.footer->inner.end, engine, 0));
        regions.size.y = nan_zero(regions.size.y - reserved_footer_height);
        usable_start_height = regions.size.y;
    }
    return {};
}

SourceResult<Fragment> GridLayouter::run(Engine& engine) {
    MORLA_TRY(start(engine));
    while (next_y < rows) MORLA_TRY(next_row(engine));
    return finish_rows(engine);
}

SourceResult<void> GridLayouter::next_row(Engine& engine) {
    std::size_t& y = next_y;
    std::size_t& k = next_k;
    {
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
            return {};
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
            return {};
        }
        MORLA_TRY(layout_row(y, engine, 0, RowState{}));
        confirm_headers();
        y += 1;
    }
    return {};
}

SourceResult<Fragment> GridLayouter::finish_rows(Engine& engine) {
    MORLA_TRY(finish_region(engine, true));
    std::vector<RowspanRecord> remaining = std::move(open_rowspans);
    open_rowspans.clear();
    for (const RowspanRecord& r : remaining) MORLA_TRY(layout_spanning_cell(r, nullptr, Abs::zero(), engine));
    // What is left of the measured frames is not placed any more, and no
    // cell is laid out any more.
    measured_cells.reset();
    cell_keys.reset();
    return with_earlier_regions(render_fills_and_lines(), false);
}

// ---- going on from a state ------------------------------------------------------------

namespace {

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_resumed_layouts{true};

// States in region c are taken from the one in region c - 1 this many
// levels deep at most; deeper, the rows are laid out from the start.
constexpr std::size_t kStateDepth = flow::kResumeStateDepth;
constexpr std::size_t kFreshEvery = 8;

}  // namespace

void set_resumed_layouts(bool on) noexcept { g_resumed_layouts.store(on, std::memory_order_relaxed); }
bool resumed_layouts() noexcept { return g_resumed_layouts.load(std::memory_order_relaxed); }

// What the rows laid out up to a checkpoint in region c read of the
// regions (see `flow::hash_regions_through`).
morla_utils::Hash128 GridLayouter::state_key(const Engine& engine, std::size_t c) const {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(*elem, h);
        hash_chain(h, styles);
        hash_locator(h, locator);
        flow::hash_regions_through(h, given, c);
    });
}

void GridLayouter::resume(const GridRunState& state) {
    static_cast<GridRunState&>(*this) = state;
    const std::size_t c = region_base;
    regions.backlog = c <= given.backlog.size() ? given.backlog.subspan(c) : std::span<const Abs>{};
    regions.last = given.last;
}

SourceResult<std::shared_ptr<const GridRunState>> GridLayouter::state_at(Engine& engine, std::size_t c) {
    using State = std::shared_ptr<const GridRunState>;
    static platform_memo::Memo<SourceResult<State>>& memo =
        *new platform_memo::Memo<SourceResult<State>>("morla_layout::grid::state");
    thread_local std::size_t depth = 0;
    return memo.call(
        state_key(engine, c),
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<State> {
            Engine inner{engine.routines, w, i, s, r};
            GridLayouter lay(grid, given, locator, styles, span);
            lay.elem = elem;
            State from;
            if (c > 0 && depth < kStateDepth) {
                ++depth;
                SourceResult<State> earlier = lay.state_at(inner, c - 1);
                --depth;
                MORLA_TRY_ASSIGN(from, std::move(earlier));
            }
            // From the state before, or from the start: the same rows laid
            // out into the same regions either way. With none before (a group
            // kept together since the start), the rows are laid out from the
            // start for one region in eight only.
            if (from) {
                lay.resume(*from);
            } else if (c == 0 || depth >= kStateDepth || c % kFreshEvery == 0) {
                MORLA_TRY(lay.start(inner));
            } else {
                return State{};
            }
            // No checkpoint in region `c` (a group kept together goes through
            // it, a row passes over it, the rows end): the state before stands.
            while (!(lay.at_checkpoint() && lay.region_index() >= c)) {
                if (lay.next_y >= lay.rows || lay.region_index() > c) return from;
                MORLA_TRY(lay.next_row(inner));
            }
            if (lay.region_index() != c) return from;
            auto state = std::make_shared<GridRunState>(static_cast<const GridRunState&>(lay));
            state->region_base = c;
            state->finished_frames.clear();
            state->finished_region_rows.clear();
            state->finished_header_records.clear();
            state->regions.backlog = {};
            state->regions.last.reset();
            return State(std::move(state));
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

SourceResult<Fragment> GridLayouter::run_upto(Engine& engine, std::size_t upto) {
    // The rows before a state two regions back read nothing of the region
    // asked for: they are taken as they were.
    std::shared_ptr<const GridRunState> from;
    if (upto >= 2) {
        MORLA_TRY_ASSIGN(from, state_at(engine, upto - 2));
    }
    if (from) {
        resume(*from);
    } else {
        MORLA_TRY(start(engine));
    }
    // Cells spanning rows still open once region `upto` is finished are
    // laid out when the regions that their frames up to it read are known,
    // rather than at the end of their rows.
    bool spans_early = true;
    std::size_t spans_tried = kNotPlaced;
    while (next_y < rows) {
        if (at_checkpoint() && region_index() > upto) {
            bool done = open_rowspans.empty();
            if (!done && spans_early && region_index() > upto + 2 && region_index() != spans_tried) {
                spans_tried = region_index();
                MORLA_TRY_ASSIGN(const EarlySpans early, finish_open_spans(engine, upto));
                done = early == EarlySpans::placed;
                spans_early = early != EarlySpans::never;
            }
            if (done) {
                // Region `upto` is finished and more follows.
                measured_cells.reset();
                cell_keys.reset();
                return with_earlier_regions(render_fills_and_lines(true), true);
            }
        }
        MORLA_TRY(next_row(engine));
    }
    return finish_rows(engine);
}

Fragment GridLayouter::with_earlier_regions(Fragment frames, bool more) const {
    if (region_base == 0 && !more) return frames;
    Fragment out;
    out.reserve(region_base + frames.size() + 1);
    for (std::size_t i = 0; i < region_base; ++i) out.push_back(Frame::soft(Size{}));
    for (Frame& f : frames) out.push_back(std::move(f));
    if (more) out.push_back(Frame::soft(Size{}));
    return out;
}

}  // namespace morla_layout::grid
