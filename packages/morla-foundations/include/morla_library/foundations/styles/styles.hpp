#pragma once
// Styles: set rules, show rules and the engine's own restyling. A Style is a
// property (a value for one field of one element type), a recipe (a show
// rule) or a revocation; a Styles list holds entries in application order
// (later wins). During realisation and layout the lists around a piece of
// content are stacked into a StyleChain of links on the callers' stacks,
// through which every settable field is looked up, newest first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::styles {

using content::Content;
using content::ElementRecord;
using morla_syntax::Span;
using morla_utils::Hash128;

// The field index that names an element's label.
inline constexpr std::uint8_t kLabelField = 255;

// ---- the property value box -------------------------------------------------

// Per native type, one address: tells the stored types apart.
// A native type's identity: one tag per type. Its key, made from the type's
// name, stands for it in hashes, which must be the same in every run.
struct TypeTag {
    std::uint64_t key;
};
template <class T>
constexpr std::uint64_t type_key_of() noexcept {
    morla_utils::Hasher h;
    h.write_str(__PRETTY_FUNCTION__);  // names T
    return h.finish128().lo;
}
template <class T>
inline constexpr TypeTag kTypeTag{type_key_of<T>()};
template <class T>
const TypeTag* type_id_of() noexcept {
    return &kTypeTag<T>;
}

// A property's value: an immutable, shared heap value of the field's native
// type with its type identity. Copies share the value.
class PropertyValue {
    struct Cell : morla_utils::RefCounted {
        explicit Cell(const TypeTag* id) noexcept : type_id(id) {}
        virtual ~Cell();
        virtual void debug(std::string& out) const = 0;
        virtual void hash(morla_utils::Hasher& h) const = 0;
        const TypeTag* type_id;
    };
    template <class T>
    struct TypedCell final : Cell {
        explicit TypedCell(T v) : Cell(type_id_of<T>()), value(std::move(v)) {}
        void debug(std::string& out) const override { field_value::field_debug(value, out); }
        void hash(morla_utils::Hasher& h) const override {
            h.write_u64(type_id->key);
            field_value::field_hash(value, h);
        }
        T value;
    };

public:
    template <class T>
    static PropertyValue make(T v) {
        return PropertyValue(
            morla_utils::Arc<const Cell>::adopt(new TypedCell<std::decay_t<T>>(std::move(v))));
    }

    const TypeTag* type_id() const noexcept { return cell_->type_id; }
    template <class T>
    bool holds() const noexcept {
        return cell_->type_id == type_id_of<T>();
    }
    // The value when it is a T, else null.
    template <class T>
    const T* get_if() const noexcept {
        return holds<T>() ? &static_cast<const TypedCell<T>&>(*cell_).value : nullptr;
    }
    void debug(std::string& out) const { cell_->debug(out); }
    void hash(morla_utils::Hasher& h) const { cell_->hash(h); }
    bool ptr_eq(const PropertyValue& o) const noexcept { return cell_.get() == o.cell_.get(); }

private:
    explicit PropertyValue(morla_utils::Arc<const Cell> cell) noexcept : cell_(std::move(cell)) {}
    morla_utils::Arc<const Cell> cell_;
};

// ---- style entries ------------------------------------------------------------

struct Property {
    const ElementRecord* elem;
    std::uint8_t field;  // kLabelField: the label; past the field table: internal
    PropertyValue value;
    Span span{};
    bool from_set_rule = false;
    bool from_outside = false;

    template <class T>
    static Property make(const ElementRecord& elem, std::uint8_t field, T value) {
        return Property{&elem, field, PropertyValue::make(std::move(value))};
    }
};

class Styles;

