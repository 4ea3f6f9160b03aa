// Show rules: which rule transforms an element, which show-set styles apply
// to it, its one-time preparation (location, synthesis, materialised
// fields, tags) and the realisation of the outcome.
#include "morla_library/foundations/styles/show.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_realize/realize.hpp"
#include "morla_timing/timing.hpp"
#include "state.hpp"

namespace morla_realize::detail {

namespace fnd = lib::foundations;
using fnd::content::CapabilityId;
using fnd::styles::Recipe;
using fnd::styles::RecipeStyles;
using lib::introspection::tag::Tag;
using lib::introspection::tag::TagMarks;

std::size_t show_rule_depth(const StyleChain& chain) noexcept {
    std::size_t n = 0;
    for (const StyleChain* link = &chain; link; link = link->parent)
        for (std::size_t i = 0; i < link->len; ++i)
            if (link->entries[i].recipe()) ++n;
    return n;
}

namespace {

// `plain`: the id of the last link found to hold only properties, passed
// over again without reading its entries (a long one of a document's set
// rules lies under most chains), and set to the link's when it is another.
bool holds_rules(const StyleChain& link, std::uint64_t& plain) noexcept {
    // A link with rules always has an id: most property links are passed
    // over without reading their entries.
    if (link.id == 0 || link.id == plain) return false;
    for (std::size_t i = 0; i < link.len; ++i)
        if (!link.entries[i].property()) return true;
    plain = link.id;
    return false;
}

}  // namespace

namespace {

// The rules of the chain from `top` down.
std::shared_ptr<const ChainRules> rules_from(const StyleChain& top) {
    auto out = std::make_shared<ChainRules>();
    // Revocations in walk order, and for each regex rule how many of them
    // come before it: a revocation revokes only rules older than itself.
    std::vector<std::size_t> revoked;
    std::vector<std::size_t> newer;
    std::size_t rank = 0;
    for (const StyleChain* link = &top; link; link = link->parent) {
        for (std::size_t i = link->len; i-- > 0;) {
            const fnd::styles::StyleEntry& e = link->entries[i];
            if (const fnd::styles::Revocation* rev = e.revocation()) {
                revoked.push_back(rev->index);
                continue;
            }
            const Recipe* recipe = e.recipe();
            if (!recipe) continue;
            const std::size_t r = rank++;
            const fnd::selector::Selector* sel = fnd::selector::selector_of_value(recipe->selector);
            if (!sel) continue;
            const auto* by_elem = sel->get_if<fnd::selector::ElemSelector>();
            using fnd::selector::SelectorKind;
            const SelectorKind kind = sel->kind();
            const bool inert = kind == SelectorKind::Regex || kind == SelectorKind::Before ||
                               kind == SelectorKind::After || kind == SelectorKind::Within;
            out->rules.push_back(ChainRule{recipe, sel,
                                           by_elem && !by_elem->has_filters ? by_elem->elem : nullptr, r,
                                           by_elem ? by_elem->elem : nullptr, inert});
            if (const auto* by_regex = sel->get_if<fnd::selector::RegexSelector>()) {
                out->regex_rules.push_back(ChainRegexRule{recipe, &by_regex->regex, r});
                newer.push_back(revoked.size());
            }
        }
    }
    out->depth = rank;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < out->regex_rules.size(); ++k) {
        ChainRegexRule rule = out->regex_rules[k];
        rule.index = rank - rule.index;
        const auto end = revoked.begin() + static_cast<std::ptrdiff_t>(newer[k]);
        if (std::find(revoked.begin(), end, rule.index) == end) out->regex_rules[kept++] = rule;
    }
    out->regex_rules.resize(kept);
    return out;
}

// The rules of recent links on this thread by link id: the cells of a
// table, each realised on its own, share their chain's rules. An id is
// never given twice and a link never changes, so a hit is the link's.
struct SharedRules {
    std::uint64_t id = 0;
    std::shared_ptr<const ChainRules> rules;
};
constexpr std::size_t kSharedRules = 16;
thread_local std::array<SharedRules, kSharedRules> shared_rules;

}  // namespace

