#pragma once
// Counters: which counter (its key), the numbers it holds at one place, how
// an element changes it, the counting capability, and the display of a
// counter's numbers with a numbering at a location.
//
// A counter holds no numbers itself: they come from the previous layout pass
// through the introspector, and every read is recorded for the convergence
// check.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/field_value.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_library/introspection/location.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::model::numbering {
class Numbering;
}
namespace morla_library::introspection::introspector {
class Introspector;
}

namespace morla_library::introspection::counter {

using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using foundations::selector::Selector;
using location::Location;
using morla_syntax::Span;

// Which counter: the page counter, the one that counts the elements a
// selector matches, or a counter named by a string.
class CounterKey {
public:
    enum class Kind : std::uint8_t { Page = 0, Selector = 1, Str = 2 };

    static CounterKey page() noexcept { return CounterKey(std::monostate{}); }
    static CounterKey selector(Selector s) { return CounterKey(std::move(s)); }
    static CounterKey str(Str s) { return CounterKey(std::move(s)); }

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    const Selector* selector() const noexcept { return std::get_if<Selector>(&v_); }
    const Str* str() const noexcept { return std::get_if<Str>(&v_); }

    // The variant's index, then the selector or the string.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const CounterKey& a, const CounterKey& b);

private:
    explicit CounterKey(std::variant<std::monostate, Selector, Str> v) noexcept : v_(std::move(v)) {}
    std::variant<std::monostate, Selector, Str> v_;
};

// "page", the selector's representation, or the quoted string.
std::string counter_key_repr(const CounterKey& key);
// "Page", "Selector(..)", "Str(..)".
std::string counter_key_debug(const CounterKey& key);

// The numbers of a counter at one place, level 1 first. Up to three numbers
// need no allocation; a state may hold none.
class CounterState {
public:
    static constexpr std::size_t kInline = 3;

    CounterState() noexcept = default;
    CounterState(std::initializer_list<std::uint64_t> numbers);
    explicit CounterState(std::span<const std::uint64_t> numbers);
    CounterState(const CounterState& o) : CounterState(o.numbers()) {}
    CounterState(CounterState&& o) noexcept;
    CounterState& operator=(const CounterState& o);
    CounterState& operator=(CounterState&& o) noexcept;
    ~CounterState() { delete[] heap_; }

    std::size_t size() const noexcept { return len_; }
    bool empty() const noexcept { return len_ == 0; }
    const std::uint64_t* data() const noexcept { return heap_ ? heap_ : inline_; }
    std::span<const std::uint64_t> numbers() const noexcept { return {data(), len_}; }
    std::uint64_t operator[](std::size_t i) const noexcept { return data()[i]; }

    void push_back(std::uint64_t n);
    void truncate(std::size_t len) noexcept {
        if (len < len_) len_ = len;
    }

    // The count, then the numbers.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const CounterState& a, const CounterState& b) noexcept;

private:
    std::uint64_t* data_mut() noexcept { return heap_ ? heap_ : inline_; }

    std::uint64_t inline_[kInline] = {};
    std::uint64_t* heap_ = nullptr;
    std::size_t len_ = 0;
    std::size_t cap_ = kInline;
};

// The numbers in decimal joined by ", " (nothing for an empty state).
std::string counter_state_text(const CounterState& state);

// How an element changes its counter where it stands: replace the numbers,
// step at a level (1 is the top), or map the numbers with a function.
class CounterUpdate {
public:
    enum class Kind : std::uint8_t { Set = 0, Step = 1, Func = 2 };

    static CounterUpdate set(CounterState state) { return CounterUpdate(std::move(state)); }
    // `level` is at least 1.
    static CounterUpdate step(std::uint64_t level);
    static CounterUpdate func(foundations::func::Func f) { return CounterUpdate(std::move(f)); }

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    const CounterState* state() const noexcept { return std::get_if<CounterState>(&v_); }
    std::optional<std::uint64_t> level() const noexcept {
        if (const std::uint64_t* l = std::get_if<std::uint64_t>(&v_)) return *l;
        return std::nullopt;
    }
    const foundations::func::Func* func() const noexcept { return std::get_if<foundations::func::Func>(&v_); }

