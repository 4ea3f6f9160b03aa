// Flow collection: the realised children of a flow become flow children,
// with spacing resolved, paragraphs laid out into lines and blocks and
// placed elements recorded with what does not depend on the region.
#include <cmath>
#include <limits>

#include "flow/flow.hpp"
#include "inline/width_watch.hpp"
#include "layout_hash.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::diag::Diagnostic;
using lib::diag::DiagnosticList;
using lib::layout::Alignment;
using lib::layout::HAlignment;
using lib::layout::Length;
using lib::layout::Spacing;
using lib::layout::VAlignment;
using lib::layout::align::AlignElem;
using lib::layout::container::BlockElem;
using lib::layout::place::PlaceElem;
using lib::layout::spacing::VElem;
using lib::model::par::ParElem;
using morla_utils::CompactStr;

Abs resolve_length(const Length& length, StyleChain styles) {
    return lib::layout::length_resolve(length, styles);
}

// Gives the height that must fit before line i may be placed, so that grouped lines move on
// together. With five lines of 10pt, a leading of 5pt and both flags set, need(0) and need(3) are
// 25pt and the other lines ask for their own 10pt. The index i must be below the number of lines,
// since the last return indexes without a check.
Abs ParagraphLines::need(std::size_t i) const {
    const Fragment& frames = *lines;
    const std::size_t n = frames.size();
    auto h = [&](std::size_t k) { return k < n ? frames[k].height() : Abs(); };
    // With three lines and both rules on, the first pair and the last pair share the middle line,
    // so the first line has to ask for the whole paragraph. This test must come before the plain
    // orphan test, which would also match and ask for two lines.
    if (i == 0 && n == 3 && orphans && widows) return h(0) + leading + h(1) + leading + h(n - 1);
    if (i == 0 && orphans) return h(0) + leading + h(1);
    if (i >= 2 && i + 2 == n && widows) return h(n - 2) + leading + h(n - 1);
    return frames[i].height();
}

// Turns an alignment into an offset within the free space: with 100pt available, start gives 0pt,
// center 50pt and end 100pt.
Abs align_position(AxisAlignment a, Abs avail) {
    switch (a) {
        case AxisAlignment::Start:
            return Abs();
        case AxisAlignment::Center:
            return avail * 0.5;
        case AxisAlignment::End:
            return avail;
    }
    return Abs();
}

namespace {

// Builds a list of one error. An empty hint adds no hint at all, which the vertical float error in
// `place` relies on.
DiagnosticList hinted_error(morla_syntax::Span span, std::string_view message, std::string_view hint) {
    Diagnostic d = Diagnostic::error(span, CompactStr(message));
    if (!hint.empty()) d = lib::diag::diagnostic_with_hint(std::move(d), hint);
    return lib::diag::diagnostic_list_of(std::move(d));
}

// Reads the alignment from the styles alone and resolves it with the same chain, so relative sides
// such as start become fixed axis positions. Lines, blocks and the width check all go through
// here.
FixedAlign fixed_alignment(StyleChain styles) {
    const Alignment a = el::get_from_styles<AlignElem, 0>(styles);
    const lib::layout::ResolvedAlignment r = lib::layout::alignment_resolve(a, styles);
    return {r.x, r.y};
}

// What last came before a paragraph in the flow. Paragraphs and blocks change it and a column
// break sets it back to First; spacing, tags, placed elements and flushes leave it as it was, so
// two paragraphs with a placed element between them still count as consecutive.
enum class ParagraphContext : std::uint8_t { First, AfterParagraph, AfterBlock };

// A paragraph's lines as its cache entry keeps them: a hit shares them,
// and the flow's lines children point into them rather than at copies.
using SharedLines = morla_utils::Arc<const Fragment>;

// A paragraph's lines as one child, with what distribution keeps together.
void collect_lines(FlowArena& arena, std::vector<FlowChild>& out, const SharedLines& shared, Abs leading,
                   StyleChain styles) {
    const lib::text::Costs costs = lib::text::costs_from_styles(styles);
    // A cost that is not set counts as 1.0, so orphans and widows are prevented unless the styles
    // set the cost to zero or less.
    auto cost = [](const std::optional<lib::layout::Ratio>& r) { return r ? r->get() : 1.0; };
    const double orphan = cost(costs.orphan);
    const double widow = cost(costs.widow);
    // NaN would compare false with zero and silently turn the prevention off, so it stops here
    // instead.
    if (std::isnan(orphan) || std::isnan(widow)) morla_utils::panic("float is NaN");
    const std::size_t n = shared->size();
    // No lines means no arena entry and no child. The check also has to precede the indexing
    // below.
    if (n == 0) return;
    if (n > std::numeric_limits<std::uint32_t>::max()) morla_utils::panic("a paragraph of too many lines");
    const Fragment& frames = *shared;
    ParagraphLines& par =
        arena.paragraphs.emplace_back(ParagraphLines{shared, leading, fixed_alignment(styles)});
    // An orphan group needs a second line with something in it; when that line is empty, the first
    // line asks for its own height alone. The size test runs first and guards frames[1].
    par.orphans = orphan > 0 && n >= 2 && !frames[1].is_empty();
    par.widows = widow > 0 && n >= 2 && !frames[n - 2].is_empty();
    out.push_back(FlowChild::lines(par));
}

// Walks the children of one flow in order and appends to `out`. The order matters: locators are
// drawn in sequence, `par` describes what came before, and the style chain hints compare a block
// with the one before it. Blocks and placed elements are recorded in the arena and the children
// point at those records, so the arena must outlive the list and its records must not move.
struct Collector {
    Engine& engine;
    FlowArena& arena;
    lib::introspection::locator::SiblingLocator locator;
    // The size that paragraphs are laid out against. Together with `expand` it is part of the
    // paragraph cache key.
    Size base;
    bool expand;
    // Room for every child is made before collecting (see
    // `collect_flow_children`): a long run's list is made once, not doubled.
    std::vector<FlowChild> out;
    ParagraphContext par = ParagraphContext::First;
    // The flow's own style chain and its key. A null key makes `hint_chain` skip the comparison
    // with it.
    KnownChain known;

