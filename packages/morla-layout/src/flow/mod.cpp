// The flow driver: settings, region after region, columns; and the
// fragment entries every layouter lays nested content out through.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "flow/flow.hpp"
#include "layout_hash.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::model::footnote::FootnoteEntry;

// Digests the whole chain from scratch. Where the key of an enclosing chain is at hand,
// chain_key_on adds just the links above it.
ChainKey chain_key(const StyleChain& chain) { return {lib::foundations::styles::style_chain_digest(chain)}; }

// Extends the key of an enclosing chain by the innermost links of this one. The base has to be the
// key of the chain that lies exactly that many parents up; nothing here checks it. With zero links
// the base digest comes back unchanged.
ChainKey chain_key_on(const ChainKey& base, const StyleChain& chain, std::size_t links) {
    // The buffer below has a fixed size, so a longer run of links would write past its end.
    if (links > kChainLinksOn) morla_utils::panic("too many style links above a known chain");
    const StyleChain* above[kChainLinksOn];
    const StyleChain* link = &chain;
    // The walk goes from the innermost link outwards, while each digest step needs the digest of
    // what lies beneath it. The links are therefore buffered first and folded in reverse: with two
    // links, above[1] (the parent) goes in before above[0] (the chain itself).
    for (std::size_t i = 0; i < links; ++i, link = link->parent) above[i] = link;
    Hash128 digest = base.digest;
    // The test reads the index before the decrement, so the unsigned counter ends cleanly at zero
    // and no step runs when there are no links.
    for (std::size_t i = links; i-- > 0;)
        digest = lib::foundations::styles::style_link_digest(*above[i], digest);
    return {digest};
}

// Resolves what stays the same for the whole flow: column geometry, footnote spacing and line
// number placement. The geometry comes from the width of the first region alone, and both the
// collection of children and the composition read it from here.
FlowSettings flow_settings(StyleChain shared, const Regions& regions, std::size_t count, Gutter gutter,
                           FlowKind kind) {
    FlowSettings s;
    const Abs w = regions.size.x;
    // An infinite width cannot be divided, so it gives one column whatever was asked for. A count
    // of zero is raised to one, which keeps the division below defined and lets later code rely on
    // at least one column.
    s.columns.count = w.is_finite() ? std::max<std::size_t>(count, 1) : 1;
    // With an infinite width this product is infinite, or NaN for a zero ratio. The next line
    // drops it in that case and keeps the absolute part of the gutter.
    const double gp = gutter.ratio * w.to_raw();
    s.columns.gutter = Abs::raw(w.is_finite() && std::isfinite(gp) ? gp : 0.0) + gutter.abs;
    const double n = static_cast<double>(s.columns.count);
    // There is one gutter fewer than there are columns. For a width of 600, three columns and a
    // gutter ratio of 0.05, the gutter is 30 and each column is (600 - 60) / 3 = 180 wide.
    s.columns.width = w.is_finite() ? (w - s.columns.gutter * (n - 1)) / n : w;
    // The direction places columns and line numbers; footnotes are laid out
    // by page flows only.
    if (s.columns.count > 1 || kind == FlowKind::PageFlow)
        s.columns.rtl = lib::layout::text_dir_from_styles(shared) == lib::layout::Dir::Rtl;
    s.notes.expand = regions.expand.x;
    if (kind == FlowKind::PageFlow) {
        const Content sep = el::get_from_styles<FootnoteEntry, 1>(shared);
        // The separator is wrapped as a PDF artifact, which tagged output treats as decoration and
        // not as part of the document's text.
        s.notes.separator = lib::pdf::artifact_of(sep, lib::foundations::cast::ArtifactKind::Other);
        s.notes.clearance = resolve_length(el::get_from_styles<FootnoteEntry, 2>(shared), shared);
        s.notes.gap = resolve_length(el::get_from_styles<FootnoteEntry, 3>(shared), shared);
        using lib::layout::PageElem;
        using lib::model::par::ParLine;
        s.line_number_scope =
            static_cast<std::uint8_t>(el::get_from_styles<ParLine, ParLine::kNumberingScope>(shared));
        // The clearance follows the page width, within 0.75em to 2.5em.
        const bool flipped = el::get_from_styles<PageElem, PageElem::kFlipped>(shared);
        // A flipped page has its sides swapped, so the stored height is what runs across the page.
        const auto side = flipped ? el::get_from_styles<PageElem, PageElem::kHeight>(shared)
                                  : el::get_from_styles<PageElem, PageElem::kWidth>(shared);
        // An automatic side has no length to resolve. It counts as zero here, which makes the
        // clamp below fall to its lower bound.
        const Abs page_width = side.is_auto() ? Abs() : resolve_length(side.get(), shared);
        const double size = lib::text::effective_font_size(shared).to_raw();
        // NaN and infinities become zero, since std::clamp gives no meaningful result for a NaN.
        auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
        const double lo = std::max(0.0, finite(0.75 * size));
        const double hi = std::max(0.0, finite(2.5 * size));
        // With a size of 10 the bounds are 7.5 and 25; a page width of 600 gives 15.6, which
        // stands, while 200 gives 5.2 and is raised to 7.5. std::clamp requires an upper bound no
        // smaller than the lower one, hence the inner maximum.
        s.line_number_clearance =
            Abs::raw(std::clamp(finite(0.026 * page_width.to_raw()), lo, std::max(lo, hi)));
    } else {
        s.line_number_scope = 2;
    }
    s.shared = shared;
    s.kind = kind;
    return s;
}

