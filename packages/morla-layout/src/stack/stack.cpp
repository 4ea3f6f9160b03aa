// Stack layout.
#include "stack/stack.hpp"

#include <atomic>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "flow/flow.hpp"
#include "layout_hash.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::stack {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::layout::Alignment;
using lib::layout::AxisAlignment;
using lib::layout::Point;
using lib::layout::align::AlignElem;

namespace {

// Differences below this count as none.
constexpr double kEpsilon = 1e-4;

Abs main_of(const StackLayoutState& s, Size size) { return s.horizontal() ? size.x : size.y; }
Abs cross_of(const StackLayoutState& s, Size size) { return s.horizontal() ? size.y : size.x; }

bool is_reversed(Dir d) { return d == Dir::Rtl || d == Dir::Btt; }

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_direct_children{true};

// What the stack's chain allows its plain children, found for the first.
struct PlainChildren {
    bool asked = false;
    bool allowed = false;
    std::vector<const lib::foundations::str::Regex*> regexes;
};

// The level a child's layout opens, made once for all of a stack's
// children: the same route, and the same answer to its depth check.
struct ChildLevel {
    lib::engine::Route route;
    Engine engine;
    bool within;

    explicit ChildLevel(Engine& outer)
        : route(outer.route, std::nullopt, 1),
          engine{outer.routines, outer.world, outer.introspector, outer.sink,
                 lib::engine::TrackedRoute(route)},
          within(lib::engine::layout_depth_check(engine.route).is_ok()) {}
    ChildLevel(const ChildLevel&) = delete;
    ChildLevel& operator=(const ChildLevel&) = delete;
};

// Whether a child is one word, which a measurement tends to meet again:
// a column's words are measured after its cells, and under a measurement
// a child's entry is found by its text wherever it stands (its key takes
// the measurement's anchor for its locator).
bool one_word(std::span<const flow::StyledPiece> pieces) {
    if (pieces.size() != 1) return false;
    const auto* t = pieces.front().content->to_packed<lib::text::TextElem>();
    return t && t->text.view().find(' ') == std::string_view::npos;
}

// How a child that is not laid out in place is laid out.
enum class Keyed : std::uint8_t { Direct, General };

// A stack whose children are laid out in its body.
struct InPlace {
    // Whether the stack lies under a measurement.
    bool measured;
};

// A child of plain text no rule can touch, laid out as its flow lays it
// out when it makes one line in the first region, or composed by the flow
// from its lines when it makes several; none otherwise, with nothing
// reported. `level`: the child's level, opened on the engine the child's
// layout is given. In place under a measurement, a word is left to its own
// entry, with `keyed` Direct; `keyed` General when the child is not plain
// or is not laid out here.
std::optional<Fragment> plain_child(Engine& engine, ChildLevel& level, const Content& content,
                                    Locator locator, StyleChain styles, const Regions& regions,
                                    PlainChildren& plain, const InPlace* in_place, Keyed& keyed) {
    keyed = Keyed::General;
    std::vector<flow::StyledPiece> pieces;
    if (!flow::plain_text_pieces(content, styles, pieces)) return std::nullopt;
    // The entry's body asks the rest.
    if (in_place && in_place->measured && one_word(pieces)) {
        keyed = Keyed::Direct;
        return std::nullopt;
    }
    if (!plain.asked) {
        plain.asked = true;
        plain.allowed = flow::plain_run_chain(engine, styles, plain.regexes);
    }
    if (!plain.allowed || flow::plain_run_matched(pieces, plain.regexes) || !level.within)
        return std::nullopt;
    // In place under a measurement, which keeps only a size, the shaping
    // is not kept either.
    std::optional<platform_memo::BypassScope> measuring;
    if (in_place && in_place->measured) measuring.emplace(1);
    // A child of several lines is composed as the flow composes it from the
    // lines laid out here, not laid out again.
    flow::PlainRunLines several{styles, std::nullopt};
    std::optional<Frame> run = flow::flow_plain_run(level.engine, pieces, locator, regions, std::nullopt,
                                                    nullptr, nullptr, nullptr, &several);
    if (several.frames) return std::move(*several.frames);
    if (!run) return std::nullopt;
    Fragment out;
    out.push_back(std::move(*run));
    return out;
}

// The stack whose child is being laid out on this thread, if any.
thread_local PlainChildren* t_plain = nullptr;

class PlainScope {
public:
    explicit PlainScope(PlainChildren& plain) noexcept : prev_(t_plain) { t_plain = &plain; }
    ~PlainScope() { t_plain = prev_; }
    PlainScope(const PlainScope&) = delete;
    PlainScope& operator=(const PlainScope&) = delete;

private:
    PlainChildren* prev_;
};

// A plain child run as the body of its memoised layout.
std::optional<Fragment> direct_child(Engine& engine, const Content& content, Locator locator,
                                     StyleChain styles, const Regions& regions) {
    // The stack's children share its chain: it is asked about once.
    PlainChildren* const shared = std::exchange(t_plain, nullptr);
    if (!g_direct_children.load(std::memory_order_relaxed)) return std::nullopt;
    PlainChildren own;
    ChildLevel level(engine);
    Keyed keyed;
    return plain_child(engine, level, content, locator, styles, regions, shared ? *shared : own, nullptr,
                       keyed);
}

}  // namespace