    // The parent of the last block's chain, its key once two blocks share
    // it, and the first of them until then.
    std::optional<StyleChain> parent;
    const ChainKey* parent_key = nullptr;
    BlockRecord* unshared = nullptr;

    // A block's chain mostly is the flow's or a few links on top of it;
    // else blocks one after another mostly share all but their newest link.
    void hint_chain(BlockRecord& r, const StyleChain& styles) {
        // Climbs from the block's chain towards the root, looking for the flow's chain within
        // kChainLinksOn links. A block with one style link of its own on top of the flow's chain
        // matches at the second step and stores 1; a block with exactly the flow's chain stores 0.
        if (known.key) {
            const StyleChain* link = &styles;
            for (std::uint8_t above = 0; link && above <= kChainLinksOn; ++above, link = link->parent) {
                if (*link == known.chain) {
                    r.flow_chain = known.key;
                    r.chain_on = above;
                    return;
                }
            }
        }
        // A chain with no parent has nothing to share, so the record stays without a hint and the
        // remembered parent is kept.
        if (!styles.parent) return;
        // The first block with a new parent is only remembered, because a key that no second block
        // would use is not worth computing. Its record must stay where it is, as the next block
        // may still write to it.
        if (!parent || !(*styles.parent == *parent)) {
            parent = *styles.parent;
            parent_key = nullptr;
            unshared = &r;
            return;
        }
        // The second block with the same parent pays for the key and fills in the first one as
        // well. Of three blocks in a row with one parent, the first waits, the second computes the
        // key for both and the third just reuses it.
        if (!parent_key) {
            parent_key = &arena.chain_keys.emplace_back(chain_key(*parent));
            unshared->flow_chain = parent_key;
            unshared->chain_on = 1;
        }
        r.flow_chain = parent_key;
        r.chain_on = 1;
    }

    // Paragraphs, blocks and placed elements draw from this one sequence in child order. Calling
    // it an extra time, or in another order, could change the locators of later siblings.
    Locator next(morla_syntax::Span span) { return locator.next(span_key(span)); }

    void lines(const SharedLines& shared, Abs leading, StyleChain styles) {
        collect_lines(arena, out, shared, leading, styles);
    }