namespace {

// Composes one region: its columns, then the insertions that span them all. On success the work
// has moved on past what was laid out. A restart of the parent scope is handled here by another
// attempt, and other stops go to the caller.
FlowValue<Frame> compose_region(Engine& engine, FlowWork& work, const FlowSettings& settings, Locator locator,
                                Regions regions) {
    // One composer serves all columns and all attempts at this region. Its parent area is not
    // reset on a restart, which is how a new attempt learns how much height is already taken.
    FlowComposer c{&engine, &work, &settings, 0, Size{regions.size.x, regions.full}, {}, {}, {}, {}, 0};
    // Composing consumes the work, so a restart has to put it back as it was when the region
    // began. Without the copy a new attempt would go on from the middle and lose the children
    // already placed in the discarded frames.
    const FlowWork checkpoint = work;
    FlowValue<Frame> result = FlowStop::end_region(false);
    while (true) {
        Regions pod = regions;
        // Taken anew on each attempt, because the parent area may have grown since the last one.
        pod.size.y = pod.size.y - c.parent_area.height();
        if (settings.columns.count == 1) {
            result = compose_column(c, locator, pod);
        } else {
            const std::size_t count = settings.columns.count;
            // Without vertical expansion the frame starts at zero height and grows to the tallest
            // column as the columns are added below.
            Frame out = Frame::hard(Size{regions.size.x, regions.expand.y ? pod.size.y : Abs()});
            // The columns are presented as a run of narrow regions, so each region's height is
            // repeated once per column. With two columns, a height of 500 and a backlog of 700,
            // the list is 500, 500, 700, 700.
            std::vector<Abs> heights;
            heights.reserve((regions.backlog.size() + 1) * count);
            for (std::size_t i = 0; i < count; ++i) heights.push_back(pod.size.y);
            for (Abs h : regions.backlog) {
                for (std::size_t i = 0; i < count; ++i) heights.push_back(h);
            }
            Regions cols;
            cols.size = Size{settings.columns.width, pod.size.y};
            cols.full = regions.full;
            // The first entry is already the height in cols.size, so the backlog begins at the
            // second: 500, 700, 700 in the example above. It is a view into the vector, which must
            // not grow or go away while cols is in use.
            cols.backlog = std::span<const Abs>(heights).subspan(1);
            cols.last = regions.last;
            cols.expand = {true, regions.expand.y};
            // Split afresh on each attempt, so a repeated region derives its columns' locators
            // from the same starting point as before.
            lib::introspection::locator::SiblingLocator split(locator);
            Abs offset;
            std::optional<FlowStop> stop;
            for (std::size_t i = 0; i < count; ++i) {
                // The composer is shared, so it has to be told which column comes next before that
                // column is composed.
                c.column = i;
                FlowValue<Frame> col = compose_column(c, split.next(kFixedKey), cols);
                if (auto* s = std::get_if<FlowStop>(&col)) {
                    stop = std::move(*s);
                    break;
                }
                Frame f = std::move(std::get<Frame>(col));
                if (!regions.expand.y) out.set_size(Size{out.width(), std::max(out.height(), f.height())});
                // Right-to-left columns are placed from the right edge. In a region 600 wide with
                // columns of 180 and a gutter of 30 they land at 420, 210 and 0; left to right
                // they land at 0, 210 and 420.
                const Abs x = settings.columns.rtl ? regions.size.x - offset - f.width() : offset;
                offset = offset + f.width() + settings.columns.gutter;
                // The region takes its baseline from the first column in reading order, if that
                // column has one; later columns do not change it.
                if (i == 0 && f.baseline()) out.set_baseline(f.baseline());
                out.push_child(Point{x, Abs()}, std::move(f));
                cols.next();
            }
            // A stop in one column discards the columns before it too, since they sit in the
            // unfinished frame.
            if (stop) {
                result = std::move(*stop);
            } else {
                result = std::move(out);
            }
        }
        if (auto* s = std::get_if<FlowStop>(&result)) {
            // Only an insertion that affects the whole region calls for recomposing all columns.
            // The work goes back to the checkpoint while the composer keeps its parent area.
            if (s->kind == FlowStop::Kind::Restart && s->scope == PlacementScope::Parent) {
                work = checkpoint;
                continue;
            }
            return std::move(*s);
        }
        break;
    }
    // Runs once the columns have settled, because it moves the parent area out of the composer and
    // no further attempt could use it.
    SourceResult<Frame> out = finalize_insertions(std::move(c.parent_area), work, settings.notes.clearance,
                                                  settings.notes.gap, std::move(std::get<Frame>(result)));
    if (!out) return FlowStop::fail(std::move(out).error());
    return std::move(*out);
}

}  // namespace

