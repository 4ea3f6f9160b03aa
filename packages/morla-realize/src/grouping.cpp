// Grouping: runs of inline material become paragraphs, runs of items become
// lists, enumerations and term lists; spaces collapse at group edges.
#include <algorithm>
#include <atomic>

#include "morla_html/dom/names.hpp"
#include "morla_html/elem.hpp"
#include "morla_html/rules.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_realize/realize.hpp"
#include "state.hpp"

namespace morla_realize::detail {

namespace fnd = lib::foundations;

namespace {
// Read by every realisation, set by tests between compiles.
std::atomic<bool> g_tag_runs{true};
}  // namespace

using fnd::content::element_of;
using fnd::content::ElementRecord;
using lib::introspection::location::Location;
using lib::introspection::tag::is_tag_content;
using lib::introspection::tag::Tag;
using lib::introspection::tag::TagElem;
using lib::introspection::tag::TagRunElem;
using lib::model::cite::CiteElem;
using lib::model::cite::CiteGroup;
using lib::model::enum_::EnumElem;
using lib::model::enum_::EnumItem;
using lib::model::list::ListElem;
using lib::model::list::ListItem;
using lib::model::par::ParbreakElem;
using lib::model::par::ParElem;
using lib::model::terms::TermItem;
using lib::model::terms::TermsElem;
using lib::text::LinebreakElem;
using lib::text::SpaceElem;
using lib::text::TextElem;
using lib::text::smartquote::SmartQuoteElem;

namespace {

constexpr GroupRule kTextual{RuleKind::Textual, 3, true};
constexpr GroupRule kParagraph{RuleKind::Paragraph, 1, true};
constexpr GroupRule kCitation{RuleKind::Citation, 2, false};
constexpr GroupRule kList{RuleKind::List, 2, false};
constexpr GroupRule kEnum{RuleKind::Enum, 2, false};
constexpr GroupRule kTerms{RuleKind::Terms, 2, false};

constexpr const GroupRule* kDocumentRules[] = {&kTextual, &kParagraph, &kCitation, &kList, &kEnum, &kTerms};
constexpr const GroupRule* kParagraphRules[] = {&kTextual, &kCitation, &kList, &kEnum, &kTerms};
constexpr const GroupRule* kMathRules[] = {&kCitation, &kList, &kEnum, &kTerms};

bool interrupts(const GroupRule& rule, const ElementRecord& elem) noexcept {
    const bool align = &elem == &element_of<lib::layout::align::AlignElem>();
    switch (rule.kind) {
        case RuleKind::Textual:
            return true;
        case RuleKind::Paragraph:
            return align || &elem == &element_of<ParElem>();
        case RuleKind::Citation:
            return align || &elem == &element_of<ParElem>() || &elem == &element_of<CiteGroup>();
        case RuleKind::List:
            return align || &elem == &element_of<ListElem>();
        case RuleKind::Enum:
            return align || &elem == &element_of<EnumElem>();
        case RuleKind::Terms:
            return align || &elem == &element_of<TermsElem>();
    }
    return false;
}

bool is_trigger(const GroupRule& rule, const Content& c) noexcept {
    return classify(rule, c) == GroupClass::Trigger;
}

// Adds the locations a tag piece marks (a run's each).
template <class Set>
void add_locs(Set& set, const StyledPiece& p) {
    for (const auto& t : lib::introspection::tag::content_tags(*p.content)) set.add(t->location());
}
// Whether the set holds a location the tag piece marks.
template <class Set>
bool holds_loc(const Set& set, const StyledPiece& p) {
    for (const auto& t : lib::introspection::tag::content_tags(*p.content))
        if (set.contains(t->location())) return true;
    return false;
}

// A set of locations searched linearly while small, by bisection from 16 on.
class LocationSet {
public:
    void add(Location l) { items_.push_back(l.hash()); }
    void seal() {
        if (items_.size() >= 16) std::sort(items_.begin(), items_.end(), less);
    }
    bool contains(Location l) const {
        const morla_utils::Hash128 h = l.hash();
        if (items_.size() >= 16) return std::binary_search(items_.begin(), items_.end(), h, less);
        return std::find(items_.begin(), items_.end(), h) != items_.end();
    }

private:
    static bool less(morla_utils::Hash128 a, morla_utils::Hash128 b) noexcept {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
    std::vector<morla_utils::Hash128> items_;
};

// Moves the group's edges so that tag pairs stay together: tags right
// before the group whose partner is inside or right after it come in, and
// tags right after it whose partner is inside or right before it too.
void adjust_tag_edges(const Pieces& out, std::size_t& start, std::size_t& end) {
    std::size_t before_begin = start;
    while (before_begin > 0 && is_tag_content(*out[before_begin - 1].content)) --before_begin;
    std::size_t after_end = end;
    while (after_end < out.size() && is_tag_content(*out[after_end].content)) ++after_end;
    if (before_begin == start && after_end == end) return;
    // A run's tags are whole pairs: either all of it comes in or none.
    LocationSet before, inside, after;
    for (std::size_t i = before_begin; i < start; ++i) add_locs(before, out[i]);
    for (std::size_t i = start; i < end; ++i) add_locs(inside, out[i]);
    for (std::size_t i = end; i < after_end; ++i) add_locs(after, out[i]);
    before.seal();
    inside.seal();
    after.seal();
    std::size_t new_start = start;
    for (std::size_t i = start; i-- > before_begin;) {
        if (holds_loc(inside, out[i]) || holds_loc(after, out[i])) new_start = i;
    }
    std::size_t new_end = end;
    for (std::size_t i = end; i < after_end; ++i) {
        if (holds_loc(inside, out[i]) || holds_loc(before, out[i])) new_end = i + 1;
    }
    start = new_start;
    end = new_end;
}

morla_syntax::Span first_span(const Pieces& out, std::size_t start) {
    for (std::size_t i = start; i < out.size(); ++i)
        if (!out[i].content->span().is_detached()) return out[i].content->span();
    return morla_syntax::Span();
}

// The chain shared by the pieces (tags left out); the first piece's when
// only tags are there. Copied: it may point into the output.
StyleChain trunk_of(const Pieces& out, std::size_t start, bool items_only) {
    std::vector<fnd::styles::ContentWithChain> run;
    run.reserve(out.size() - start);
    for (std::size_t i = start; i < out.size(); ++i) {
        if (items_only && out[i].content->is<SpaceElem>()) continue;
        if (items_only && out[i].content->is<ParbreakElem>()) continue;
        run.push_back({out[i].content, out[i].styles});
    }
    auto trunk = fnd::styles::common_style_trunk(run);
    return trunk ? **trunk : out[start].chain();
}

Status build_list_like(RealizeState& s, std::size_t start, RuleKind kind) {
    Pieces& out = s.output;
    const morla_syntax::Span span = first_span(out, start);
    bool tight = true;
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i].content->is<ParbreakElem>()) tight = false;
    const StyleChain trunk = trunk_of(out, start, true);
    const std::size_t depth = trunk.depth();
    morla_utils::CowVec<Content> children;
    children.reserve(static_cast<std::size_t>(std::count_if(
        out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
        [](const StyledPiece& p) { return !p.content->is<SpaceElem>() && !p.content->is<ParbreakElem>(); })));
    for (std::size_t i = start; i < out.size(); ++i) {
        const StyledPiece& p = out[i];
        if (p.content->is<SpaceElem>() || p.content->is<ParbreakElem>()) continue;
        Content item = *p.content;
        Styles local = fnd::styles::style_chain_suffix(p.chain(), depth);
        if (!local.empty()) {
            if (item.is<ListItem>()) {
                fnd::styles::content_style_in_place(item.as_mut<ListItem>().body, std::move(local));
            } else if (item.is<EnumItem>()) {
                fnd::styles::content_style_in_place(item.as_mut<EnumItem>().body, std::move(local));
            } else {
                TermItem& t = item.as_mut<TermItem>();
                fnd::styles::content_style_in_place(t.term, local);
                fnd::styles::content_style_in_place(t.description, std::move(local));
            }
        }
        children.push_back(std::move(item));
    }
    out.resize(start);
    Content built = Content::empty();
    if (kind == RuleKind::List) {
        ListElem e;
        e.tight = tight;
        e.children = std::move(children);
        built = fnd::content::content_new(std::move(e));
    } else if (kind == RuleKind::Enum) {
        EnumElem e;
        e.tight = tight;
        e.children = std::move(children);
        built = fnd::content::content_new(std::move(e));
    } else {
        TermsElem e;
        e.tight = tight;
        e.children = std::move(children);
        built = fnd::content::content_new(std::move(e));
    }
    built.set_span(span);
    const Content& kept = s.keep_fresh(std::move(built));
    const Status done = realize_node(s, kept, trunk);
    s.fresh = nullptr;
    MORLA_TRY(done);
    // When a show rule of the chain saw it (its preparation did not take it
    // over), the walk went on with its prepared copy or the rule's outcome,
    // so the arena need not hold the new one for the rest of the layout.
    if (s.last_shown == &kept) const_cast<Content&>(kept) = Content::empty();
    return {};
}

// The citations of the run and the spaces between them.
Status build_citation_group(RealizeState& s, std::size_t start) {
    Pieces& out = s.output;
    CiteGroup group;
    for (std::size_t i = start; i < out.size(); ++i) group.children.push_back(*out[i].content);
    const StyleChain chain = out[start].chain();
    const morla_syntax::Span span = first_span(out, start);
    out.resize(start);
    Content built = fnd::content::content_new(std::move(group));
    built.set_span(span);
    const Status done = realize_node(s, s.keep_fresh(std::move(built)), chain);
    s.fresh = nullptr;
    return done;
}

Status build(RealizeState& s, const GroupRule& rule, std::size_t start) {
    switch (rule.kind) {
        case RuleKind::Textual:
            return close_textual_group(s, start);
        case RuleKind::Citation:
            return build_citation_group(s, start);
        case RuleKind::Paragraph:
            return build_paragraph(s, start);
        default:
            return build_list_like(s, start, rule.kind);
    }
}

// The tags a group sets aside while its element is built, realised again
// after it in their order. Each is held as its content, the chains once for
// each run of tags in a row on the same chain: a long list's tags mostly
// share one, and a whole piece for each would hold the chain that often.
// A list's tags come back as runs (`TagRunElem`) of the start and end pairs
// that stand side by side (its items'), each other tag as it was: a piece
// and a tag element for each of tens of thousands would be held until the
// list is laid out.
class SetAsideTags {
public:
    void reserve(std::size_t n) { contents_.reserve(n); }
    void add(const StyledPiece& p) {
        if (runs_.empty() || !same_chain(runs_.back().chain, p.chain())) runs_.push_back({p.chain(), 0});
        ++runs_.back().count;
        contents_.push_back(p.content);
    }
    std::size_t size() const noexcept { return contents_.size(); }
    // As each piece would be realised again (`realize_piece`), pairs in
    // runs when `pairs`.
    Status realize(RealizeState& s, bool pairs) const {
        std::size_t i = 0;
        for (const Run& r : runs_) {
            if (!pairs) {
                for (std::size_t n = 0; n < r.count; ++n)
                    MORLA_TRY(realize_node(s, *contents_[i++], r.chain));
                continue;
            }
            MORLA_TRY(realize_paired(s, std::span(contents_).subspan(i, r.count), r.chain));
            i += r.count;
        }
        return {};
    }

private:
    struct Run {
        StyleChain chain;
        std::size_t count = 0;
    };
    // The start tag of an element and its end tag right after it.
    static bool is_pair(const Content& a, const Content& b) noexcept {
        const auto* x = a.to_packed<TagElem>();
        const auto* y = b.to_packed<TagElem>();
        return x && y && x->tag().kind() == Tag::Kind::Start && y->tag().kind() == Tag::Kind::End &&
               x->tag().location() == y->tag().location();
    }
    static Status realize_paired(RealizeState& s, std::span<const Content* const> tags,
                                 const StyleChain& chain) {
        std::vector<morla_utils::Arc<Tag>> run;
        std::vector<const Content*> taken;
        const auto flush = [&]() -> Status {
            if (run.empty()) return {};
            // Counted as the tags it holds, as they were before.
            s.visited += run.size() - 1;
            MORLA_TRY(
                realize_node(s, s.keep(lib::introspection::tag::tag_run_to_content(std::move(run))), chain));
            run = {};
            // The tags' own elements go: no piece refers to them any more.
            for (const Content* c : taken) s.forget(*c);
            taken.clear();
            return {};
        };
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const Content& c = *tags[i];
            // Room for the rest once: a run mostly goes on to the end.
            if (run.empty()) run.reserve(tags.size() - i);
            if (const auto* r = c.to_packed<TagRunElem>()) {
                run.insert(run.end(), r->tags.begin(), r->tags.end());
                taken.push_back(&c);
            } else if (i + 1 < tags.size() && is_pair(c, *tags[i + 1])) {
                run.push_back(c.as<TagElem>().shared);
                run.push_back(tags[i + 1]->as<TagElem>().shared);
                taken.push_back(&c);
                taken.push_back(tags[i + 1]);
                ++i;
            } else {
                MORLA_TRY(flush());
                MORLA_TRY(realize_node(s, c, chain));
            }
        }
        return flush();
    }
    // Copies alike in every cell, the digest's state too: a run's chain
    // stands for each of its pieces' own.
    static bool same_chain(const StyleChain& a, const StyleChain& b) noexcept {
        return a == b && a.id == b.id && a.keys == b.keys && a.all_keys == b.all_keys &&
               a.digest.get() == b.digest.get();
    }
    std::vector<const Content*> contents_;
    std::vector<Run> runs_;
};