    // Adds one spacing child. The two kinds take separate weaknesses because blocks rank them
    // differently: 3 for relative and 2 for fractional, where explicit spacing passes the same
    // value for both.
    void spacing(const Spacing& s, StyleChain styles, std::uint8_t rel_weakness, std::uint8_t fr_weakness) {
        if (s.is_fr()) {
            out.push_back(FlowChild::fr(s.fr_value().get(), fr_weakness));
        } else {
            // The ratio stays unresolved because the region is not known yet; the absolute part,
            // with its em share, depends on the styles alone and is fixed here.
            out.push_back(FlowChild::rel(s.rel_value().rel.get(), resolve_length(s.rel_value().abs, styles),
                                         rel_weakness));
        }
    }

    SourceResult<void> paragraph(const Content& c, StyleChain styles) {
        const ParElem& par_elem = c.as<ParElem>();
        const Locator loc = next(c.span());
        // Must run before `par` changes, since the layout and its cache key read the situation
        // from it. A failure returns here with nothing added to `out`.
        MORLA_TRY_ASSIGN(SharedLines lines, paragraph_lines(par_elem, loc, styles));
        const Abs spacing = resolve_length(el::get_resolved<&ParElem::spacing>(par_elem, styles), styles);
        const Abs leading = resolve_length(el::get_resolved<&ParElem::leading>(par_elem, styles), styles);
        // The same spacing goes on both sides, so two paragraphs in a row leave two spacings of
        // weakness 4 next to each other. It is added even when the paragraph has no lines.
        out.push_back(FlowChild::rel(0.0, spacing, 4));
        this->lines(lines, leading, styles);
        out.push_back(FlowChild::rel(0.0, spacing, 4));
        par = ParagraphContext::AfterParagraph;
        return {};
    }

    // The paragraph's lines, cached process-wide on the paragraph, its
    // styles, its place and the room, while the tracked inputs answer as
    // before: a later pass of the compile loop lays out again only the
    // paragraphs whose reads changed.
    // What the paragraph layout knows of the paragraph's neighbours.
    inline_layout::ParSituation situation() const {
        switch (par) {
            case ParagraphContext::First:
                return inline_layout::ParSituation::First;
            case ParagraphContext::AfterParagraph:
                return inline_layout::ParSituation::Consecutive;
            case ParagraphContext::AfterBlock:
                break;
        }
        return inline_layout::ParSituation::Other;
    }