void set_direct_children(bool on) noexcept { g_direct_children.store(on, std::memory_order_relaxed); }

StackLayoutState::StackLayoutState(Regions r, Dir d, StyleChain s, morla_syntax::Span sp)
    : regions(r), initial(r.size), span(sp), styles(s), expand(r.expand), dir(d) {
    if (horizontal())
        regions.expand.x = false;
    else
        regions.expand.y = false;
}

void stack_push_spacing(StackLayoutState& s, Spacing spacing) {
    if (spacing.is_fr()) {
        s.fr_total = Fr(s.fr_total.get() + spacing.fr_value().get());
        s.entries.push_back({StackEntry::Kind::Fr, Abs(), spacing.fr_value(), Frame(), {}});
        return;
    }
    const lib::layout::Rel& rel = spacing.rel_value();
    const Abs base = s.horizontal() ? s.regions.size.x : s.regions.full;
    const double ratio = rel.rel.get() * base.to_raw();
    const Abs resolved =
        lib::layout::length_resolve(rel.abs, s.styles) + Abs::raw(std::isfinite(ratio) ? ratio : 0.0);
    const Abs remaining = main_of(s, s.regions.size);
    const Abs limited = std::min(resolved, remaining);
    if (!s.horizontal()) s.regions.size.y = s.regions.size.y - limited;
    s.used_main = s.used_main + limited;
    s.entries.push_back({StackEntry::Kind::Abs, resolved, Fr(), Frame(), {}});
}

SourceResult<void> stack_push_fragment(StackLayoutState& s, Fragment fragment, ResolvedAlignment align,
                                       bool owned) {
    const std::size_t n = fragment.size();
    for (std::size_t i = 0; i < n; ++i) {
        Frame& frame = fragment[i];
        if (!s.horizontal()) s.regions.size.y = s.regions.size.y - frame.height();
        s.used_main = s.used_main + main_of(s, frame.size());
        s.used_cross = std::max(s.used_cross, cross_of(s, frame.size()));
        s.entries.push_back({StackEntry::Kind::Frame, Abs(), Fr(), std::move(frame), align, owned});
        if (i + 1 < n) MORLA_TRY(stack_finish_region(s));
    }
    return {};
}

