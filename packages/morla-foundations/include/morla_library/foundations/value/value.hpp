#pragma once
// Value: the one dynamic value of the language. 24 bytes: a tag word (the
// variant index in its low byte, up to seven bytes of side data above it)
// and a 16-byte payload stored inline. Every payload is at most 16 bytes,
// aligned to at most 8 and relocatable as plain bytes, so a Value moves by
// copying its bytes. Copying a payload only adds to reference counts; it
// never allocates.
//
// This header only forward-declares the payload types; include a payload's
// own header to use it. Copy and destruction of shared payloads happen out
// of line (value.cpp); the scalar kinds stay inline.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/pico.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::visualize {
class Color;
}  // namespace morla_library::visualize

namespace morla_library::diag {
class HintedString;
}

namespace morla_library::foundations {
class Datetime;
class Decimal;
struct Duration;
}  // namespace morla_library::foundations

namespace morla_library::foundations::symbol {
class Symbol;
}
namespace morla_library::foundations::version {
class Version;
}
namespace morla_library::foundations::bytes {
class Bytes;
}
namespace morla_library::foundations::content {
class Content;
}
namespace morla_library::foundations::styles {
class Styles;
}
namespace morla_library::foundations::dict {
class Dict;
}
namespace morla_library::foundations::func {
class Func;
}
namespace morla_library::foundations::args {
class Args;
}
namespace morla_library::foundations::ty {
class Type;
struct TypeRecord;
}  // namespace morla_library::foundations::ty
namespace morla_library::foundations::module {
class Module;
}
namespace morla_library::foundations::dynamic {
class Dynamic;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations {

class Value;

// The variants, in their fixed order: casts test membership by the index
// (bit masks), the type lookup and every switch on values use it.
enum class ValueKind : std::uint8_t {
    None = 0,
    Auto = 1,
    Bool = 2,
    Int = 3,
    Float = 4,
    Length = 5,
    Angle = 6,
    Ratio = 7,
    Relative = 8,
    Fraction = 9,
    Color = 10,
    Gradient = 11,
    Tiling = 12,
    Symbol = 13,
    Version = 14,
    Str = 15,
    Bytes = 16,
    Label = 17,
    Datetime = 18,
    Decimal = 19,
    Duration = 20,
    Content = 21,
    Styles = 22,
    Array = 23,
    Dict = 24,
    Func = 25,
    Args = 26,
    Type = 27,
    Module = 28,
    Dyn = 29,
};

inline constexpr std::size_t kValueKindCount = 30;

constexpr std::uint8_t kind_index(ValueKind k) noexcept { return static_cast<std::uint8_t>(k); }
// The bit of a kind in a 32-bit membership mask.
constexpr std::uint32_t kind_bit(ValueKind k) noexcept { return std::uint32_t(1) << kind_index(k); }

using morla_utils::CompactStr;
using Str = morla_utils::CompactStr;
using Array = morla_utils::CowVec<Value>;
using Label = morla_utils::pico::PicoStr;
using args::Args;
using bytes::Bytes;
using content::Content;
using dict::Dict;
using dynamic::Dynamic;
using func::Func;
using module::Module;
using styles::Styles;
using symbol::Symbol;
using ty::Type;
using ty::TypeRecord;
using version::Version;

class Value {
public:
    // Kinds whose payload holds no reference count at all.
    static constexpr std::uint32_t kPlainKinds =
        kind_bit(ValueKind::None) | kind_bit(ValueKind::Auto) | kind_bit(ValueKind::Bool) |
        kind_bit(ValueKind::Int) | kind_bit(ValueKind::Float) | kind_bit(ValueKind::Length) |
        kind_bit(ValueKind::Angle) | kind_bit(ValueKind::Ratio) | kind_bit(ValueKind::Fraction) |
        kind_bit(ValueKind::Label) | kind_bit(ValueKind::Datetime) | kind_bit(ValueKind::Decimal) |
        kind_bit(ValueKind::Duration) | kind_bit(ValueKind::Type);

