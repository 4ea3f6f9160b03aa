#pragma once
// The working state of one realisation call and the operations its parts
// share. Internal to the package.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_utils/stable_list.hpp"

namespace morla_realize::detail {

namespace lib = morla_library;
using lib::diag::DiagnosticList;
using lib::diag::SourceResult;
using lib::engine::Engine;
using lib::foundations::content::Content;
using lib::foundations::styles::StyleChain;
using lib::foundations::styles::Styles;
using lib::realize::RealizationKind;
using lib::realize::RealizeArenas;
using lib::realize::RealizeMode;
using lib::realize::StyledPiece;
using Pieces = std::vector<StyledPiece>;
using Status = SourceResult<void>;

// How a grouping rule sees one piece.
enum class GroupClass : std::uint8_t { Trigger, Inner, NotPart };

enum class RuleKind : std::uint8_t { Textual, Paragraph, Citation, List, Enum, Terms };

struct GroupRule {
    RuleKind kind;
    std::uint8_t priority;
    bool keeps_tags;
};

struct OpenGroup {
    std::size_t start = 0;
    const GroupRule* rule = nullptr;
    bool interrupted = false;
};

// Group closings in one loop before "maximum grouping depth exceeded".
inline constexpr std::size_t kMaxGroupClosings = 512;

// The show rules of one chain with selectors, newest first, for the pieces
// that share that chain (runs of text mostly do).
struct ChainRule {
    const lib::foundations::styles::Recipe* recipe;
    const lib::foundations::selector::Selector* selector;
    // Set for a plain element selector: matching is comparing records.
    const lib::foundations::content::ElementRecord* elem;
    std::size_t rank;  // among all show rules of the chain, newest 0
    // The element of any element selector: other elements never match.
    const lib::foundations::content::ElementRecord* of;
    // Never matches an element (regex rules apply to text runs instead).
    bool inert;
};
// A regex rule of a chain that no newer revocation of the chain revokes.
struct ChainRegexRule {
    const lib::foundations::styles::Recipe* recipe;
    const lib::foundations::str::Regex* regex;
    std::size_t index;  // the rule's show-rule index
};
struct ChainRules {
    std::size_t depth = 0;  // show rules in the whole chain
    std::vector<ChainRule> rules;
    std::vector<ChainRegexRule> regex_rules;  // newest first
};
// What makes two chains equal (their newest link's entries and parent),
// kept without copying the link's other cells.
struct ChainIdentity {
    const lib::foundations::styles::StyleEntry* entries = nullptr;
    std::size_t len = 0;
    const StyleChain* parent = nullptr;
    ChainIdentity() noexcept = default;
    explicit ChainIdentity(const StyleChain& c) noexcept : entries(c.entries), len(c.len), parent(c.parent) {}
    bool of(const StyleChain& c) const noexcept {
        return entries == c.entries && len == c.len && parent == c.parent;
    }
};
// A realisation's last chain and its rules. The rules are those of the
// newest link that holds show rules or revocations (the links above it
// hold only properties, so every chain through it has them); they are
// shared by every realisation on the thread through a link of that id.
struct ChainRulesCache {
    std::uint64_t key = 0;  // that link's id; 0: none
    ChainIdentity last;     // the chain last asked for
    // The id of the last link with an id found to hold no rules.
    std::uint64_t plain = 0;
    std::shared_ptr<const ChainRules> rules;
};

// The target of a realisation's last chain asked, by the chain's identity.
struct TargetCache {
    bool known = false;
    ChainIdentity chain;
    std::size_t index = 0;
};

struct RulesAhead;

// The native rules of one map by element, all targets at once: a lookup is
// a pointer probe, and an element whose rule is the same on every target
// needs no look at the chain's target. Built once per map; read-only.
class NativeIndex {
public:
    struct Slot {
        const lib::foundations::content::ElementRecord* elem = nullptr;
        // By target (Paged, Html, Bundle); null where the target has none.
        std::array<const lib::native_rules::NativeShowRule*, 3> rules{};
        bool uniform = false;  // every target has the same rule
    };

