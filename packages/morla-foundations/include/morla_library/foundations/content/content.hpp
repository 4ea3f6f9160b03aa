#pragma once
// Content: everything a document shows. A handle points at one shared
// allocation: a header (count, element record, cached field hash, location,
// applied show rules, label) followed by the element's own fields. Each
// element type is described by one static ElementRecord and each field by a
// FieldRecord; their operation tables let the engine create, copy, compare,
// hash, print, query and restyle any content without knowing its type.
//
// Element types are declared with the templates of element.hpp (see the
// package README); the four structural elements are in content_elems.hpp.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/bitset.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/pico.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::args {
class Args;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::foundations::cast {
class AcceptedTypes;
}
namespace morla_library::foundations::styles {
class Styles;
struct StyleChain;
}  // namespace morla_library::foundations::styles
namespace morla_library::foundations::selector {
class Selector;
}

namespace morla_library::foundations::content {

using introspection::location::Location;
using morla_utils::CompactStr;
using morla_utils::Hash128;

struct ElementRecord;
struct FieldRecord;
class Content;

// A 128-bit hash written and read atomically, in two words: the high one,
// stored last with release, tells that it is ready (a hash whose high word
// is zero is then never kept, only computed again; one in 2^64). Racing
// writers store the same value, so a reader that sees the high word sees
// the low one. 16 bytes, not the 24 a ready flag takes: every element and
// style entry has one.
class HashCell {
public:
    HashCell() noexcept = default;
    HashCell(const HashCell& o) noexcept { copy_from(o); }
    HashCell& operator=(const HashCell& o) noexcept {
        copy_from(o);
        return *this;
    }

    std::optional<Hash128> get() const noexcept {
        const std::uint64_t hi = hi_.load(std::memory_order_acquire);
        if (hi == 0) return std::nullopt;
        return Hash128{lo_.load(std::memory_order_relaxed), hi};
    }
    void set(Hash128 h) const noexcept {
        lo_.store(h.lo, std::memory_order_relaxed);
        hi_.store(h.hi, std::memory_order_release);
    }
    // Only on an unshared owner.
    void reset() noexcept { hi_.store(0, std::memory_order_relaxed); }

private:
    void copy_from(const HashCell& o) noexcept {
        if (auto h = o.get()) {
            set(*h);
        } else {
            reset();
        }
    }
    mutable std::atomic<std::uint64_t> lo_{0};
    mutable std::atomic<std::uint64_t> hi_{0};
};
static_assert(sizeof(HashCell) == 16);

// The header of every element allocation; the element's fields follow it
// (ElemBox<E> in element.hpp). A located element's location stands just
// before the header, in room only its allocation has: most elements (all
// that evaluation makes) are never located, and each would carry 16 empty
// bytes.
struct ContentHeader : morla_utils::RefCounted {
    explicit ContentHeader(const ElementRecord& record) noexcept
        : record_(reinterpret_cast<std::uintptr_t>(&record)) {}
    // The copy's allocation decides its room (`take_room`).
    ContentHeader(const ContentHeader&) = default;

    const ElementRecord* elem() const noexcept {
        return reinterpret_cast<const ElementRecord*>(record_ & ~kBits);
    }
    std::optional<Location> location() const noexcept {
        if ((record_ & kLocated) == 0) return std::nullopt;
        return *room();
    }
    // Only where the allocation has room for it.
    void set_location(Location loc) noexcept {
        *room() = loc;
        record_ |= kLocated;
    }
    bool has_room() const noexcept { return (record_ & kRoom) != 0; }
    // Set by the allocation this header is placed in, right after it is
    // made: whether it has room, and when it has, the location of
    // `from` (the element it was copied from) if that had one.
    void take_room(bool room, const ContentHeader& from) noexcept {
        record_ &= ~kBits;
        if (!room) return;
        record_ |= kRoom;
        if (auto loc = from.location()) set_location(*loc);
    }

    HashCell hash;                        // of the fields only
    morla_utils::bitset::BitSet applied;  // indexes of show rules already applied
    std::uint64_t label = 0;              // raw PicoStr handle; 0: no label

private:
    Location* room() const noexcept {
        return reinterpret_cast<Location*>(reinterpret_cast<std::uintptr_t>(this) - sizeof(Location));
    }
    // The record's address, its lowest bit set once the element is located
    // (a location of any value is told from none), the next when its
    // allocation has room for one.
    static constexpr std::uintptr_t kLocated = 1;
    static constexpr std::uintptr_t kRoom = 2;
    static constexpr std::uintptr_t kBits = kLocated | kRoom;
    std::uintptr_t record_;
};
static_assert(sizeof(ContentHeader) == 48);

class Content {
public:
    // Takes over a new allocation (count 1) with the detached span.
    static Content adopt(ContentHeader* raw, morla_syntax::Span span = {}) noexcept {
        return Content(raw, span);
    }
    // A handle to the one shared empty sequence.
    static Content empty();