    // none
    Value() noexcept : tag_(0) { std::memset(payload_, 0, sizeof payload_); }
    Value(const Value& o) : tag_(o.tag_) {
        if (o.is_plain()) {
            copy_words(payload_, o.payload_);
        } else if (o.kind() == ValueKind::Str) {
            new (payload_) morla_utils::CompactStr(o.ref<morla_utils::CompactStr>());
        } else if (o.kind() == ValueKind::Array) {
            new (payload_) morla_utils::CowVec<Value>(o.ref<morla_utils::CowVec<Value>>());
        } else {
            copy_payload_slow(o);
        }
    }
    Value(Value&& o) noexcept : tag_(o.tag_) {
        copy_words(payload_, o.payload_);
        o.tag_ = 0;
    }
    ~Value() {
        if (is_plain()) return;
        if (kind() == ValueKind::Str) {
            ref<morla_utils::CompactStr>().~CompactStr();
        } else {
            drop_payload_slow();
        }
    }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value tmp(o);
            swap(tmp);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            if (!is_plain()) drop_payload_slow();
            tag_ = o.tag_;
            copy_words(payload_, o.payload_);
            o.tag_ = 0;
        }
        return *this;
    }
    void swap(Value& o) noexcept {
        std::swap(tag_, o.tag_);
        unsigned char t[sizeof payload_];
        copy_words(t, payload_);
        copy_words(payload_, o.payload_);
        copy_words(o.payload_, t);
    }

    // ---- construction -------------------------------------------------
    static Value none() noexcept { return Value(); }
    static Value auto_() noexcept { return Value(ValueKind::Auto); }
    static Value from_bool(bool b) noexcept {
        // The payload's first word written whole (see `copy_words`).
        return plain(ValueKind::Bool, std::uint64_t{b ? 1u : 0u});
    }
    static Value from_int(std::int64_t i) noexcept { return plain(ValueKind::Int, i); }
    static Value from_float(double f) noexcept { return plain(ValueKind::Float, f); }
    static Value from_length(const layout::Length& l) noexcept { return plain(ValueKind::Length, l); }
    static Value from_angle(layout::Angle a) noexcept { return plain(ValueKind::Angle, a); }
    static Value from_ratio(layout::Ratio r) noexcept { return plain(ValueKind::Ratio, r); }
    static Value from_fraction(layout::Fr f) noexcept { return plain(ValueKind::Fraction, f); }
    static Value from_label(morla_utils::pico::PicoStr l) noexcept { return plain(ValueKind::Label, l); }
    static Value from_str(morla_utils::CompactStr s) noexcept {
        Value v(ValueKind::Str);
        new (v.payload_) morla_utils::CompactStr(std::move(s));
        return v;
    }
    static Value from_str(std::string_view s) { return from_str(morla_utils::CompactStr(s)); }
    static Value from_str(const char* s) { return from_str(morla_utils::CompactStr(s)); }
    static Value from_array(morla_utils::CowVec<Value> a) noexcept {
        Value v(ValueKind::Array);
        new (v.payload_) morla_utils::CowVec<Value>(std::move(a));
        return v;
    }
    // A relative length is boxed (24 bytes); this allocates.
    static Value from_rel(const layout::Rel& r);
    static Value from_color(const visualize::Color& c);
    // A gradient or a tiling: their payloads are boxed like a Dyn's, so that
    // the value layer copies, drops, hashes and prints them through the box.
    static Value from_boxed(ValueKind kind, dynamic::Dynamic d) noexcept;
    static Value from_symbol(symbol::Symbol s) noexcept;
    static Value from_version(version::Version v) noexcept;
    static Value from_bytes(bytes::Bytes b) noexcept;
    static Value from_datetime(const Datetime& d) noexcept;
    static Value from_decimal(const Decimal& d) noexcept;
    static Value from_duration(const Duration& d) noexcept;
    static Value from_content(content::Content c) noexcept;
    static Value from_styles(styles::Styles s) noexcept;
    static Value from_dict(dict::Dict d) noexcept;
    static Value from_func(func::Func f) noexcept;
    static Value from_args(args::Args a) noexcept;
    static Value from_type(ty::Type t) noexcept;
    static Value from_type_record(const ty::TypeRecord& r) noexcept { return plain(ValueKind::Type, &r); }
    static Value from_module(module::Module m) noexcept;
    static Value from_dynamic(dynamic::Dynamic d) noexcept;

    // ---- kind ---------------------------------------------------------
    ValueKind kind() const noexcept { return static_cast<ValueKind>(tag_ & 0xFF); }
    std::uint8_t kind_index() const noexcept { return static_cast<std::uint8_t>(tag_ & 0xFF); }
    bool is(ValueKind k) const noexcept { return kind() == k; }
    bool is_none() const noexcept { return is(ValueKind::None); }
    bool is_auto() const noexcept { return is(ValueKind::Auto); }
    // Whether the kind is in a mask built with kind_bit.
    bool in_mask(std::uint32_t mask) const noexcept { return ((mask >> kind_index()) & 1u) != 0; }

