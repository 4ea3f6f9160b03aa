// Plain inline runs laid out without collecting and composing them: the
// one line a container body's flow would make of them, placed in its
// region's frame as distribution places it.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "flow/flow.hpp"
#include "inline/width_watch.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/link_hidden.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
namespace fs = lib::foundations::styles;

bool plain_piece(const Content& c) noexcept {
    if (c.label() || c.location() || c.is_rule_applied(0)) return false;
    const auto& e = c.elem();
    return !e.capability_of<fc::Locatable>() && !e.capability_of<fc::Taggable>() &&
           !e.capability_of<fc::ShowSettable>() && !e.capability_of<fc::Synthesizable>() &&
           !e.capability_of<fc::MathLike>();
}

namespace {

// What realisation meets in a run of plain pieces.
bool in_plain_run(const fc::ElementRecord* e) {
    return e == &fc::element_of<lib::text::TextElem>() || e == &fc::element_of<lib::text::SpaceElem>() ||
           e == &fc::element_of<fc::SequenceElem>() || e == &fc::element_of<fc::StyledElem>();
}

// Whether the native rules leave those elements alone.
bool leave_runs(const lib::native_rules::NativeRuleMap& map) {
    for (const auto& entry : map.entries()) {
        if (in_plain_run(entry.elem)) return false;
    }
    return true;
}

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_lone_lines{true};

}  // namespace

bool native_rules_pass(const Engine& engine, NativeRulesTest test) {
    using Builder = lib::native_rules::NativeRuleMap (*)();
    if (!engine.routines || !engine.routines->native_rules) return false;
    const Builder build = engine.routines->native_rules;
    struct Answer {
        Builder build;
        NativeRulesTest test;
        bool pass;
    };
    thread_local std::vector<Answer> answers;
    for (const Answer& a : answers)
        if (a.build == build && a.test == test) return a.pass;
    const bool pass = test(build());
    answers.push_back({build, test, pass});
    return pass;
}

DirectRule direct_rule(const fs::Recipe* recipe) {
    namespace sl = lib::foundations::selector;
    DirectRule out;
    if (!recipe) return out;
    const sl::Selector* sel = sl::selector_of_value(recipe->selector);
    if (!sel || sel->kind() == sl::SelectorKind::Label || sel->kind() == sl::SelectorKind::Location) {
        out.kind = DirectRule::Kind::Passes;
    } else if (const auto* by_regex = sel->get_if<sl::RegexSelector>()) {
        out.kind = DirectRule::Kind::Regex;
        out.regex = &by_regex->regex;
    } else if (const auto* by_elem = sel->get_if<sl::ElemSelector>()) {
        out.kind = DirectRule::Kind::Element;
        out.selector = sel;
        out.element = by_elem;
    }
    return out;
}

bool plain_run_chain(const Engine& engine, const StyleChain& chain,
                     std::vector<const lib::foundations::str::Regex*>& regexes) {
    using lib::foundations::target::Target;
    regexes.clear();
    if (!native_rules_pass(engine, &leave_runs)) return false;
    const auto* target = fs::style_chain_get<Target>(chain, fc::element_of<fc::TargetElem>(), 0);
    if (target && *target != Target::Paged) return false;
    for (const StyleChain* link = &chain; link; link = link->parent) {
        for (std::size_t i = link->len; i-- > 0;) {
            const fs::StyleEntry& e = link->entries[i];
            if (e.property()) continue;
            const DirectRule rule = direct_rule(e.recipe());
            if (rule.kind == DirectRule::Kind::Passes) continue;
            if (rule.kind == DirectRule::Kind::Regex) {
                regexes.push_back(rule.regex);
                continue;
            }
            if (rule.kind == DirectRule::Kind::Unknown || in_plain_run(rule.element->elem)) return false;
        }
    }
    const LinkHidden state = link_and_hidden_from_styles(chain);
    return !state.link && !state.hidden;
}

bool plain_run_matched(std::span<const StyledPiece> pieces,
                       std::span<const lib::foundations::str::Regex* const> regexes) {
    if (regexes.empty()) return false;
    std::string text;
    for (const StyledPiece& p : pieces) {
        if (const auto* t = p.content->to_packed<lib::text::TextElem>()) {
            text += t->text.view();
        } else {
            text += ' ';
        }
    }
    for (const lib::foundations::str::Regex* regex : regexes) {
        const std::optional<lib::foundations::str::RegexMatch> m = regex->find_at(text, 0);
        if (m && m->end() != m->start()) return true;
    }
    return false;
}