    explicit NativeIndex(const lib::native_rules::NativeRuleMap& map);
    // The element's slot, or null when no target has a rule for it.
    const Slot* find(const lib::foundations::content::ElementRecord& elem) const noexcept {
        std::size_t i = slot_of(&elem);
        for (;;) {
            const Slot& s = slots_[i];
            if (s.elem == &elem) return &s;
            if (!s.elem) return nullptr;
            i = (i + 1) & mask_;
        }
    }
    bool empty() const noexcept { return count_ == 0; }

private:
    std::size_t slot_of(const void* p) const noexcept {
        const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 0;
    std::size_t count_ = 0;
};

struct RealizeState {
    RealizeMode mode;
    Pieces output;
    Engine& engine;
    lib::introspection::locator::SiblingLocator& locator;
    RealizeArenas& arenas;
    std::span<const GroupRule* const> rules;
    // At most three: a group nests only inside one of lower priority.
    std::array<OpenGroup, 3> groups{};
    std::size_t group_count = 0;
    bool outside = false;
    bool may_attach = false;
    bool saw_parbreak = false;
    // Nested realize_node calls, bounded by kMaxRealizeDepth.
    std::size_t depth = 0;
    // Elements visited so far, bounded by kMaxRealizeElements.
    std::size_t visited = 0;
    // The element whose show rules were applied last: the walk went on with
    // its prepared copy or outcome, and nothing refers to it any more.
    const Content* last_shown = nullptr;
    // An element realisation has just made and kept, that nothing else
    // refers to yet: its preparation may take it over from the arena
    // rather than copy it to locate and mark it (`keep_fresh`).
    const Content* fresh = nullptr;
    const NativeIndex* native = nullptr;
    ChainRulesCache chain_rules;
    TargetCache target;
    // The children of the sequence being walked whose rules are applied
    // ahead, if any.
    RulesAhead* ahead = nullptr;
    // A document's elements that the walk kept as prepared, no rule having
    // changed them, whose start tag holds the element as it was before its
    // marks: once nothing realises their pieces again (the element's walk
    // is over with no group open, or the document's), their pieces take
    // the tag's copy (`share_tag_copies`), and the marked one goes.
    struct TagCopy {
        const Content* slot;                                     // the kept element
        const lib::foundations::content::ContentHeader* marked;  // what the slot held
        Content unmarked;                                        // the tag's
    };
    std::vector<TagCopy> tag_copies;

    RealizeState(RealizeMode m, Engine& e, lib::introspection::locator::SiblingLocator& l, RealizeArenas& a)
        : mode(m), engine(e), locator(l), arenas(a) {}

    RealizationKind kind() const noexcept { return mode.kind; }
    OpenGroup* innermost() noexcept { return group_count ? &groups[group_count - 1] : nullptr; }
    void push_group(OpenGroup g);
    OpenGroup pop_group();
    bool has_rule(RuleKind kind) const noexcept;