    // Side data bytes 1..7 of the tag word (0 is the kind).
    std::uint8_t side(unsigned i) const noexcept { return static_cast<std::uint8_t>(tag_ >> (8 * i)); }
    void set_side(unsigned i, std::uint8_t b) noexcept {
        tag_ = (tag_ & ~(std::uint64_t(0xFF) << (8 * i))) | (std::uint64_t(b) << (8 * i));
    }

    // ---- access (the caller has checked the kind) -----------------------
    bool as_bool() const noexcept { return load<std::uint64_t>() != 0; }
    std::int64_t as_int() const noexcept { return load<std::int64_t>(); }
    double as_float() const noexcept { return load<double>(); }
    const layout::Length& as_length() const noexcept { return ref<layout::Length>(); }
    layout::Angle as_angle() const noexcept { return load<layout::Angle>(); }
    layout::Ratio as_ratio() const noexcept { return load<layout::Ratio>(); }
    const layout::Rel& as_rel() const noexcept;
    layout::Fr as_fraction() const noexcept { return load<layout::Fr>(); }
    // A colour's kind and space live in the side bytes, so it is rebuilt.
    visualize::Color as_color() const;
    const symbol::Symbol& as_symbol() const noexcept { return ref<symbol::Symbol>(); }
    symbol::Symbol& as_symbol() noexcept { return ref<symbol::Symbol>(); }
    const version::Version& as_version() const noexcept { return ref<version::Version>(); }
    version::Version& as_version() noexcept { return ref<version::Version>(); }
    const morla_utils::CompactStr& as_str() const noexcept { return ref<morla_utils::CompactStr>(); }
    morla_utils::CompactStr& as_str() noexcept { return ref<morla_utils::CompactStr>(); }
    const bytes::Bytes& as_bytes() const noexcept { return ref<bytes::Bytes>(); }
    bytes::Bytes& as_bytes() noexcept { return ref<bytes::Bytes>(); }
    morla_utils::pico::PicoStr as_label() const noexcept { return load<morla_utils::pico::PicoStr>(); }
    const Datetime& as_datetime() const noexcept { return ref<Datetime>(); }
    const Decimal& as_decimal() const noexcept { return ref<Decimal>(); }
    const Duration& as_duration() const noexcept { return ref<Duration>(); }
    const content::Content& as_content() const noexcept { return ref<content::Content>(); }
    content::Content& as_content() noexcept { return ref<content::Content>(); }
    const styles::Styles& as_styles() const noexcept { return ref<styles::Styles>(); }
    styles::Styles& as_styles() noexcept { return ref<styles::Styles>(); }
    const morla_utils::CowVec<Value>& as_array() const noexcept { return ref<morla_utils::CowVec<Value>>(); }
    morla_utils::CowVec<Value>& as_array() noexcept { return ref<morla_utils::CowVec<Value>>(); }
    const dict::Dict& as_dict() const noexcept { return ref<dict::Dict>(); }
    dict::Dict& as_dict() noexcept { return ref<dict::Dict>(); }
    const func::Func& as_func() const noexcept { return ref<func::Func>(); }
    func::Func& as_func() noexcept { return ref<func::Func>(); }
    const args::Args& as_args() const noexcept { return ref<args::Args>(); }
    args::Args& as_args() noexcept { return ref<args::Args>(); }
    const ty::TypeRecord& as_type_record() const noexcept { return *load<const ty::TypeRecord*>(); }
    ty::Type as_type() const noexcept;
    const module::Module& as_module() const noexcept { return ref<module::Module>(); }
    module::Module& as_module() noexcept { return ref<module::Module>(); }
    // The box of a Dyn, a gradient or a tiling.
    const dynamic::Dynamic& as_dynamic() const noexcept { return ref<dynamic::Dynamic>(); }
    dynamic::Dynamic& as_dynamic() noexcept { return ref<dynamic::Dynamic>(); }

