// Cells of plain text laid out without their realisation: the inset, the
// alignment and the line (or the lines, as the flow composes them), placed
// as the cell's show rule, the padding's block and the two flows around
// them would place them.
#include <atomic>
#include <cmath>
#include <span>
#include <vector>

#include "flow/flow.hpp"
#include "inline/width_watch.hpp"
#include "layout_hash.hpp"
#include "layouter.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_layout/link_hidden.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "pad/pad.hpp"
#include "platform_memo/memo.hpp"
#include "rules/grid.hpp"

namespace morla_layout::grid {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
namespace fs = lib::foundations::styles;
using lib::layout::container::BlockElem;
using lib::layout::grid::GridCell;
using lib::model::table::TableCell;

namespace {

using pad::grow;
using pad::shrink;
using pad::Side;

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_direct_cells{true};
std::atomic<bool> g_unkept_texts{true};

bool unkept_texts() noexcept { return g_unkept_texts.load(std::memory_order_relaxed); }

double nan_to_zero(double v) noexcept { return v != v ? 0.0 : v; }

template <auto Field>
std::uint8_t field_of() {
    return static_cast<std::uint8_t>(el::field_index_of<BlockElem, Field>());
}

// Whether the rules are the paged ones of cells and padding, and nothing
// the direct path meets has a rule of its own.
bool native_rules_known(const lib::native_rules::NativeRuleMap& map) {
    using lib::foundations::target::Target;
    auto rule = [&](const fc::ElementRecord& e, Target t) {
        const lib::native_rules::NativeShowRule* r = map.get(e, t);
        return r ? r->rule : nullptr;
    };
    bool ok = rule(fc::element_of<TableCell>(), Target::Paged) == &rules::table_cell_rule &&
              rule(fc::element_of<GridCell>(), Target::Paged) == &rules::grid_cell_rule &&
              rule(fc::element_of<lib::layout::pad::PadElem>(), Target::Paged) != nullptr &&
              rule(fc::element_of<lib::model::strong::StrongElem>(), Target::Paged) != nullptr &&
              rule(fc::element_of<lib::model::emph::EmphElem>(), Target::Paged) != nullptr;
    for (const auto& entry : map.entries()) {
        const fc::ElementRecord* e = entry.elem;
        if (e == &fc::element_of<lib::text::TextElem>() || e == &fc::element_of<lib::text::SpaceElem>() ||
            e == &fc::element_of<fc::SequenceElem>() || e == &fc::element_of<fc::StyledElem>() ||
            e == &fc::element_of<BlockElem>())
            ok = false;
        // Only the paged rules apply: another target's rule for a cell would
        // make the outcome depend on the target. The HTML target's never do
        // here: its documents are not laid out.
        if ((e == &fc::element_of<TableCell>() || e == &fc::element_of<GridCell>() ||
             e == &fc::element_of<lib::layout::pad::PadElem>() ||
             e == &fc::element_of<lib::model::strong::StrongElem>() ||
             e == &fc::element_of<lib::model::emph::EmphElem>()) &&
            entry.target == Target::Bundle)
            ok = false;
    }
    return ok;
}

// An element the direct path goes through, whose rules it does not apply.
bool met(const fc::ElementRecord* e) {
    return e == &fc::element_of<lib::text::TextElem>() || e == &fc::element_of<lib::text::SpaceElem>() ||
           e == &fc::element_of<lib::layout::pad::PadElem>() || e == &fc::element_of<BlockElem>() ||
           e == &fc::element_of<lib::model::par::ParElem>() || e == &fc::element_of<fc::SequenceElem>() ||
           e == &fc::element_of<fc::StyledElem>() || e == &fc::element_of<lib::model::strong::StrongElem>() ||
           e == &fc::element_of<lib::model::emph::EmphElem>();
}

// Properties that would make the padding's block do more than the direct
// path: its own look beyond its spacing around, which a lone block drops.
// In styles a show-set rule adds, a page or document property too: there
// realisation breaks the page.
bool plain_property(const fs::StyleEntry& entry, bool added) {
    const fs::Property* p = entry.property();
    if (!p) return false;
    if (added && (p->elem == &fc::element_of<lib::layout::PageElem>() ||
                  p->elem == &fc::element_of<lib::model::document::DocumentElem>()))
        return false;
    if (p->elem != &fc::element_of<BlockElem>()) return true;
    return p->field == field_of<&BlockElem::above>() || p->field == field_of<&BlockElem::below>();
}

// What of the chain's rules can touch cells of `elem` or what they show:
// into `steps`, in the order realisation applies them, the show-set rules
// on the element, and into `regexes` the regex rules that may not match the
// text; false when any other rule could, or a rule on the element with no
// filter does more than set styles.
bool chain_show_sets(const fc::ElementRecord& elem, const StyleChain& chain,
                     std::vector<DirectChainCache::ShowSet>& steps,
                     std::vector<const lib::foundations::str::Regex*>& regexes) {
    namespace sl = lib::foundations::selector;
    for (const StyleChain* link = &chain; link; link = link->parent) {
        for (std::size_t i = link->len; i-- > 0;) {
            const fs::StyleEntry& e = link->entries[i];
            if (e.property()) {
                if (!plain_property(e, false)) return false;
                continue;
            }
            const fs::Recipe* recipe = e.recipe();
            const flow::DirectRule rule = flow::direct_rule(recipe);
            if (rule.kind == flow::DirectRule::Kind::Passes) continue;
            if (rule.kind == flow::DirectRule::Kind::Regex) {
                regexes.push_back(rule.regex);
                continue;
            }
            if (rule.kind == flow::DirectRule::Kind::Unknown) return false;
            const sl::ElemSelector* by_elem = rule.element;
            const sl::Selector* sel = rule.selector;
            if (met(by_elem->elem)) return false;
            if (by_elem->elem != &elem) continue;
            // A rule that does more than set plain styles stops the cells it
            // applies to: all of them, or those its filter matches.
            const auto* set = std::get_if<fs::RecipeStyles>(&recipe->transform);
            bool plain = set != nullptr;
            for (std::size_t k = 0; plain && k < set->get().entries().size(); ++k)
                plain = plain_property(set->get().entries()[k], true);
            if (!by_elem->has_filters && !plain) return false;
            steps.push_back({by_elem->has_filters ? sel : nullptr, plain ? &set->get() : nullptr});
        }
    }
    return true;
}

// The show-set styles realisation gives the cell, in its order, from the
// chain's rules on its element; false where a rule that does more applies.
bool cell_show_set(const Content& cell, const StyleChain& chain,
                   std::span<const DirectChainCache::ShowSet> steps, fs::Styles& map) {
    for (const DirectChainCache::ShowSet& step : steps) {
        if (step.filtered && !lib::foundations::selector::selector_matches(*step.filtered, cell, &chain))
            continue;
        if (!step.styles) return false;
        fs::styles_append(map, *step.styles);
    }
    return true;
}

// Whether the text is one short word of printable ASCII without a hyphen or
// a slash: it stays one line however wide its column, so that a measure
// for the column's width keeps its frame for the row (a guess that only
// decides what is cached).
bool one_short_word(std::span<const flow::StyledPiece> pieces) {
    std::size_t length = 0;
    for (const flow::StyledPiece& p : pieces) {
        const auto* t = p.content->to_packed<lib::text::TextElem>();
        if (!t) return false;
        for (const char c : t->text.view()) {
            if (c <= ' ' || c > '~' || c == '-' || c == '/') return false;
        }
        length += t->text.view().size();
    }
    return length <= 24;
}

bool paged_target(const StyleChain& chain) {
    using lib::foundations::target::Target;
    const auto* target = fs::style_chain_get<Target>(chain, fc::element_of<fc::TargetElem>(), 0);
    return !target || *target == Target::Paged;
}

bool finite_where_expanded(const Regions& r) {
    return (!r.expand.x || r.size.x.is_finite()) && (!r.expand.y || r.size.y.is_finite());
}

// Strong or emphasised text: realisation locates and tags the element and
// shows its body with a weight or style on top.
struct Wrapper {
    const Content* elem = nullptr;
    fs::Styles styles;
};

bool plain_wrapper(const Content& c) {
    if (!c.is<lib::model::strong::StrongElem>() && !c.is<lib::model::emph::EmphElem>()) return false;
    if (c.label() || c.location() || c.is_rule_applied(0)) return false;
    const auto& e = c.elem();
    return !e.capability_of<fc::ShowSettable>() && !e.capability_of<fc::Synthesizable>();
}

// The run of the pieces in the flow laid out by `flow_locator`, between the
// tags of the wrapper if there is one, located as realisation locates it.
// A run of several lines gives none, and the frames the flow composes of
// them go to `several` (`flow_plain_run`).
std::optional<Frame> tagged_run(Engine& engine, const Wrapper& wrapper,
                                std::span<const flow::StyledPiece> pieces, Locator flow_locator,
                                const Regions& regions, const StyleChain& chain,
                                flow::PlainRunLines& several) {
    if (!wrapper.elem)
        return flow::flow_plain_run(engine, pieces, flow_locator, regions, std::nullopt, nullptr, nullptr,
                                    nullptr, &several);
    using lib::introspection::tag::Tag;
    const Content& original = *wrapper.elem;
    const morla_utils::Hash128 key =
        morla_utils::hash128_with([&](morla_utils::Hasher& h) { fc::content_hash(original, h); });
    const bool locatable = original.elem().capability_of<fc::Locatable>() != nullptr;
    const bool taggable = original.elem().capability_of<fc::Taggable>() != nullptr;
    if (!locatable && !taggable)
        return flow::flow_plain_run(engine, pieces, flow_locator, regions, std::nullopt, nullptr, nullptr,
                                    nullptr, &several);
    const lib::introspection::locator::LocatorLink link(flow_locator);
    lib::introspection::locator::SiblingLocator sibling(Locator(flow_locator.local(), &link));
    const auto loc = sibling.next_location(engine, key, original.span());
    Content elem = original;
    elem.set_location(loc);
    for (const fc::FieldRecord& field : elem.elem().fields) {
        if (field.fill_from_styles && !field.required && !field.is_set(elem))
            field.fill_from_styles(elem, chain);
    }
    elem.mark_rule_applied(0);
    const lib::introspection::tag::TagMarks marks{locatable, taggable};
    const morla_utils::Arc<Tag> start = morla_utils::make_arc<Tag>(Tag::start_of(std::move(elem), marks));
    const morla_utils::Arc<Tag> end = morla_utils::make_arc<Tag>(Tag::end_of(start, key));
    return flow::flow_plain_run(engine, pieces, flow_locator, regions, std::nullopt, &start, &end, nullptr,
                                &several);
}

// Whether the text may fit on one line of the width, at half an em a
// character (most text is narrower): a guess that only chooses the path.
bool may_fit_a_line(std::span<const flow::StyledPiece> pieces, const StyleChain& chain, Abs width) {
    std::size_t bytes = 0;
    for (const flow::StyledPiece& p : pieces) {
        const auto* t = p.content->to_packed<lib::text::TextElem>();
        bytes += t ? t->text.view().size() : 1;
    }
    const double em = lib::text::effective_font_size(chain).to_raw();
    return !(static_cast<double>(bytes) * 0.5 * em > width.to_raw());
}

// The frame the body's flow makes of a run of plain pieces, through the
// flow itself: the one-line path would try a line first, and under a width
// watch leave a text of several lines to the flow to lay out again. None
// where it makes a frame for
// each of several regions or an error; what it reported and the width
// watch are then as before, and the caller lays the body out through the
// flow.
std::optional<Frame> flowed_run(Engine& engine, std::span<const flow::StyledPiece> pieces, Locator locator,
                                const Regions& regions, const StyleChain& chain) {
    inline_layout::WidthWatch* watch = inline_layout::width_watch();
    const std::optional<inline_layout::WidthWatch> seen =
        watch ? std::optional<inline_layout::WidthWatch>(*watch) : std::nullopt;
    lib::diag::Sink sink;
    Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(sink),
             engine.route};
    SourceResult<Fragment> laid = flow::flow_into_regions(e, pieces, locator, chain, regions, 1,
                                                          flow::Gutter{}, flow::FlowKind::InlineRun);
    if (laid.is_err() || laid.value().size() != 1) {
        if (watch) *watch = *seen;
        return std::nullopt;
    }
    engine.sink->extend(std::move(sink));
    return std::move(laid.value()[0]);
}

lib::layout::ResolvedAlignment resolved_alignment(const StyleChain& styles) {
    return lib::layout::alignment_resolve(el::get_from_styles<lib::layout::align::AlignElem, 0>(styles),
                                          styles);
}

// The frame's place in its flow's region, as distribution finishes it.
Frame place_in_region(Frame frame, const lib::layout::ResolvedAlignment& align, const Regions& regions) {
    const Size size{regions.expand.x ? regions.size.x : std::min(frame.width(), regions.size.x),
                    regions.expand.y ? regions.size.y : frame.height()};
    Frame out = Frame::soft(size);
    if (frame.kind() != lib::layout::frame::FrameKind::Soft) out.items_make_mut().reserve(1);
    const lib::layout::AxisAlignment ruler = std::max(lib::layout::AxisAlignment::Start, align.y);
    const Point at{flow::align_position(align.x, size.x - frame.width()),
                   flow::align_position(ruler, size.y - frame.height())};
    if (frame.baseline()) out.set_baseline(at.y + *frame.baseline());
    out.push_child(at, std::move(frame));
    out.shrink_to_fit();
    return out;
}

// What the direct path reads of a cell of plain text. Its chains point into
// it and at the grid's chain, so it stays where it is made.
struct PlainCell {
    DirectChainCache::Answer fresh;
    const DirectChainCache::Answer* answer = nullptr;
    fs::Styles map;
    StyleChain shown;
    lib::foundations::smart::Smart<lib::layout::grid::InsetSides> inset;
    lib::layout::grid::SmartAlign align;
    fs::Styles aligned;
    StyleChain chain;
    // The cell adds nothing to the grid's chain: its answers are the cell's.
    bool grids_chain = false;
    Wrapper wrapper;
    const Content* text = nullptr;
    StyleChain text_chain;
    std::vector<flow::StyledPiece> pieces;
};

// The cell's chain, inset, alignment and text's pieces; false where the
// direct path does not apply.
template <class Cell>
bool read_plain_cell(const Content& content, const StyleChain& styles, DirectChainCache* known,
                     PlainCell& out) {
    const Cell& cell = content.as<Cell>();
    DirectChainCache::Answer& fresh = out.fresh;
    const DirectChainCache::Answer* answer = known ? known->find(content.elem(), styles) : nullptr;
    if (!answer) {
        fresh.elem = &content.elem();
        fresh.direct =
            chain_show_sets(content.elem(), styles, fresh.steps, fresh.regexes) && paged_target(styles);
        if (fresh.direct) {
            const LinkHidden state = link_and_hidden_from_styles(styles);
            fresh.plain = !state.link && !state.hidden;
            fresh.align = resolved_alignment(styles);
        }
        answer = &fresh;
        if (known && known->keep(fresh, styles)) answer = known->find(content.elem(), styles);
    }
    out.answer = answer;
    if (!answer->direct) return false;
    fs::Styles& map = out.map;
    if (!cell_show_set(content, styles, answer->steps, map)) return false;
    out.shown = map.empty() ? styles : StyleChain(map, &styles);
    out.inset = el::get_resolved<&Cell::inset>(cell, out.shown);
    out.align = el::get_resolved<&Cell::align>(cell, out.shown);
    if (!out.align.is_auto())
        out.aligned.push(el::property<lib::layout::align::AlignElem, 0>(out.align.get()));
    out.chain = out.aligned.empty() ? out.shown : StyleChain(out.aligned, &out.shown);
    out.grids_chain = map.empty() && out.aligned.empty();
    if (out.grids_chain) {
        if (!answer->plain) return false;
    } else {
        const LinkHidden state = link_and_hidden_from_styles(out.chain);
        if (state.link || state.hidden) return false;
    }
    Wrapper& wrapper = out.wrapper;
    out.text = &cell.body;
    if (plain_wrapper(cell.body)) {
        wrapper.elem = &cell.body;
        if (const auto* strong = cell.body.template to_packed<lib::model::strong::StrongElem>()) {
            const std::int64_t delta =
                el::get_resolved<&lib::model::strong::StrongElem::delta>(*strong, out.chain);
            wrapper.styles.push(lib::text::text_delta_property(lib::text::WeightDelta{delta}));
            out.text = &strong->body;
        } else {
            wrapper.styles.push(lib::text::text_emph_property(lib::text::ItalicToggle{true}));
            out.text = &cell.body.template as<lib::model::emph::EmphElem>().body;
        }
    }
    out.text_chain = wrapper.elem ? StyleChain(wrapper.styles, &out.chain) : out.chain;
    if (!flow::plain_text_pieces(*out.text, out.text_chain, out.pieces)) return false;
    return !flow::plain_run_matched(out.pieces, answer->regexes);
}

template <class Cell>
std::optional<Fragment> direct_body(const Content& content, Engine& engine, Locator locator,
                                    StyleChain styles, const Regions& regions, DirectChainCache* known,
                                    bool texts_once) {
    const Cell& cell = content.as<Cell>();
    PlainCell plain;
    if (!read_plain_cell<Cell>(content, styles, known, plain)) return std::nullopt;
    const DirectChainCache::Answer* answer = plain.answer;
    const lib::foundations::smart::Smart<lib::layout::grid::InsetSides>& inset = plain.inset;
    const lib::layout::grid::SmartAlign& align = plain.align;
    const StyleChain& chain = plain.chain;
    const bool grids_chain = plain.grids_chain;
    const Wrapper& wrapper = plain.wrapper;
    const std::vector<flow::StyledPiece>& pieces = plain.pieces;
    if (!finite_where_expanded(regions)) return std::nullopt;

    // The body's flow, then the show rules' levels within it.
    const lib::engine::Route route(engine.route, std::nullopt, 1);
    Engine inner{engine.routines, engine.world, engine.introspector, engine.sink,
                 lib::engine::TrackedRoute(route)};
    if (lib::engine::layout_depth_check(inner.route).is_err()) return std::nullopt;
    const bool padded = rules::inset_pads(inset);
    const lib::engine::Route shows(inner.route, std::nullopt, padded || wrapper.elem ? 2 : 1);
    if (lib::engine::show_rule_depth_check(lib::engine::TrackedRoute(shows)).is_err()) return std::nullopt;

    // A text of several lines is composed as the flow composes it from the
    // lines its one-line path laid out, not laid out again.
    if (!padded) {
        flow::PlainRunLines several{chain, std::nullopt};
        std::optional<Frame> run = tagged_run(inner, wrapper, pieces, locator, regions, chain, several);
        if (several.frames) return std::move(*several.frames);
        if (!run) return std::nullopt;
        Fragment out;
        out.push_back(std::move(*run));
        return out;
    }

    // The padding's lone block: its own regions are the flow's.
    if (regions.size.y.to_raw() <= lib::layout::kAbsEpsilon && regions.can_advance()) return std::nullopt;
    const lib::layout::grid::InsetSides& sides = inset.get();
    auto side = [&](const std::optional<lib::layout::Rel>& s) {
        const lib::layout::Rel r = s.value_or(lib::layout::Rel());
        return Side{lib::layout::length_resolve(r.abs, chain), r.rel.get()};
    };
    const Side left = side(sides.left), top = side(sides.top), right = side(sides.right),
               bottom = side(sides.bottom);
    const Side x{left.abs + right.abs, nan_to_zero(left.rel + right.rel)};
    const Side y{top.abs + bottom.abs, nan_to_zero(top.rel + bottom.rel)};
    if (x.rel >= 1.0 || y.rel >= 1.0) return std::nullopt;
    std::vector<Abs> backlog;
    backlog.reserve(regions.backlog.size());
    for (Abs h : regions.backlog) backlog.push_back(shrink(h, y));
    Regions pad = regions;
    pad.size = {shrink(regions.size.x, x), shrink(regions.size.y, y)};
    pad.full = shrink(regions.full, y);
    pad.backlog = backlog;
    if (regions.last) pad.last = shrink(*regions.last, y);
    pad.expand = {regions.expand.x && regions.size.x.is_finite(),
                  regions.expand.y && regions.size.y.is_finite()};
    if (!finite_where_expanded(pad)) return std::nullopt;

    // The padding's block, then its body's flow.
    const Content& body = cell.body;
    const morla_syntax::Span span =
        body.span().is_detached() && align.is_auto() ? content.span() : body.span();
    const Locator collected = lib::introspection::locator::SiblingLocator(locator).next(flow::kFixedKey);
    const Locator block = lib::introspection::locator::SiblingLocator(collected).next(span_key(span));
    const lib::engine::Route body_route(inner.route, std::nullopt, 1);
    Engine body_engine{engine.routines, engine.world, engine.introspector, engine.sink,
                       lib::engine::TrackedRoute(body_route)};
    std::optional<Frame> run;
    flow::PlainRunLines several{chain, std::nullopt};
    {
        const platform_memo::BodyLevelScope block_level;
        const platform_memo::BodyLevelScope body_level;
        // A word measured for its column's width keeps its frame for its
        // row: its shaping would be cached for nothing (as a cell without
        // padding, whose run is one level up, does not cache it).
        std::optional<platform_memo::BypassScope> measuring;
        if (inline_layout::width_watch() && one_short_word(pieces)) measuring.emplace(1);
        // The text of a row laid out once (a record's value, mostly its
        // own) is not kept in the shape cache as well: the cell's entry
        // holds its frame. One that recurs is kept from its second shaping
        // on, a header's for its repeats, and a text measured for its
        // column's width for its row.
        std::optional<inline_layout::UnkeptShapingScope> unkept;
        if (texts_once && !inline_layout::width_watch() && unkept_texts())
            unkept.emplace(inline_layout::Unkept::Once);
        // A text that looks too long for a line goes through the flow at
        // once; a line alone costs less on its own path.
        run = !wrapper.elem && !may_fit_a_line(pieces, chain, pad.size.x)
                  ? flowed_run(body_engine, pieces, block, pad, chain)
                  : tagged_run(body_engine, wrapper, pieces, block, pad, chain, several);
    }
    // The padding's block takes its body's frame in one region only.
    if (several.frames && several.frames->size() == 1) run = std::move(several.frames->front());
    if (!run) return std::nullopt;
    Frame& frame = *run;
    const Size grown{std::max(Abs(), grow(frame.width(), x)), std::max(Abs(), grow(frame.height(), y))};
    frame.set_size(grown);
    frame.translate(
        Point{left.abs + pad::ratio_of(left.rel, grown.x), top.abs + pad::ratio_of(top.rel, grown.y)});

    const lib::layout::ResolvedAlignment a = grids_chain ? answer->align : resolved_alignment(chain);
    // What the flow's collection reports of the padding to a width watch.
    if (inline_layout::WidthWatch* watch = inline_layout::width_watch(); watch && watch->fixed) {
        const bool had = watch->inset_pad;
        watch->inset_pad = false;
        watch->fixed = had && left.rel == 0.0 && top.rel == 0.0 && right.rel == 0.0 && bottom.rel == 0.0 &&
                       a.x == lib::layout::AxisAlignment::Start;
    }
    Fragment out;
    out.push_back(place_in_region(std::move(frame), a, regions));
    return out;
}

}  // namespace