// Room for `needed` pieces where a group of `built` pieces, more than
// that, left far more (a long list): the rest goes before the set-aside
// pieces come back, not with the pieces still in it at the end of
// realisation. What is kept is moved out first, so that the old room and
// the new are not held at once; it is fewer than the group's pieces, so
// that the copies stay within what was grouped.
void fit_room(Pieces& out, std::size_t needed, std::size_t built) {
    if (built <= needed || out.capacity() <= needed + needed / 4 + 1024) return;
    Pieces kept(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    Pieces().swap(out);
    out.reserve(needed);
    out.insert(out.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

// Builds one range of pieces with one rule; what follows its last trigger
// is realised again after the built element.
Status close_group_range(RealizeState& s, const GroupRule& rule, std::size_t start) {
    Pieces& out = s.output;
    std::size_t end = start;
    for (std::size_t i = start; i < out.size(); ++i)
        if (is_trigger(rule, *out[i].content)) end = i + 1;
    if (rule.keeps_tags) {
        if (rule.kind == RuleKind::Paragraph) {
            std::size_t k = end;
            for (std::size_t i = end; i < out.size(); ++i)
                if (!out[i].content->is<SpaceElem>()) out[k++] = out[i];
            out.resize(k);
        }
        adjust_tag_edges(out, start, end);
    }
    Pieces tail(out.begin() + static_cast<std::ptrdiff_t>(end), out.end());
    out.resize(end);
    const std::size_t grouped = end - start;
    SetAsideTags tags;
    if (!rule.keeps_tags) {
        // Sized once: a long list sets aside tens of thousands of tags, and
        // growing the list would hold it twice at the step.
        tags.reserve(static_cast<std::size_t>(
            std::count_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                          [](const StyledPiece& p) { return is_tag_content(*p.content); })));
        std::size_t k = start;
        for (std::size_t i = start; i < out.size(); ++i) {
            if (is_tag_content(*out[i].content)) {
                tags.add(out[i]);
            } else {
                out[k++] = out[i];
            }
        }
        out.resize(k);
    }
    MORLA_TRY(build(s, rule, start));
    fit_room(out, out.size() + tags.size() + tail.size(), grouped);
    MORLA_TRY(tags.realize(s, rule.kind != RuleKind::Citation && g_tag_runs.load(std::memory_order_relaxed)));
    for (const StyledPiece& p : tail) MORLA_TRY(realize_piece(s, p));
    return {};
}

bool any_interrupted_by(const RealizeState& s, const ElementRecord& elem) noexcept {
    for (std::size_t i = 0; i < s.group_count; ++i)
        if (interrupts(*s.groups[i].rule, elem)) return true;
    return false;
}

}  // namespace

std::span<const GroupRule* const> rules_of(RealizationKind kind) noexcept {
    switch (kind) {
        case RealizationKind::BundleRoot:
            return {};
        case RealizationKind::DocumentRoot:
        case RealizationKind::Container:
            return kDocumentRules;
        case RealizationKind::Paragraph:
            return kParagraphRules;
        case RealizationKind::Math:
            return kMathRules;
    }
    return {};
}

namespace {

constexpr std::uint8_t bit_of(RuleKind kind) noexcept {
    return std::uint8_t(1u << static_cast<unsigned>(kind));
}

// How every rule sees one element kind: the rules it triggers and those it
// may sit inside of. Asked once per element, not once per rule.
struct ElemClass {
    std::uint8_t triggers = 0;
    std::uint8_t inner = 0;

    GroupClass of(const GroupRule& rule) const noexcept {
        const std::uint8_t b = bit_of(rule.kind);
        return (triggers & b) ? GroupClass::Trigger : (inner & b) ? GroupClass::Inner : GroupClass::NotPart;
    }
};

ElemClass class_of(const ElementRecord* e) noexcept {
    constexpr std::uint8_t kAll = 0x3f;
    constexpr std::uint8_t kListLike =
        bit_of(RuleKind::List) | bit_of(RuleKind::Enum) | bit_of(RuleKind::Terms);
    if (e == &element_of<SpaceElem>()) return {0, kAll};
    if (e == &element_of<ParbreakElem>()) return {0, kListLike};
    if (e == &element_of<TextElem>() || e == &element_of<LinebreakElem>() ||
        e == &element_of<SmartQuoteElem>())
        return {std::uint8_t(bit_of(RuleKind::Textual) | bit_of(RuleKind::Paragraph)), 0};
    if (e == &element_of<lib::layout::spacing::HElem>() ||
        e == &element_of<lib::layout::container::InlineElem>() ||
        e == &element_of<lib::layout::container::BoxElem>())
        return {bit_of(RuleKind::Paragraph), 0};
    if (e == &element_of<CiteElem>()) return {bit_of(RuleKind::Citation), 0};
    if (e == &element_of<ListItem>()) return {bit_of(RuleKind::List), 0};
    if (e == &element_of<EnumItem>()) return {bit_of(RuleKind::Enum), 0};
    if (e == &element_of<TermItem>()) return {bit_of(RuleKind::Terms), 0};
    return {};
}

// An HTML element of an inline tag joins paragraphs; of any other tag it
// is part of none.
ElemClass class_of_content(const Content& c) noexcept {
    if (const auto* html = c.to_packed<morla_html::HtmlElem>())
        return morla_html::is_listed_tag(html->tag.name) ? ElemClass{bit_of(RuleKind::Paragraph), 0}
                                                         : ElemClass{};
    return class_of(&c.elem());
}

bool is_block_html(const Content& c) noexcept {
    const auto* html = c.to_packed<morla_html::HtmlElem>();
    return html && !morla_html::is_listed_tag(html->tag.name);
}

}  // namespace

GroupClass classify(const GroupRule& rule, const Content& c) { return class_of_content(c).of(rule); }

namespace {

// The spaces before a list's item, among the tags since the item before,
// go as it comes: the built list leaves them out (`build_list_like`), and a
// long list would hold one for each item until it closes. Where the first
// item has no span, a space's may become the list's (`first_span`): they
// stay.
void drop_spaces_before_item(RealizeState& s, const OpenGroup& g) {
    const RuleKind kind = g.rule->kind;
    if (kind != RuleKind::List && kind != RuleKind::Enum && kind != RuleKind::Terms) return;
    Pieces& out = s.output;
    if (out[g.start].content->span().is_detached()) return;
    // The group's first piece is an item: the walk back stops there at the
    // latest.
    std::size_t i = out.size();
    bool spaces = false;
    while (i > g.start) {
        const Content& c = *out[i - 1].content;
        if (c.is<SpaceElem>()) {
            spaces = true;
        } else if (!is_tag_content(c)) {
            break;
        }
        --i;
    }
    if (!spaces) return;
    std::size_t k = i;
    for (std::size_t j = i; j < out.size(); ++j) {
        if (out[j].content->is<SpaceElem>()) continue;
        if (k != j) out[k] = out[j];
        ++k;
    }
    out.resize(k);
}

}  // namespace

SourceResult<bool> try_group(RealizeState& s, const Content& content, const StyleChain& chain) {
    const ElemClass cls = class_of_content(content);
    const GroupRule* matching = nullptr;
    if (cls.triggers) {
        for (const GroupRule* r : s.rules) {
            if (cls.of(*r) == GroupClass::Trigger) {
                matching = r;
                break;
            }
        }
    }
    std::size_t closings = 0;
    while (OpenGroup* active = s.innermost()) {
        if (matching && matching->priority > active->rule->priority) break;
        const GroupClass in_active = cls.of(*active->rule);
        if (in_active != GroupClass::NotPart && !active->interrupted) {
            if (in_active == GroupClass::Trigger) drop_spaces_before_item(s, *active);
            push_piece(s, content, chain);
            return true;
        }
        if (++closings > kMaxGroupClosings) {
            return morla_utils::err(lib::diag::error_at_span_list(
                content.span(), morla_utils::CompactStr("maximum grouping depth exceeded")));
        }
        MORLA_TRY(close_innermost_group(s));
    }
    if (!matching) return false;
    s.push_group(OpenGroup{s.output.size(), matching, false});
    push_piece(s, content, chain);
    return true;
}

Status close_innermost_group(RealizeState& s) {
    const OpenGroup g = s.pop_group();
    return close_group_range(s, *g.rule, g.start);
}

bool fully_inline(const RealizeState& s) noexcept {
    if (s.kind() != RealizationKind::Container || s.saw_parbreak || s.group_count != 1) return false;
    if (s.groups[0].rule->kind != RuleKind::Paragraph) return false;
    for (std::size_t i = 0; i < s.groups[0].start; ++i) {
        const Content& c = *s.output[i].content;
        if (!is_tag_content(c) && !is_block_html(c)) return false;
    }
    return true;
}

Status close_interrupted_groups(RealizeState& s, const ElementRecord& elem) {
    if (!any_interrupted_by(s, elem)) return {};
    if (fully_inline(s)) {
        s.groups[0].interrupted = true;
        return {};
    }
    std::size_t closings = 0;
    while (any_interrupted_by(s, elem)) {
        if (++closings > kMaxGroupClosings)
            return morla_utils::err(error_without_span("maximum grouping depth exceeded"));
        MORLA_TRY(close_innermost_group(s));
    }
    return {};
}

void squeeze_spaces(Pieces& out, std::size_t start) {
    enum class State : std::uint8_t { Absorbing, Supporting, Space };
    State state = State::Absorbing;
    std::size_t space_at = 0;
    std::size_t k = start;
    auto destruct = [&] {
        if (state == State::Space) {
            for (std::size_t j = space_at + 1; j < k; ++j) out[j - 1] = out[j];
            --k;
        }
        state = State::Absorbing;
    };
    // Kept pieces move down only once something was dropped: most runs
    // drop nothing and are left in place.
    const auto keep = [&](std::size_t i) {
        if (k != i) out[k] = out[i];
        ++k;
    };
    for (std::size_t i = start; i < out.size(); ++i) {
        const Content& c = *out[i].content;
        if (is_tag_content(c)) {
            keep(i);
        } else if (c.is<SpaceElem>()) {
            if (state != State::Supporting) continue;
            state = State::Space;
            space_at = k;
            keep(i);
        } else if (c.is<LinebreakElem>()) {
            destruct();
            keep(i);
        } else if (const auto* h = c.to_packed<lib::layout::spacing::HElem>()) {
            const bool weak =
                fnd::element::get_resolved<&lib::layout::spacing::HElem::weak>(*h, out[i].chain());
            if (h->amount.is_fr() || weak) destruct();
            keep(i);
        } else if (const auto* html = c.to_packed<morla_html::HtmlElem>()) {
            // A line break and the blocks end a run of spaces.
            const bool ends = morla_html::is_space_ending_tag(html->tag.name) ||
                              morla_html::tag_category(html->tag.name) == morla_html::kCategoryBlock;
            if (ends) {
                destruct();
            } else {
                state = State::Supporting;
            }
            keep(i);
        } else {
            state = State::Supporting;
            keep(i);
        }
    }
    destruct();
    out.resize(k);
}

// A run of tags that comes into a paragraph becomes its tags' own
// elements again: the paragraph's body, and so its location, is what it
// is with each tag on its own.
void expand_tag_runs(RealizeState& s, std::size_t start) {
    Pieces& out = s.output;
    const auto is_run = [](const StyledPiece& p) { return p.content->is<TagRunElem>(); };
    if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), is_run)) return;
    Pieces expanded;
    for (std::size_t i = start; i < out.size(); ++i) {
        const auto* run = out[i].content->to_packed<TagRunElem>();
        if (!run) {
            expanded.push_back(out[i]);
            continue;
        }
        for (const auto& t : run->tags)
            expanded.push_back({&s.keep(lib::introspection::tag::tag_to_content(t)), out[i].styles});
    }
    out.resize(start);
    out.insert(out.end(), expanded.begin(), expanded.end());
}