    // The raw payload bytes (for the payload headers' own helpers).
    const unsigned char* payload_bytes() const noexcept { return payload_; }
    unsigned char* payload_bytes() noexcept { return payload_; }

private:
    explicit Value(ValueKind k) noexcept : tag_(static_cast<std::uint8_t>(k)) {
        std::memset(payload_, 0, sizeof payload_);
    }
    template <class T>
    static Value plain(ValueKind k, const T& x) noexcept {
        static_assert(sizeof(T) <= 16 && alignof(T) <= 8);
        Value v(k);
        std::memcpy(v.payload_, &x, sizeof(T));
        return v;
    }
    template <class T>
    T load() const noexcept {
        T x;
        std::memcpy(&x, payload_, sizeof(T));
        return x;
    }
    template <class T>
    const T& ref() const noexcept {
        return *reinterpret_cast<const T*>(payload_);
    }
    template <class T>
    T& ref() noexcept {
        return *reinterpret_cast<T*>(payload_);
    }
    bool is_plain() const noexcept { return ((kPlainKinds >> (tag_ & 0xFF)) & 1u) != 0; }
    // A payload copied a word at a time, as values are made: one wide load
    // of words that were just stored apart (a value returned as soon as it
    // was made) cannot be served from the pending stores and waits for them.
    // The words pass through registers of their own, so that the compiler
    // does not merge the loads (with the tag's, say) again.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// A payload whose second word no type wrote (a short one) is copied as it
// was made: zeroed.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    static void copy_words(unsigned char* to, const unsigned char* from) noexcept {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        std::memcpy(&lo, from, sizeof lo);
        std::memcpy(&hi, from + sizeof lo, sizeof hi);
#if defined(__GNUC__)
        asm("" : "+r"(lo), "+r"(hi));
#endif
        std::memcpy(to, &lo, sizeof lo);
        std::memcpy(to + sizeof lo, &hi, sizeof hi);
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    void copy_payload_slow(const Value& o);
    void drop_payload_slow() noexcept;
    void drop_payload_now() noexcept;
    void drop_outermost() noexcept;

    std::uint64_t tag_;
    alignas(8) unsigned char payload_[16];
};

static_assert(sizeof(Value) == 24);

// The most that one string, array or content sequence built by the library
// may take, so that a huge request (a repetition, a range, a join) fails with
// a message instead of an allocation failure.
inline constexpr std::uint64_t kMaxBuiltBytes = std::uint64_t(1) << 30;

// A value of the document beyond what the value layer processes: nested
// deeper than the walks go, or too large to represent. It is the user's
// value, not a broken invariant: the evaluator reports it at the expression
// being evaluated. It is an InternalError so that every boundary that keeps
// a failure to its job (and the memo keys that fall back to an uncached
// call) catches it too.
class ValueLimitError : public morla_utils::InternalError {
public:
    using InternalError::InternalError;
};

// Guards the walks that recurse into nested values (representation,
// equality, hashing): values can nest as deep as a loop makes them, far
// beyond the stack, so a walk deeper than kMaxDepth stops the job with a
// ValueLimitError instead of overflowing. The outermost guard on a thread
// also bounds the walk's memory of shared buffers (shared_walk.hpp).
class NestingGuard {
public:
    static constexpr int kMaxDepth = 2000;
    NestingGuard() {
        if (++depth_ > kMaxDepth) too_deep();
    }
    ~NestingGuard() {
        if (--depth_ == 0 && shared_seen_ != 0) end_walk();
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // Walks remember what they found for shared buffers only once they have
    // met this much of them (items, entries or bytes): small values pay
    // nothing for it.
    static constexpr std::size_t kSharedBeforeMemo = std::size_t(1) << 16;
    // Counts a shared buffer of `weight` met by the guarded walk under way;
    // whether the walk remembers such buffers by now (never outside a walk).
    static bool remembers_shared(std::size_t weight) noexcept {
        return depth_ > 0 && (shared_seen_ += weight) > kSharedBeforeMemo;
    }

private:
    friend struct SharedWalkAccess;
    [[noreturn]] static void too_deep();
    static void end_walk() noexcept;
    // Defined here, constant-initialised: read directly, without a call.
    static inline thread_local int depth_ = 0;
    static inline thread_local std::size_t shared_seen_ = 0;
    static inline thread_local void* walk_memo_ = nullptr;
};

// Feeds a value into the hasher: the variant index, then the payload.
// Consistent with values_equal where that equality is structural.
void value_hash(const Value& v, morla_utils::Hasher& h);

// Feeds what a computation can observe of a value, for memo keys: unlike
// `value_hash`, dictionary entries and named arguments in their order,
// floats by their bits, functions with their spans. Argument lists and
// scopes (in order, with spans) feed the same way.
void value_identity_hash(const Value& v, morla_utils::Hasher& h);
void args_identity_hash(const args::Args& a, morla_utils::Hasher& h);
void scope_identity_hash(const scope::Scope& s, morla_utils::Hasher& h);
void module_identity_hash(const module::Module& m, morla_utils::Hasher& h);

// Field access on plain values (lengths, relative lengths, versions, strokes,
// alignments); the evaluator handles content, dictionaries, modules and
// functions itself.
morla_utils::Result<Value, diag::HintedString> value_field(const Value& v, std::string_view field);

// The language's one equality (==), defined with the operators; the payload
// equalities (str_eq, array_eq, dict_eq, ...) are the payloads' own.
bool values_equal(const Value& a, const Value& b);

}  // namespace morla_library::foundations