bool plain_text_pieces(const Content& body, const StyleChain& chain, std::vector<StyledPiece>& out) {
    out.clear();
    if (body.is<lib::text::TextElem>()) {
        if (!plain_piece(body)) return false;
        out.push_back(StyledPiece{&body, &chain});
        return true;
    }
    const auto* seq = body.to_packed<fc::SequenceElem>();
    if (!seq || body.label() || body.location() || seq->children.empty()) return false;
    // Texts with single spaces between them: nothing for realisation to
    // drop or squeeze.
    out.reserve(seq->children.size());
    bool space_before = true;
    for (const Content& c : seq->children) {
        const bool space = c.is<lib::text::SpaceElem>();
        if (!space && !c.is<lib::text::TextElem>()) return false;
        if ((space && space_before) || !plain_piece(c)) return false;
        space_before = space;
        out.push_back(StyledPiece{&c, &chain});
    }
    return !space_before;
}

namespace {

std::size_t tag_count(std::span<const FlowChild> children) {
    std::size_t n = 0;
    for (const FlowChild& c : children)
        n += c.kind == FlowChild::Kind::Tag ? 1 : c.kind == FlowChild::Kind::TagRun ? c.tag_run().size() : 0;
    return n;
}

// The index of the one child of `kind` among tags and weak spacing, where
// `alone` takes it; none where there is another child or no such one.
template <class F>
std::optional<std::size_t> lone_child(std::span<const FlowChild> children, FlowChild::Kind kind, F&& alone) {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const FlowChild& c = children[i];
        if (c.kind == FlowChild::Kind::Tag || c.kind == FlowChild::Kind::TagRun) continue;
        // Weak spacing goes where the frame starts or ends.
        if (c.kind == FlowChild::Kind::RelSpacing && c.byte != 0) continue;
        if (c.kind != kind || at || !alone(c)) return std::nullopt;
        at = i;
    }
    return at;
}

// One line in a region's frame of `size`, placed as distribution places a
// line alone there: the tag children `before` it at the top, those `after`
// it below it. (`flow_plain_run` places its line so with at most one tag on
// each side, written out: a long list's items lay out faster that way.)
Frame place_lone_line(Frame&& line, FixedAlign align, Size size, std::span<const FlowChild> before,
                      std::span<const FlowChild> after) {
    const std::size_t tags_before = tag_count(before);
    const std::size_t pushes = tags_before + 1 + tag_count(after);
    Frame out = Frame::soft(size);
    // Room for all that goes in, made once; a soft line coming first gives
    // the frame its block, and the room is made after it.
    const bool soft_first = tags_before == 0 && line.kind() == lib::layout::frame::FrameKind::Soft;
    if (!soft_first) out.items_make_mut().reserve(pushes);
    for (const FlowChild& c : before)
        c.each_shared_tag([&](const morla_utils::Arc<Tag>& t) {
            out.push_item(Point{}, lib::layout::frame::FrameItem(t));
        });
    // Offsets summed from the top as distribution sums them.
    const Abs h = line.height();
    const AxisAlignment ruler = std::max(AxisAlignment::Start, align.y);
    const Abs free = size.y - h;
    const Point at{align_position(align.x, size.x - line.width()), Abs() + align_position(ruler, free)};
    if (line.baseline()) out.set_baseline(at.y + *line.baseline());
    out.push_child(at, std::move(line));
    if (soft_first && pushes > 1 && !out.is_empty())
        out.items_make_mut().reserve(out.size_entries() + pushes - 1);
    if (!after.empty()) {
        const Point below{Abs(), (Abs() + h) + align_position(ruler, free)};
        for (const FlowChild& c : after)
            c.each_shared_tag([&](const morla_utils::Arc<Tag>& t) {
                out.push_item(below, lib::layout::frame::FrameItem(t));
            });
    }
    // Inlined lines outgrow the room made for the items: the frame gives
    // back what it does not use.
    out.shrink_to_fit();
    return out;
}