    // The variant's index, then the state's count and numbers, the level, or
    // the function and its span.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const CounterUpdate& a, const CounterUpdate& b);

private:
    explicit CounterUpdate(std::variant<CounterState, std::uint64_t, foundations::func::Func> v) noexcept
        : v_(std::move(v)) {}
    std::variant<CounterState, std::uint64_t, foundations::func::Func> v_;
};

// The language's `counter`: only a key.
struct Counter {
    CounterKey key;

    void hash_into(morla_utils::Hasher& h) const { key.hash_into(h); }
    friend bool operator==(const Counter& a, const Counter& b) { return a.key == b.key; }
};

// "counter(page)", "counter(heading)", "counter(\"theorem\")".
std::string counter_repr(const Counter& counter);
// The `counter` value holding it.
Value counter_value(Counter counter);
// The counter a `counter` value holds, or null for other values.
const Counter* counter_of_value(const Value& v) noexcept;

// ---- the counting capability -------------------------------------------------------

// How an element changes the counter that counts it; none: not at all.
// Elements without the capability step their counter at level 1.
struct Count {
    static const foundations::content::CapabilityTag kTag;
    std::optional<CounterUpdate> (*update)(const Content& elem);
};

// ---- reading a counter ---------------------------------------------------------------

// The counter question of an introspector. The introspector interface does
// not carry it yet: an introspector that knows the counters implements this
// as well, and reads ask it through the engine's tracked handle.
class CounterQuery {
public:
    virtual ~CounterQuery();
    // The counter's numbers at the location.
    virtual diag::SourceResult<CounterState> counter_at(const CounterKey& key, Location location) const = 0;
};

// The introspector's answer. One without CounterQuery knows no element that
// changes a counter, so every counter holds its initial numbers: [1] for the
// page counter, [0] for the others.
diag::SourceResult<CounterState> introspector_counter_at(const introspector::Introspector& introspector,
                                                         const CounterKey& key, Location location);

// The numbers at the location through the engine's tracked introspector;
// afterwards (also after a failure) a CounterAtIntrospection {key, location,
// span} goes into the engine's sink.
diag::SourceResult<CounterState> counter_at_recorded(engine::Engine& engine, const CounterKey& key,
                                                     Location location, Span span);

// The record of a counter read, kept for the convergence check.
class CounterAtIntrospection final : public diag::Introspection {
public:
    CounterAtIntrospection(CounterKey key, Location location, Span span)
        : key(std::move(key)), location(location), span(span) {}

    const CounterKey key;
    const Location location;
    const Span span;

    static morla_utils::Hash128 kind_id();
    void debug(std::string& out) const override;
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    // Asks each introspector of the history again; a warning ("value of
    // {subject} did not converge") when the last two answers differ.
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const diag::Introspection& other) const override;
    morla_utils::Hash128 hash() const override;
};

// ---- display ---------------------------------------------------------------------------

// The counter's numbers at the location, shown with the numbering: a
// function is called with the numbers under the context {location, styles}
// and its value shown as content; a pattern's text becomes a text. Errors of
// the read, the function and the pattern are returned; nothing is shown then.
diag::SourceResult<Content> counter_display_numbered(const CounterKey& key, engine::Engine& engine,
                                                     Location location,
                                                     const foundations::styles::StyleChain& styles,
                                                     const model::numbering::Numbering& numbering, Span span);

}  // namespace morla_library::introspection::counter

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<introspection::counter::Counter> {
    static Value into_value(const introspection::counter::Counter& c) {
        return introspection::counter::counter_value(c);
    }
    static void hash(const introspection::counter::Counter& c, morla_utils::Hasher& h) { c.hash_into(h); }
};
}  // namespace morla_library::foundations::field_value