    // A stored chain: a stable copy that extended chains and pieces may
    // point at. One of the last few stored or found when it is the same
    // chain (a chain on the walk's stack has no stable address: the
    // siblings of a sequence styled alike each come with theirs; a located
    // element's end tag comes back to the chain its start tag had after its
    // body's), else a new copy.
    const StyleChain* keep_chain(const StyleChain& chain) {
        for (std::size_t i = 0; i < recent_chains.size(); ++i) {
            const StyleChain* kept = recent_chains[i];
            if (kept && *kept == chain) return remember_chain(shared_chain(kept, chain), i);
        }
        return remember_chain(&arenas.store_chain(chain), recent_chains.size() - 1);
    }
    // The stored chain a new piece on `chain` points at: the last piece's
    // when it is the same chain, else `keep_chain`'s.
    const StyleChain* piece_chain(const StyleChain& chain) {
        if (!output.empty() && *output.back().styles == chain)
            return shared_chain(output.back().styles, chain);
        return keep_chain(chain);
    }
    // A stored copy serving another piece on `chain`: it takes the digest
    // the chain got since it was stored (a memo key's, say), which layout's
    // caches of what it reads of a chain are found by, as a new copy would.
    static const StyleChain* shared_chain(const StyleChain* kept, const StyleChain& chain) noexcept {
        if (!kept->digest.get())
            if (const auto digest = chain.digest.get()) kept->digest.set(*digest);
        return kept;
    }
    // Puts `kept` first among the recent chains in place of the one at
    // `at`, the others moving down: the parent that a long run of styled
    // siblings comes back to between their own chains stays.
    const StyleChain* remember_chain(const StyleChain* kept, std::size_t at) noexcept {
        for (; at > 0; --at) recent_chains[at] = recent_chains[at - 1];
        recent_chains[0] = kept;
        return kept;
    }
    // Newest first.
    std::array<const StyleChain*, 4> recent_chains{};
    const Content& keep(Content c) { return arenas.store(std::move(c)); }
    // `keep` for an element made here and given to `realize_node` next,
    // which its preparation may then take over: its show rules are the
    // first the walk asks for (neither a tag nor math reaches them first
    // with it), so no piece refers to it before.
    const Content& keep_fresh(Content c) {
        const Content& kept = keep(std::move(c));
        fresh = &kept;
        return kept;
    }
    // Whether `content` is the fresh element and still only the arena holds
    // it; either way it is fresh no more.
    bool take_fresh(const Content& content) noexcept {
        const bool own = fresh == &content && content.is_unique();
        fresh = nullptr;
        return own;
    }
    // A new tag's element, kept and stamped with its handle (`forget`). Kept
    // here while the walk lasts, in a slot a forgotten tag left where there
    // is one: a long list's tags, set aside and let go as it closes, would
    // otherwise leave an empty slot each in the arenas for the whole layout.
    // Those a piece still refers to go to the arenas at the end
    // (`keep_tags_left`).
    const Content& keep_tag(lib::introspection::tag::Tag&& tag) {
        Content element = lib::introspection::tag::tag_to_content(std::move(tag));
        Content* slot = nullptr;
        if (free_tag_slots.empty()) {
            slot = &tag_slots.emplace_back(std::move(element));
        } else {
            slot = free_tag_slots.back();
            free_tag_slots.pop_back();
            *slot = std::move(element);
        }
        // Only the slot holds the new element yet.
        const_cast<lib::introspection::tag::TagElem&>(slot->as<lib::introspection::tag::TagElem>())
            .arena_slot = slot;
        return *slot;
    }
    // Lets a kept tag's element go when `piece` is the walk's handle of it
    // (and no piece refers to it any more), and its slot serve the next;
    // otherwise does nothing.
    void forget(const Content& piece) {
        const auto* t = piece.to_packed<lib::introspection::tag::TagElem>();
        if (!t || t->arena_slot != &piece) return;
        Content& slot = const_cast<Content&>(piece);
        slot = Content::empty();
        free_tag_slots.push_back(&slot);
    }