namespace {

// Without placed children and footnotes nothing is ever inserted into a
// region nor restarts it, and one column is the region itself: each region
// is what distribution makes of it.
bool composes_directly(std::span<const FlowChild> children, const FlowSettings& settings) {
    if (settings.kind == FlowKind::PageFlow || settings.columns.count != 1) return false;
    for (const FlowChild& c : children) {
        if (c.kind == FlowChild::Kind::Placed) return false;
    }
    return true;
}

// Composes a flow that needs no insertions, with no column step, checkpoint or locator. Two
// shortcuts for a lone line and a lone block come first; otherwise distribution fills region after
// region.
SourceResult<Fragment> compose_directly(Engine& engine, std::span<const FlowChild> children,
                                        const FlowSettings& settings, Regions regions) {
    if (std::optional<Frame> lone = lone_line_frame(children, regions)) {
        Fragment frames;
        frames.push_back(std::move(*lone));
        return frames;
    }
    // Two layers are told apart here: no value means that the shortcut does not apply and the
    // general loop goes on, while an error inside is final and is returned without another try.
    if (std::optional<SourceResult<Frame>> lone = lone_block_frame(engine, children, regions)) {
        if (lone->is_err()) return morla_utils::err(std::move(*lone).error());
        Fragment frames;
        frames.push_back(std::move(*lone).value());
        return frames;
    }
    FlowWork work;
    work.children = children;
    FlowComposer c{&engine, &work, &settings, 0, Size{regions.size.x, regions.full}, {}, {}, {}, {}, 0};
    Fragment frames;
    while (true) {
        FlowValue<Frame> frame = distribute(c, regions);
        if (auto* s = std::get_if<FlowStop>(&frame)) {
            if (s->kind != FlowStop::Kind::Fail) morla_utils::panic("a flow stop escaped its region");
            return morla_utils::err(std::move(s->errors));
        }
        frames.push_back(std::move(std::get<Frame>(frame)));
        // Tested after a frame is pushed, so even a flow without children yields one frame. When
        // the height must be filled, regions left in the backlog still get frames after the
        // content ends: one short child with two heights in the backlog makes three frames.
        if (work.done() && !(regions.expand.y && !regions.backlog.empty())) break;
        regions.next();
    }
    return frames;
}

}  // namespace