    SourceResult<SharedLines> paragraph_lines(const ParElem& par_elem, const Locator& loc,
                                              StyleChain styles) {
        // Allocated once and never deleted, so no destructor runs on it at exit. The stored type
        // is the whole result, so a failed layout is a value here just like laid out lines.
        static platform_memo::Memo<SourceResult<SharedLines>>& memo =
            *new platform_memo::Memo<SourceResult<SharedLines>>("morla_layout::flow::paragraph");
        const inline_layout::ParBase par_base = inline_layout::par_base_of(par_elem, styles);
        // The key has to cover what the closure below reads without tracking: the routines, body,
        // styles, locator, base size, expand flag, paragraph settings and situation. An input
        // added to the layout must be added here too, or a hit could return lines laid out for
        // other conditions.
        const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_u64(morla_library::engine::routines_identity(engine.routines));
            lib::foundations::content::content_hash(par_elem.body, h);
            hash_chain(h, styles);
            hash_locator(h, loc);
            base.x.hash_into(h);
            base.y.hash_into(h);
            h.write_bool(expand);
            // The element's own settings are read with the chain's; the
            // body's hash leaves them out.
            h.write_bool(par_base.justify);
            // Shifted by one so that an unset value, written as 0, differs from the enumerator
            // whose value is 0. The same is done for `all` below.
            h.write_u8(par_base.linebreaks ? static_cast<std::uint8_t>(*par_base.linebreaks) + 1 : 0);
            const auto& fli = par_base.first_line_indent;
            // The flag is written before the amount so that an unset indent and an indent of zero
            // hash differently.
            h.write_bool(fli.amount.has_value());
            if (fli.amount) {
                h.write_f64(fli.amount->abs.to_raw());
                h.write_f64(fli.amount->em.get());
            }
            h.write_u8(fli.all ? static_cast<std::uint8_t>(*fli.all) + 1 : 0);
            h.write_f64(par_base.hanging_indent.to_raw());
            // The same paragraph may be laid out differently as the first in a flow than after
            // another paragraph, so each situation gets its own entry.
            h.write_u8(static_cast<std::uint8_t>(situation()));
        });
        return memo.call(
            key,
            [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                const lib::engine::TrackedSink& s,
                const lib::engine::TrackedRoute& r) -> SourceResult<SharedLines> {
                // The inner engine uses the tracked handles given to the closure, not those of the
                // outer engine, so that what the layout reads is recorded for this entry. Reading
                // through `engine` here would bypass that and could leave stale lines in the
                // cache.
                Engine inner_engine{engine.routines, w, i, s, r};
                // The body is realised as inline material into arenas that
                // live as long as the layout of its lines.
                lib::realize::RealizeArenas ra;
                // Numbers the material inside the paragraph under the paragraph's own locator,
                // apart from the flow's siblings.
                lib::introspection::locator::SiblingLocator inner(loc);
                const auto realize = inner_engine.routines_ref().realize;
                if (!realize) morla_utils::panic("no realisation routine is installed");
                MORLA_TRY_ASSIGN(std::vector<StyledPiece> pieces,
                                 realize(lib::realize::RealizeMode::paragraph(), inner_engine, inner, ra,
                                         par_elem.body, styles));
                // The pieces were realised into `ra`, so the layout has to finish inside this
                // closure; only the resulting frames leave it.
                MORLA_TRY_ASSIGN(Fragment laid,
                                 inline_layout::layout_inline(inner_engine, pieces, loc, styles, base.x,
                                                              base.y, expand, situation(), par_base));
                return SharedLines(morla_utils::make_arc<const Fragment>(std::move(laid)));
            },
            engine.world, engine.introspector, engine.sink, engine.route);
    }

    // Records a block with its spacing but does not lay it out, since its size depends on the
    // region. The order in the list is space above, block, space below.
    void block(const Content& c, const StyleChain& styles, bool alone) {
        const BlockElem& b = c.as<BlockElem>();
        const Locator loc = next(c.span());
        const FixedAlign align = fixed_alignment(styles);
        const bool sticky = el::get_resolved<&BlockElem::sticky>(b, styles);
        const bool breakable = el::get_resolved<&BlockElem::breakable>(b, styles);
        const lib::layout::Sizing height = el::get_resolved<&BlockElem::height>(b, styles);
        std::optional<Abs> par_spacing;
        // Automatic spacing takes the paragraph spacing with weakness 4, as paragraphs do, and
        // resolves it at most once for both sides. Explicit spacing keeps its own amount: 20% +
        // 3pt is added as relative with weakness 3, and 1fr as fractional with weakness 2.
        auto around = [&](const lib::foundations::smart::Smart<Spacing>& s) {
            if (s.is_auto()) {
                if (!par_spacing)
                    par_spacing = resolve_length(el::get_from_styles<ParElem, 1>(styles), styles);
                out.push_back(FlowChild::rel(0.0, *par_spacing, 4));
            } else {
                spacing(s.get(), styles, 3, 2);
            }
        };
        around(el::get_resolved<&BlockElem::above>(b, styles));
        // A fractional height makes the block unbreakable even if its breakable setting is on,
        // because its height is a share of the space that is left.
        const bool fractional = height.kind() == lib::layout::Sizing::Kind::Fr;
        if (!fractional && breakable) {
            BreakableBlock& r = arena.breakables.emplace_back(c, styles, loc, align, sticky, alone);
            hint_chain(r, styles);
            out.push_back({FlowChild::Kind::Breakable, 0, 0.0, {}, &r});
        } else {
            UnbreakableBlock& r = arena.unbreakables.emplace_back(c, styles, loc, align, sticky, alone);
            // Set just for fractional heights; a block that is unbreakable by its own setting
            // keeps the record's default.
            if (fractional) r.fr = height.fr_value().get();
            hint_chain(r, styles);
            out.push_back({FlowChild::Kind::Unbreakable, 0, 0.0, {}, &r});
        }
        around(el::get_resolved<&BlockElem::below>(b, styles));
        par = ParagraphContext::AfterBlock;
    }

    // Validates a placed element and records it. The entry is created first and filled in place,
    // so each rejection takes it off the arena again before returning the error.
    SourceResult<void> place(const Content& c, StyleChain styles) {
        const PlaceElem& p = c.as<PlaceElem>();
        const auto alignment = el::get_resolved<&PlaceElem::alignment>(p, styles);
        const bool parent = el::get_resolved<&PlaceElem::scope_>(p, styles) ==
                            lib::foundations::enums::PlacementScope::Parent;
        const bool floating = el::get_resolved<&PlaceElem::float_>(p, styles);
        PlacedEntry& e = arena.placed.emplace_back();
        // Automatic alignment centres the element horizontally and leaves the vertical side open,
        // which is accepted for floating elements alone.
        if (alignment.is_auto()) {
            e.x = AxisAlignment::Center;
            e.v = PlacedV::Auto;
        } else {
            const Alignment a = alignment.get();
            e.alignment = a;
            // A missing horizontal part counts as start and is then resolved against the text
            // direction.
            e.x = lib::text::text_dir_resolve(a.x().value_or(HAlignment::Start), styles);
            // A missing vertical part is kept apart from top: it is valid for an element that does
            // not float, as in `place(right)`, but an error for one that does.
            if (!a.y()) {
                e.v = PlacedV::None;
            } else {
                switch (*a.y()) {
                    case VAlignment::Top:
                        e.v = PlacedV::Top;
                        break;
                    case VAlignment::Horizon:
                        e.v = PlacedV::Horizon;
                        break;
                    case VAlignment::Bottom:
                        e.v = PlacedV::Bottom;
                        break;
                }
            }
        }
        constexpr std::string_view kFloatHint =
            "you can enable floating placement with `place(float: true, ..)`";
        // Elements that do not float need a definite alignment and the column scope. Floating ones
        // must go to the top, the bottom or be automatic, so horizon and a missing vertical part
        // are refused.
        if (!floating) {
            if (e.v == PlacedV::Auto) {
                arena.placed.pop_back();
                return morla_utils::err(hinted_error(
                    c.span(), "automatic positioning is only available for floating placement", kFloatHint));
            }
            if (parent) {
                arena.placed.pop_back();
                return morla_utils::err(hinted_error(
                    c.span(), "parent-scoped positioning is currently only available for floating placement",
                    kFloatHint));
            }
        } else if (e.v == PlacedV::Horizon || e.v == PlacedV::None) {
            arena.placed.pop_back();
            return morla_utils::err(
                hinted_error(c.span(), "vertical floating placement must be `auto`, `top`, or `bottom`", ""));
        }
        // Drawn after the checks, so a rejected element uses up no locator.
        e.locator = next(c.span());
        e.clearance = resolve_length(el::get_resolved<&PlaceElem::clearance>(p, styles), styles);
        const lib::layout::Rel dx = el::get_resolved<&PlaceElem::dx>(p, styles);
        const lib::layout::Rel dy = el::get_resolved<&PlaceElem::dy>(p, styles);
        // Offsets are split like spacing: the ratios wait for the region, while the absolute parts
        // are resolved with the styles now.
        e.dx_ratio = dx.rel.get();
        e.dx = resolve_length(dx.abs, styles);
        e.dy_ratio = dy.rel.get();
        e.dy = resolve_length(dy.abs, styles);
        e.elem = c;
        e.styles = styles;
        e.parent_scope = parent;
        e.float_ = floating;
        out.push_back({FlowChild::Kind::Placed, 0, 0.0, {}, &e});
        return {};
    }

    // Sends one piece to its handler by element type. The type decides how many children it adds,
    // and the reservations in `collect_flow_children` count on no more than three for a paragraph
    // or block and one for anything else.
    SourceResult<void> child(const StyledPiece& piece, bool alone, FlowKind kind) {
        const Content& c = *piece.content;
        const StyleChain& styles = piece.chain();
        if (const auto* t = c.to_packed<lib::introspection::tag::TagElem>()) {
            // The child points at the tag inside the element, so the realised content has to stay
            // alive as long as the list.
            out.push_back({FlowChild::Kind::Tag, 0, 0.0, {}, &t->shared});
        } else if (const auto* r = c.to_packed<lib::introspection::tag::TagRunElem>()) {
            // A run of one tag becomes a plain tag child, and an empty run adds nothing, which
            // agrees with the counting before the reservation.
            if (r->tags.size() == 1) {
                out.push_back({FlowChild::Kind::Tag, 0, 0.0, {}, &r->tags.front()});
            } else if (!r->tags.empty()) {
                out.push_back({FlowChild::Kind::TagRun, 0, 0.0, {}, &r->tags});
            }
        } else if (const auto* v = c.to_packed<VElem>()) {
            const bool weak = el::get_resolved<&VElem::weak>(*v, styles);
            // Weak spacing gets weakness 1 and ordinary spacing 0, whether it is relative or
            // fractional.
            spacing(v->amount, styles, weak ? 1 : 0, weak ? 1 : 0);
        } else if (c.is<ParElem>()) {
            MORLA_TRY(paragraph(c, styles));
        } else if (c.is<BlockElem>()) {
            block(c, styles, alone);
        } else if (c.is<PlaceElem>()) {
            MORLA_TRY(place(c, styles));
        } else if (c.is<lib::layout::place::FlushElem>()) {
            out.push_back({FlowChild::Kind::Flush, 0, 0.0, {}, nullptr});
        } else if (const auto* cb = c.to_packed<lib::layout::ColbreakElem>()) {
            const bool weak = el::get_resolved<&lib::layout::ColbreakElem::weak>(*cb, styles);
            out.push_back({FlowChild::Kind::ColumnBreak, static_cast<std::uint8_t>(weak), 0.0, {}, nullptr});
            // A paragraph after a column break is treated as the first of its flow again.
            par = ParagraphContext::First;
        } else if (c.is<lib::layout::PagebreakElem>()) {
            return morla_utils::err(hinted_error(c.span(), "pagebreaks are not allowed inside of containers",
                                                 "try using a `#colbreak()` instead"));
        } else {
            (void)kind;
            // An element with no place in the flow costs a warning rather than an error: it adds
            // no child and collection goes on.
            lib::engine::engine_push_warning(
                engine,
                Diagnostic::warning(c.span(),
                                    lib::diag::concat({c.elem().name, " was ignored during paged export"})));
        }
        return {};
    }
};

}  // namespace