    Content(const Content& o) noexcept : raw_(o.raw_), span_(o.span_) { raw_->arc_retain(); }
    Content(Content&& o) noexcept : raw_(std::exchange(o.raw_, nullptr)), span_(o.span_) {}
    ~Content() { release(); }
    Content& operator=(const Content& o) noexcept {
        Content(o).swap(*this);
        return *this;
    }
    Content& operator=(Content&& o) noexcept {
        Content(std::move(o)).swap(*this);
        return *this;
    }
    void swap(Content& o) noexcept {
        std::swap(raw_, o.raw_);
        std::swap(span_, o.span_);
    }

    const ElementRecord& elem() const noexcept { return *raw_->elem(); }
    template <class E>
    bool is() const noexcept;
    // The element's fields when it is of type E, else null.
    template <class E>
    const E* to_packed() const noexcept;
    // The fields of an element known to be E (checked with is<E>() first).
    template <class E>
    const E& as() const noexcept;
    // The fields for changing: makes the handle unique and clears the hash.
    template <class E>
    E& as_mut();

    const ContentHeader& header() const noexcept { return *raw_; }
    morla_syntax::Span span() const noexcept { return span_; }
    void set_span(morla_syntax::Span s) noexcept { span_ = s; }
    // The span, or `s` when this content has none of its own.
    Content spanned(morla_syntax::Span s) && noexcept {
        if (span_.is_detached()) span_ = s;
        return std::move(*this);
    }
    bool is_unique() const noexcept { return raw_->arc_is_unique(); }
    bool ptr_eq(const Content& o) const noexcept { return raw_ == o.raw_; }

    std::optional<morla_utils::pico::PicoStr> label() const noexcept {
        if (raw_->label == 0) return std::nullopt;
        return morla_utils::pico::PicoStr::from_raw(raw_->label);
    }
    std::optional<Location> location() const noexcept { return raw_->location(); }
    // Header changes keep the cached hash.
    void set_label(morla_utils::pico::PicoStr label);
    void set_location(Location loc);
    void mark_rule_applied(std::size_t index);
    bool is_rule_applied(std::size_t index) const noexcept { return raw_->applied.contains(index); }

    // Copy-on-write: afterwards this is the only handle on its allocation.
    ContentHeader& make_unique();
    // make_unique, then clears the cached hash (the fields will change).
    ContentHeader& make_mut();

private:
    friend class MaybeContent;
    Content(ContentHeader* raw, morla_syntax::Span span) noexcept : raw_(raw), span_(span) {}
    void release() noexcept;

    ContentHeader* raw_;
    morla_syntax::Span span_;
};

static_assert(sizeof(Content) == 16 && alignof(Content) <= 8);

// An optional content in a handle's 16 bytes (a std::optional takes 24):
// none is a handle without an allocation. Tags hold one each, and frames
// keep a great many tags.
class MaybeContent {
public:
    MaybeContent() noexcept : c_(nullptr, {}) {}
    MaybeContent(std::nullopt_t) noexcept : MaybeContent() {}
    MaybeContent(Content c) noexcept : c_(std::move(c)) {}
    MaybeContent(const MaybeContent& o) noexcept : c_(nullptr, {}) {
        if (o) c_ = o.c_;
    }
    MaybeContent(MaybeContent&& o) noexcept : c_(std::move(o.c_)) {}
    MaybeContent& operator=(const MaybeContent& o) noexcept {
        MaybeContent(o).swap(*this);
        return *this;
    }
    MaybeContent& operator=(MaybeContent&& o) noexcept {
        MaybeContent(std::move(o)).swap(*this);
        return *this;
    }
    void swap(MaybeContent& o) noexcept { c_.swap(o.c_); }

    bool has_value() const noexcept { return c_.raw_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Only with a value.
    const Content& operator*() const noexcept { return c_; }
    Content& operator*() noexcept { return c_; }
    const Content* operator->() const noexcept { return &c_; }
    Content* operator->() noexcept { return &c_; }

private:
    Content c_;
};

static_assert(sizeof(MaybeContent) == sizeof(Content));

// Identity of an engine interface an element may implement: the address of
// one static tag per interface.
struct CapabilityTag {
    std::string_view name;
};
using CapabilityId = const CapabilityTag*;

// Cells of an element type built once on first use.
struct ElementStore {
    std::atomic<const scope::Scope*> scope{nullptr};
};

struct FieldRecord {
    std::string_view name;
    std::string_view docs;
    std::string_view source_path;
    std::string_view qualified_name;
    bool positional = false;
    bool variadic = false;
    bool required = false;
    bool settable = false;
    bool synthesized = false;