SourceResult<void> stack_finish_region(StackLayoutState& s) {
    const Size used = s.horizontal() ? Size{s.used_main, s.used_cross} : Size{s.used_cross, s.used_main};
    Size size{s.expand.x ? s.initial.x : std::min(used.x, s.initial.x),
              s.expand.y ? s.initial.y : std::min(used.y, s.initial.y)};
    const Abs initial_main = main_of(s, s.initial);
    const Abs remaining = initial_main - s.used_main;
    if (s.fr_total.get() > 0.0 && initial_main.is_finite()) {
        (s.horizontal() ? size.x : size.y) = initial_main;
        s.used_main = initial_main;
    }
    if (!size.x.is_finite() || !size.y.is_finite()) {
        return morla_utils::err(
            lib::diag::error_at_span_list(s.span, morla_utils::CompactStr("stack spacing is infinite")));
    }
    Frame out = Frame::soft(size);
    // Owned soft frames are inlined: the region's entries are counted once,
    // so that they are made room for once and hold no spare room.
    std::size_t inlined = 0;
    std::size_t count = 0;
    for (const StackEntry& e : s.entries) {
        if (e.kind != StackEntry::Kind::Frame) continue;
        const bool inline_it = e.owned && e.frame.kind() == lib::layout::frame::FrameKind::Soft;
        inlined += inline_it ? 1 : 0;
        count += inline_it ? e.frame.size_entries() : 1;
    }
    const bool any_inlined = inlined > 0;
    const Abs region_main = main_of(s, size);
    const Abs region_cross = cross_of(s, size);
    const bool reversed = is_reversed(s.dir);
    AxisAlignment ruler = reversed ? AxisAlignment::End : AxisAlignment::Start;
    Abs cursor;
    for (StackEntry& e : s.entries) {
        switch (e.kind) {
            case StackEntry::Kind::Abs:
                cursor = cursor + e.abs;
                break;
            case StackEntry::Kind::Fr: {
                const double share = remaining.to_raw() * e.fr.get() / s.fr_total.get();
                cursor = cursor + std::max(Abs(), Abs::raw(std::isfinite(share) ? share : 0.0));
                break;
            }
            case StackEntry::Kind::Frame: {
                const AxisAlignment main_align = s.horizontal() ? e.align.x : e.align.y;
                const AxisAlignment cross_align = s.horizontal() ? e.align.y : e.align.x;
                ruler = reversed ? std::min(ruler, main_align) : std::max(ruler, main_align);
                const Abs extent = main_of(s, e.frame.size());
                const Abs offset = flow::align_position(ruler, region_main - s.used_main);
                const Abs base = reversed ? s.used_main - extent - cursor : cursor;
                const Abs main = offset + base;
                const Abs cross =
                    flow::align_position(cross_align, region_cross - cross_of(s, e.frame.size()));
                const Point at = s.horizontal() ? Point{main, cross} : Point{cross, main};
                if (e.owned && e.frame.kind() == lib::layout::frame::FrameKind::Soft) {
                    out.inline_child(out.size_entries(), at, std::move(e.frame));
                } else {
                    out.push_child(at, std::move(e.frame));
                }
                // The first child may hand its block over: the room for the
                // rest is made after it.
                if (inlined > 0 && !out.is_empty() && out.size_entries() < count) {
                    out.items_make_mut().reserve(count);
                    inlined = 0;
                }
                cursor = cursor + extent;
                break;
            }
        }
    }
    s.regions.next();
    s.initial = s.regions.size;
    s.fr_total = Fr();
    s.used_main = Abs();
    s.used_cross = Abs();
    s.entries.clear();
    // Inlined entries stay one group in the region's frame: a caller that
    // keeps the region (a cache) and places it elsewhere (a page moved by
    // its margins) then copies one entry, not every item's.
    if (any_inlined && out.size_entries() > 5) {
        Frame region = Frame::soft(out.size());
        region.push_item(Point{},
                         lib::layout::frame::FrameItem(lib::layout::frame::GroupItem(std::move(out))));
        out = std::move(region);
    }
    s.finished.push_back(std::move(out));
    return {};
}

SourceResult<Fragment> stack_finish(StackLayoutState& s) {
    MORLA_TRY(stack_finish_region(s));
    return std::move(s.finished);
}

