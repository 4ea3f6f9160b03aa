#pragma once
// States: a key and an initial value, threaded through the document in
// layout order. Updating a state builds an invisible update element that
// takes effect where it is placed; a state's value at a place is computed
// from the update elements that the previous layout pass located, folded
// over the initial value.
//
// Every read goes through the engine's tracked introspector and is recorded
// for the convergence check.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::introspection::introspector {
class Introspector;
}

namespace morla_library::introspection::state {

using foundations::Array;
using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using foundations::func::Func;
using foundations::selector::Selector;
using location::Location;
using morla_syntax::Span;

// How an update element changes its state: set a value, or map the previous
// value with a function.
class StateUpdate {
public:
    enum class Kind : std::uint8_t { Set = 0, Func = 1 };

    static StateUpdate set(Value value) { return StateUpdate(std::move(value)); }
    static StateUpdate func(Func f) { return StateUpdate(std::move(f)); }

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    const Value* value() const noexcept { return std::get_if<Value>(&v_); }
    const Func* func() const noexcept { return std::get_if<Func>(&v_); }

    // The variant's index, then the value, or the function and its span.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const StateUpdate& a, const StateUpdate& b);

private:
    explicit StateUpdate(std::variant<Value, Func> v) noexcept : v_(std::move(v)) {}
    std::variant<Value, Func> v_;
};

// "Set(..)" or "Func(..)".
std::string state_update_debug(const StateUpdate& update);

// The language's `state`. Boxed in a dynamic value, so copies share it.
struct State {
    Str key;
    Value init;

    // The key, then the initial value.
    void hash_into(morla_utils::Hasher& h) const;
    // Same key bytes and equal initial values.
    friend bool operator==(const State& a, const State& b);
};

// "state(\"key\", init)".
std::string state_repr(const State& state);
// "State { key: \"key\", init: init }".
std::string state_debug(const State& state);
// The `state` value holding it.
Value state_value(State state);
// The state a `state` value holds, or null for other values.
const State* state_of_value(const Value& v) noexcept;

// A state value gives its state (key and initial value); anything else the
// cast error naming state.
diag::HintedResult<State> state_from_value(Value v);

// ---- the update element ----------------------------------------------------------------

// Placed in the document, updates the state with its key. `update` has no
// field of its own: the language cannot name it.
struct StateUpdateElem {
    Str key;
    StateUpdate update = StateUpdate::set(Value::none());

    static constexpr foundations::element::ElementInfo kInfo{.name = "state-update",
                                                             .title = "State Update",
                                                             .docs = "Executes an update of a state.",
                                                             .source_path = "introspection/state",
                                                             .type_name = "StateUpdateElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&StateUpdateElem::key, foundations::args::StrCast>{
            "key", "The key that identifies the state."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable>(id);
    }
    // Only `state.update` makes one: "cannot be constructed manually".
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static bool equals(const Content& a, const Content& b);
    static void debug(const Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const { update.hash_into(h); }
};

// The element selector of the state's update elements: those whose key is
// the state's. States with equal keys share their updates.
Selector state_update_selector(const State& state);

// ---- reading a state --------------------------------------------------------------------

// The state's values over the document: the initial value, then the value
// after each update in document order. A failing update function ends it
// with its error. Memoised: reused while the introspector's answers stay
// the same, with the sink's records replayed.
diag::SourceResult<Array> state_sequence(const State& state, engine::Engine& engine);
// The value at the location: what the updates before it, and one at it,
// made of the initial value.
diag::SourceResult<Value> state_at_location(const State& state, engine::Engine& engine, Location location);
// As state_at_location; afterwards (also after a failure) a
// StateAtIntrospection goes into the engine's sink.
diag::SourceResult<Value> state_at_location_recorded(const State& state, engine::Engine& engine,
                                                     Location location, Span span);
// The value after the last update. Needs a known context (the context error
// at `span`, nothing recorded); once the sequence was computed, a
// StateFinalIntrospection goes into the engine's sink.
diag::SourceResult<Value> state_final_value(const State& state, engine::Engine& engine,
                                            const foundations::context::Context& context, Span span);

// The record of a read of the final value, kept for the convergence check.
class StateFinalIntrospection final : public diag::Introspection {
public:
    StateFinalIntrospection(State state, Span span) : state(std::move(state)), span(span) {}

    const State state;
    const Span span;

    static morla_utils::Hash128 kind_id();
    void debug(std::string& out) const override;
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const diag::Introspection& other) const override;
    morla_utils::Hash128 hash() const override;
};

// The check of both state records: the value (at the location, or the final
// one when there is none) recomputed with each introspector of the history
// and a scratch sink; when the last two differ, the warning "value of
// `state(..)` did not converge" with the observed values and a help hint.
std::optional<diag::Diagnostic> state_convergence_check(
    const State& state, std::optional<Location> location, Span span, const engine::Engine& engine,
    std::span<const introspector::Introspector* const> history);

// ---- the `state` type ----------------------------------------------------------------------

extern const foundations::native::NativeFuncRecord kStateConstruct, kStateUpdate, kStateAt, kStateGet,
    kStateFinal;

const foundations::native::NativeFuncRecord* constructor_record();
// `update`, `at`, `get`, `final`.
foundations::scope::Scope state_scope();

}  // namespace morla_library::introspection::state

MORLA_DECLARE_ELEMENT(morla_library::introspection::state::StateUpdateElem)
