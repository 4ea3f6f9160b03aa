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
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::layout::frame {
class Frame;
}  // namespace morla_library::layout::frame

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
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::foundations::context {
class Context;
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

// A counter's key from the value naming it: a string, a label, an element
// function (`page` for the page counter), a location or a selector.
diag::HintedResult<CounterKey> counter_key_from_value(Value v);

// The casts of the language: an integer or an array of non-negative
// integers gives numbers; an integer, an array or a function an update.
diag::HintedResult<CounterState> counter_state_from_value(Value v);
diag::HintedResult<CounterUpdate> counter_update_from_value(Value v);

// ---- the counting capability -------------------------------------------------------

// How an element changes the counter that counts it; none: not at all.
// Elements without the capability step their counter at level 1.
struct Count {
    static const foundations::content::CapabilityTag kTag;
    std::optional<CounterUpdate> (*update)(const Content& elem);
};

// ---- reading a counter ---------------------------------------------------------------

// Levels past this are refused: a state is padded with zeros up to the
// level it is stepped at.
inline constexpr std::uint64_t kMaxCounterLevel = 1000;

// Steps the number at `level` (from 1) by `by`, saturating, after padding
// with zeros up to it; drops the numbers below it. A level past
// kMaxCounterLevel fails ("counter level must be at most 1000") and leaves
// the state unchanged.
diag::StrResult<void> counter_state_step(CounterState& state, std::uint64_t level, std::uint64_t by);
// Applies an update. A function is called with the numbers, in an empty
// context, and must give an integer or an array of non-negative integers
// (its cast error is placed at the function's span). Errors of a step are
// placed at `span`. On failure the state is unchanged.
diag::SourceResult<void> counter_state_update(CounterState& state, engine::Engine& engine,
                                              const CounterUpdate& update, Span span);
// The numbers as an array: integers, or floats past the signed 64-bit range.
Value counter_state_to_array(const CounterState& state);

// Applies the page-counter updates whose start tags a laid-out frame holds
// (groups included, in item order) to the running page number. An empty
// state gives 1. A failing update ends the walk with its error.
diag::SourceResult<void> page_counter_apply_frame(std::uint64_t& page, engine::Engine& engine,
                                                  const layout::frame::Frame& frame);

// The selector of the elements that update the counter with this key.
Selector counter_update_selector(const CounterKey& key);
// The elements that change the counter: its update elements, and for a
// selector key the elements the selector matches, in this order.
Selector counter_select(const CounterKey& key, engine::Engine& engine, Location location);

// One place where the counter changed: its numbers after the change and the
// page they belong to.
struct CounterEntry {
    CounterState state;
    std::uint64_t page = 1;
};
// Entry 0 holds the numbers before the first change; never empty.
using CounterSequence = morla_utils::Arc<std::vector<CounterEntry>>;

// The counter's numbers along the document, from the elements `selector`
// matches in the engine's introspector. Memoised: reused while the
// introspector's answers stay the same, with the sink's records replayed.
diag::SourceResult<CounterSequence> counter_sequence(const CounterKey& key, const Selector& selector,
                                                     engine::Engine& engine);
// While one lives on a thread, a counter's sequence read through the same
// tracked introspector, world, sink and route as one read before in its
// time is that one again, without asking the memo: the first read recorded
// what it read where it counts, and what it read cannot change while the
// engine lives. A sequence whose making left something in the sink (a
// function's warning, say) is asked for again each time, so that the sink
// gets it as often as before. Realisation opens one for its whole walk (the
// headings of a document all read one sequence). Scopes nest; only the
// innermost is used.
class CounterSequenceReuse {
public:
    explicit CounterSequenceReuse(const engine::Engine& engine);
    ~CounterSequenceReuse();
    CounterSequenceReuse(const CounterSequenceReuse&) = delete;
    CounterSequenceReuse& operator=(const CounterSequenceReuse&) = delete;
};

// While one lives on a thread, the convergence checks in it share the
// counter sequences they read (a pass's checks ask few counters, each many
// times); what they kept goes when the outermost ends.
class CounterCheckRound {
public:
    CounterCheckRound() noexcept;
    ~CounterCheckRound();
    CounterCheckRound(const CounterCheckRound&) = delete;
    CounterCheckRound& operator=(const CounterCheckRound&) = delete;

private:
    bool saved_;
};

// The numbers at the location (an element there that changes the counter
// counts as before it).
diag::SourceResult<CounterState> counter_at(const CounterKey& key, Location location, engine::Engine& engine);
// [current top-level number, final top-level number].
diag::SourceResult<CounterState> counter_both(const CounterKey& key, Location location,
                                              engine::Engine& engine);
// The numbers at the end of the document.
diag::SourceResult<CounterState> counter_final(const CounterKey& key, Location location,
                                               engine::Engine& engine);

// The reads with their records: the computation first, then (also after a
// failure) a CounterAt-, CounterBoth- or CounterFinalIntrospection {key,
// location, span} goes into the engine's sink.
diag::SourceResult<CounterState> counter_at_recorded(engine::Engine& engine, const CounterKey& key,
                                                     Location location, Span span);
diag::SourceResult<CounterState> counter_both_recorded(engine::Engine& engine, const CounterKey& key,
                                                       Location location, Span span);
diag::SourceResult<CounterState> counter_final_recorded(engine::Engine& engine, const CounterKey& key,
                                                        Location location, Span span);

// Which read a counter record re-asks.
enum class CounterRead : std::uint8_t { At, Both, Final };

// The record of a counter read, kept for the convergence check: one template
// for the three reads, named below.
template <CounterRead R>
class CounterReadIntrospection final : public diag::Introspection {
public:
    CounterReadIntrospection(CounterKey key, Location location, Span span)
        : CounterReadIntrospection(morla_utils::make_arc<CounterKey>(std::move(key)), location, span, {}) {}
    // The record of a read that found `answer` of `read`: the check then
    // asks that introspector no more (the key is shared with the reads
    // around it, and the answer is kept as one hash with the introspector).
    CounterReadIntrospection(morla_utils::Arc<CounterKey> key, Location location, Span span,
                             const introspector::Introspector& read,
                             const diag::SourceResult<CounterState>& answer)
        : CounterReadIntrospection(std::move(key), location, span, answer_of(read, answer)) {}

    const Location location;
    const Span span;
    const CounterKey& key() const noexcept { return *key_; }

    static morla_utils::Hash128 kind_id();
    void debug(std::string& out) const override;
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    // Asks each introspector of the history again (but the one before
    // last, when that is the one the read found its answer of); a warning
    // ("value of {subject} did not converge") when the last two answers
    // differ.
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const diag::Introspection& other) const override;
    morla_utils::Hash128 hash() const override;

private:
    CounterReadIntrospection(morla_utils::Arc<CounterKey> key, Location location, Span span,
                             morla_utils::Hash128 read_answer)
        : location(location), span(span), key_(std::move(key)), read_answer_(read_answer) {}
    // The answer with the serial of the introspector that gave it.
    static morla_utils::Hash128 answer_of(const introspector::Introspector& read,
                                          const diag::SourceResult<CounterState>& answer);

    const morla_utils::Arc<CounterKey> key_;
    // `answer_of` the read; zero when not known.
    const morla_utils::Hash128 read_answer_;
};