// What the flow composes of a run's several `lines` between the tags
// `start` and `end`: the children it collects of them, composed by it in
// `regions` under `styles`. None where it would fail, or where its
// children would not count as lines only (a negative leading), which a
// caller laying the body out for its lines only is told otherwise.
std::optional<Fragment> compose_run(Engine& engine, Fragment lines, StyleChain shared, Locator locator,
                                    const Regions& regions, StyleChain styles,
                                    const morla_utils::Arc<Tag>* start, const morla_utils::Arc<Tag>* end) {
    // Expanded into no finite room, the flow reports an error.
    if ((regions.expand.x && !regions.size.x.is_finite()) ||
        (regions.expand.y && !regions.size.y.is_finite()))
        return std::nullopt;
    FlowArena arena;
    std::vector<FlowChild> children;
    children.reserve(3);
    if (start) children.push_back({FlowChild::Kind::Tag, 0, 0.0, {}, start});
    collect_run_lines(arena, children, std::move(lines), shared);
    if (children.back().lines().leading.to_raw() < 0) return std::nullopt;
    if (end) children.push_back({FlowChild::Kind::Tag, 0, 0.0, {}, end});
    const FlowSettings settings = flow_settings(styles, regions, 1, Gutter{}, FlowKind::InlineRun);
    SourceResult<Fragment> out = compose_flow(engine, children, settings, locator, regions);
    if (out.is_err()) return std::nullopt;
    return std::move(out).value();
}

// The chain the run's pieces share. Most often they are on one (an item's
// text on its list's), which is then the trunk.
StyleChain run_trunk(std::span<const StyledPiece> pieces) {
    const StyleChain* one = pieces.front().styles;
    if (std::all_of(pieces.begin(), pieces.end(), [&](const StyledPiece& p) { return p.styles == one; }))
        return *one;
    std::vector<lib::foundations::styles::ContentWithChain> run;
    run.reserve(pieces.size());
    for (const StyledPiece& p : pieces) run.push_back({p.content, p.styles});
    const auto trunk = lib::foundations::styles::common_style_trunk(run);
    return trunk ? **trunk : StyleChain();
}

// The alignment a run's line takes under `chain`. A long list lays out
// each item's run on the list's chain, whose digest is made: the thread's
// last chain of that digest answers again (two chains of one digest hold
// the same entries).
lib::layout::ResolvedAlignment run_alignment(const StyleChain& chain) {
    struct Last {
        bool valid = false;
        morla_utils::Hash128 digest;
        lib::layout::ResolvedAlignment align;
    };
    thread_local Last last;
    const std::optional<morla_utils::Hash128> digest = chain.digest.get();
    if (digest && last.valid && last.digest == *digest) return last.align;
    const lib::layout::ResolvedAlignment align =
        lib::layout::alignment_resolve(el::get_from_styles<lib::layout::align::AlignElem, 0>(chain), chain);
    if (digest) last = Last{true, *digest, align};
    return align;
}

}  // namespace

std::optional<Frame> flow_plain_run(Engine& engine, std::span<const StyledPiece> pieces, Locator locator,
                                    const Regions& regions, std::optional<Abs> narrower_than,
                                    const morla_utils::Arc<Tag>* start, const morla_utils::Arc<Tag>* end,
                                    bool* moved_on, PlainRunLines* several) {
    // A region that must be filled and has more after it gets a frame each.
    if (pieces.empty() || (regions.expand.y && !regions.backlog.empty())) return std::nullopt;
    const StyleChain shared = run_trunk(pieces);
    // The collected children's locator, which the paragraph is laid out by,
    // then the composition's.
    lib::introspection::locator::SiblingLocator split(locator);
    const Locator lines_locator = split.next(kFixedKey);
    inline_layout::WidthWatch* watch = inline_layout::width_watch();
    const std::optional<inline_layout::WidthWatch> seen =
        watch ? std::optional<inline_layout::WidthWatch>(*watch) : std::nullopt;
    const auto give_up = [&]() -> std::optional<Frame> {
        // The flow lays the run out again and reports that instead.
        if (watch) *watch = *seen;
        return std::nullopt;
    };
    auto lines = inline_layout::layout_paragraph(engine, pieces, lines_locator, shared, regions.size.x,
                                                 regions.full, regions.expand.x);
    if (lines.is_err()) return give_up();
    if (lines.value().size() != 1) {
        if (several && !watch && !narrower_than && !lines.value().empty())
            several->frames = compose_run(engine, std::move(lines).value(), shared, split.next(kFixedKey),
                                          regions, several->styles, start, end);
        return give_up();
    }
    Frame& line = lines.value()[0];
    const Abs h = line.height();
    if (narrower_than && !(line.width() < *narrower_than)) return give_up();
    if (!lib::layout::abs_fits(regions.size.y, h) && regions.can_advance()) {
        // Distribution ends a region that may gain room and leaves the
        // tags waiting for the line: where the next region, as tall as this
        // one's full height, takes the line, that region's frame is this
        // one's (its height is the line's), after an empty one.
        const Abs next = regions.backlog.empty() ? *regions.last : regions.backlog.front();
        if (!moved_on || watch || regions.expand.y || !(regions.size.y < regions.full) ||
            next.to_raw() != regions.full.to_raw() || !lib::layout::abs_fits(next, h))
            return give_up();
        *moved_on = true;
    }
    // A line of no size and no content but tags would move on with them.
    if (line.width().is_zero() && h.is_zero()) return give_up();

    // As distribution finishes the region's frame.
    const lib::layout::ResolvedAlignment align = run_alignment(shared);
    const Size size{regions.expand.x ? regions.size.x : std::min(line.width(), regions.size.x),
                    regions.expand.y ? regions.size.y : h};
    if (!size.x.is_finite() || !size.y.is_finite()) return give_up();
    Frame out = Frame::soft(size);
    if (start || line.kind() != lib::layout::frame::FrameKind::Soft)
        out.items_make_mut().reserve(1 + (start ? 1 : 0) + (end ? 1 : 0));
    // The tags before the line go in at the top, those after it below it.
    if (start) out.push_item(Point{}, lib::layout::frame::FrameItem(*start));
    const AxisAlignment ruler = std::max(AxisAlignment::Start, align.y);
    const Abs free = size.y - h;
    const Point at{align_position(align.x, size.x - line.width()), align_position(ruler, free)};
    if (line.baseline()) out.set_baseline(at.y + *line.baseline());
    out.push_child(at, std::move(line));
    if (end)
        out.push_item(Point{Abs(), h + align_position(ruler, free)}, lib::layout::frame::FrameItem(*end));
    out.shrink_to_fit();
    return out;
}