    cast::AcceptedTypes (*input)() = nullptr;
    // Null for required and synthesized fields.
    Value (*default_value)() = nullptr;
    bool (*is_set)(const Content&) = nullptr;
    std::optional<Value> (*get)(const Content&) = nullptr;
    std::optional<Value> (*resolve)(const Content&, const styles::StyleChain&) = nullptr;
    std::optional<Value> (*from_styles)(const styles::StyleChain&) = nullptr;
    void (*fill_from_styles)(Content&, const styles::StyleChain&) = nullptr;
    bool (*equals)(const Content&, const Content&) = nullptr;
};

// The key of the element record with these names (names alone repeat:
// a list's item and an enumeration's item are both "item").
constexpr std::uint64_t element_record_key(std::string_view name, std::string_view type_name,
                                           std::string_view source_path) noexcept {
    morla_utils::Hasher h;
    h.write_str(name);
    h.write_str(type_name);
    h.write_str(source_path);
    return h.finish128().lo;
}

struct ElementRecord {
    std::string_view name;
    std::string_view title;
    std::string_view docs;
    std::string_view source_path;
    std::string_view type_name;
    std::span<const std::string_view> keywords;
    std::span<const FieldRecord> fields;
    // Stands for the element in every hash: made from its names, so that
    // hashes and locations are the same in every run, as its address is not.
    std::uint64_t key = 0;

    std::optional<std::uint8_t> (*field_index)(std::string_view name) = nullptr;
    diag::SourceResult<Content> (*construct)(engine::Engine&, args::Args&) = nullptr;
    diag::SourceResult<styles::Styles> (*set_rule)(engine::Engine&, args::Args&) = nullptr;
    // Null for elements without a translated name.
    std::optional<CompactStr> (*local_name)(std::string_view lang, std::string_view region) = nullptr;
    scope::Scope (*scope)() = nullptr;
    const void* (*capability)(CapabilityId id) = nullptr;
    void (*destroy)(ContentHeader*) = nullptr;
    // A new allocation of the element, with room for a location when
    // `room` (the source's location, if any, comes along only then).
    ContentHeader* (*copy)(const ContentHeader&, bool room) = nullptr;
    // The fields of an element only one handle holds moved into a new
    // allocation with room for a location; the old one is freed.
    ContentHeader* (*move_to_room)(ContentHeader*) = nullptr;
    Hash128 (*hash)(const Content&) = nullptr;
    void (*debug)(const Content&, std::string& out, bool alternate) = nullptr;
    // Null: field-by-field equality.
    bool (*equals)(const Content&, const Content&) = nullptr;
    // Null: the field-list representation.
    CompactStr (*repr)(const Content&) = nullptr;
    ElementStore& (*lazy_data)() = nullptr;