const ChainRules& chain_rules(RealizeState& s, const StyleChain& chain) {
    static const std::shared_ptr<const ChainRules> none = std::make_shared<const ChainRules>();
    ChainRulesCache& cache = s.chain_rules;
    if (cache.rules && cache.last.of(chain)) return *cache.rules;
    // Pieces of highlighted code and styled text differ only in their
    // newest links, which hold properties: they share their rules.
    const StyleChain* top = &chain;
    while (top && !holds_rules(*top, cache.plain)) top = top->parent;
    cache.last = ChainIdentity(chain);
    if (!top) {
        cache.key = 0;
        cache.rules = none;
        return *none;
    }
    if (top->id == 0) morla_utils::panic("a style link with show rules has no id");
    if (cache.key == top->id) return *cache.rules;
    SharedRules& slot = shared_rules[(top->id * 0x9E3779B97F4A7C15ull >> 40) % kSharedRules];
    if (slot.id != top->id || !slot.rules) slot = SharedRules{top->id, rules_from(*top)};
    cache.key = top->id;
    cache.rules = slot.rules;
    return *cache.rules;
}

namespace {

template <class I>
bool has(const Content& c) noexcept {
    return c.elem().capability_of<I>() != nullptr;
}

// Raises the route by one show-rule level for as long as it lives.
class RouteLevel {
public:
    explicit RouteLevel(Engine& engine) noexcept
        : engine_(engine), saved_(engine.route), level_(saved_, std::nullopt, 1) {
        engine_.route = lib::engine::TrackedRoute(&level_);
    }
    ~RouteLevel() { engine_.route = saved_; }
    RouteLevel(const RouteLevel&) = delete;
    RouteLevel& operator=(const RouteLevel&) = delete;

private:
    Engine& engine_;
    lib::engine::TrackedRoute saved_;
    lib::engine::Route level_;
};

enum class StepKind : std::uint8_t { None, User, Native };

struct Plan {
    bool prepared = false;
    Styles map;
    StepKind step = StepKind::None;
    const Recipe* rule = nullptr;
    std::size_t index = 0;
    const lib::native_rules::NativeShowRule* native = nullptr;
};

void plan_rules(const ChainRules& rules, const Content& content, const Content& target,
                const StyleChain& chain, Plan& plan) {
    for (const ChainRule& rule : rules.rules) {
        if (rule.elem) {
            if (rule.elem != &target.elem()) continue;
        } else if (rule.inert || (rule.of && rule.of != &target.elem()) ||
                   !fnd::selector::selector_matches(*rule.selector, target, &chain)) {
            continue;
        }
        if (const RecipeStyles* set = std::get_if<RecipeStyles>(&rule.recipe->transform)) {
            if (!plan.prepared) fnd::styles::styles_append(plan.map, set->get());
            continue;
        }
        if (plan.step != StepKind::None) continue;
        const std::size_t index = rules.depth - rule.rank;
        if (content.is_rule_applied(index)) continue;
        plan.step = StepKind::User;
        plan.rule = rule.recipe;
        plan.index = index;
        if (plan.prepared) return;
    }
}

const lib::native_rules::NativeShowRule* native_rule_for(RealizeState& s, const NativeIndex::Slot* slot,
                                                         const StyleChain& chain) {
    if (!slot) return nullptr;
    if (slot->uniform) return slot->rules[0];
    // The siblings of a sequence ask on one chain: its target is read once.
    TargetCache& cache = s.target;
    if (!cache.known || !cache.chain.of(chain)) {
        const auto* target = fnd::styles::style_chain_get<fnd::target::Target>(
            chain, fnd::content::element_of<fnd::content::TargetElem>(), 0);
        cache.index = static_cast<std::size_t>(target ? *target : fnd::target::Target::Paged);
        cache.chain = ChainIdentity(chain);
        cache.known = true;
    }
    return slot->rules[cache.index];
}

// Whether a rule of the chain matches by more than the element's kind, so
// that it must see the synthesized fields.
// Whether a rule's selector may look at fields of the element that only
// synthesis fills.
bool needs_synthesized(const ChainRules& rules, const fnd::content::ElementRecord& elem) noexcept {
    for (const ChainRule& rule : rules.rules)
        if (!rule.elem && !rule.inert && (!rule.of || rule.of == &elem)) return true;
    return false;
}

// Read by every layout thread, set by tests between compiles.
std::atomic<bool> g_shared_start_tags{true};

morla_utils::Hash128 element_key(const Content& c) {
    morla_utils::Hasher h;
    fnd::content::content_hash(c, h);
    return h.finish128();
}

// Read by every realisation, set by tests between compiles.
std::atomic<bool> g_items_left_untagged{true};

// A list's or an enumeration's item of a page that nothing finds (no label,
// no location), no rule shows and no style sets a field of is left as it
// came, untagged, as the items of a list made by a call always were: its
// tags would be read by nothing (it cannot be found, and tagging opens no
// group for it: its list's label and body tags make the list item), and a
// located copy of it with its tags, set aside after the list, would stay
// beside the list's own with the pages.
bool left_untagged(const RealizeState& s, const Content& c, const StyleChain& chain) noexcept {
    const fnd::content::ElementRecord& elem = c.elem();
    if (&elem != &fnd::content::element_of<lib::model::list::ListItem>() &&
        &elem != &fnd::content::element_of<lib::model::enum_::EnumItem>())
        return false;
    if (s.kind() != RealizationKind::DocumentRoot && s.kind() != RealizationKind::Container) return false;
    if (c.label() || c.location() || c.is_rule_applied(0) ||
        !g_items_left_untagged.load(std::memory_order_relaxed))
        return false;
    for (const StyleChain* link = &chain; link; link = link->parent) {
        for (std::size_t i = 0; i < link->len; ++i)
            if (link->entries[i].key_elem == &elem) return false;
    }
    return true;
}

// Read by every realisation, set by tests between compiles.
std::atomic<bool> g_pieces_share_tags{true};

// The element the last pass placed at `elem`'s location, when it is equal
// to `elem` (its fields, location, span and marks, by their hash): a start
// tag holds that one then rather than a copy of its own, so that one copy
// of a findable element serves every pass, and `elem` stays the only
// holder of its own copy. Only storage is shared: the answer does not
// depend on the read, so it is not recorded.
std::atomic<bool> g_share_last_pass{true};

Content placed_before_or(const Engine& engine, Content elem) {
    if (!engine.introspector.has_value() || !g_share_last_pass.load(std::memory_order_relaxed)) return elem;
    const Content* before = engine.introspector.untracked().element_at(*elem.location());
    if (!before || !fnd::content::content_hash_eq(*before, elem)) return elem;
    return *before;
}

// The element as its rule sees it: located (at `given`, or through the
// locator), synthesized, its fields filled from the styles, marked prepared
// and, when `user_rule` is not 0, marked for that rule too; its show-set
// styles join `map`, and its start tag is made when asked for, with the
// key of its end tag where that is asked for too. `shown`: a show rule
// applies to it, so that the walk goes on with the rule's outcome.
Status prepare(Engine& engine, lib::introspection::locator::SiblingLocator* locator,
               std::optional<lib::introspection::location::Location> given, const Content& content,
               const StyleChain& chain, const fnd::content::Synthesizable* synth, Styles& map, Content& elem,
               std::optional<Tag>* start_tag, std::optional<morla_utils::Hash128>* end_key, bool shown,
               std::size_t user_rule = 0) {
    const bool locatable = has<fnd::content::Locatable>(elem);
    const bool taggable = has<fnd::content::Taggable>(elem);
    const bool labelled = elem.label().has_value();
    const bool located = elem.location().has_value();
    const bool locating = !located && (locatable || labelled || taggable);
    // The key is the element's as it came, wanted only where it is located
    // (most elements are not); taken before `elem` changes, as `content`
    // may be `elem` itself.
    morla_utils::Hash128 key{};
    if ((locating && !given) || (start_tag && end_key && (located || locating)))
        key = lib::pdf::location_key(content);
    if (locating) elem.set_location(given ? *given : locator->next_location(engine, key, elem.span()));
    const TagMarks marks{locatable || labelled || located, taggable};

    if (const auto* show_set = elem.elem().capability_of<fnd::content::ShowSettable>())
        fnd::styles::styles_append(map, show_set->show_set(elem, chain));
    const StyleChain styled = map.empty() ? chain : StyleChain(map, &chain);
    if (synth) MORLA_TRY(synth->synthesize(elem, engine, styled));
    bool filled = false;
    for (const fnd::content::FieldRecord& field : elem.elem().fields) {
        if (field.fill_from_styles && !field.required && !field.is_set(elem)) {
            field.fill_from_styles(elem, styled);
            filled = true;
        }
    }
    // A findable element's tag holds it as it was before the marks: that is
    // what queries return, and placed again it is prepared again. Nothing
    // reads the marks of an element that cannot be found (only its fields,
    // for tagging): its tag shares the marked element, one copy for both.
    // Where preparing changed none of its fields and a rule shows it, the
    // walk goes on with the outcome and the marked copy goes with the rule:
    // the tag holds the element as it came (which the content it came in
    // holds anyway), its location beside it, so that no located copy stays
    // with the pages.
    const std::optional<lib::introspection::location::Location> loc =
        start_tag ? elem.location() : std::nullopt;
    const bool shared = !marks.findable && g_shared_start_tags.load(std::memory_order_relaxed);
    const bool as_it_came = shared && shown && !synth && !filled && &content != &elem;
    if (loc && !shared) *start_tag = Tag::start_of(placed_before_or(engine, elem), marks);
    elem.mark_rule_applied(0);
    if (user_rule != 0) elem.mark_rule_applied(user_rule);
    if (loc) {
        if (as_it_came) {
            // Not findable, so it came without a location.
            *start_tag = Tag::start_at(content, *loc, marks);
        } else if (shared) {
            *start_tag = Tag::start_of(elem, marks);
        }
        if (end_key) *end_key = key;
    }
    return {};
}

// Which rule applies to the content and the show-set styles of user rules.
// `rules` are the chain's, asked for once by the caller.
void plan_for(RealizeState& s, const ChainRules& rules, const Content& content, const StyleChain& chain,
              const fnd::content::Synthesizable* synth, const NativeIndex::Slot* native, Plan& plan) {
    plan.prepared = content.is_rule_applied(0);
    // Selectors that filter on synthesized fields match the synthesized clone.
    std::optional<Content> clone;
    if (!plan.prepared && synth && needs_synthesized(rules, content.elem())) {
        clone = content;
        (void)synth->synthesize(*clone, s.engine, chain);
    }
    plan_rules(rules, content, clone ? *clone : content, chain, plan);
    clone.reset();
    if (plan.step == StepKind::None) {
        plan.native = native_rule_for(s, native, chain);
        if (plan.native) plan.step = StepKind::Native;
    }
}

const NativeIndex::Slot* native_slot(const RealizeState& s, const Content& content) noexcept {
    return s.native ? s.native->find(content.elem()) : nullptr;
}

}  // namespace