namespace {

// An unset side counts as fixed, and so does a purely absolute one; a nonzero ratio makes the side
// depend on the region.
bool relative(const std::optional<lib::layout::Rel>& r) { return r && r->rel.get() != 0.0; }

// Whether a flow child places the same at any width at least as wide as it
// is: a tag, or the cell's inset, a padding by fixed amounts in a plain
// start-aligned block, once; what the padding holds reports itself.
bool reads_no_width(const StyledPiece& piece, inline_layout::WidthWatch& watch) {
    const Content& c = *piece.content;
    if (lib::introspection::tag::is_tag_content(c)) return true;
    const auto* b = c.to_packed<BlockElem>();
    if (!b || !watch.inset_pad) return false;
    // Used up before the remaining checks, so a block that fails them also spends the one
    // allowance and later blocks are refused at once.
    watch.inset_pad = false;
    const StyleChain& styles = piece.chain();
    const std::optional<lib::layout::BlockBody> body = el::get_resolved<&BlockElem::body>(*b, styles);
    if (!body || body->kind() == lib::layout::BlockBody::Kind::Content) return false;
    const auto* pad = body->content().to_packed<lib::layout::pad::PadElem>();
    if (!pad || relative(pad->left) || relative(pad->top) || relative(pad->right) || relative(pad->bottom))
        return false;
    const lib::layout::RelSides inset = el::get_resolved<&BlockElem::inset>(*b, styles);
    // An unset inset counts as zero. A ratio on one side is enough to refuse, since it would grow
    // with the width.
    for (const auto* side : {&inset.left, &inset.top, &inset.right, &inset.bottom}) {
        if (side->value_or(lib::layout::Rel()).rel.get() != 0.0) return false;
    }
    // Alignment matters because a 40pt block sits at 0pt in both a 100pt and a 200pt region when
    // start-aligned, but at 30pt and 80pt when centred.
    return el::get_resolved<&BlockElem::width>(*b, styles).is_auto() &&
           el::get_resolved<&BlockElem::height>(*b, styles).is_auto() &&
           !el::get_resolved<&BlockElem::clip>(*b, styles) &&
           fixed_alignment(styles).x == lib::layout::AxisAlignment::Start;
}

}  // namespace