// Composes the flow region by region, sharing one work state that carries unfinished content over.
// The first error ends the whole flow, and frames made until then are dropped.
SourceResult<Fragment> compose_flow(Engine& engine, std::span<const FlowChild> children,
                                    const FlowSettings& settings, Locator locator, Regions regions) {
    if (composes_directly(children, settings)) return compose_directly(engine, children, settings, regions);
    FlowWork work;
    work.children = children;
    Fragment frames;
    lib::introspection::locator::SiblingLocator split(locator);
    while (true) {
        // Restarts are settled within the region, so a stop that arrives here can only be a
        // failure; anything else is a broken invariant and panics below.
        FlowValue<Frame> frame = compose_region(engine, work, settings, split.next(kFixedKey), regions);
        if (auto* s = std::get_if<FlowStop>(&frame)) {
            if (s->kind != FlowStop::Kind::Fail) morla_utils::panic("a flow stop escaped its region");
            return morla_utils::err(std::move(s->errors));
        }
        frames.push_back(std::move(std::get<Frame>(frame)));
        // Exactly kMaxPages frames are still accepted; one more is an error. This bounds a page
        // flow whose content would never run out.
        if (settings.kind == FlowKind::PageFlow && frames.size() > kMaxPages) {
            return morla_utils::err(lib::diag::error_at_span_list(
                morla_syntax::Span(), morla_utils::CompactStr(too_many_pages_message())));
        }
        if (work.done() && !(regions.expand.y && !regions.backlog.empty())) break;
        regions.next();
    }
    return frames;
}

namespace {

// Blocks laid out ahead only pay where a flow has many.
constexpr std::size_t kMinBlocksAhead = 8;

// The composition with the flow's breakable blocks laid out ahead, beside
// it on the pool, in order: a block whose layout is the same in any region
// that holds it is then ready when the composition reaches it. The work
// runs on untracked copies of the inputs; the composition takes the entry
// over when its key is the one made (the same inputs in the same pass), its
// reads handed to the composition's recorders and its diagnostics replayed.
SourceResult<Fragment> compose_with_blocks_ahead(Engine& engine, std::span<const FlowChild> children,
                                                 const FlowSettings& settings, Locator locator,
                                                 Regions regions) {
    // The list stays empty when layout ahead cannot run, which takes the plain path below by way
    // of the minimum count.
    std::vector<BreakableBlock*> blocks;
    if (natural_blocks() && layout_helper_threads() > 0 && platform_memo::enabled()) {
        for (const FlowChild& c : children)
            if (c.kind == FlowChild::Kind::Breakable) blocks.push_back(c.breakable());
    }
    if (blocks.size() < kMinBlocksAhead) return compose_flow(engine, children, settings, locator, regions);
    // The region a column's blocks are laid out in, but for its height.
    Regions column = regions;
    if (settings.columns.count != 1) {
        column.size.x = settings.columns.width;
        column.expand = {true, regions.expand.y};
    }
    // The blocks point into this array while helpers and composition share it. The blocks outlive
    // this function, so the pointers are cleared again before the array is freed on return.
    const std::unique_ptr<BlockAhead[]> ahead(new BlockAhead[blocks.size()]);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i]->ahead = &ahead[i];
    // Hands out the block indices. Each fetch_add yields a different value, so no two helpers get
    // the same block.
    std::atomic<std::size_t> next{0};
    // The helpers' handles record nothing; an engine may have no world.
    const lib::engine::TrackedWorld world(engine.world ? &engine.world.untracked() : nullptr);
    const lib::engine::TrackedIntrospector introspector(engine.introspector ? &engine.introspector.untracked()
                                                                            : nullptr);
    const auto helper = [&](const std::atomic<bool>& over) {
        // The flag is only a hint to stop early, so a relaxed read is enough: a helper that sees
        // it late lays out one more block for nothing.
        for (std::size_t i;
             !over.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < blocks.size();) {
            // Indices are unique among the helpers, so a refused claim means that the block was
            // taken elsewhere and needs no work here.
            if (!ahead[i].state.claim()) continue;
            // Each block gets its own sink, so helper threads do not write diagnostics into the
            // composition's sink out of order.
            lib::diag::Sink sink;
            Engine e{engine.routines, world, introspector, lib::engine::TrackedSink(sink), engine.route};
            try {
                lay_out_block_ahead(*blocks[i], e, column);
            } catch (...) {
                // The composition lays the block out itself and meets the fault.
            }
            // Reached after an exception as well, since the handler swallows it. A claimed entry
            // is thus closed in either case.
            ahead[i].state.done();
        }
    };
    SourceResult<Fragment> out = Fragment{};
    run_alongside(blocks.size(), helper,
                  [&] { out = compose_flow(engine, children, settings, locator, regions); });
    for (BreakableBlock* b : blocks) b->ahead = nullptr;
    return out;
}

