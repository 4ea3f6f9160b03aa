// A page run: consecutive children on pages of one setup, with their
// headers, footers, backgrounds and foregrounds.
#include <algorithm>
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
        for (const StyledPiece& p : children) run.push_back({p.content, &p.styles});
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

SourceResult<std::vector<LayoutedPage>> run_body(Engine& outer, std::span<const StyledPiece> children,
                                                 Locator locator, StyleChain initial, bool tags_before) {
    g_body_runs.fetch_add(1, std::memory_order_relaxed);
    const lib::engine::Route route(outer.route, std::nullopt, 1);
    Engine engine{outer.routines, outer.world, outer.introspector, outer.sink,
                  lib::engine::TrackedRoute(route)};
    const lib::foundations::styles::Styles page_styles = root_styles(children, initial);
    const StyleChain styles(page_styles, nullptr);
    const PageSettings s = resolve_page_settings(styles);
    const Size area{nan0(s.size.x - (s.margin.left + s.margin.right)),
                    nan0(s.size.y - (s.margin.top + s.margin.bottom))};
    Regions regions;
    regions.size = area;
    regions.full = area.y;
    regions.last = area.y;
    regions.expand = {area.x.is_finite(), area.y.is_finite()};
    MORLA_TRY_ASSIGN(Fragment frames, flow::flow_into_regions(engine, children, locator, styles, regions,
                                                              s.columns, s.gutter, flow::FlowKind::PageFlow));
    auto wrap = [](const std::optional<Content>& c, ArtifactKind kind) -> std::optional<Content> {
        if (!c) return std::nullopt;
        return lib::pdf::artifact_of(*c, kind);
    };
    const std::optional<Content> header = wrap(s.header, ArtifactKind::Header);
    const std::optional<Content> footer = wrap(s.footer, ArtifactKind::Footer);
    const std::optional<Content> background = wrap(s.background, ArtifactKind::Background);
    lib::introspection::locator::SiblingLocator marginals(locator);
    std::vector<LayoutedPage> pages;
    pages.reserve(frames.size());
    const Alignment centre = Alignment::both(HAlignment::Center, VAlignment::Horizon);
    for (Frame& inner : frames) {
        LayoutedPage p;
        const Size full{inner.width() + s.margin.left + s.margin.right + s.bleed.left + s.bleed.right,
                        inner.height() + s.margin.top + s.margin.bottom + s.bleed.top + s.bleed.bottom};
        MORLA_TRY_ASSIGN(p.header, layout_marginal(engine, marginals, styles, header,
                                                   Size{inner.width(), s.margin.top - s.header_ascent},
                                                   Alignment::vertical(VAlignment::Bottom)));
        MORLA_TRY_ASSIGN(p.footer, layout_marginal(engine, marginals, styles, footer,
                                                   Size{inner.width(), s.margin.bottom - s.footer_descent},
                                                   Alignment::vertical(VAlignment::Top)));
        MORLA_TRY_ASSIGN(p.background, layout_marginal(engine, marginals, styles, background, full, centre));
        MORLA_TRY_ASSIGN(p.foreground,
                         layout_marginal(engine, marginals, styles, s.foreground, full, centre));
        // Placed here, on the run's thread, when finalisation would move
        // every entry into an empty page: nothing under the body (tags,
        // background, header) and the same margin on either side.
        const bool takes_tags = tags_before && pages.empty();
        if (!takes_tags && !p.header && !p.background &&
            inner.kind() == lib::layout::frame::FrameKind::Soft &&
            (!s.two_sided || s.margin.left == s.margin.right)) {
            inner.translate(lib::layout::Point{s.margin.left, s.margin.top});
            p.placed = true;
        }
        p.inner = std::move(inner);
        // Known here, on the run's own thread, so that the walks over the
        // finished pages skip what holds no tags or links.
        p.inner.holds_tags_or_links();
        for (const std::optional<Frame>* f : {&p.header, &p.footer, &p.background, &p.foreground}) {
            if (*f) (*f)->holds_tags_or_links();
        }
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

}  // namespace

namespace {

// Long runs are hashed in slices side by side; the slices are fixed, so the
// key is the same whichever threads take them.
constexpr std::size_t kKeySlice = 256;

void hash_piece_range(morla_utils::Hasher& h, std::span<const StyledPiece> pieces) {
    for (const StyledPiece& p : pieces) {
        lib::foundations::content::content_hash(*p.content, h);
        hash_chain(h, p.styles);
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

}  // namespace

SourceResult<std::vector<LayoutedPage>> layout_page_run(Engine& engine, std::span<const StyledPiece> children,
                                                        Locator locator, StyleChain initial,
                                                        bool tags_before) {
    morla_timing::TimingScope timing("page run");
    static platform_memo::Memo<SourceResult<std::vector<LayoutedPage>>>& memo =
        *new platform_memo::Memo<SourceResult<std::vector<LayoutedPage>>>("morla_layout::layout_page_run");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(reinterpret_cast<std::uintptr_t>(engine.routines));
        hash_pieces(h, children);
        hash_chain(h, initial);
        hash_locator(h, locator);
        h.write_bool(tags_before);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            Engine e{engine.routines, w, i, s, r};
            return run_body(e, children, locator, initial, tags_before);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

}  // namespace morla_layout::pages
