// Style lists, applying them to content, and style chains.
#include "morla_library/foundations/styles/styles.hpp"

#include <atomic>
#include <string>
#include <vector>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/value/repr.hpp"

namespace morla_library::foundations::styles {

PropertyValue::Cell::~Cell() = default;

RecipeStyles::RecipeStyles(Styles s) : p_(new Styles(std::move(s))) {}
// The copy is deep: each object owns its own list and deletes it, so two of them must not share a
// pointer. A null pointer stays null.
RecipeStyles::RecipeStyles(const RecipeStyles& o) noexcept : p_(o.p_ ? new Styles(*o.p_) : nullptr) {}
RecipeStyles::~RecipeStyles() { delete p_; }

// ---- lists ------------------------------------------------------------------

Styles styles_from_one(Style s) {
    Styles out;
    out.entries_mut().reserve(1);
    out.push(std::move(s));
    return out;
}

// Despite the name, the outer entries are put in front of the inner ones. With inner [c] and outer
// [a, b] the result is [a, b, c]. Lookups scan from the end, so an inner entry wins over an outer
// one for the same field.
void styles_append(Styles& inner, Styles outer) {
    if (outer.empty()) return;
    // With nothing inside, the outer list can be taken over whole, without copying entries.
    if (inner.empty()) {
        inner = std::move(outer);
        return;
    }
    morla_utils::CowVec<StyleEntry> joined;
    joined.reserve(outer.size() + inner.size());
    for (const StyleEntry& e : outer.entries()) joined.push_back(e);
    for (const StyleEntry& e : inner.entries()) joined.push_back(e);
    inner = Styles(std::move(joined));
}

// Calls make_mut only for its effect on the copy-on-write storage; the returned reference is not
// needed.
void styles_make_mut(Styles& s) { (void)s.entries_mut().make_mut(); }

StyleEntry style_clone(const StyleEntry& e) { return e; }

namespace {

// Feeds the variant index first, so that different kinds of style do not mix, then the parts of
// that kind. A field hashed here must not change on a stored entry unless the cached hash is
// reset, as styles_mark_outside does.
void hash_style(const Style& s, morla_utils::Hasher& h) {
    h.write_variant(s.index());
    if (const Property* p = std::get_if<Property>(&s)) {
        h.write_u64(p->elem->key);
        h.write_u8(p->field);
        p->value.hash(h);
        h.write_u64(p->span.raw());
        h.write_bool(p->from_set_rule);
        h.write_bool(p->from_outside);
    } else if (const Recipe* r = std::get_if<Recipe>(&s)) {
        // Whether a selector exists is written before the selector itself, so a recipe without one
        // cannot read like one whose selector follows.
        h.write_usize(r->selector.is_none() ? 0 : 1);
        if (!r->selector.is_none()) value_hash(r->selector, h);
        h.write_variant(r->transform.index());
        if (const Content* c = std::get_if<Content>(&r->transform)) {
            content::content_hash(*c, h);
        } else if (const func::Func* f = std::get_if<func::Func>(&r->transform)) {
            value_hash(Value::from_func(*f), h);
            h.write_u64(f->span().raw());
        } else {
            const Styles& list = std::get<RecipeStyles>(r->transform).get();
            // A nested list goes back through styles_hash and style_entry_hash, so its entries use
            // and fill their own cached hashes.
            styles_hash(list, h);
        }
        h.write_u64(r->span.raw());
        h.write_bool(r->from_outside);
    } else {
        h.write_usize(std::get<Revocation>(s).index);
    }
}

}  // namespace

// The hash is computed on first use and kept in the entry, even through a const reference. Later
// calls return it without looking at the style again.
Hash128 style_entry_hash(const StyleEntry& e) {
    if (auto cached = e.hash.get()) return *cached;
    morla_utils::Hasher h;
    hash_style(e.style, h);
    Hash128 out = h.finish128();
    e.hash.set(out);
    return out;
}

// Combines the digest of the links below, the entry count and each entry hash in order. The
// leading flag separates a bottom link from one that rests on another, and the count marks where
// the entries end.
Hash128 style_link_digest(const StyleChain& link, std::optional<Hash128> below) {
    morla_utils::Hasher h;
    h.write_bool(below.has_value());
    if (below) h.write_hash(*below);
    h.write_usize(link.len);
    for (std::size_t i = 0; i < link.len; ++i) h.write_hash(style_entry_hash(link.entries[i]));
    return h.finish128();
}

// A stored digest covers its link and everything below it. That is why a link can be digested only
// after its parent, and why the parent's digest alone is enough to continue.
Hash128 style_chain_digest(const StyleChain& chain) {
    if (auto cached = chain.digest.get()) return *cached;
    // Mostly a new link on a hashed chain.
    if (!chain.parent || chain.parent->digest.get()) {
        const Hash128 out =
            style_link_digest(chain, chain.parent ? chain.parent->digest.get() : std::optional<Hash128>());
        chain.digest.set(out);
        return out;
    }
    // The links without a digest yet, newest first; then each is hashed on
    // the one below it, oldest first (no recursion: chains may be deep).
    std::vector<const StyleChain*> open;
    std::optional<Hash128> below;
    // The walk down ends at the first link with a digest, as that one already stands for the rest.
    // If none has one, below stays empty and the bottom link is hashed as a root.
    for (const StyleChain* link = &chain; link; link = link->parent) {
        if (auto cached = link->digest.get()) {
            below = *cached;
            break;
        }
        open.push_back(link);
    }
    // With links C on B on A and only A digested, open is [C, B]: B is hashed on A's digest first,
    // then C on B's.
    for (std::size_t i = open.size(); i-- > 0;) {
        below = style_link_digest(*open[i], below);
        open[i]->digest.set(*below);
    }
    // This has a value here: the chain itself had no digest, so open held at least one link.
    return *below;
}

void style_chain_hash(morla_utils::Hasher& h, const StyleChain& chain) {
    h.write_hash(style_chain_digest(chain));
}

void styles_hash(const Styles& s, morla_utils::Hasher& h) {
    h.write_usize(s.size());
    for (const StyleEntry& e : s.entries()) h.write_hash(style_entry_hash(e));
}

// Writes one of three forms: Set(element.field: value), Show(selector, transform) with the
// selector left out when there is none, or RecipeIndex(n) for a revocation.
void style_debug(const Style& s, std::string& out) {
    if (const Property* p = std::get_if<Property>(&s)) {
        out += "Set(";
        out += p->elem->name;
        out += ".";
        if (p->field == kLabelField) {
            out += "label";
        } else if (const content::FieldRecord* f = p->elem->field(p->field)) {
            out += f->name;
        } else {
            // A field number that is neither the label nor known to the element's record still
            // prints, as a fixed word.
            out += "internal";
        }
        out += ": ";
        p->value.debug(out);
        out += ")";
    } else if (const Recipe* r = std::get_if<Recipe>(&s)) {
        out += "Show(";
        if (!r->selector.is_none()) {
            out += repr::value_repr(r->selector).view();
            out += ", ";
        }
        if (const Content* c = std::get_if<Content>(&r->transform)) {
            content::content_debug_into(*c, out, false);
        } else if (const func::Func* f = std::get_if<func::Func>(&r->transform)) {
            out += repr::value_repr(Value::from_func(*f)).view();
        } else {
            out += "Styles ";
            out += styles_debug(std::get<RecipeStyles>(r->transform).get());
        }
        out += ")";
    } else {
        out += "RecipeIndex(";
        out += std::to_string(std::get<Revocation>(s).index);
        out += ")";
    }
}

std::string styles_debug(const Styles& s) {
    std::string out = "[";
    bool first = true;
    for (const StyleEntry& e : s.entries()) {
        if (!first) out += ", ";
        first = false;
        style_debug(e.style, out);
    }
    out += "]";
    return out;
}

// Flags properties and recipes as coming from outside. Revocations have no such flag, so they are
// skipped and keep their hash.
void styles_mark_outside(Styles& s) {
    // Leaves early so that an empty list is not asked for writable storage.
    if (s.empty()) return;
    for (StyleEntry& e : s.entries_mut().make_mut()) {
        if (Property* p = std::get_if<Property>(&e.style)) {
            p->from_outside = true;
        } else if (Recipe* r = std::get_if<Recipe>(&e.style)) {
            r->from_outside = true;
        } else {
            continue;
        }
        // The flag is part of what hash_style reads, so a hash cached before the change would be
        // stale.
        e.hash.reset();
    }
}

// ---- applying styles ------------------------------------------------------------

using content::StyledElem;

// Adds one property outside the styles that are already there. On a StyledElem it goes in at index
// 0, so an existing property for the same field, being later in the list, still wins.
Content content_styled(Content c, Property p) {
    if (c.is<StyledElem>()) {
        c.as_mut<StyledElem>().styles.entries_mut().insert(0, StyleEntry(Style(std::move(p))));
        return c;
    }
    return content_styled_with_map(std::move(c), styles_from_one(Style(std::move(p))));
}

// Wraps the content in a StyledElem, or merges into the one it already is, so that repeated
// styling does not nest wrappers. New styles go outside the present ones, and an empty list
// returns the content untouched.
Content content_styled_with_map(Content c, Styles s) {
    if (s.empty()) return c;
    if (c.is<StyledElem>()) {
        styles_append(c.as_mut<StyledElem>().styles, std::move(s));
        return c;
    }
    StyledElem e;
    e.child = std::move(c);
    e.styles = std::move(s);
    return content::content_new(std::move(e));
}

void content_style_in_place(Content& slot, Styles s) {
    // The content is moved out and the slot holds empty content meanwhile, so the slot keeps no
    // second handle to what is being edited.
    Content old = std::exchange(slot, Content::empty());
    slot = content_styled_with_map(std::move(old), std::move(s));
}

// ---- chains -----------------------------------------------------------------------

std::size_t StyleChain::depth() const noexcept {
    std::size_t n = 0;
    for (const StyleChain* link = this; link; link = link->parent) ++n;
    return n;
}

// Ids are unique across threads without a shared counter on each call. They are never 0 in the
// range the counters cover, and other code here uses 0 for a link without an id.
std::uint64_t next_link_id() noexcept {
    // A thread's ids: its number in the high bits, a count in the low ones.
    constexpr unsigned kCountBits = 40;
    // Relaxed order is enough: the counter only has to give each caller a different number, and no
    // other data is published through it.
    static std::atomic<std::uint64_t> threads{0};
    thread_local std::uint64_t next = 0;
    // The low 40 bits are zero on a thread's first call and again after 2^40 ids; both times a
    // fresh block is claimed. The first block starts at 1 << 40, so its ids are 1099511627776,
    // 1099511627777 and so on.
    if ((next & ((std::uint64_t{1} << kCountBits) - 1)) == 0)
        next = (threads.fetch_add(1, std::memory_order_relaxed) + 1) << kCountBits;
    return next++;
}

namespace detail {

namespace {

// Per thread: the result of a lookup from a long link down, by the link's
// id, the element and the field. A long link's bits rarely rule a field
// out, and scanning its entries is most of a lookup's cost.
struct LinkLookup {
    std::uint64_t id = 0;
    const ElementRecord* elem = nullptr;
    const Property* found = nullptr;
    std::uint8_t field = 0;
};
// Must stay a power of two, because the slot index is made by masking with this number minus one.
constexpr std::size_t kLinkLookups = 512;
thread_local LinkLookup link_lookups[kLinkLookups];

// Scans from the last entry back, so the innermost setting of a field is the one found.
const Property* scan_link(const StyleChain& link, const ElementRecord& elem, std::uint8_t field) noexcept {
    for (std::size_t i = link.len; i-- > 0;) {
        if (link.entries[i].is_property_of(&elem, field)) return link.entries[i].property();
    }
    return nullptr;
}

}  // namespace

// Finds the innermost property for a field. The bit is only a filter: it may stop the walk or skip
// a link early, but a link that passes is still searched by element and field.
const Property* style_chain_walk(const StyleChain& chain, const ElementRecord& elem, std::uint8_t field,
                                 std::uint64_t bit) noexcept {
    for (const StyleChain* link = &chain; link && link->may_hold_below(bit); link = link->parent) {
        if (!link->may_hold(bit)) continue;
        // A link without an id has no key for the table, so it is scanned directly and the walk
        // goes on below it.
        if (link->id == 0) {
            if (const Property* p = scan_link(*link, elem, field)) return p;
            continue;
        }
        // The hash only picks a slot. The slot stores the full key and is compared against it, so
        // a collision costs a new scan and not a wrong answer.
        std::uint64_t h =
            (link->id ^ (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&elem)) >> 3)) +
            field * 0x9E3779B97F4A7C15ull;
        h *= 0xBF58476D1CE4E5B9ull;
        LinkLookup& slot = link_lookups[(h >> 32) & (kLinkLookups - 1)];
        if (slot.id == link->id && slot.elem == &elem && slot.field == field) return slot.found;
        const Property* found = scan_link(*link, elem, field);
        // When this link lacks the field, the search continues in its parents before storing. The
        // cached result therefore covers the whole chain from here down, which is why the loop
        // returns instead of moving on.
        if (!found && link->parent) found = style_chain_find(*link->parent, elem, field);
        slot = LinkLookup{link->id, &elem, found, field};
        return found;
    }
    return nullptr;
}

}  // namespace detail