bool needs_location(const Content& c) noexcept {
    return !c.is_rule_applied(0) && !c.location() &&
           (c.label() || has<fnd::content::Locatable>(c) || has<fnd::content::Taggable>(c));
}

morla_utils::Hash128 location_key(const Content& c) { return lib::pdf::location_key(c); }

bool applied_ahead(RealizeState& s, const Content& content, const StyleChain& chain) {
    const lib::native_rules::NativeShowRule* rule = native_rule_for(s, native_slot(s, content), chain);
    return rule && rule->ahead;
}

std::optional<AheadCall> plan_ahead(RealizeState& s, const Content& content, const StyleChain& chain) {
    const fnd::content::Synthesizable* synth = content.elem().capability_of<fnd::content::Synthesizable>();
    Plan plan;
    plan_for(s, chain_rules(s, chain), content, chain, synth, native_slot(s, content), plan);
    if (plan.prepared || plan.step != StepKind::Native || !plan.native->ahead) return std::nullopt;
    return AheadCall{plan.native, std::move(plan.map)};
}

SourceResult<PreparedRule> prepare_and_apply(Engine& engine, const lib::native_rules::NativeShowRule& rule,
                                             const Content& content, const StyleChain& chain, Styles map,
                                             std::optional<lib::introspection::location::Location> given) {
    const fnd::content::Synthesizable* synth = content.elem().capability_of<fnd::content::Synthesizable>();
    // The synthesis and the rule may show one number alike.
    std::optional<lib::introspection::counter::CounterDisplayReuse> reuse;
    if (synth) reuse.emplace(engine);
    Content elem = content;
    std::optional<Tag> start;
    MORLA_TRY(prepare(engine, nullptr, given, content, chain, synth, map, elem, &start, nullptr, true));
    if (rule.elem != &elem.elem()) morla_utils::panic("a native show rule registered for another element");
    const StyleChain styled = map.empty() ? chain : StyleChain(map, &chain);
    SourceResult<Content> outcome = rule.rule(elem, engine, styled);
    return PreparedRule{std::move(map), std::move(outcome), std::move(start)};
}