Status build_paragraph(RealizeState& s, std::size_t start) {
    Pieces& out = s.output;
    expand_tag_runs(s, start);
    squeeze_spaces(out, start);
    const morla_syntax::Span span = first_span(out, start);
    Content body = Content::empty();
    StyleChain trunk;
    if (start < out.size()) {
        trunk = trunk_of(out, start, false);
        const std::size_t depth = trunk.depth();
        morla_utils::CowVec<Content> runs;
        std::size_t i = start;
        while (i < out.size()) {
            std::size_t j = i + 1;
            while (j < out.size() && out[j].chain() == out[i].chain()) ++j;
            Content run = Content::empty();
            if (j - i == 1) {
                run = *out[i].content;
            } else {
                morla_utils::CowVec<Content> items;
                items.reserve(j - i);
                for (std::size_t x = i; x < j; ++x) items.push_back(*out[x].content);
                run = fnd::content::sequence_new(std::move(items));
            }
            runs.push_back(fnd::styles::content_styled_with_map(
                std::move(run), fnd::styles::style_chain_suffix(out[i].chain(), depth)));
            i = j;
        }
        body = runs.size() == 1 ? std::move(runs[0]) : fnd::content::sequence_new(std::move(runs));
    }
    out.resize(start);
    ParElem par;
    par.body = std::move(body);
    Content built = fnd::content::content_new(std::move(par));
    built.set_span(span);
    const Status done = realize_node(s, s.keep_fresh(std::move(built)), trunk);
    s.fresh = nullptr;
    return done;
}

}  // namespace morla_realize::detail

void morla_realize::set_tag_runs(bool on) noexcept {
    detail::g_tag_runs.store(on, std::memory_order_relaxed);
}