// Whether realised children make only lines, tags and spacing: the flow
// children whose composition reads nothing of the region's height while
// they all fit.
bool pieces_make_lines(std::span<const StyledPiece> children, FlowKind kind) {
    // An inline run is accepted without a look at its children; block flows are checked piece by
    // piece.
    if (kind == FlowKind::InlineRun) return true;
    for (const StyledPiece& p : children) {
        const Content& c = *p.content;
        if (lib::introspection::tag::is_tag_content(c) || c.is<lib::model::par::ParElem>()) continue;
        // Fractional spacing takes a share of the height left over, so its size depends on the
        // region and rules the flow out.
        if (const auto* v = c.to_packed<lib::layout::spacing::VElem>(); v && !v->amount.is_fr()) continue;
        return false;
    }
    return true;
}

// Spacing that is never negative keeps every line's bottom within the
// flow's final height, so a region that holds the whole flow holds each
// line where it is checked.
bool children_make_lines(std::span<const FlowChild> children) {
    for (const FlowChild& c : children) {
        switch (c.kind) {
            case FlowChild::Kind::Tag:
            case FlowChild::Kind::TagRun:
                continue;
            case FlowChild::Kind::Lines:
                // Leading applies between lines, so its sign matters from two lines on: a single
                // line with a leading of -3 passes, two such lines do not.
                if (c.lines().size() < 2 || c.lines().leading.to_raw() >= 0) continue;
                return false;
            case FlowChild::Kind::RelSpacing:
                // Both parts must be non-negative on their own, because a mixed amount can still
                // turn negative: 10% - 20 is -10 against a height of 100.
                if (c.ratio() >= 0 && c.abs.to_raw() >= 0) continue;
                return false;
            default:
                return false;
        }
    }
    return true;
}

// Collects the flow children and picks the cheapest composition that fits them. With lines_only
// given, the flow is tested twice, cheaply on the pieces and then exactly on the collected
// children, and is laid out only if both pass.
SourceResult<Fragment> flow_into_regions_known(Engine& engine, std::span<const StyledPiece> children,
                                               Locator locator, StyleChain shared, Regions regions,
                                               std::size_t count, Gutter gutter, FlowKind kind,
                                               const ChainKey* shared_key, bool* lines_only = nullptr,
                                               const std::function<void()>* collected = nullptr) {
    if (lines_only) {
        *lines_only = count == 1 && pieces_make_lines(children, kind);
        // The empty fragment is no layout, just a way out without an error. The caller has to look
        // at the flag before using the result.
        if (!*lines_only) return Fragment{};
    }
    const FlowSettings settings = flow_settings(shared, regions, count, gutter, kind);
    lib::introspection::locator::SiblingLocator split(locator);
    // Collection takes the first sibling locator and composition the second. Swapping the two
    // would change the locations derived from them.
    const Locator collect_locator = split.next(kFixedKey);
    // Declared before the flow children so that it is destroyed after them, once composition has
    // finished.
    FlowArena arena;
    MORLA_TRY_ASSIGN(std::vector<FlowChild> flow_children,
                     collect_flow_children(engine, arena, children, collect_locator,
                                           Size{settings.columns.width, regions.full}, regions.expand.x, kind,
                                           KnownChain{shared, shared_key}));
    // Called after collection has succeeded and before anything is composed. A failed collection
    // returns above without calling it.
    if (collected) (*collected)();
    if (lines_only) {
        *lines_only = children_make_lines(flow_children);
        if (!*lines_only) return Fragment{};
    }
    // A flow composed directly locates nothing by the composition's locator.
    if (composes_directly(flow_children, settings))
        return compose_directly(engine, flow_children, settings, regions);
    if (kind == FlowKind::PageFlow) {
        return compose_with_blocks_ahead(engine, flow_children, settings, split.next(kFixedKey), regions);
    }
    return compose_flow(engine, flow_children, settings, split.next(kFixedKey), regions);
}

}  // namespace

// The entry for pieces that are already realised. No chain key is at hand, so a null one is passed
// on.
SourceResult<Fragment> flow_into_regions(Engine& engine, std::span<const StyledPiece> children,
                                         Locator locator, StyleChain shared, Regions regions,
                                         std::size_t count, Gutter gutter, FlowKind kind,
                                         const std::function<void()>* collected) {
    return flow_into_regions_known(engine, children, locator, shared, regions, count, gutter, kind, nullptr,
                                   nullptr, collected);
}