bool needs_preparation(const Content& content, const fnd::content::Synthesizable* synth) noexcept {
    if (content.is_rule_applied(0)) return false;
    return synth || content.label() || content.location() || has<fnd::content::ShowSettable>(content) ||
           has<fnd::content::Locatable>(content) || has<fnd::content::Taggable>(content);
}

SourceResult<bool> apply_show_rules(RealizeState& s, const Content& content, const StyleChain& chain) {
    const bool fresh = s.take_fresh(content);
    const NativeIndex::Slot* native = native_slot(s, content);
    const fnd::content::Synthesizable* synth = content.elem().capability_of<fnd::content::Synthesizable>();
    // No rule of any kind applies: only the element's own preparation is
    // left, and most elements have none.
    // The chain's rules are asked for once: the reference holds, as no other
    // call on this state comes before the plan is made.
    const ChainRules& rules = chain_rules(s, chain);
    if (!native && rules.rules.empty() && !needs_preparation(content, synth)) return false;

    Plan plan;
    plan_for(s, rules, content, chain, synth, native, plan);
    if (plan.step == StepKind::None && plan.map.empty() &&
        (!needs_preparation(content, synth) || left_untagged(s, content, chain)))
        return false;

    const bool ahead =
        plan.step == StepKind::Native && !plan.prepared && applied_ahead_here(s, *plan.native, content);
    // An element only the arena holds is prepared in place of a copy: the
    // walk reads nothing of it but its address from here on, and the arena
    // keeps the empty content in its place.
    const bool own = fresh && !ahead && !plan.prepared;
    Content elem = content;
    if (own) {
        elem = Content::empty();
        elem.swap(const_cast<Content&>(content));
    }
    std::optional<Tag> start_tag;
    std::optional<morla_utils::Hash128> end_key;
    std::optional<SourceResult<Content>> result;
    if (ahead) {
        // Prepared with the rule, so that the outcome applied ahead is
        // taken up whole; only the location is the walk's own.
        MORLA_TIMING_SCOPE(content.elem().name, content.span().raw());
        const morla_utils::Hash128 key = element_key(content);
        std::optional<lib::introspection::location::Location> given;
        if (needs_location(content)) given = s.locator.next_location(s.engine, key, content.span());
        MORLA_TRY_ASSIGN(PreparedRule done,
                         apply_native_rule(s, *plan.native, content, key, given, chain, std::move(plan.map)));
        plan.map = std::move(done.map);
        result = std::move(done.outcome);
        start_tag = std::move(done.start);
        if (start_tag) end_key = key;
        if (result->is_ok() && result->value().span().is_detached()) result->value().set_span(content.span());
    } else {
        // The synthesis and the show rule may show one number alike.
        std::optional<lib::introspection::counter::CounterDisplayReuse> reuse;
        if (synth && !plan.prepared && plan.step != StepKind::None) reuse.emplace(s.engine);
        if (!plan.prepared)
            MORLA_TRY(prepare(s.engine, &s.locator, std::nullopt, own ? elem : content, chain, synth,
                              plan.map, elem, &start_tag, &end_key, plan.step != StepKind::None,
                              plan.step == StepKind::User ? plan.index : 0));
        const StyleChain styled = plan.map.empty() ? chain : StyleChain(plan.map, &chain);
        if (plan.step == StepKind::User) {
            elem.mark_rule_applied(plan.index);
            const fnd::context::Context context(elem.location(), &styled);
            result = fnd::content::apply_show_transformation(*plan.rule, s.engine, context, elem);
        } else if (plan.step == StepKind::Native) {
            if (plan.native->elem != &elem.elem())
                morla_utils::panic("a native show rule registered for another element");
            MORLA_TIMING_SCOPE(elem.elem().name, elem.span().raw());
            result = plan.native->rule(elem, s.engine, styled);
            if (result->is_ok() && result->value().span().is_detached())
                result->value().set_span(elem.span());
        }
    }
    Content outcome = elem;
    if (result) {
        if (result->is_ok()) {
            outcome = std::move(*result).value();
        } else {
            s.engine.sink->delay(std::move(*result).error());
            outcome = Content::empty();
        }
    }
    const Content& stored = s.keep(std::move(outcome));
    const std::size_t copies_before = s.tag_copies.size();
    // Kept as prepared beside a findable tag's own copy, which differs from
    // it only in the marks.
    if (!result && start_tag && start_tag->elem() && !start_tag->elem()->ptr_eq(stored) &&
        s.kind() == RealizationKind::DocumentRoot && g_pieces_share_tags.load(std::memory_order_relaxed))
        s.tag_copies.push_back({&stored, &stored.header(), *start_tag->elem()});

    // The end tag shares the start tag's node, which holds the location.
    morla_utils::Arc<Tag> opened;
    if (start_tag) {
        const Content& piece = s.keep_tag(std::move(*start_tag));
        opened = piece.as<lib::introspection::tag::TagElem>().shared;
        MORLA_TRY(realize_tag(s, piece, chain));
    }
    const bool saved_outside = s.outside;
    s.outside = s.outside && elem.is<fnd::content::ContextElem>();
    {
        RouteLevel level(s.engine);
        auto check = lib::engine::show_rule_depth_check(s.engine.route);
        if (check.is_err())
            return morla_utils::err(lib::diag::error_at_span_list_lib(elem.span(), std::move(check).error()));
        MORLA_TRY(realize_styled(s, stored, nullptr, std::move(plan.map), chain));
    }
    s.outside = saved_outside;
    if (end_key) MORLA_TRY(realize_tag(s, s.keep_tag(Tag::end_of(std::move(opened), *end_key)), chain));
    s.last_shown = &content;
    // Only an open group realises pieces again, from its start on: with
    // none open, the pieces of this element's walk are final, and their
    // marked copies go now rather than all at once when the walk is over.
    if (s.group_count == 0 && s.tag_copies.size() > copies_before) share_tag_copies(s, copies_before);
    return true;
}