    // The field of this element with that index, or null.
    const FieldRecord* field(std::size_t index) const noexcept {
        return index < fields.size() ? &fields[index] : nullptr;
    }
    // The element function's scope, built once.
    const scope::Scope& scope_ref() const;
    template <class I>
    const I* capability_of() const noexcept {
        return static_cast<const I*>(capability(&I::kTag));
    }
};

// Specialised for every element type by MORLA_DECLARE_ELEMENT (element.hpp).
template <class E>
struct ElementRecordOf;

// The element record of E.
template <class E>
const ElementRecord& element_of() noexcept {
    return ElementRecordOf<E>::record;
}

template <class E>
struct ElemBox;

template <class E>
bool Content::is() const noexcept {
    return raw_->elem() == &element_of<E>();
}
template <class E>
const E* Content::to_packed() const noexcept {
    return is<E>() ? &static_cast<const ElemBox<E>*>(raw_)->data : nullptr;
}
template <class E>
const E& Content::as() const noexcept {
    return static_cast<const ElemBox<E>*>(raw_)->data;
}
template <class E>
E& Content::as_mut() {
    return static_cast<ElemBox<E>&>(make_mut()).data;
}

// ---- handle operations ------------------------------------------------------

// Feeds the whole content (type, header, field hash, span).
void content_hash(const Content& c, morla_utils::Hasher& h);
// Whether `content_hash` feeds the same for both: their parts compared, the
// fields by their cached hashes, with no key made of either.
bool content_hash_eq(const Content& a, const Content& b);
// The cached field hash, computed on first use.
Hash128 content_field_hash(const Content& c);
bool content_equals(const Content& a, const Content& b);
// The textual representation (an element's own, else its field list).
CompactStr content_repr(const Content& c);
// The developer-facing form.
std::string content_debug(const Content& c, bool alternate = false);
void content_debug_into(const Content& c, std::string& out, bool alternate);

// ---- structural operations --------------------------------------------------

// No items: the empty content; one: that item; more: a new sequence.
Content content_sequence(morla_utils::CowVec<Content> children);
Content content_sequence_of_two(Content a, Content b);
Content content_sequence_of_three(Content a, Content b, Content c);
// The `+` of content; never nests a sequence at the top of either operand.
Content content_concat(Content lhs, Content rhs);
void content_add_assign(Content& slot, Content rhs);
void content_push_in_place(Content& slot, const Content& rhs);
morla_utils::CowVec<Content> clone_content_slice(std::span<const Content> items);
// Sequences that the library builds (repetition, joins) hold at most this
// many children: they take at most kMaxBuiltBytes.
inline constexpr std::uint64_t kMaxBuiltChildren = kMaxBuiltBytes / sizeof(Content);
// 0 times: empty; once: the content; more: a sequence of clones. Fails with
// "cannot repeat this content {count} times" past kMaxBuiltChildren.
morla_utils::Result<Content, diag::HintedString> content_repeat(const Content& c, std::uint64_t count);
Content content_located(Content c, Location loc);
// The most plain text one walk appends: it serves titles, bookmarks and
// alternative descriptions.
inline constexpr std::size_t kMaxPlainTextBytes = std::size_t(1) << 26;
// Appends the plain text of the content, depth first. Text past
// kMaxPlainTextBytes is a ValueLimitError.
void content_traverse(const Content& c, std::string& out);
// The plain text of the whole content (alternative descriptions and the like).
CompactStr content_plain_text(const Content& c);
// The first element, depth first and pre-order, that the selector matches.
std::optional<Content> content_query_walk(const Content& c, const selector::Selector& sel);

// ---- the plain-text interface ----------------------------------------------

struct PlainText {
    static const CapabilityTag kTag;
    void (*plain_text)(const Content&, std::string& out);
};

// The locatable marker (no operations).
struct Locatable {
    static const CapabilityTag kTag;
};

// What a figure holding this element counts as: its kind is the element's
// type (tables, code, images).
struct FigureBodyKind {
    static const CapabilityTag kTag;
};

// Markers (no operations) and the realisation interfaces. A marker is
// answered with any non-null table; one empty table may answer several.

// A label written in markup passes over this content to the one before it.
struct NotLabellable {
    static const CapabilityTag kTag;
};

// Takes part in accessibility tagging: realisation locates and tags it.
struct Taggable {
    static const CapabilityTag kTag;
};

// Belongs in an equation: realisation wraps it in one outside math.
struct MathLike {
    static const CapabilityTag kTag;
};

// Brings built-in show-set styles for its own realisation.
struct ShowSettable {
    static const CapabilityTag kTag;
    styles::Styles (*show_set)(const Content& elem, const styles::StyleChain& chain);
};

// Computes its synthesized fields; `elem` is changed in place.
struct Synthesizable {
    static const CapabilityTag kTag;
    diag::SourceResult<void> (*synthesize)(Content& elem, engine::Engine& engine,
                                           const styles::StyleChain& chain);
};

// The capability lookup of an element that has only the listed markers:
// each is answered with one shared empty table.
template <class... Markers>
const void* marker_capability(CapabilityId id) noexcept {
    static constexpr struct {
    } kEmptyTable{};
    return ((id == &Markers::kTag) || ...) ? &kEmptyTable : nullptr;
}

// Walks the set fields of an element as values, in field order.
template <class F>
void content_for_each_set_field(const Content& c, F&& f);

}  // namespace morla_library::foundations::content

namespace morla_library::foundations::content {

template <class F>
void content_for_each_set_field(const Content& c, F&& f) {
    const ElementRecord& e = c.elem();
    for (std::size_t i = 0; i < e.fields.size(); ++i) {
        const FieldRecord& fr = e.fields[i];
        if (!fr.is_set(c)) continue;
        if (std::optional<Value> v = fr.get(c)) f(fr, std::move(*v));
    }
}

}  // namespace morla_library::foundations::content
