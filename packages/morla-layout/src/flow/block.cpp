// Blocks in one region and across regions, placed elements, and the link
// and hidden state that finished frames receive.
#include <cmath>

#include "flow/flow.hpp"
#include "layout_hash.hpp"
#include "lists/lists.hpp"
#include "morla_layout/grid/layout.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/link_hidden.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/hide.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/model/link.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/spin.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::foundations::smart::Smart;
using lib::layout::BlockBody;
using lib::layout::Rel;
using lib::layout::Sizing;
using lib::layout::container::BlockElem;
using lib::layout::frame::FrameItem;
using lib::layout::frame::FrameKind;
using lib::model::link::LinkDest;
using lib::model::link::LinkElem;
using morla_utils::Hasher;

const StyleChain BlockRecord::kNoStyles{};

namespace {

std::atomic<bool> g_natural_blocks{true};

}  // namespace

bool natural_blocks() noexcept { return g_natural_blocks.load(std::memory_order_relaxed); }

}  // namespace morla_layout::flow

namespace morla_layout {

void set_natural_blocks(bool on) noexcept { flow::g_natural_blocks.store(on, std::memory_order_relaxed); }

}  // namespace morla_layout

namespace morla_layout::flow {

namespace {

// The chain for a body: the link switched off inside when one is current.
struct BodyStyles {
    StyleChain outer;
    lib::foundations::styles::Styles local;
    StyleChain chain;

    BodyStyles(StyleChain styles, const LinkHidden& state) : outer(styles), chain(styles) {
        if (!state.link) return;
        local.push(lib::foundations::styles::Property::make<std::optional<LinkDest>>(
            lib::foundations::content::element_of<LinkElem>(), LinkElem::kCurrent, std::nullopt));
        chain = StyleChain(local, &outer);
    }
    BodyStyles(const BodyStyles&) = delete;
};

bool sides_zero(const Sides<RelAbs>& s) {
    return s.left.is_zero() && s.top.is_zero() && s.right.is_zero() && s.bottom.is_zero();
}

Abs inset_sum(double r1, Abs a1, double r2, Abs a2, Abs whole) { return ratio_of(r1 + r2, whole) + a1 + a2; }

void grow_frame_by_inset(Frame& frame, const Sides<RelAbs>& inset) {
    auto grow = [](Abs size, const RelAbs& a, const RelAbs& b) {
        return Abs::raw((size + a.abs + b.abs).to_raw() / (1.0 - (a.ratio + b.ratio)));
    };
    const Size size{grow(frame.width(), inset.left, inset.right),
                    grow(frame.height(), inset.top, inset.bottom)};
    const Point offset{inset.left.relative_to(size.x), inset.top.relative_to(size.y)};
    frame.set_size(size);
    if (!offset.x.is_zero() || !offset.y.is_zero()) frame.translate(offset);
}

// Whether the block or its chain sets the field: one that neither sets has
// its default, found without folding the chain's values into it.
template <auto Field>
bool block_sets(const BlockElem& e, const StyleChain& s) {
    constexpr auto kIndex = static_cast<std::uint8_t>(el::field_index_of<BlockElem, Field>());
    return (e.*Field).has_value() || lib::foundations::styles::style_chain_find(
                                         s, lib::foundations::content::element_of<BlockElem>(), kIndex);
}

// What block layout reads of the element, resolved once.
struct BlockSetup {
    const BlockElem& elem;
    StyleChain styles;
    Smart<Rel> width;
    Sizing height;
    Sides<RelAbs> inset;
    std::optional<lib::layout::container::OptionalPaint> fill;
    StrokeSides strokes;
    bool clip = false;
    std::optional<std::optional<BlockBody>> body;

    BlockSetup(const BlockElem& e, StyleChain s)
        : elem(e),
          styles(s),
          width(el::get_resolved<&BlockElem::width>(e, s)),
          height(el::get_resolved<&BlockElem::height>(e, s)),
          inset(block_sets<&BlockElem::inset>(e, s)
                    ? resolve_sides(el::get_resolved<&BlockElem::inset>(e, s), s)
                    : Sides<RelAbs>{}),
          fill(el::get_resolved<&BlockElem::fill>(e, s)),
          strokes(block_sets<&BlockElem::stroke>(e, s)
                      ? resolve_strokes(el::get_resolved<&BlockElem::stroke>(e, s), s)
                      : StrokeSides{}),
          clip(el::get_resolved<&BlockElem::clip>(e, s)),
          body(el::get_resolved<&BlockElem::body>(e, s)) {}