std::optional<Frame> lone_line_frame(std::span<const FlowChild> children, const Regions& regions) {
    if (!g_lone_lines.load(std::memory_order_relaxed)) return std::nullopt;
    // A region that must be filled and has more after it gets a frame each.
    if (regions.expand.y && !regions.backlog.empty()) return std::nullopt;
    const std::optional<std::size_t> at = lone_child(
        children, FlowChild::Kind::Lines, [](const FlowChild& c) { return c.lines().size() == 1; });
    if (!at) return std::nullopt;
    const ParagraphLines& par = children[*at].lines();
    const Frame& line = par.line(0);
    const Abs h = line.height();
    // Moved on, or taken back with the tags when it has no size.
    if (!lib::layout::abs_fits(regions.size.y, h) || (line.width().is_zero() && h.is_zero()))
        return std::nullopt;
    // As wide as the line (a direct flow inserts nothing that would widen it).
    const Abs used_w = std::max(Abs(), line.width());
    const Size size{regions.expand.x ? regions.size.x : std::min(used_w, regions.size.x),
                    regions.expand.y ? regions.size.y : h};
    if (!size.x.is_finite() || !size.y.is_finite()) return std::nullopt;
    return place_lone_line(Frame(line), par.align, size, children.first(*at), children.subspan(*at + 1));
}

std::optional<SourceResult<Frame>> lone_block_frame(Engine& engine, std::span<const FlowChild> children,
                                                    const Regions& regions) {
    if (!g_lone_lines.load(std::memory_order_relaxed)) return std::nullopt;
    // Where the flow may move on, distribution weighs the block against the
    // room left (and a sticky one against what follows).
    if (regions.can_advance()) return std::nullopt;
    const std::optional<std::size_t> at = lone_child(children, FlowChild::Kind::Unbreakable,
                                                     [](const FlowChild& c) { return !c.unbreakable()->fr; });
    if (!at) return std::nullopt;
    UnbreakableBlock& block = *children[*at].unbreakable();
    SourceResult<Frame> laid =
        layout_unbreakable_block(block, engine, SingleRegion{{regions.size.x, regions.full}, regions.expand});
    if (laid.is_err()) return SourceResult<Frame>(morla_utils::err(std::move(laid).error()));
    // Sized as distribution sizes the region's frame (a direct flow inserts
    // nothing that would widen it). The last region holds the block even
    // where it overflows.
    const Abs used_w = std::max(Abs(), laid.value().width());
    const Size size{regions.expand.x ? regions.size.x : std::min(used_w, regions.size.x),
                    regions.expand.y ? regions.size.y : Abs() + laid.value().height()};
    if (!size.x.is_finite() || !size.y.is_finite()) return std::nullopt;
    return SourceResult<Frame>(place_lone_line(std::move(laid).value(), block.align, size,
                                               children.first(*at), children.subspan(*at + 1)));
}

}  // namespace morla_layout::flow

namespace morla_layout {

void set_lone_lines(bool on) noexcept { flow::g_lone_lines.store(on, std::memory_order_relaxed); }

}  // namespace morla_layout
