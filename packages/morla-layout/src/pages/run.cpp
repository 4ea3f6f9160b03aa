// A page run: consecutive children on pages of one setup, with their
// headers, footers, backgrounds and foregrounds.
#include <algorithm>
#include <array>
#include <atomic>

#include "layout_hash.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/marginal.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_timing/timing.hpp"
#include "pages/pages.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::pages {

namespace lib = morla_library;
using lib::foundations::cast::ArtifactKind;
using lib::layout::Alignment;
using lib::layout::HAlignment;
using lib::layout::VAlignment;

namespace {
std::atomic<std::uint64_t> g_body_runs{0};
}  // namespace
}  // namespace morla_layout::pages

namespace morla_layout {
std::uint64_t page_run_body_runs() noexcept { return pages::g_body_runs.load(std::memory_order_relaxed); }
}  // namespace morla_layout

namespace morla_layout::pages {

namespace {

// The styles shared by all children, as page-level properties.
lib::foundations::styles::Styles root_styles(std::span<const StyledPiece> children, StyleChain initial) {
    StyleChain trunk = initial;
    if (!children.empty()) {
        std::vector<lib::foundations::styles::ContentWithChain> run;
        run.reserve(children.size());
        for (const StyledPiece& p : children) run.push_back({p.content, p.styles});
        if (auto t = lib::foundations::styles::common_style_trunk(run)) trunk = **t;
    }
    lib::foundations::styles::Styles flat = lib::foundations::styles::style_chain_flatten(trunk);
    lib::foundations::styles::Styles out;
    for (const auto& e : flat.entries()) {
        if (e.property()) out.entries_mut().push_back(lib::foundations::styles::style_clone(e));
    }
    return out;
}

Abs nan0(Abs a) { return a; }  // Abs arithmetic already turns NaN into 0

// Whether a body goes into its page as it stands, moved by the margins,
// when finalisation would move every entry into an empty page: nothing
// under the body (background, header) and the same margin on either side.
// A first page that takes tags from before the run is left to finalisation.
bool places_body(const PageSettings& s) {
    return !s.header && !s.background && (!s.two_sided || s.margin.left == s.margin.right);
}

SourceResult<RunBodies> run_body(Engine& outer, std::span<const StyledPiece> children, Locator locator,
                                 StyleChain initial, const std::function<void()>* collected) {
    g_body_runs.fetch_add(1, std::memory_order_relaxed);
    const lib::engine::Route route(outer.route, std::nullopt, 1);
    Engine engine{outer.routines, outer.world, outer.introspector, outer.sink,
                  lib::engine::TrackedRoute(route)};
    RunBodies run;
    run.styles = root_styles(children, initial);
    const StyleChain styles(run.styles, nullptr);
    run.settings = resolve_page_settings(styles);
    const PageSettings& s = run.settings;
    const Size area{nan0(s.size.x - (s.margin.left + s.margin.right)),
                    nan0(s.size.y - (s.margin.top + s.margin.bottom))};
    Regions regions;
    regions.size = area;
    regions.full = area.y;
    regions.last = area.y;
    regions.expand = {area.x.is_finite(), area.y.is_finite()};
    MORLA_TRY_ASSIGN(Fragment frames,
                     flow::flow_into_regions(engine, children, locator, styles, regions, s.columns, s.gutter,
                                             flow::FlowKind::PageFlow, collected));
    run.frames = std::move(frames);
    // Placed here, where the memo keeps them, and not when the pages are
    // finished: moving a body the memo shares would copy it. The first
    // page may take tags from before the run, which are known only then.
    if (places_body(s)) {
        for (std::size_t i = 1; i < run.frames.size(); ++i) {
            if (run.frames[i].kind() == lib::layout::frame::FrameKind::Soft)
                run.frames[i].translate(lib::layout::Point{s.margin.left, s.margin.top});
        }
    }
    return run;
}

}  // namespace

SourceResult<std::vector<LayoutedPage>> finish_page_run(Engine& outer, RunBodies run, Locator locator,
                                                        bool tags_before) {
    // The route the bodies were laid out under.
    const lib::engine::Route route(outer.route, std::nullopt, 1);
    Engine engine{outer.routines, outer.world, outer.introspector, outer.sink,
                  lib::engine::TrackedRoute(route)};
    const StyleChain styles(run.styles, nullptr);
    const PageSettings& s = run.settings;
    std::vector<Frame>& frames = run.frames;
    auto wrap = [](const std::optional<Content>& c, ArtifactKind kind) -> std::optional<Content> {
        if (!c) return std::nullopt;
        return lib::pdf::artifact_of(*c, kind);
    };
    const std::optional<Content> header = wrap(s.header, ArtifactKind::Header);
    const std::optional<Content> footer = wrap(s.footer, ArtifactKind::Footer);
    const std::optional<Content> background = wrap(s.background, ArtifactKind::Background);
    // The marginals are located in order, then laid out page by page side
    // by side, each into its own sink; the sinks join in order, up to the
    // first error, as if laid out one after another. Only the kinds the
    // run has get a slot: every page's slots are alive at once.
    const std::optional<Content>* const kinds[4] = {&header, &footer, &background, &s.foreground};
    std::array<std::uint8_t, 4> present{};
    std::size_t count = 0;
    for (std::uint8_t k = 0; k < 4; ++k)
        if (*kinds[k]) present[count++] = k;
    struct Marginal {
        Locator at;
        lib::diag::Sink sink;
        std::optional<SourceResult<Frame>> frame;
    };
    lib::introspection::locator::SiblingLocator marginals(locator);
    std::vector<Marginal> laid;
    laid.reserve(frames.size() * count);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t j = 0; j < count; ++j)
            laid.push_back(
                Marginal{marginals.next(span_key((**kinds[present[j]]).span())), {}, std::nullopt});
    }
    const Alignment centre = Alignment::both(HAlignment::Center, VAlignment::Horizon);
    parallel_for_index(frames.size(), [&](std::size_t i) {
        const Frame& inner = frames[i];
        const Size full{inner.width() + s.margin.left + s.margin.right + s.bleed.left + s.bleed.right,
                        inner.height() + s.margin.top + s.margin.bottom + s.bleed.top + s.bleed.bottom};
        const Size areas[4] = {Size{inner.width(), s.margin.top - s.header_ascent},
                               Size{inner.width(), s.margin.bottom - s.footer_descent}, full, full};
        const Alignment aligns[4] = {Alignment::vertical(VAlignment::Bottom),
                                     Alignment::vertical(VAlignment::Top), centre, centre};
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t k = present[j];
            Marginal& m = laid[i * count + j];
            Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(m.sink),
                     engine.route};
            m.frame = layout_marginal(e, m.at, styles, **kinds[k], areas[k], aligns[k]);
            // Known here, beside the others, so that the walks over the
            // finished pages skip what holds no tags or links.
            if (m.frame->is_err()) break;
            m.frame->value().holds_tags_or_links();
        }
        inner.holds_tags_or_links();
    });
    std::vector<LayoutedPage> pages;
    pages.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame& inner = frames[i];
        LayoutedPage p;
        std::optional<Frame>* const slots[4] = {&p.header, &p.footer, &p.background, &p.foreground};
        for (std::size_t j = 0; j < count; ++j) {
            Marginal& m = laid[i * count + j];
            // A page whose earlier marginal failed laid out no later one.
            if (!m.frame) break;
            engine.sink->extend(std::move(m.sink));
            if (m.frame->is_err()) return morla_utils::err(std::move(*m.frame).error());
            *slots[present[j]] = std::move(*m.frame).value();
        }
        // The first page's body placed here, on the run's thread, unless
        // tags from before the run go under it; the others were placed as
        // they were laid out (`run_body`).
        const bool first = pages.empty();
        if (!(tags_before && first) && places_body(s) &&
            inner.kind() == lib::layout::frame::FrameKind::Soft) {
            if (first) inner.translate(lib::layout::Point{s.margin.left, s.margin.top});
            p.placed = true;
        }
        p.inner = std::move(inner);
        p.fill = s.fill;
        p.numbering = s.numbering;
        p.supplement = s.supplement;
        p.margin = s.margin;
        p.bleed = s.bleed;
        p.two_sided = s.two_sided;
        p.bleed_two_sided = s.bleed_two_sided;
        p.binding = s.binding;
        pages.push_back(std::move(p));
    }
    return pages;
}