void set_direct_cells(bool on) noexcept { g_direct_cells.store(on, std::memory_order_relaxed); }
void set_unkept_cell_texts(bool on) noexcept { g_unkept_texts.store(on, std::memory_order_relaxed); }

namespace {

// The same link: its entries never change while it lives, nor the older
// links it stands on.
bool same_link(const StyleChain& a, const StyleChain& b) {
    return a.entries == b.entries && a.len == b.len && a.parent == b.parent;
}

}  // namespace

const DirectChainCache::Answer* DirectChainCache::find(const fc::ElementRecord& elem,
                                                       const StyleChain& chain) const {
    if (!same_link(chain_, chain)) return nullptr;
    for (const std::unique_ptr<Answer>& a : answers_) {
        if (a->elem == &elem) return a.get();
    }
    return nullptr;
}

bool DirectChainCache::keep(Answer& answer, const StyleChain& chain) {
    if (answers_.empty()) chain_ = chain;
    if (!same_link(chain_, chain)) return false;
    answers_.push_back(std::make_unique<Answer>(std::move(answer)));
    return true;
}

namespace {

// Whether the cell is one the direct path may lay out, as far as the cell
// element and the rules in force tell.
bool direct_cell_kind(const Content& cell, Engine& engine) {
    if (cell.label() || cell.location() || cell.is_rule_applied(0)) return false;
    const auto& e = cell.elem();
    if (e.capability_of<fc::Locatable>() || e.capability_of<fc::Taggable>() ||
        e.capability_of<fc::ShowSettable>() || e.capability_of<fc::Synthesizable>())
        return false;
    return flow::native_rules_pass(engine, &native_rules_known);
}

// Plain text at the top of its cell, insets of no ratio along the height:
// nothing in its layout reads the region's height but to fit, so a taller
// region gives the same lines in the same places (whichever path lays it
// out: the direct one or realisation and the flows).
template <class Cell>
bool grows_alike(const Content& content, const StyleChain& styles, DirectChainCache* known) {
    PlainCell plain;
    if (!read_plain_cell<Cell>(content, styles, known, plain)) return false;
    const lib::layout::ResolvedAlignment a =
        plain.grids_chain ? plain.answer->align : resolved_alignment(plain.chain);
    if (a.y != lib::layout::AxisAlignment::Start) return false;
    if (!rules::inset_pads(plain.inset)) return true;
    const lib::layout::grid::InsetSides& sides = plain.inset.get();
    auto ratio = [](const std::optional<lib::layout::Rel>& s) { return s ? s->rel.get() : 0.0; };
    return ratio(sides.top) == 0.0 && ratio(sides.bottom) == 0.0;
}

}  // namespace

bool cell_grows_alike(const Content& cell, Engine& engine, const StyleChain& styles,
                      DirectChainCache* known) {
    if (!direct_cell_kind(cell, engine)) return false;
    if (cell.is<TableCell>()) return grows_alike<TableCell>(cell, styles, known);
    if (cell.is<GridCell>()) return grows_alike<GridCell>(cell, styles, known);
    return false;
}

std::optional<Fragment> direct_cell_body(const Content& cell, Engine& engine, Locator locator,
                                         StyleChain styles, const Regions& regions, DirectChainCache* known,
                                         bool texts_once) {
    if (!g_direct_cells.load(std::memory_order_relaxed)) return std::nullopt;
    if (!direct_cell_kind(cell, engine)) return std::nullopt;
    if (cell.is<TableCell>())
        return direct_body<TableCell>(cell, engine, locator, styles, regions, known, texts_once);
    if (cell.is<GridCell>())
        return direct_body<GridCell>(cell, engine, locator, styles, regions, known, texts_once);
    return std::nullopt;
}

}  // namespace morla_layout::grid