bool style_chain_has_recipes(const StyleChain& chain) noexcept {
    for (const StyleChain* link = &chain; link; link = link->parent) {
        // A link with show rules or revocations has an id: most short
        // links of properties are passed over without reading them.
        if (link->id == 0) continue;
        // Anything that is not a property counts, so a revocation alone also gives true.
        for (std::size_t i = 0; i < link->len; ++i)
            if (!link->entries[i].property()) return true;
    }
    return false;
}

namespace {

// The links newest first, the first `count` of them.
Styles flatten_links(const StyleChain& chain, std::size_t count) {
    std::vector<const StyleChain*> links;
    std::size_t total = 0;
    for (const StyleChain* link = &chain; link && links.size() < count; link = link->parent) {
        links.push_back(link);
        total += link->len;
    }
    morla_utils::CowVec<StyleEntry> out;
    out.reserve(total);
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        for (std::size_t i = 0; i < (*it)->len; ++i) out.push_back((*it)->entries[i]);
    }
    return Styles(std::move(out));
}

}  // namespace

// Here depth is the number of oldest links to leave out. For a chain of 5 links and depth 3, the
// newest 2 are flattened; a depth of 5 or more gives an empty list.
Styles style_chain_suffix(const StyleChain& chain, std::size_t depth) {
    const std::size_t n = chain.depth();
    if (depth >= n) return Styles();
    return flatten_links(chain, n - depth);
}

