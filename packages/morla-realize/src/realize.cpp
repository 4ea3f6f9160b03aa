// The entry of realisation and its visit loop.
#include "morla_realize/realize.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "state.hpp"

namespace morla_realize {

namespace detail {

namespace fnd = lib::foundations;
using fnd::content::SequenceElem;
using fnd::content::StyledElem;
using lib::introspection::tag::TagElem;
using lib::math::equation::EquationElem;

void RealizeState::push_group(OpenGroup g) {
    // The stack of open groups has a fixed size and does not grow, so opening one too many is a
    // programming error and not a diagnostic for the user.
    if (group_count == groups.size()) morla_utils::panic("realisation opened a fourth group");
    groups[group_count++] = g;
}

OpenGroup RealizeState::pop_group() {
    if (group_count == 0) morla_utils::panic("realisation closed a group that is not open");
    return groups[--group_count];
}

bool RealizeState::has_rule(RuleKind k) const noexcept {
    for (const GroupRule* r : rules)
        if (r->kind == k) return true;
    return false;
}

NativeIndex::NativeIndex(const lib::native_rules::NativeRuleMap& map) {
    // An open-addressing table whose capacity is a power of two and at least twice the number of
    // entries. At least half the slots stay empty, which is what ends the probing below. With 20
    // entries, `cap` goes 16, 32, 64.
    std::size_t cap = 16;
    while (cap < 2 * map.size()) cap *= 2;
    slots_.resize(cap);
    mask_ = cap - 1;
    // Ends as 64 minus the base-two logarithm of `cap`: six halvings take 64 down to 1, so
    // `shift_` is 58 and `mask_` is 63.
    shift_ = 64;
    for (std::size_t c = cap; c > 1; c /= 2) --shift_;
    for (const lib::native_rules::NativeRuleMap::Entry& e : map.entries()) {
        // Linear probing that wraps around through `mask_`. Entries for the same element but
        // another target stop at the same slot, so `count_` counts elements, not entries.
        std::size_t i = slot_of(e.elem);
        while (slots_[i].elem && slots_[i].elem != e.elem) i = (i + 1) & mask_;
        Slot& slot = slots_[i];
        if (!slot.elem) ++count_;
        slot.elem = e.elem;
        slot.rules[static_cast<std::size_t>(e.target)] = map.get(*e.elem, e.target);
    }
    for (Slot& slot : slots_) {
        if (!slot.elem) continue;
        // `same(0)` must be evaluated first: it is false when target 0 has no rule, and the short
        // circuit then keeps `same(1)` and `same(2)` from reading through a null `rules[0]`. The
        // slot is uniform only if all three targets have a rule and these agree in all three
        // compared fields.
        const auto same = [&](std::size_t t) {
            return slot.rules[t] && slot.rules[t]->rule == slot.rules[0]->rule &&
                   slot.rules[t]->elem == slot.rules[0]->elem && slot.rules[t]->ahead == slot.rules[0]->ahead;
        };
        slot.uniform = same(0) && same(1) && same(2);
    }
}

DiagnosticList error_without_span(std::string_view message) {
    return lib::diag::error_at_span_list(morla_syntax::Span(), morla_utils::CompactStr(message));
}

namespace {

// The built-in rules of the target, built once per routines record.
const NativeIndex* native_index(const Engine& engine) {
    if (!engine.routines || !engine.routines->native_rules) return nullptr;
    using Builder = lib::native_rules::NativeRuleMap (*)();
    struct Built {
        lib::native_rules::NativeRuleMap map;
        NativeIndex index;
        // `index` is built from the member `map`, since the parameter of that name's content has
        // been moved away by then. Members are initialised in declaration order, so `map` has to
        // stay declared before `index`.
        explicit Built(lib::native_rules::NativeRuleMap m) : map(std::move(m)), index(map) {}
    };
    static std::mutex mutex;
    static auto* const maps = new std::unordered_map<Builder, std::unique_ptr<const Built>>();
    const Builder build = engine.routines->native_rules;
    // The maps are never destroyed: the thread's last answer stands for
    // its builder without the lock.
    thread_local Builder last_build = nullptr;
    thread_local const NativeIndex* last_index = nullptr;
    // `build` is not null after the check at the top, so a thread's first call cannot match the
    // initial null `last_build`. A null index is remembered like any other answer.
    if (build == last_build) return last_index;
    std::lock_guard lock(mutex);
    auto& slot = (*maps)[build];
    // The builder runs with the lock held, so two threads cannot both build the same map. It must
    // not come back into this function, because the mutex is not recursive.
    if (!slot) slot = std::make_unique<const Built>(build());
    last_build = build;
    // An empty index is reported as null, so callers that test `s.native` skip the lookup
    // altogether.
    last_index = slot->index.empty() ? nullptr : &slot->index;
    return last_index;
}

// Attached vertical spacing, spaces and paragraph breaks that layout does
// not want. Whether the content was dropped.
bool drop_filtered(RealizeState& s, const Content& content, const StyleChain& chain) {
    // These two kinds keep their spaces here; `finish` squeezes them at the end instead.
    if (s.kind() == RealizationKind::Paragraph || s.kind() == RealizationKind::Math) return false;
    if (content.is<lib::text::SpaceElem>()) return true;
    if (content.is<lib::model::par::ParbreakElem>()) {
        s.may_attach = false;
        s.saw_parbreak = true;
        return true;
    }
    if (const auto* v = content.to_packed<lib::layout::spacing::VElem>()) {
        // Attached spacing survives only directly after a paragraph. In paragraph, spacing,
        // spacing, the first is kept and clears `may_attach` below, so a second attached one is
        // dropped.
        if (lib::layout::spacing::v_attach(*v, chain) && !s.may_attach) return true;
    }
    // Reached only by content that is kept. A dropped space returns earlier and leaves the flag
    // alone, so spacing after it can still attach to the paragraph before.
    s.may_attach = content.is<lib::model::par::ParElem>();
    return false;
}

// Closes what is still open once all content has been visited. Whether the result is fully inline
// is asked again before each closing, since a closing can change both the output and the open
// groups.
Status finish(RealizeState& s) {
    std::size_t closings = 0;
    for (;;) {
        if (fully_inline(s)) {
            *s.mode.container = lib::realize::ContainerKind::Inline;
            // The groups are forgotten, not closed: their pieces stay in the output as they are,
            // as one inline run, and no paragraph is made of them.
            s.group_count = 0;
            squeeze_spaces(s.output, 0);
            break;
        }
        if (!s.group_count) break;
        // Closing a textual group can open a paragraph group in its place, so `group_count` need
        // not fall with each round. The limit is what guarantees an end.
        if (++closings > kMaxGroupClosings)
            return morla_utils::err(error_without_span("maximum grouping depth exceeded"));
        MORLA_TRY(close_innermost_group(s));
    }
    if (s.kind() == RealizationKind::Paragraph || s.kind() == RealizationKind::Math)
        squeeze_spaces(s.output, 0);
    return {};
}

// Whether the element is a plain inline piece that no rule touches and that
// wants no preparation.
bool plain_inline(const RealizeState& s, const Content& c) noexcept {
    if (!c.is<lib::text::TextElem>() && !c.is<lib::layout::spacing::HElem>() && !c.is<lib::text::SpaceElem>())
        return false;
    if (s.native && s.native->find(c.elem())) return false;
    // Math-like content is excluded because `realize_node` has to wrap it in an equation first.
    return !c.elem().capability_of<fnd::content::MathLike>() &&
           !needs_preparation(c, c.elem().capability_of<fnd::content::Synthesizable>());
}

// A container body of plain inline pieces (text, horizontal spacing,
// spaces, at most one sequence around them) under a chain without show
// rules: its realisation is the pieces themselves as one paragraph run, with
// the spaces before the first other piece dropped (no group is open for
// them yet) and the rest squeezed. Whether the body was of that kind.
bool realize_plain_run(RealizeState& s, const Content& content, const StyleChain& chain) {
    std::span<const Content> items(&content, 1);
    if (const SequenceElem* seq = content.to_packed<SequenceElem>()) {
        // The sequence itself may have a rule or need preparation, so it is checked apart from its
        // children. A sequence nested in it fails `plain_inline` and sends the body down the full
        // path.
        if (s.native && s.native->find(content.elem())) return false;
        if (needs_preparation(content, nullptr)) return false;
        items = std::span<const Content>(seq->children.data(), seq->children.size());
    }
    // All checks come before the first push, so returning false leaves the state untouched and the
    // caller can start over with `realize_node`.
    for (const Content& c : items)
        if (!plain_inline(s, c)) return false;
    if (fnd::styles::style_chain_has_recipes(chain)) return false;
    bool open = false;
    for (const Content& c : items) {
        // Space, "a", space, "b" gives "a", space, "b". A body of nothing but spaces gives no
        // pieces and still counts as handled, with the container's kind left as it was.
        if (!open && c.is<lib::text::SpaceElem>()) continue;
        open = true;
        push_piece(s, c, chain);
    }
    if (open) {
        *s.mode.container = lib::realize::ContainerKind::Inline;
        squeeze_spaces(s.output, 0);
    }
    return true;
}

// Keeps the depth of nested realize_node calls.
struct DepthGuard {
    std::size_t& depth;
    explicit DepthGuard(std::size_t& d) noexcept : depth(d) { ++depth; }
    // Runs on every way out of `realize_node`, including the early returns on errors, so the depth
    // stays balanced between siblings.
    ~DepthGuard() { --depth; }
};

Status too_many_elements(const Content& content) {
    return morla_utils::err(lib::diag::error_at_span_list(
        content.span(), morla_utils::CompactStr("too many elements to lay out")));
}

// Show rules, then sequences and styled wrappers, then grouping and the
// filter; whatever is left is output.
Status realize_rest(RealizeState& s, const Content& content, const StyleChain& chain) {
    // Comes first so that rules see sequences and styled wrappers whole, before they are taken
    // apart. When a rule has applied, its output has already been realised and nothing is left to
    // do here.
    MORLA_TRY_ASSIGN(bool shown, apply_show_rules(s, content, chain));
    if (shown) return {};
    if (const SequenceElem* seq = content.to_packed<SequenceElem>()) {
        return realize_children(s, std::span<const Content>(seq->children.data(), seq->children.size()),
                                chain);
    }
    if (const StyledElem* styled = content.to_packed<StyledElem>())
        return realize_styled(s, styled->child, &styled->styles, Styles(), chain);
    // Grouping has to come before the filter: a space that a group accepts is kept there, and only
    // what no group takes reaches `drop_filtered`.
    MORLA_TRY_ASSIGN(bool grouped, try_group(s, content, chain));
    if (grouped) return {};
    if (drop_filtered(s, content, chain)) return {};
    push_piece(s, content, chain);
    return {};
}

// Names one element kind for the interruption of groups: entries that name
// the same element as the one before are skipped.
Status interrupt_groups(RealizeState& s, const Styles& local) {
    // Without an open group there is nothing to interrupt, so the entries need not be read.
    if (!s.group_count) return {};
    const fnd::content::ElementRecord* previous = nullptr;
    for (const fnd::styles::StyleEntry& entry : local.entries()) {
        const fnd::content::ElementRecord* elem = entry_element(entry);
        // Only neighbouring repeats are skipped: entries for A, A, B, A lead to three calls, for
        // A, B and A.
        if (!elem || elem == previous) continue;
        previous = elem;
        MORLA_TRY(close_interrupted_groups(s, *elem));
    }
    return {};
}

}  // namespace

Status realize_tag(RealizeState& s, const Content& tag, const StyleChain& chain) {
    if (++s.visited > kMaxRealizeElements) return too_many_elements(tag);
    // Tags go straight to the output, past show rules, grouping and the filter, so a tag between a
    // paragraph and attached spacing does not clear `may_attach`.
    push_piece(s, tag, chain);
    return {};
}

Status realize_node(RealizeState& s, const Content& content, const StyleChain& chain) {
    if (++s.visited > kMaxRealizeElements) return too_many_elements(content);
    if (lib::introspection::tag::is_tag_content(content)) return realize_tag(s, content, chain);
    DepthGuard guard(s.depth);
    if (s.depth > kMaxRealizeDepth) {
        return morla_utils::err(lib::diag::error_at_span_list(
            content.span(), morla_utils::CompactStr("maximum realization depth exceeded")));
    }

    if (s.kind() == RealizationKind::Math) {
        // Inside math an equation is replaced by its body at once, so a nested equation adds its
        // contents to the surrounding math and not a piece of its own.
        if (const EquationElem* eq = content.to_packed<EquationElem>())
            return realize_node(s, eq->body, chain);
        const std::string_view text =
            content.is<lib::text::TextElem>()       ? content.as<lib::text::TextElem>().text.view()
            : content.is<fnd::symbol::SymbolElem>() ? content.as<fnd::symbol::SymbolElem>().text.view()
                                                    : std::string_view();
        if (content.is<lib::text::TextElem>() || content.is<fnd::symbol::SymbolElem>()) {
            // A regex match realises the text again in parts, with the matching rule revoked for
            // its output. Without a match the content goes on to `realize_rest` unchanged; symbols
            // are not turned into text in math.
            MORLA_TRY_ASSIGN(bool matched, realize_math_text(s, content, chain, text));
            if (matched) return {};
        }
    } else if (content.elem().capability_of<fnd::content::MathLike>() && !content.is<EquationElem>()) {
        // Math found outside an equation is wrapped in one and visited again. The test above
        // excludes equations themselves, which is what ends this recursion. The span is copied so
        // that diagnostics still point at the original content.
        EquationElem eq;
        eq.body = content;
        Content wrapped = fnd::content::content_new(std::move(eq));
        wrapped.set_span(content.span());
        const Status done = realize_node(s, s.keep_fresh(std::move(wrapped)), chain);
        // Cleared before the status is returned, so it is reset after a failure as well.
        s.fresh = nullptr;
        return done;
    } else if (const auto* sym = content.to_packed<fnd::symbol::SymbolElem>()) {
        // Outside math a symbol continues as text. Span and label are carried over by hand because
        // the new element has neither, and the arena keeps it alive for the pieces that point to
        // it.
        Content text = fnd::content::content_new(lib::text::TextElem{sym->text});
        text.set_span(content.span());
        if (auto label = content.label()) text.set_label(*label);
        return realize_node(s, s.keep(std::move(text)), chain);
    }
    return realize_rest(s, content, chain);
}

// The styles come either as `borrowed`, which stays untouched, or as `owned`, which is moved into
// the arena. `owned` is read only when `borrowed` is null.
Status realize_styled(RealizeState& s, const Content& content, const Styles* borrowed, Styles owned,
                      const StyleChain& outer) {
    const Styles* local = borrowed ? borrowed : &owned;
    // Empty styles add no link to the chain and interrupt no group.
    if (local->empty()) return realize_node(s, content, outer);

    MORLA_TRY_ASSIGN(bool pagebreak, document_and_page_rules(s, *local, outer));
    if (s.outside) {
        // Marking changes the entries, and borrowed styles belong to the content, so they are
        // copied first. From here on the copy takes the owned path into the arena.
        if (borrowed) owned = *borrowed;
        borrowed = nullptr;
        fnd::styles::styles_mark_outside(owned);
    }
    if (!borrowed) local = &s.arenas.store_styles(std::move(owned));

    // Chains link to their outer chain by pointer, and `outer` may be a local of the caller, so it
    // is kept before `inner` is linked to it.
    const StyleChain* kept = s.keep_chain(outer);
    const StyleChain inner(*local, kept);
    if (pagebreak) {
        // Only the page styles (up to the last page entry) style the break.
        std::size_t cut = 0;
        // With entries page, text, page, par, `cut` ends at 3: the text entry before the last page
        // entry is included and the par entry is not.
        for (std::size_t i = 0; i < local->size(); ++i) {
            if (entry_element(local->entries()[i]) == &fnd::content::element_of<lib::layout::PageElem>())
                cut = i + 1;
        }
        const StyleChain page_chain(local->view().subspan(0, cut), kept);
        MORLA_TRY(realize_node(s, lib::layout::shared_weak_pagebreak(), page_chain));
    }
    // Called on both sides of the content: first so that a group opened under the outer styles
    // does not run on into it, then so that a group opened inside does not take in what follows.
    MORLA_TRY(interrupt_groups(s, *local));
    MORLA_TRY(realize_node(s, content, inner));
    MORLA_TRY(interrupt_groups(s, *local));
    // Uses the outer chain, so what follows returns to the page styles that held before. It comes
    // after the second interruption, once the affected groups are closed.
    if (pagebreak) MORLA_TRY(realize_node(s, lib::layout::shared_boundary_pagebreak(), *kept));
    return {};
}

Status realize_piece(RealizeState& s, const StyledPiece& piece) {
    return realize_node(s, *piece.content, piece.chain());
}

void keep_tags_left(RealizeState& s) {
    for (StyledPiece& p : s.output) {
        const auto* t = p.content->to_packed<TagElem>();
        // Only a tag whose slot is this very piece's content is moved. Its slot and the piece are
        // then redirected together to the arena copy, so the two still agree afterwards.
        if (!t || t->arena_slot != p.content) continue;
        const Content& kept = s.arenas.store(*p.content);
        const_cast<TagElem*>(t)->arena_slot = &kept;
        p.content = &kept;
    }
}

}  // namespace detail

morla_library::diag::SourceResult<std::vector<StyledPiece>> realize(
    RealizeMode mode, morla_library::engine::Engine& engine,
    morla_library::introspection::locator::SiblingLocator& locator, RealizeArenas& arenas,
    const morla_library::foundations::content::Content& content,
    morla_library::foundations::styles::StyleChain styles) {
    using namespace detail;
    MORLA_TIMING_SCOPE("realize");
    // Checked up front because the pointers are written through later without a test, as `finish`
    // does with `container`.
    if (mode.kind == RealizationKind::DocumentRoot && !mode.info)
        morla_utils::panic("document realisation without a document record");
    if (mode.kind == RealizationKind::Container && !mode.container)
        morla_utils::panic("container realisation without a kind cell");
    // A document's headings all read one counter's sequence; a container's
    // few elements seldom read one twice.
    std::optional<morla_library::introspection::counter::CounterSequenceReuse> sequences;
    if (mode.kind == RealizationKind::DocumentRoot) sequences.emplace(engine);
    RealizeState s(mode, engine, locator, arenas);
    s.rules = rules_of(mode.kind);
    s.outside = mode.kind == RealizationKind::DocumentRoot;
    s.native = native_index(engine);
    // Most realisations give a few pieces: room for them at once.
    s.output.reserve(8);
    // This shortcut also skips `finish` and the tag passes. It can, because a plain run opens no
    // group, contains no tag and has already squeezed its spaces and set the container's kind.
    if (mode.kind == RealizationKind::Container && realize_plain_run(s, content, styles))
        return std::move(s.output);
    MORLA_TRY(realize_node(s, content, styles));
    // Closing groups can still add pieces, so the tag passes have to wait until this is done.
    MORLA_TRY(finish(s));
    keep_tags_left(s);
    share_tag_copies(s);
    // Closed groups leave the room their pieces took; the pieces live as
    // long as the layout that reads them, so a list that shrank gives it back
    // (the more than twice its size a short one leaves, the quarter and more
    // a long one does).
    const std::size_t spare = s.output.capacity() - s.output.size();
    // With 100 pieces, room for 200 is kept (100 spare, limit 164) and room for 300 is given back.
    // With 10000 pieces the second test decides, at more than 3524 spare.
    if (spare > s.output.size() + 64 || spare > s.output.size() / 4 + 1024) s.output.shrink_to_fit();
    // The explicit move is needed: `output` is a member, not a local variable, and would otherwise
    // be copied.
    return std::move(s.output);
}

void install_realize(morla_library::engine::Routines& routines) noexcept { routines.realize = &realize; }

}  // namespace morla_realize