using CounterAtIntrospection = CounterReadIntrospection<CounterRead::At>;
using CounterBothIntrospection = CounterReadIntrospection<CounterRead::Both>;
using CounterFinalIntrospection = CounterReadIntrospection<CounterRead::Final>;

// ---- display ---------------------------------------------------------------------------

// While one lives on a thread, a display of a counter at a location with a
// numbering pattern and span that one of its time already made, through the
// same tracked introspector, world, sink and route, gives that display's
// content again without reading: the read is recorded where it counts and
// its introspection pushed already. Realisation opens one around an
// element's preparation and show rule (a heading's number is shown there
// twice). Scopes nest; only the innermost is used.
class CounterDisplayReuse {
public:
    explicit CounterDisplayReuse(const engine::Engine& engine);
    ~CounterDisplayReuse();
    CounterDisplayReuse(const CounterDisplayReuse&) = delete;
    CounterDisplayReuse& operator=(const CounterDisplayReuse&) = delete;
};

// The counter's numbers at the location, shown with the numbering: a
// function is called with the numbers under the context {location, styles}
// and its value shown as content; a pattern's text becomes a text. Errors of
// the read, the function and the pattern are returned; nothing is shown then.
diag::SourceResult<Content> counter_display_numbered(const CounterKey& key, engine::Engine& engine,
                                                     Location location,
                                                     const foundations::styles::StyleChain& styles,
                                                     const model::numbering::Numbering& numbering, Span span);

// The counter's numbers at a place, shown with a numbering: at the context's
// location (or the one `at` names); both the current and the final
// top-level numbers with `both`; a numbering chosen from the page, the
// counted element or the styles when none is given.
diag::SourceResult<Value> counter_display(const CounterKey& key, engine::Engine& engine,
                                          const foundations::context::Context& context, Span span,
                                          const model::numbering::Numbering* numbering, const Selector* at,
                                          bool both);

// The show rule of the counter-display element: the display at the
// element's own location, under the chain the rule runs in.
diag::SourceResult<Content> counter_display_rule(const Content& elem, engine::Engine& engine,
                                                 const foundations::styles::StyleChain& styles);

// ---- the `counter` type ----------------------------------------------------------------

const foundations::native::NativeFuncRecord* constructor_record();
// `step`, `update`, `get`, `at`, `final`, `display`.
foundations::scope::Scope counter_scope();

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