    // The tags' slots (`keep_tag`); each piece refers to its own once.
    morla_utils::InlineStableList<Content, 8> tag_slots;
    std::vector<Content*> free_tag_slots;
};

// Once the walk is over: the tags' elements the pieces still refer to go
// to the arenas, which outlive the pieces.
void keep_tags_left(RealizeState& s);

// ---- the visit loop (realize.cpp) ------------------------------------------------

// Appends a piece. Pieces in a row mostly share their chain (the runs of
// text of a paragraph, the tags around located elements, the items of a
// list): they point at one stored copy of it. Of a document's, from the
// second on, the chain's digest is made at once, on the chain and the
// links below it, so that layout keys its page runs without hashing the
// link again and finds its caches of what it reads of the chains made on
// those links by their digests.
inline void push_piece(RealizeState& s, const Content& content, const StyleChain& chain) {
    const StyleChain* stored = s.piece_chain(chain);
    if (s.kind() == RealizationKind::DocumentRoot && !s.output.empty() && s.output.back().styles == stored &&
        !chain.digest.get()) {
        if (const auto digest = stored->digest.get()) {
            chain.digest.set(*digest);
        } else {
            stored->digest.set(lib::foundations::styles::style_chain_digest(chain));
        }
    }
    s.output.push_back(StyledPiece{&content, stored});
}

Status realize_node(RealizeState& s, const Content& content, const StyleChain& chain);
// `realize_node` of a tag element: a piece as it is.
Status realize_tag(RealizeState& s, const Content& tag, const StyleChain& chain);
// `local` must be stable (borrowed from content or stored) when not owned.
Status realize_styled(RealizeState& s, const Content& content, const Styles* borrowed, Styles owned,
                      const StyleChain& outer);
// Re-realises a piece whose content and chain are stable.
Status realize_piece(RealizeState& s, const StyledPiece& piece);
DiagnosticList error_without_span(std::string_view message);

// ---- show rules (show.cpp) -----------------------------------------------------

// Whether the content was handled.
SourceResult<bool> apply_show_rules(RealizeState& s, const Content& content, const StyleChain& chain);
// Once no piece of a document's walk from the `from`th copy kept on is
// realised again (so nothing reads the marks): each element kept as
// prepared beside its start tag's unmarked copy of it gives its piece that
// copy, which the tag, the introspector and the next pass hold anyway.
void share_tag_copies(RealizeState& s, std::size_t from = 0);
// Whether the element still wants its one-time preparation: a location,
// show-set styles, synthesized or materialised fields, tags.
bool needs_preparation(const Content& content,
                       const lib::foundations::content::Synthesizable* synth) noexcept;
// Show-rule entries of the whole chain.
std::size_t show_rule_depth(const StyleChain& chain) noexcept;
// The chain's rules, computed again only for a chain through another link
// holding rules. The reference holds until the next call.
const ChainRules& chain_rules(RealizeState& s, const StyleChain& chain);

// What the native rule of an element applied ahead is given besides the
// element and its location: the show-set styles of user rules.
struct AheadCall {
    const lib::native_rules::NativeShowRule* rule;
    Styles map;
};
// What an element prepared for its native rule leaves besides the rule's
// outcome. The prepared element itself is not kept: the walk needs only
// its kind and span, which are the element's as it came.
struct PreparedRule {
    // The plan's show-set styles and the element's own.
    Styles map;
    SourceResult<Content> outcome;
    // The tag that opens the element, when it is located.
    std::optional<lib::introspection::tag::Tag> start;
};
// Whether the walk will give the content a location, and the key it asks
// the locator with.
bool needs_location(const Content& c) noexcept;
morla_utils::Hash128 location_key(const Content& c);
// Whether the content's native rule is applied ahead in a long sequence.
bool applied_ahead(RealizeState& s, const Content& content, const StyleChain& chain);
// The call the walk will make of the content's native rule, when that rule
// is applied ahead, the content is not yet prepared and no user rule comes
// first.
std::optional<AheadCall> plan_ahead(RealizeState& s, const Content& content, const StyleChain& chain);
// The content prepared (located at `given` where it wants a location) and
// its native rule applied, one number display serving both.
SourceResult<PreparedRule> prepare_and_apply(Engine& engine, const lib::native_rules::NativeShowRule& rule,
                                             const Content& content, const StyleChain& chain, Styles map,
                                             std::optional<lib::introspection::location::Location> given);

// ---- native rules applied ahead (ahead.cpp) -------------------------------------

// The children of a sequence in order, with the costly native rules of a
// long run of them applied ahead beside the walk where the pool lends
// threads; the walk finds their outcomes in the memo.
Status realize_children(RealizeState& s, std::span<const Content> children, const StyleChain& chain);
// Whether the content is a child of the sequence whose rules are applied
// ahead, with such a rule.
bool applied_ahead_here(const RealizeState& s, const lib::native_rules::NativeShowRule& rule,
                        const Content& content) noexcept;
// `prepare_and_apply` for such a child, remembered, and so found when it was
// applied ahead; `key` is the child's location key, `given` the location the
// walk gave it.
SourceResult<PreparedRule> apply_native_rule(RealizeState& s, const lib::native_rules::NativeShowRule& rule,
                                             const Content& original, morla_utils::Hash128 key,
                                             std::optional<lib::introspection::location::Location> given,
                                             const StyleChain& chain, Styles map);

// ---- grouping (grouping.cpp) -----------------------------------------------------

std::span<const GroupRule* const> rules_of(RealizationKind kind) noexcept;
GroupClass classify(const GroupRule& rule, const Content& content);
SourceResult<bool> try_group(RealizeState& s, const Content& content, const StyleChain& chain);
Status close_innermost_group(RealizeState& s);
Status close_interrupted_groups(RealizeState& s, const lib::foundations::content::ElementRecord& elem);
// The fully-inline case of a container: one open paragraph group with only
// tags before it and no paragraph break seen.
bool fully_inline(const RealizeState& s) noexcept;
void squeeze_spaces(Pieces& output, std::size_t start);
Status build_paragraph(RealizeState& s, std::size_t start);

// ---- regex rules (regex.cpp) -----------------------------------------------------

Status close_textual_group(RealizeState& s, std::size_t start);
// Math: one text or symbol element searched on its own. Whether it matched.
SourceResult<bool> realize_math_text(RealizeState& s, const Content& content, const StyleChain& chain,
                                     std::string_view text);

// ---- document and page rules (rules.cpp) ------------------------------------------------

// Whether a page break is wanted around the content.
SourceResult<bool> document_and_page_rules(RealizeState& s, const Styles& local, const StyleChain& outer);
// The element a style entry names, or null.
const lib::foundations::content::ElementRecord* entry_element(
    const lib::foundations::styles::StyleEntry& entry) noexcept;

}  // namespace morla_realize::detail