namespace {

// Realises the content and lays it out as a flow, without any memoisation of its own. The entries
// below differ in what they check, cache and pass in before they get here.
SourceResult<Fragment> fragment_body(Engine& engine, const Content& content, Locator locator,
                                     StyleChain styles, Regions regions, std::size_t count, Gutter gutter,
                                     const ChainKey* chain, bool* lines_only = nullptr) {
    // The nested route lives on this stack frame and serves the calls below. The depth check on it
    // turns overly deep nesting into an error at the content's span before more stack is used.
    const lib::engine::Route route(engine.route, std::nullopt, 1);
    Engine inner{engine.routines, engine.world, engine.introspector, engine.sink,
                 lib::engine::TrackedRoute(route)};
    if (auto depth = lib::engine::layout_depth_check(inner.route); depth.is_err()) {
        return morla_utils::err(lib::diag::error_at_span_list_lib(content.span(), std::move(depth).error()));
    }
    const auto realize = engine.routines_ref().realize;
    if (!realize) morla_utils::panic("no realisation routine is installed");
    lib::realize::RealizeArenas arenas;
    // The link is passed on by address, so it has to stay alive until the layout below has
    // returned.
    const lib::introspection::locator::LocatorLink link(locator);
    lib::introspection::locator::SiblingLocator sibling(Locator(locator.local(), &link));
    // Block is just the starting value. Realisation receives this variable through its mode and
    // can set it to Inline, so the flow kind must be read after the call.
    lib::realize::ContainerKind out_kind = lib::realize::ContainerKind::Block;
    MORLA_TRY_ASSIGN(std::vector<StyledPiece> pieces,
                     realize(lib::realize::RealizeMode::container_body(out_kind), inner, sibling, arenas,
                             content, styles));
    const FlowKind kind =
        out_kind == lib::realize::ContainerKind::Inline ? FlowKind::InlineRun : FlowKind::BlockFlow;
    return flow_into_regions_known(inner, pieces, locator, styles, regions, count, gutter, kind, chain,
                                   lines_only);
}

}  // namespace

namespace {

// Regions that must be filled must be finite where they are filled.
SourceResult<void> check_finite_expansion(const Content& content, const Regions& regions) {
    // An infinite axis is fine as long as it need not be filled. The width is tested first, so it
    // is the one reported when both axes fail.
    if (!regions.size.x.is_finite() && regions.expand.x) {
        return morla_utils::err(lib::diag::error_at_span_list(
            content.span(), morla_utils::CompactStr("cannot expand into infinite width")));
    }
    if (!regions.size.y.is_finite() && regions.expand.y) {
        return morla_utils::err(lib::diag::error_at_span_list(
            content.span(), morla_utils::CompactStr("cannot expand into infinite height")));
    }
    return {};
}

}  // namespace

SourceResult<Fragment> layout_fragment_in_columns(Engine& engine, const Content& content, Locator locator,
                                                  StyleChain styles, Regions regions, std::size_t count,
                                                  Gutter gutter) {
    return layout_fragment_keyed(engine, content, locator, styles, nullptr, regions, count, gutter);
}