    // Outset and radius are read only when something is drawn or clipped.
    Sides<RelAbs> outset() const {
        return resolve_sides(el::get_resolved<&BlockElem::outset>(elem, styles), styles);
    }
    Corners<RelAbs> radius() const {
        return resolve_corners(el::get_resolved<&BlockElem::radius>(elem, styles), styles);
    }
    bool draws() const { return (fill && *fill) || any_stroke(strokes); }
};

SingleRegion block_inner_region(const BlockSetup& s, Size base) {
    Abs w = base.x;
    if (s.width.is_custom()) w = rel_abs(s.width.get(), s.styles).relative_to(base.x);
    Abs h = base.y;
    if (s.height.kind() == Sizing::Kind::Rel) h = rel_abs(s.height.rel_value(), s.styles).relative_to(base.y);
    if (!sides_zero(s.inset)) {
        w = w - inset_sum(s.inset.left.ratio, s.inset.left.abs, s.inset.right.ratio, s.inset.right.abs, w);
        h = h - inset_sum(s.inset.top.ratio, s.inset.top.abs, s.inset.bottom.ratio, s.inset.bottom.abs, h);
    }
    return {{w, h}, {s.width.is_custom() && w.is_finite(), !s.height.is_auto() && h.is_finite()}};
}

// Clip, background and label of one finished piece.
void finish_piece(Frame& frame, const BlockSetup& s, const Content& elem, bool draw, bool label) {
    std::optional<Sides<RelAbs>> outset;
    std::optional<Corners<RelAbs>> radius;
    if (s.clip && !frame.is_empty()) {
        outset = s.outset();
        radius = s.radius();
        frame.clip_to_curve(clip_rect(frame.size(), *radius, s.strokes, *outset));
    }
    if (draw && s.draws()) {
        if (!outset) outset = s.outset();
        if (!radius) radius = s.radius();
        fill_and_stroke(frame, s.fill ? *s.fill : std::nullopt, s.strokes, *outset, *radius, elem.span());
    }
    if (label) {
        if (auto l = elem.label()) frame.wrap_in_group(lib::foundations::Label(*l));
    }
}

// The cell's result for the key, computed when it holds another.
template <class R, class F>
const SourceResult<R>& cached(LastLayoutCell<R>& cell, Hash128 key, F&& compute) {
    if (cell.borrowed) morla_utils::panic("a flow child's layout cell is already borrowed");
    if (cell.last && cell.last->first == key) return cell.last->second;
    cell.borrowed = true;
    SourceResult<R> out = compute();
    cell.borrowed = false;
    cell.last.emplace(key, std::move(out));
    return cell.last->second;
}

void hash_single(morla_utils::Hasher& h, const SingleRegion& region) {
    region.size.hash_into(h);
    h.write_bool(region.expand.x);
    h.write_bool(region.expand.y);
}

// Block layout, cached process-wide on the element, its styles, its place
// and the region, while the tracked inputs answer as before.
bool bodiless(const BlockRecord& block) {
    constexpr auto kBody = static_cast<std::uint8_t>(el::field_index_of<BlockElem, &BlockElem::body>());
    const auto& own = block.elem->as<BlockElem>().body;
    return own ? !*own
               : !lib::foundations::styles::style_chain_find(
                     *block.styles, lib::foundations::content::element_of<BlockElem>(), kBody);
}

// Whether the body is content, not a layouter's: only such a body may make
// lines alone.
bool content_body(const std::optional<std::optional<BlockBody>>& body) {
    return body && *body && (**body).kind() == BlockBody::Kind::Content;
}
// Read where it is, as `get_resolved` would find it (the field does not
// fold): a copy of the body, made twice over to ask it as an optional,
// counted its content's references up and down at every block.
bool has_content_body(const BlockRecord& block) {
    constexpr std::size_t kIndex = el::field_index_of<BlockElem, &BlockElem::body>();
    static_assert(!el::detail::kFolds<el::detail::Decl<BlockElem, kIndex>>,
                  "a folded body must be resolved whole");
    const auto& own = block.elem->as<BlockElem>().body;
    const std::optional<BlockBody>* body =
        own ? &*own
            : lib::foundations::styles::style_chain_get<std::optional<BlockBody>>(
                  *block.styles, lib::foundations::content::element_of<BlockElem>(),
                  static_cast<std::uint8_t>(kIndex));
    return body && *body && (**body).kind() == BlockBody::Kind::Content;
}

// The key of the block's chain, continuing its flow's where it can.
ChainKey block_chain_key(const BlockRecord& block) {
    if (!block.flow_chain) return chain_key(*block.styles);
    return block.chain_on ? chain_key_on(*block.flow_chain, *block.styles, block.chain_on)
                          : *block.flow_chain;
}

// What every block memo key starts with: the block, its styles and place.
void hash_block(Hasher& h, const Engine& engine, const BlockRecord& block, const ChainKey& chain) {
    h.write_u64(morla_library::engine::routines_identity(engine.routines));
    lib::foundations::content::content_hash(*block.elem, h);
    h.write_hash(chain.digest);
    hash_locator(h, block.locator);
}

template <class R, class K, class F>
SourceResult<R> memoised(Engine& engine, const BlockRecord& block, K&& region_key, F&& body) {
    // A block without a body costs less than a look-up.
    if (bodiless(block)) return body(engine, static_cast<const ChainKey*>(nullptr));
    static platform_memo::Memo<SourceResult<R>>& memo = *new platform_memo::Memo<SourceResult<R>>("block");
    // Bypassed (a measured cell's block, a box's), the key would hash the
    // block for nothing, and its chain's key is made further down only
    // where a memo needs it.
    if (platform_memo::passes_through()) {
        const platform_memo::BodyLevelScope level;
        return body(engine, static_cast<const ChainKey*>(nullptr));
    }
    const ChainKey chain = block_chain_key(block);
    const Hash128 key = morla_utils::hash128_with([&](Hasher& h) {
        // Words first, bytes last: a byte puts the hasher off its aligned path.
        hash_block(h, engine, block, chain);
        region_key(h);
        h.write_bool(std::is_same_v<R, Frame>);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            Engine inner{engine.routines, w, i, s, r};
            return body(inner, &chain);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

SourceResult<Frame> unbreakable_body(UnbreakableBlock& block, Engine& engine, SingleRegion region,
                                     const ChainKey* chain);
SourceResult<Fragment> breakable_body(BreakableBlock& block, Engine& engine, const Regions& regions,
                                      const ChainKey* chain, bool* lines_only = nullptr,
                                      std::optional<std::size_t> upto = std::nullopt);

// The key of the body's chain, from the block's when the block memo made
// it; none (made where needed) without it.
std::optional<ChainKey> body_chain_key(const ChainKey* block_chain, const BodyStyles& bs) {
    if (!block_chain) return std::nullopt;
    if (bs.chain == bs.outer) return *block_chain;
    return chain_key_on(*block_chain, bs.chain);
}
const ChainKey* known(const std::optional<ChainKey>& key) { return key ? &*key : nullptr; }

// A breakable block of automatic height whose content makes only lines and
// spacing lays out the same in every region that holds it whole: the
// composition checks each line against the room left, and a region that
// holds the whole block holds each line where it is checked. So its layout
// in the full height, remembered on the width alone, serves every shorter
// region it fits in, and can be made ahead. None when the block does not
// qualify or does not fit in the full height.
//
// Ahead, `keep` takes the entry made or found for the composition; in the
// composition, `found` is what was made ahead for the block, taken up
// without a look-up when its key is the composition's.
using NaturalMemo = platform_memo::Memo<SourceResult<std::optional<Frame>>>;
SourceResult<std::optional<Frame>> natural_layout(BreakableBlock& block, Engine& engine,
                                                  const Regions& regions, NaturalMemo::Made* keep,
                                                  const NaturalMemo::Made* found) {
    static NaturalMemo& memo = *new NaturalMemo("morla_layout::flow::natural_block");
    const ChainKey chain = block_chain_key(block);
    // The block's place and region without its content and styles: what
    // stays of it from pass to pass, so that a pass that changes it (an
    // outline's entry with its page number, in its link's text too) drops
    // the previous pass's layout now.
    const Hash128 lineage = morla_utils::hash128_with([&](Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        hash_locator(h, block.locator);
        regions.size.x.hash_into(h);
        regions.full.hash_into(h);
        h.write_bool(regions.expand.x);
    });
    const Hash128 key = morla_utils::hash128_with([&](Hasher& h) {
        h.write_hash(lineage);
        h.write_hash(chain.digest);
        lib::foundations::content::content_hash(*block.elem, h);
    });
    memo.succeed(lineage, key);
    if (found) {
        if (std::optional<SourceResult<std::optional<Frame>>> out =
                memo.adopt(*found, key, engine.world, engine.introspector, engine.sink, engine.route))
            return std::move(*out);
    }
    const auto body = [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                          const lib::engine::TrackedSink& s,
                          const lib::engine::TrackedRoute& r) -> SourceResult<std::optional<Frame>> {
        Engine inner{engine.routines, w, i, s, r};
        Regions whole = regions;
        whole.size.y = regions.full;
        whole.backlog = {};
        whole.last = std::nullopt;
        whole.expand.y = false;
        bool lines_only = false;
        MORLA_TRY_ASSIGN(Fragment frags, breakable_body(block, inner, whole, &chain, &lines_only));
        if (!lines_only || frags.size() != 1 || !abs_fits(whole.size.y, frags.front().height()))
            return std::optional<Frame>();
        return std::optional<Frame>(std::move(frags.front()));
    };
    if (keep)
        return memo.call_made(key, *keep, body, engine.world, engine.introspector, engine.sink, engine.route);
    return memo.call(key, body, engine.world, engine.introspector, engine.sink, engine.route);
}

// The natural layout when it serves `regions`. Its diagnostics reach the
// sink only when it is used; otherwise the regular layout reports them.
std::optional<Fragment> natural_fit(BreakableBlock& block, Engine& engine, const Regions& regions) {
    // A layouter's body (a cell's padding, a grid) never qualifies.
    if (!natural_blocks() || regions.expand.y || !has_content_body(block)) return std::nullopt;
    const NaturalMemo::Made* found = nullptr;
    // Laid out ahead right now: waited for briefly rather than done twice;
    // the memo keeps one of two equal layouts.
    if (block.ahead && block.ahead->state.take()) found = &block.ahead->made;
    lib::diag::Sink local;
    Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(local),
             engine.route};
    SourceResult<std::optional<Frame>> laid = natural_layout(block, e, regions, nullptr, found);
    if (!laid || !*laid || !abs_fits(regions.size.y, (**laid).height())) return std::nullopt;
    engine.sink->extend(std::move(local));
    Fragment out;
    out.push_back(std::move(**laid));
    return out;
}

}  // namespace

void lay_out_block_ahead(BreakableBlock& block, Engine& engine, const Regions& regions) {
    Regions r = regions;
    if (!block.alone) r.expand.y = false;
    if (r.expand.y || !has_content_body(block)) return;
    (void)natural_layout(block, engine, r, block.ahead ? &block.ahead->made : nullptr, nullptr);
}

namespace {}  // namespace

SourceResult<Frame> layout_unbreakable_block(UnbreakableBlock& block, Engine& engine, SingleRegion region) {
    const Hash128 key = morla_utils::hash128_with([&](Hasher& h) { hash_single(h, region); });
    return cached(block.cell, key, [&]() -> SourceResult<Frame> {
        // The region's part of the memo key is the cell's key of the region laid out into.
        Hash128 region_key = key;
        if (!block.alone && region.expand.y) {
            region.expand.y = false;
            region_key = morla_utils::hash128_with([&](Hasher& h) { hash_single(h, region); });
        }
        return memoised<Frame>(
            engine, block, [&](morla_utils::Hasher& h) { h.write_hash(region_key); },
            [&](Engine& inner, const ChainKey* chain) {
                return unbreakable_body(block, inner, region, chain);
            });
    });
}

namespace {

SourceResult<Frame> unbreakable_body(UnbreakableBlock& block, Engine& engine, SingleRegion region,
                                     const ChainKey* chain) {
    {
        const BlockElem& b = block.elem->as<BlockElem>();
        const LinkHidden state = link_and_hidden_from_styles(*block.styles);
        const BodyStyles bs(*block.styles, state);
        morla_timing::TimingScope timing("block", block.elem->span().raw());
        const BlockSetup s(b, *block.styles);
        const SingleRegion inner = block_inner_region(s, region.size);
        Frame frame;
        bool hard = true;
        if (!s.body || !*s.body) {
            frame = Frame::hard(Size{});
        } else {
            const BlockBody& body = **s.body;
            switch (body.kind()) {
                case BlockBody::Kind::Content: {
                    MORLA_TRY_ASSIGN(Fragment frags,
                                     layout_fragment_keyed(engine, body.content(), block.locator, bs.chain,
                                                           known(body_chain_key(chain, bs)),
                                                           Regions::one({inner.size, inner.expand}), 1, {}));
                    frame = lib::layout::fragment_into_single_frame(std::move(frags));
                    break;
                }
                case BlockBody::Kind::SingleLayouter: {
                    const auto fn = reinterpret_cast<SingleLayouterFn>(const_cast<void*>(body.layouter()));
                    MORLA_TRY_ASSIGN(frame, fn(body.content(), engine, block.locator, bs.chain, inner));
                    hard = false;
                    break;
                }
                case BlockBody::Kind::MultiLayouter: {
                    const auto fn = reinterpret_cast<MultiLayouterFn>(const_cast<void*>(body.layouter()));
                    Regions one = Regions::one({inner.size, inner.expand});
                    one.expand = {(inner.expand.x || region.expand.x) && inner.size.x.is_finite(),
                                  (inner.expand.y || region.expand.y) && inner.size.y.is_finite()};
                    MORLA_TRY_ASSIGN(Fragment frag, fn(body.content(), engine, block.locator, bs.chain, one));
                    frame = lib::layout::fragment_into_single_frame(std::move(frag));
                    hard = false;
                    break;
                }
            }
        }
        if (hard) frame.set_kind(FrameKind::Hard);
        Size size = frame.size();
        if (inner.expand.x) size.x = inner.size.x;
        if (inner.expand.y) size.y = inner.size.y;
        frame.set_size(size);
        if (!sides_zero(s.inset)) grow_frame_by_inset(frame, s.inset);
        finish_piece(frame, s, *block.elem, true, true);
        apply_link_and_hidden(frame, state);
        return frame;
    }
}

}  // namespace

namespace {

// Heights of a fixed-height block, one per region; none when it would need
// more regions than a document may have pages.
std::optional<std::vector<Abs>> split_fixed_height(Abs total, const Regions& regions) {
    std::vector<Abs> out;
    Abs remaining = total;
    Abs h = regions.size.y;
    std::size_t next = 0;
    while (true) {
        const Abs piece = std::max(std::min(remaining, h), Abs());
        if (out.size() >= kMaxPages) return std::nullopt;
        out.push_back(piece);
        remaining = remaining - piece;
        if (remaining.to_raw() <= lib::layout::kAbsEpsilon) break;
        if (next < regions.backlog.size()) {
            h = regions.backlog[next++];
            continue;
        }
        if (regions.last && (piece.to_raw() > lib::layout::kAbsEpsilon || h != *regions.last)) {
            h = *regions.last;
            continue;
        }
        out.back() = out.back() + remaining;
        break;
    }
    return out;
}

}  // namespace

namespace {

// The region asked for of the table, grid or list about to be laid out.
thread_local std::optional<std::size_t> t_layout_upto;

// The height of region i of `r`: its size, then the backlog, then the last
// height; none past the backlog without one.
std::optional<Abs> region_height(const Regions& r, std::size_t i) {
    if (i == 0) return r.size.y;
    if (i - 1 < r.backlog.size()) return r.backlog[i - 1];
    return r.last;
}

Hash128 breakable_key(const Regions& regions, std::optional<std::size_t> upto) {
    return morla_utils::hash128_with([&](Hasher& h) {
        hash_regions(h, regions);
        if (upto) h.write_u64(*upto + 1);
    });
}

}  // namespace

std::optional<std::size_t> take_layout_upto() noexcept { return std::exchange(t_layout_upto, std::nullopt); }

void hash_regions_through(Hasher& h, const Regions& r, std::size_t c) {
    h.write_u64(c);
    r.size.x.hash_into(h);
    r.full.hash_into(h);
    h.write_bool(r.expand.x);
    h.write_bool(r.expand.y);
    Abs tallest = r.full;
    for (std::size_t i = 0; i <= c + 2; ++i) {
        const std::optional<Abs> height = region_height(r, i);
        h.write_bool(height.has_value());
        if (height && i <= c + 1) {
            height->hash_into(h);
            tallest = std::max(tallest, *height);
        }
    }
    h.write_bool(r.last.has_value());
    if (r.last) r.last->hash_into(h);
    // Whether a region past c + 1 is taller than any up to there: all that
    // an empty region's question of whether moving on gains room reads of
    // them. Only where none is taller, the tallest of them answers it.
    std::optional<Abs> later;
    for (std::size_t i = c + 1; i < r.backlog.size(); ++i)
        later = later ? std::max(*later, r.backlog[i]) : r.backlog[i];
    if (r.last) later = later ? std::max(*later, *r.last) : *r.last;
    h.write_bool(later.has_value());
    if (later) {
        h.write_bool(*later > tallest);
        if (!(*later > tallest)) later->hash_into(h);
    }
}

bool breakable_block_holds(const BreakableBlock& block, const Regions& regions) {
    return block.cell.last && block.cell.last->first == breakable_key(regions, std::nullopt);
}

const SourceResult<Fragment>& layout_breakable_block(BreakableBlock& block, Engine& engine,
                                                     const Regions& incoming,
                                                     std::optional<std::size_t> upto) {
    const Hash128 key = breakable_key(incoming, upto);
    return cached(block.cell, key, [&]() -> SourceResult<Fragment> {
        // The regions' part of the memo key is the cell's key of the regions laid out into.
        Regions regions = incoming;
        Hash128 regions_key = key;
        if (!block.alone && regions.expand.y) {
            regions.expand.y = false;
            regions_key = morla_utils::hash128_with([&](Hasher& h) { hash_regions(h, regions); });
        }
        if (std::optional<Fragment> natural = natural_fit(block, engine, regions)) return std::move(*natural);
        if (upto) {
            // Laid out in place, whatever the body: an entry would hold each
            // such layout to the pass's end (a list's frames for every page
            // its notes shorten; a table's reads of every state before the
            // region asked for).
            const ChainKey chain = block_chain_key(block);
            const platform_memo::BodyLevelScope level;
            return breakable_body(block, engine, regions, &chain, nullptr, upto);
        }
        return memoised<Fragment>(
            engine, block,
            [&](morla_utils::Hasher& h) {
                h.write_hash(regions_key);
                if (upto) h.write_u64(*upto + 1);
            },
            [&](Engine& inner, const ChainKey* chain) {
                return breakable_body(block, inner, regions, chain, nullptr, upto);
            });
    });
}

namespace {

SourceResult<Fragment> breakable_body(BreakableBlock& block, Engine& engine, const Regions& regions,
                                      const ChainKey* chain, bool* lines_only,
                                      std::optional<std::size_t> upto) {
    {
        const BlockElem& b = block.elem->as<BlockElem>();
        const LinkHidden state = link_and_hidden_from_styles(*block.styles);
        const BodyStyles bs(*block.styles, state);
        morla_timing::TimingScope timing("block", block.elem->span().raw());
        const BlockSetup s(b, *block.styles);
        if (lines_only) {
            // Only what reads nothing of the region's height but its fit.
            *lines_only = false;
            if (!content_body(s.body) || !s.height.is_auto() || s.inset.top.ratio != 0 ||
                s.inset.bottom.ratio != 0)
                return Fragment{};
        }

        // The inner regions. Their backlog is the incoming one unless a
        // fixed height or an inset changes it; then it is owned here.
        std::vector<Abs> heights;
        std::size_t first_backlog = 0;
        Regions inner;
        inner.backlog = regions.backlog;
        inner.size.x = s.width.is_custom() ? rel_abs(s.width.get(), s.styles).relative_to(regions.size.x)
                                           : regions.size.x;
        if (s.height.kind() == Sizing::Kind::Rel) {
            const Abs total = rel_abs(s.height.rel_value(), s.styles).relative_to(regions.full);
            inner.full = total;
            if (total.to_raw() <= 0) {
                heights = {total};
            } else {
                auto split = split_fixed_height(total, regions);
                if (!split) {
                    return morla_utils::err(lib::diag::error_at_span_list(
                        block.elem->span(), morla_utils::CompactStr(too_many_pages_message())));
                }
                heights = std::move(*split);
            }
            inner.size.y = heights.front();
            inner.last = std::nullopt;
            first_backlog = 1;
        } else {
            inner.size.y = regions.size.y;
            inner.full = regions.full;
            inner.last = regions.last;
        }
        if (!sides_zero(s.inset)) {
            const auto& in = s.inset;
            auto vert = [&](Abs h) {
                return h - inset_sum(in.top.ratio, in.top.abs, in.bottom.ratio, in.bottom.abs, h);
            };
            inner.size.x = inner.size.x -
                           inset_sum(in.left.ratio, in.left.abs, in.right.ratio, in.right.abs, inner.size.x);
            inner.size.y = vert(inner.size.y);
            inner.full = vert(inner.full);
            if (first_backlog == 0) heights.assign(regions.backlog.begin(), regions.backlog.end());
            for (std::size_t i = first_backlog; i < heights.size(); ++i) heights[i] = vert(heights[i]);
            if (inner.last) inner.last = vert(*inner.last);
        }
        if (first_backlog == 1 || !sides_zero(s.inset))
            inner.backlog = std::span<const Abs>(heights).subspan(first_backlog);
        inner.expand = {s.width.is_custom() && inner.size.x.is_finite(),
                        !s.height.is_auto() && inner.size.y.is_finite()};

        Fragment frags;
        bool hard = true;
        if (!s.body || !*s.body) {
            frags.push_back(Frame::hard(Size{}));
            if (inner.expand.y) {
                for (std::size_t i = 0; i < inner.backlog.size(); ++i) frags.push_back(Frame::hard(Size{}));
            }
        } else {
            const BlockBody& body = **s.body;
            switch (body.kind()) {
                case BlockBody::Kind::Content: {
                    if (lines_only) {
                        MORLA_TRY_ASSIGN(
                            frags, layout_fragment_if_lines(engine, body.content(), block.locator, bs.chain,
                                                            inner, *lines_only));
                        if (!*lines_only || frags.size() != 1) {
                            *lines_only = false;
                            return Fragment{};
                        }
                        break;
                    }
                    const std::optional<ChainKey> digest = body_chain_key(chain, bs);
                    MORLA_TRY_ASSIGN(frags, layout_fragment_keyed(engine, body.content(), block.locator,
                                                                  bs.chain, known(digest), inner, 1, {}));
                    if (!inner.expand.x && frags.size() >= 2) {
                        bool differ = false;
                        Abs widest;
                        for (std::size_t i = 0; i < frags.size(); ++i) {
                            widest = std::max(widest, frags[i].width());
                            if (i > 0 &&
                                std::abs((frags[i].width() - frags[i - 1].width()).to_raw()) >= 1e-4) {
                                differ = true;
                            }
                        }
                        if (differ) {
                            Regions again = inner;
                            again.size.x = widest;
                            again.expand.x = true;
                            MORLA_TRY_ASSIGN(
                                frags, layout_fragment_keyed(engine, body.content(), block.locator, bs.chain,
                                                             known(digest), again, 1, {}));
                        }
                    }
                    break;
                }
                case BlockBody::Kind::SingleLayouter: {
                    const auto fn = reinterpret_cast<SingleLayouterFn>(const_cast<void*>(body.layouter()));
                    MORLA_TRY_ASSIGN(Frame f, fn(body.content(), engine, block.locator, bs.chain,
                                                 SingleRegion{{inner.size.x, inner.full}, inner.expand}));
                    frags.push_back(std::move(f));
                    hard = false;
                    break;
                }
                case BlockBody::Kind::MultiLayouter: {
                    const auto fn = reinterpret_cast<MultiLayouterFn>(const_cast<void*>(body.layouter()));
                    Regions r = inner;
                    r.expand = {(inner.expand.x || regions.expand.x) && inner.size.x.is_finite(),
                                (inner.expand.y || regions.expand.y) && inner.size.y.is_finite()};
                    // The body's regions are the block's, one for one.
                    if (upto && first_backlog == 0 && sides_zero(s.inset) &&
                        (fn == &grid::layout_table || fn == &grid::layout_grid || fn == &lists::layout_list ||
                         fn == &lists::layout_enum))
                        t_layout_upto = upto;
                    SourceResult<Fragment> laid = fn(body.content(), engine, block.locator, bs.chain, r);
                    t_layout_upto.reset();
                    MORLA_TRY_ASSIGN(frags, std::move(laid));
                    hard = false;
                    break;
                }
            }
        }
        if (frags.empty()) morla_utils::panic("a breakable block yielded no frame");
        bool skip_first = false;
        if (frags.size() >= 2 && frags.front().is_empty()) {
            for (std::size_t i = 1; i < frags.size(); ++i) skip_first = skip_first || !frags[i].is_empty();
        }
        for (std::size_t i = 0; i < frags.size(); ++i) {
            Frame& f = frags[i];
            std::optional<Abs> h;
            if (i == 0) {
                h = inner.size.y;
            } else if (i - 1 < inner.backlog.size()) {
                h = inner.backlog[i - 1];
            } else if (inner.last) {
                h = inner.last;
            }
            const bool first_skipped = i == 0 && skip_first;
            if (h) {
                if (hard) f.set_kind(FrameKind::Hard);
                Size size = f.size();
                if (inner.expand.x) size.x = inner.size.x;
                if (inner.expand.y) size.y = *h;
                f.set_size(size);
                if (!sides_zero(s.inset)) grow_frame_by_inset(f, s.inset);
                finish_piece(f, s, *block.elem, !first_skipped, !first_skipped);
            } else {
                finish_piece(f, s, *block.elem, false, !first_skipped);
            }
            apply_link_and_hidden(f, state);
        }
        return frags;
    }
}

}  // namespace

SourceResult<Frame> place_child_layout(PlacedEntry& placed, Engine& engine, Size base) {
    const Hash128 key = morla_utils::hash128_with([&](Hasher& h) { base.hash_into(h); });
    return cached(placed.cell, key, [&]() -> SourceResult<Frame> {
        using lib::layout::align::AlignElem;
        lib::foundations::styles::Styles local;
        const lib::layout::Alignment align =
            placed.alignment ? *placed.alignment
                             : lib::layout::Alignment::horizontal(lib::layout::HAlignment::Center);
        local.push(el::property<AlignElem, 0>(align));
        const StyleChain aligned(local, &placed.styles);
        const LinkHidden state = link_and_hidden_from_styles(aligned);
        const BodyStyles bs(aligned, state);
        const auto& body = placed.elem.as<lib::layout::place::PlaceElem>().body;
        MORLA_TRY_ASSIGN(Frame frame, layout_single_frame(engine, body, placed.locator, bs.chain,
                                                          SingleRegion{base, {false, false}}));
        apply_link_and_hidden(frame, state);
        if (placed.float_) {
            const auto loc = placed.location();
            if (!loc) morla_utils::panic("a floating element without a location");
            frame.wrap_with_parent(*loc, 0);
        }
        return frame;
    });
}

}  // namespace morla_layout::flow