namespace {

// The child's alignment before it is fixed for the text direction.
Alignment child_alignment(const Content& child, const StyleChain& styles) {
    if (child.is<AlignElem>()) {
        const Alignment outer = el::get_from_styles<AlignElem, 0>(styles);
        const auto& own = child.as<AlignElem>().alignment;
        return own ? lib::layout::fold_alignment(*own, outer) : outer;
    }
    if (child.is<lib::foundations::content::StyledElem>()) {
        const StyleChain inner = styles.chain(child.as<lib::foundations::content::StyledElem>().styles);
        return el::get_from_styles<AlignElem, 0>(inner);
    }
    return el::get_from_styles<AlignElem, 0>(styles);
}

}  // namespace

SourceResult<Fragment> layout_stack(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions) {
    using lib::layout::stack::StackElem;
    morla_timing::TimingScope timing("layout_stack", elem.span().raw());
    const auto& e = elem.as<StackElem>();
    const std::optional<Spacing> spacing = el::get_resolved<&StackElem::spacing>(e, styles);
    const Dir dir = el::get_resolved<&StackElem::dir>(e, styles);
    StackLayoutState state(regions, dir, styles, elem.span());
    lib::introspection::locator::SiblingLocator split(locator);
    const bool horizontal = state.horizontal();
    bool after_block = false;
    PlainChildren plain;
    // The children's chain, keyed once for all of them.
    std::optional<flow::ChainKey> chain;
    std::optional<ChildLevel> level;
    InPlace in_place{false};
    for (const lib::layout::StackChild& child : e.children) {
        if (child.is_spacing()) {
            stack_push_spacing(state, child.spacing());
            after_block = false;
            continue;
        }
        const Content& c = child.content();
        if (horizontal && c.is<lib::layout::spacing::HElem>()) {
            stack_push_spacing(state, c.as<lib::layout::spacing::HElem>().amount);
            after_block = false;
            continue;
        }
        if (!horizontal && c.is<lib::layout::spacing::VElem>()) {
            stack_push_spacing(state, c.as<lib::layout::spacing::VElem>().amount);
            after_block = false;
            continue;
        }
        if (after_block && spacing) stack_push_spacing(state, *spacing);
        if (state.regions.size.y.to_raw() <= kEpsilon && state.regions.can_advance()) {
            MORLA_TRY(stack_finish_region(state));
        }
        const ResolvedAlignment align = lib::layout::alignment_resolve(child_alignment(c, styles), styles);
        const Locator child_locator = split.next(span_key(c.span()));
        // A plain child is laid out in place, as a body the stack's entry
        // covers: its own entry, keyed by its locator and regions, would
        // serve a layout of this stack here again, which the stack's serves.
        // A measured word keeps its entry (see `one_word`).
        std::optional<Fragment> direct;
        Keyed keyed = Keyed::General;
        if (g_direct_children.load(std::memory_order_relaxed) && flow::finite_where_expanded(state.regions)) {
            const platform_memo::BodyLevelScope body_level;
            if (!level) {
                level.emplace(engine);
                in_place.measured = std::holds_alternative<lib::introspection::locator::MeasureAnchor>(
                    lib::introspection::locator::locator_resolve(locator));
            }
            direct =
                plain_child(engine, *level, c, child_locator, styles, state.regions, plain, &in_place, keyed);
        }
        if (!direct && !chain) chain = flow::chain_key(styles);
        Fragment fragment;
        if (direct) {
            fragment = std::move(*direct);
        } else if (keyed == Keyed::General) {
            MORLA_TRY_ASSIGN(fragment, flow::layout_fragment_keyed(engine, c, child_locator, styles, *chain,
                                                                   state.regions, 1, {}));
        } else {
            const PlainScope scope(plain);
            MORLA_TRY_ASSIGN(fragment, flow::layout_fragment_keyed(engine, c, child_locator, styles, *chain,
                                                                   state.regions, 1, {}, &direct_child));
        }
        MORLA_TRY(stack_push_fragment(state, std::move(fragment), align));
        after_block = true;
    }
    return stack_finish(state);
}

}  // namespace morla_layout::stack