Styles style_chain_flatten(const StyleChain& chain) { return flatten_links(chain, chain.depth()); }

// Finds the deepest part of the chain that the items share. The result is nullopt when the run
// holds only tags or nothing, but a contained null pointer when there are chains with no common
// link.
std::optional<const StyleChain*> common_style_trunk(std::span<const ContentWithChain> run) {
    std::optional<const StyleChain*> trunk;
    std::size_t trunk_depth = 0;
    // Tags are passed over so that their chains do not shorten the trunk of the real content
    // around them.
    for (const ContentWithChain& item : run) {
        if (item.content->elem().type_name == "TagElem" || item.content->elem().type_name == "TagRunElem")
            continue;
        const StyleChain* other = item.chain;
        if (!trunk) {
            trunk = other;
            trunk_depth = other->depth();
            continue;
        }
        std::size_t other_depth = other->depth();
        const StyleChain* a = *trunk;
        // Both sides are first brought to the same depth, so the loop after can step them
        // together. With a trunk of depth 4 and another chain of depth 2, the trunk moves up two
        // links.
        while (trunk_depth > other_depth) {
            a = a->parent;
            --trunk_depth;
        }
        while (other_depth > trunk_depth) {
            other = other->parent;
            --other_depth;
        }
        // Links are compared with their == operator and not by address. Stepping past the last
        // link makes both null and trunk_depth 0, and the trunk then stays null for the remaining
        // items.
        while (a && other && !(*a == *other)) {
            a = a->parent;
            other = other->parent;
            --trunk_depth;
        }
        trunk = a;
    }
    return trunk;
}

namespace detail {

// Names the element and field, prints the stored value and ends in a panic.
void type_mismatch(const ElementRecord& elem, std::uint8_t field, const PropertyValue& value) {
    std::string msg = "attempted to read a value of a different type than was written ";
    msg += elem.name;
    msg += ".";
    if (field == kLabelField) {
        msg += "label";
    } else if (const content::FieldRecord* f = elem.field(field)) {
        msg += f->name;
    } else {
        msg += "internal";
    }
    msg += ": ";
    value.debug(msg);
    morla_utils::panic(msg);
}

}  // namespace detail

}  // namespace morla_library::foundations::styles