// A shared style list held by a recipe (the list type is not complete here).
class RecipeStyles {
public:
    explicit RecipeStyles(Styles s);
    RecipeStyles(const RecipeStyles& o) noexcept;
    RecipeStyles(RecipeStyles&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    RecipeStyles& operator=(RecipeStyles o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RecipeStyles();
    const Styles& get() const noexcept { return *p_; }

private:
    Styles* p_;
};

// A show rule's transformation.
using Transformation = std::variant<Content, func::Func, RecipeStyles>;

struct Recipe {
    // None when the rule applies to everything; otherwise a selector value.
    Value selector;
    Transformation transform;
    Span span{};
    bool from_outside = false;
};

struct Revocation {
    std::size_t index;
};

using Style = std::variant<Property, Recipe, Revocation>;

// An entry of a list: the style with its cached hash.
struct StyleEntry {
    explicit StyleEntry(Style s) noexcept : style(std::move(s)) {
        if (const Property* p = std::get_if<Property>(&style)) {
            key_elem = p->elem;
            key_field = p->field;
        }
    }
    // Whether this is a property of that element's field; read without
    // touching the variant, since chain walks test every entry.
    bool is_property_of(const ElementRecord* elem, std::uint8_t field) const noexcept {
        return key_elem == elem && key_field == field;
    }

    const ElementRecord* key_elem = nullptr;  // a property's element, else null
    std::uint8_t key_field = 0;
    content::HashCell hash;
    Style style;

    const Property* property() const noexcept { return std::get_if<Property>(&style); }
    const Recipe* recipe() const noexcept { return std::get_if<Recipe>(&style); }
    const Revocation* revocation() const noexcept { return std::get_if<Revocation>(&style); }
};

class Styles {
public:
    Styles() noexcept = default;
    explicit Styles(morla_utils::CowVec<StyleEntry> entries) noexcept : entries_(std::move(entries)) {}

    const morla_utils::CowVec<StyleEntry>& entries() const noexcept { return entries_; }
    morla_utils::CowVec<StyleEntry>& entries_mut() noexcept { return entries_; }
    std::span<const StyleEntry> view() const noexcept { return {entries_.data(), entries_.size()}; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }
    void push(Style s) { entries_.push_back(StyleEntry(std::move(s))); }
    bool ptr_eq(const Styles& o) const noexcept { return entries_.data() == o.entries_.data(); }

private:
    morla_utils::CowVec<StyleEntry> entries_;
};

static_assert(sizeof(Styles) == 8);

Styles styles_from_one(Style s);
// The inner list becomes the outer entries followed by its own.
void styles_append(Styles& inner, Styles outer);
void styles_make_mut(Styles& s);
StyleEntry style_clone(const StyleEntry& e);
// The cached hash of one entry.
Hash128 style_entry_hash(const StyleEntry& e);
// Length, then each entry's cached hash.
void styles_hash(const Styles& s, morla_utils::Hasher& h);
void style_debug(const Style& s, std::string& out);
std::string styles_debug(const Styles& s);

// Marks every property and recipe of the list as coming from outside the
// content being laid out.
void styles_mark_outside(Styles& s);

// ---- applying styles to content ---------------------------------------------

// A styled element gets the property in front of its list; other content is
// wrapped.
Content content_styled(Content c, Property p);
// An empty list returns the content itself; a styled element takes the new
// entries in front of its own; other content is wrapped with the detached span.
Content content_styled_with_map(Content c, Styles s);
void content_style_in_place(Content& slot, Styles s);

// ---- style chains -------------------------------------------------------------

// One link: the entries one level contributes and the next older level.
// The bit of an element's field among a link's keys. Made from the
// record's key, not its address: the address moves with every build and
// every run, and with it which fields share a bit, so that a lookup that
// passed over a whole chain might walk it (a change to a template made
// ordinary documents 0.3 % dearer or cheaper in instructions).
inline std::uint64_t style_key_bit(const ElementRecord* elem, std::uint8_t field) noexcept {
    std::uint64_t x = elem->key + field * 0x9E3779B97F4A7C15ull;
    x *= 0xBF58476D1CE4E5B9ull;
    return std::uint64_t{1} << (x >> 58);
}

// Links of at least this many entries, and links that hold show rules or
// revocations, get an id (next_link_id).
inline constexpr std::size_t kCachedLinkLen = 8;
// An id no other link of the process has had.
std::uint64_t next_link_id() noexcept;

struct StyleChain {
    const StyleEntry* entries = nullptr;
    std::size_t len = 0;
    const StyleChain* parent = nullptr;
    // The bits of the link's properties (style_key_bit): a lookup passes
    // over the links that cannot hold its field without reading them.
    std::uint64_t keys = 0;
    // The bits of this link and every older one: a lookup stops at the
    // first link below which no link can hold its field. Links are made
    // on top of finished ones, so the union is known at construction.
    std::uint64_t all_keys = 0;
    // The digest of this link and every older one (style_chain_digest):
    // links never change once made, so it is computed once however many
    // children hash the chain.
    content::HashCell digest;
    // For a long link or one with rules, an id unique in the process, else
    // 0: what is read from this link down never changes, so a thread
    // caches lookups (style_chain_walk) and realisation the chain's show
    // rules by it. Copies share the id with the entries.
    std::uint64_t id = 0;

    StyleChain() noexcept = default;
    StyleChain(const Styles& s, const StyleChain* parent_) noexcept
        : entries(s.entries().data()),
          len(s.size()),
          parent(parent_),
          keys(keys_of(entries, len)),
          all_keys(keys | (parent_ ? parent_->all_keys : 0)),
          id(id_for(entries, len)) {}
    StyleChain(std::span<const StyleEntry> s, const StyleChain* parent_) noexcept
        : entries(s.data()),
          len(s.size()),
          parent(parent_),
          keys(keys_of(entries, len)),
          all_keys(keys | (parent_ ? parent_->all_keys : 0)),
          id(id_for(entries, len)) {}

    // Whether the link may hold a property of that field.
    bool may_hold(std::uint64_t bit) const noexcept { return (keys & bit) != 0; }
    // Whether this link or an older one may hold a property of that field.
    bool may_hold_below(std::uint64_t bit) const noexcept { return (all_keys & bit) != 0; }

    // A new link for `s` on top of this chain (lives on the caller's stack).
    StyleChain chain(const Styles& s) const noexcept { return StyleChain(s, this); }
    // Number of links (the empty root counts as one).
    std::size_t depth() const noexcept;
    friend bool operator==(const StyleChain& a, const StyleChain& b) noexcept {
        return a.entries == b.entries && a.len == b.len && a.parent == b.parent;
    }

private:
    static std::uint64_t id_for(const StyleEntry* entries, std::size_t len) noexcept {
        bool wanted = len >= kCachedLinkLen;
        for (std::size_t i = 0; i < len && !wanted; ++i) wanted = !entries[i].key_elem;
        return wanted ? next_link_id() : 0;
    }
    static std::uint64_t keys_of(const StyleEntry* entries, std::size_t len) noexcept {
        std::uint64_t out = 0;
        for (std::size_t i = 0; i < len; ++i)
            if (entries[i].key_elem) out |= style_key_bit(entries[i].key_elem, entries[i].key_field);
        return out;
    }
};

namespace detail {
// style_chain_find past its first test: `bit` is the field's key bit.
const Property* style_chain_walk(const StyleChain& chain, const ElementRecord& elem, std::uint8_t field,
                                 std::uint64_t bit) noexcept;
}  // namespace detail

// The newest property for that element and field, or null. Most lookups
// find nothing: the union of the chain's keys answers them here.
inline const Property* style_chain_find(const StyleChain& chain, const ElementRecord& elem,
                                        std::uint8_t field) noexcept {
    const std::uint64_t bit = style_key_bit(&elem, field);
    if (!chain.may_hold_below(bit)) return nullptr;
    return detail::style_chain_walk(chain, elem, field, bit);
}
// Whether any link holds a show rule (or a revocation of one).
bool style_chain_has_recipes(const StyleChain& chain) noexcept;
// The chain's digest: each link hashes its length, its entries' cached
// hashes and the digest of the links below it. Two chains with the same
// entries hash alike wherever they live.
Hash128 style_chain_digest(const StyleChain& chain);
// The digest of `link` as if the links below it had digest `below` (none
// for the root).
Hash128 style_link_digest(const StyleChain& link, std::optional<Hash128> below);
// Writes the chain's digest.
void style_chain_hash(morla_utils::Hasher& h, const StyleChain& chain);
// The entries of the newest `n - depth` links, cloned, oldest first.
Styles style_chain_suffix(const StyleChain& chain, std::size_t depth);
Styles style_chain_flatten(const StyleChain& chain);

// The deepest chain shared by every pair (tags skipped); none when no pair
// counts. The result points into one of the pairs' chains.
struct ContentWithChain {
    const Content* content;
    const StyleChain* chain;
};
std::optional<const StyleChain*> common_style_trunk(std::span<const ContentWithChain> run);

namespace detail {
[[noreturn]] void type_mismatch(const ElementRecord& elem, std::uint8_t field, const PropertyValue& value);
}

// The newest value of a field of native type T in the chain, or null. A
// stored value of another type is a broken element definition.
template <class T>
const T* style_chain_get(const StyleChain& chain, const ElementRecord& elem, std::uint8_t field) {
    const Property* p = style_chain_find(chain, elem, field);
    if (!p) return nullptr;
    const T* v = p->value.get_if<T>();
    if (!v) detail::type_mismatch(elem, field, p->value);
    return v;
}

// Walks every matching property newest first, calling f(const T&) until it
// returns false.
template <class T, class F>
void style_chain_each(const StyleChain& chain, const ElementRecord& elem, std::uint8_t field, F&& f) {
    const std::uint64_t bit = style_key_bit(&elem, field);
    for (const StyleChain* link = &chain; link && link->may_hold_below(bit); link = link->parent) {
        if (!link->may_hold(bit)) continue;
        for (std::size_t i = link->len; i-- > 0;) {
            if (!link->entries[i].is_property_of(&elem, field)) continue;
            const Property* p = link->entries[i].property();
            const T* v = p->value.get_if<T>();
            if (!v) detail::type_mismatch(elem, field, p->value);
            if (!f(*v)) return;
        }
    }
}

// A folding lookup: the newest value is the innermost; each older value is
// folded under it with fold(inner, outer), and the default last.
template <class T, class Fold>
T style_chain_fold(const StyleChain& chain, const ElementRecord& elem, std::uint8_t field, T fallback,
                   Fold&& fold) {
    std::optional<T> acc;
    style_chain_each<T>(chain, elem, field, [&](const T& v) {
        acc = acc ? fold(std::move(*acc), v) : v;
        return true;
    });
    return acc ? fold(std::move(*acc), fallback) : std::move(fallback);
}

}  // namespace morla_library::foundations::styles