namespace {

// Long runs are hashed in slices side by side; the slices are fixed, so the
// key is the same whichever threads take them.
constexpr std::size_t kKeySlice = 256;

void hash_piece_range(morla_utils::Hasher& h, std::span<const StyledPiece> pieces) {
    for (const StyledPiece& p : pieces) {
        lib::foundations::content::content_hash(*p.content, h);
        hash_chain(h, p.chain());
    }
}

void hash_pieces(morla_utils::Hasher& h, std::span<const StyledPiece> children) {
    h.write_usize(children.size());
    if (children.size() < 2 * kKeySlice) {
        hash_piece_range(h, children);
        return;
    }
    std::vector<morla_utils::Hash128> slices((children.size() + kKeySlice - 1) / kKeySlice);
    parallel_for_index(slices.size(), [&](std::size_t i) {
        slices[i] = morla_utils::hash128_with([&](morla_utils::Hasher& s) {
            hash_piece_range(
                s,
                children.subspan(i * kKeySlice).first(std::min(kKeySlice, children.size() - i * kKeySlice)));
        });
    });
    for (const morla_utils::Hash128& slice : slices) h.write_hash(slice);
}

// A run's pieces are realised under the pass's introspector.
platform_memo::Memo<SourceResult<RunBodies>>& run_memo() {
    static platform_memo::Memo<SourceResult<RunBodies>>* const memo = [] {
        auto* m = new platform_memo::Memo<SourceResult<RunBodies>>("morla_layout::layout_page_run");
        m->keys_follow_passes();
        return m;
    }();
    return *memo;
}

}  // namespace

void drop_previous_runs() { run_memo().drop_previous_pass(); }

SourceResult<RunBodies> layout_page_run(Engine& engine, std::span<const StyledPiece> children,
                                        Locator locator, StyleChain initial,
                                        const std::function<void()>* collected) {
    morla_timing::TimingScope timing("page run");
    // A process that compiles once never asks for a run again: the pass
    // after lets the previous layout go before it realises (see
    // `drop_previous_runs`), and within a pass each run starts elsewhere.
    // The key (a hash of every piece) would be made for nothing.
    if (platform_memo::single_compile()) return run_body(engine, children, locator, initial, collected);
    platform_memo::Memo<SourceResult<RunBodies>>& memo = run_memo();
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        hash_pieces(h, children);
        hash_chain(h, initial);
        hash_locator(h, locator);
    });
    // A run is the same run from pass to pass where it starts at the same
    // place: a pass that lays it out anew lets the previous layout go.
    memo.succeed(morla_utils::hash128_with([&](morla_utils::Hasher& h) {
                     h.write_u64(morla_library::engine::routines_identity(engine.routines));
                     hash_locator(h, locator);
                 }),
                 key);
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            Engine e{engine.routines, w, i, s, r};
            return run_body(e, children, locator, initial, collected);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

}  // namespace morla_layout::pages