// The memoised entry that the plain ones lead to. A known key has to be that of the given styles.
// The direct function gets the first try, and no value from it falls through to the full body; as
// it is not part of the key, its result must match what the body would give.
SourceResult<Fragment> layout_fragment_keyed(Engine& engine, const Content& content, Locator locator,
                                             StyleChain styles, const ChainKey* known, Regions regions,
                                             std::size_t count, Gutter gutter, DirectFragmentFn direct) {
    MORLA_TRY(check_finite_expansion(content, regions));
    // Bypassed (a measured marker's body), the key and the regions' copy
    // would be made for nothing.
    if (platform_memo::passes_through()) {
        const platform_memo::BodyLevelScope level;
        if (direct)
            if (std::optional<Fragment> d = direct(engine, content, locator, styles, regions))
                return std::move(*d);
        return fragment_body(engine, content, locator, styles, regions, count, gutter, known);
    }
    // Allocated once and never destroyed, so a layout still running while the program exits does
    // not meet a dead memo.
    static platform_memo::Memo<SourceResult<Fragment>>& memo =
        *new platform_memo::Memo<SourceResult<Fragment>>("morla_layout::layout_fragment");
    const ChainKey chain = known ? *known : chain_key(styles);
    // The key covers the body's plain inputs, while world, introspector, sink and route go to the
    // memo as tracked arguments. A new parameter that affects layout has to be hashed here, or
    // calls that differ in it would share one result.
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(content, h);
        h.write_hash(chain.digest);
        hash_locator(h, locator);
        hash_regions(h, regions);
        h.write_usize(count);
        h.write_f64(gutter.ratio);
        gutter.abs.hash_into(h);
    });
    // The backlog is a view of memory owned by the caller. The body reads the heights from this
    // vector instead, which lives for the whole memo call.
    std::vector<Abs> backlog(regions.backlog.begin(), regions.backlog.end());
    Regions copy = regions;
    copy.backlog = backlog;
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<Fragment> {
            // The engine is rebuilt from the handles the memo passes in. Using the outer engine
            // here would hide the body's reads from the memo, and a stale result could then be
            // reused.
            Engine e{engine.routines, w, i, s, r};
            if (direct)
                if (std::optional<Fragment> d = direct(e, content, locator, styles, copy))
                    return std::move(*d);
            return fragment_body(e, content, locator, styles, copy, count, gutter, &chain);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

// Lays the content out on every call, for callers that gain nothing from an entry in the memo. The
// finiteness check still applies.
SourceResult<Fragment> layout_fragment_uncached(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions) {
    MORLA_TRY(check_finite_expansion(content, regions));
    return fragment_body(engine, content, locator, styles, regions, 1, Gutter{}, nullptr);
}

SourceResult<Fragment> layout_fragment_in_block(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions, bool* lines_only) {
    // Set before the first possible return, so the flag is defined even when the check below
    // fails.
    if (lines_only) *lines_only = false;
    MORLA_TRY(check_finite_expansion(content, regions));
    // Still a level of memoised bodies, so a bypass scope above reaches as
    // deep as it did with the entry.
    const platform_memo::BodyLevelScope level;
    // No memo is consulted here; the key is made so that collection can build on it.
    const ChainKey chain = chain_key(styles);
    return fragment_body(engine, content, locator, styles, regions, 1, Gutter{}, &chain, lines_only);
}

// Lays the content out only if it makes nothing but lines. When the flag comes back false, a
// successful result is an empty fragment and the content still has to be laid out some other way.
SourceResult<Fragment> layout_fragment_if_lines(Engine& engine, const Content& content, Locator locator,
                                                StyleChain styles, Regions regions, bool& lines_only) {
    lines_only = false;
    MORLA_TRY(check_finite_expansion(content, regions));
    return fragment_body(engine, content, locator, styles, regions, 1, Gutter{}, nullptr, &lines_only);
}

SourceResult<Fragment> layout_fragment(Engine& engine, const Content& content, Locator locator,
                                       StyleChain styles, Regions regions) {
    return layout_fragment_in_columns(engine, content, locator, styles, regions, 1, Gutter{});
}

SourceResult<Fragment> layout_fragment_or_direct(Engine& engine, const Content& content, Locator locator,
                                                 StyleChain styles, Regions regions,
                                                 DirectFragmentFn direct) {
    return layout_fragment_keyed(engine, content, locator, styles, nullptr, regions, 1, Gutter{}, direct);
}

// Wraps the one region without a backlog and goes through the memoised entry, then unwraps the
// fragment into its frame.
SourceResult<Frame> layout_single_frame(Engine& engine, const Content& content, Locator locator,
                                        StyleChain styles, SingleRegion region) {
    Regions regions = Regions::one({region.size, region.expand});
    MORLA_TRY_ASSIGN(Fragment frags,
                     layout_fragment_in_columns(engine, content, locator, styles, regions, 1, {}));
    return lib::layout::fragment_into_single_frame(std::move(frags));
}

SourceResult<Fragment> layout_columns(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                      Regions regions) {
    morla_timing::TimingScope timing("layout_columns", elem.span().raw());
    const auto& c = elem.as<lib::layout::ColumnsElem>();
    const std::int64_t count = el::get_resolved<&lib::layout::ColumnsElem::count>(c, styles);
    // The relative part stays a ratio, since flow_settings resolves it against the region's width.
    // The absolute part is resolved below, where the element's own styles are known.
    const lib::layout::Rel gutter = el::get_resolved<&lib::layout::ColumnsElem::gutter>(c, styles);
    // The count is raised to at least one before the cast, because a negative value would turn
    // into a huge unsigned one.
    return layout_fragment_in_columns(engine, c.body, locator, styles, regions,
                                      static_cast<std::size_t>(std::max<std::int64_t>(count, 1)),
                                      Gutter{gutter.rel.get(), resolve_length(gutter.abs, styles)});
}

}  // namespace morla_layout::flow