void share_tag_copies(RealizeState& s, std::size_t from) {
    for (std::size_t i = from; i < s.tag_copies.size(); ++i) {
        RealizeState::TagCopy& c = s.tag_copies[i];
        Content& slot = const_cast<Content&>(*c.slot);
        if (&slot.header() != c.marked) continue;
        const morla_syntax::Span span = slot.span();
        slot = std::move(c.unmarked);
        slot.set_span(span);
    }
    if (from == 0) {
        s.tag_copies = {};
    } else {
        s.tag_copies.erase(s.tag_copies.begin() + static_cast<std::ptrdiff_t>(from), s.tag_copies.end());
    }
}

}  // namespace morla_realize::detail

void morla_realize::set_pieces_share_tags(bool on) noexcept {
    detail::g_pieces_share_tags.store(on, std::memory_order_relaxed);
}

void morla_realize::set_items_left_untagged(bool on) noexcept {
    detail::g_items_left_untagged.store(on, std::memory_order_relaxed);
}

void morla_realize::set_shared_start_tags(bool on) noexcept {
    detail::g_shared_start_tags.store(on, std::memory_order_relaxed);
}

void morla_realize::set_tags_share_last_pass(bool on) noexcept {
    detail::g_share_last_pass.store(on, std::memory_order_relaxed);
}