// Adds lines that were laid out outside the paragraph cache. They are wrapped in a shared pointer
// so that they take the same path as cached ones, and no spacing is put around them.
void collect_run_lines(FlowArena& arena, std::vector<FlowChild>& out, Fragment lines, StyleChain shared) {
    // The leading goes between lines: one line has none to resolve.
    const Abs leading =
        lines.size() >= 2 ? resolve_length(el::get_from_styles<ParElem, 0>(shared), shared) : Abs();
    collect_lines(arena, out, morla_utils::make_arc<const Fragment>(std::move(lines)), leading, shared);
}

// Turns realised pieces into the flow's children. An inline run becomes a single set of lines
// between its outer tags; other kinds are collected piece by piece. The first error ends
// collection and the partial list is dropped, though records already made stay in the arena.
SourceResult<std::vector<FlowChild>> collect_flow_children(Engine& engine, FlowArena& arena,
                                                           std::span<const StyledPiece> children,
                                                           Locator locator, Size base, bool expand,
                                                           FlowKind kind, KnownChain known) {
    morla_timing::TimingScope scope("collect");
    Collector col{engine,
                  arena,
                  lib::introspection::locator::SiblingLocator(locator),
                  base,
                  expand,
                  {},
                  ParagraphContext::First,
                  known,
                  std::nullopt,
                  nullptr,
                  nullptr};
    if (kind != FlowKind::InlineRun) {
        if (inline_layout::WidthWatch* watch = inline_layout::width_watch()) {
            // Once one piece depends on the width the result stays false, and the short circuit
            // leaves the later pieces unexamined.
            for (const StyledPiece& piece : children)
                watch->fixed = watch->fixed && reads_no_width(piece, *watch);
        }
    } else {
        // Trims tags from both ends of the run but keeps those in between. For tag, text, tag,
        // text, tag this gives first = 1 and last = 4, so the middle three pieces are laid out
        // together. If the pieces are nothing but tags, first equals last and no lines are made.
        std::size_t first = 0;
        while (first < children.size() && lib::introspection::tag::is_tag_content(*children[first].content))
            ++first;
        std::size_t last = children.size();
        while (last > first && lib::introspection::tag::is_tag_content(*children[last - 1].content)) --last;
        std::vector<lib::foundations::styles::ContentWithChain> run;
        run.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) run.push_back({children[i].content, children[i].styles});
        const auto trunk = lib::foundations::styles::common_style_trunk(run);
        // The lines as a whole take the styles that the pieces have in common, for leading,
        // alignment and costs; without a common trunk an empty chain is used.
        const StyleChain shared = trunk ? **trunk : StyleChain();
        // The tags around a run and its lines: a tag piece is one child,
        // whatever it holds, and the lines one.
        std::size_t tags = 0;
        const auto count = [&](std::size_t i) {
            tags += lib::introspection::tag::content_tags(*children[i].content).empty() ? 0 : 1;
        };
        for (std::size_t i = 0; i < first; ++i) count(i);
        for (std::size_t i = last; i < children.size(); ++i) count(i);
        col.out.reserve(tags + (first < last ? 1 : 0));
        for (std::size_t i = 0; i < first; ++i) MORLA_TRY(col.child(children[i], false, kind));
        if (first < last) {
            MORLA_TRY_ASSIGN(Fragment lines,
                             inline_layout::layout_paragraph(engine, children.subspan(first, last - first),
                                                             locator, shared, base.x, base.y, expand));
            collect_run_lines(arena, col.out, std::move(lines), shared);
        }
        // The trailing tags follow the lines, so the list keeps the document order.
        for (std::size_t i = last; i < children.size(); ++i) MORLA_TRY(col.child(children[i], false, kind));
        return std::move(col.out);
    }
    // A paragraph or a block becomes at most three children: itself and
    // spacing around it; a tag piece one, however many tags it holds (a
    // long list leaves tens of thousands after it, in one run); any other
    // piece at most one.
    std::size_t tag_pieces = 0;
    for (const StyledPiece& piece : children)
        tag_pieces += lib::introspection::tag::content_tags(*piece.content).empty() ? 0 : 1;
    // An upper bound: ten pieces of which four hold tags reserve 4 + 3 * 6 = 22 places. Spacing,
    // placed elements and breaks use fewer than the three counted for them.
    col.out.reserve(tag_pieces + 3 * (children.size() - tag_pieces));
    // Tag pieces count too, so a block with just a tag beside it is not alone.
    const bool alone = children.size() == 1;
    for (const StyledPiece& piece : children) MORLA_TRY(col.child(piece, alone, kind));
    return std::move(col.out);
}

}  // namespace morla_layout::flow
