// The state type and its natives, the update element, the fold of a state's
// updates over the document, the recorded reads and their convergence check.
#include "morla_library/introspection/state.hpp"

#include <utility>

#include "introspection/memo_engine.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

// Computes what a keyed state holds at a place in the document by replaying its updates in the
// order the introspector's query returns them. An update call does not change any value: it only
// returns an element carrying the key and the change. A read goes through state_sequence, which
// memoises the fold into an array of successive values, and then picks one entry by counting the
// updates before a location, or takes the last entry. The recorded reads also push an
// introspection into the engine's sink, and state_convergence_check later repeats such a read
// against several introspectors to see whether the answer settled.
MORLA_DEFINE_ELEMENT(morla_library::introspection::state::StateUpdateElem)

namespace morla_library::foundations::dynamic {

// Lets a State travel inside a dynamic Value. state_value wraps through it and state_of_value
// downcasts back, while the repr and debug hooks forward to this file's own functions so both
// views of a state stay in one place.
template <>
struct DynamicTraits<introspection::state::State> {
    static constexpr std::string_view kTypeName = "morla_library::introspection::state::State";
    static const ty::TypeRecord& type() { return ty::kStateType; }
    static morla_utils::CompactStr repr(const introspection::state::State& s) {
        return morla_utils::CompactStr(introspection::state::state_repr(s));
    }
    static std::string debug(const introspection::state::State& s) {
        return introspection::state::state_debug(s);
    }
};

}  // namespace morla_library::foundations::dynamic

namespace morla_library::introspection::state {

namespace fnd = foundations;
using diag::SourceResult;
using fnd::args::Args;
using fnd::context::Context;
using fnd::native::NativeFuncRecord;
using morla_utils::err;
using morla_utils::Hash128;
using morla_utils::Hasher;

using convergence::kStateConvergenceHelp;

// ---- updates -----------------------------------------------------------------------------

void StateUpdate::hash_into(Hasher& h) const {
    // The variant index goes in first, so a set and a function update feed different leading data
    // to the hasher.
    h.write_variant(v_.index());
    if (const Value* v = value()) {
        fnd::value_hash(*v, h);
    } else {
        fnd::value_hash(Value::from_func(*func()), h);
        // The span is part of a function update's identity because operator== compares it too.
        // Hash and equality have to change together, or two updates could be unequal under one and
        // alike under the other.
        h.write_u64(func()->span().raw());
    }
}

bool operator==(const StateUpdate& a, const StateUpdate& b) {
    // Once the indices match, b holds the same alternative as a, which is what makes dereferencing
    // b.value() or b.func() below valid.
    if (a.v_.index() != b.v_.index()) return false;
    if (const Value* v = a.value()) return fnd::values_equal(*v, *b.value());
    return fnd::func::func_eq(*a.func(), *b.func()) && a.func()->span() == b.func()->span();
}

// Prints the alternative's name around the debug form of its payload, so an update that sets the
// integer 5 starts with "Set(" and one that carries a function starts with "Func(".
std::string state_update_debug(const StateUpdate& update) {
    const Value shown = update.value() ? *update.value() : Value::from_func(*update.func());
    return std::string(update.value() ? "Set(" : "Func(") + fnd::field_value::value_debug(shown) + ")";
}

// ---- the state value -----------------------------------------------------------------------

void State::hash_into(Hasher& h) const {
    // Both the key and the initial value are hashed, since state_sequence uses this hash as its
    // memo key and the fold starts from init. Leaving init out would let two states with one key
    // but different initial values share a cached sequence.
    h.write_str(key.view());
    fnd::value_hash(init, h);
}

bool operator==(const State& a, const State& b) {
    // Equality is stricter than sharing updates: state("x", 1) and state("x", 5) are unequal here,
    // yet state_update_selector finds the same updates for both.
    return a.key.view() == b.key.view() && fnd::values_equal(a.init, b.init);
}

std::string state_repr(const State& state) {
    return "state(" + fnd::repr::string_repr(state.key.view()) + ", " +
           std::string(fnd::repr::value_repr(state.init).view()) + ")";
}

std::string state_debug(const State& state) {
    return "State { key: " + fnd::repr::string_repr(state.key.view()) +
           ", init: " + fnd::field_value::value_debug(state.init) + " }";
}

Value state_value(State state) { return fnd::value_from_dynamic(std::move(state)); }

// Returns null both for a value that is not dynamic and for a dynamic value of another type, so
// callers need a single null check.
const State* state_of_value(const Value& v) noexcept {
    if (!v.is(fnd::ValueKind::Dyn)) return nullptr;
    return v.as_dynamic().downcast<State>();
}

diag::HintedResult<State> state_from_value(Value v) {
    // Returns a copy of the state, so the result does not depend on the by-value parameter v,
    // which ends with this call.
    if (const State* s = state_of_value(v)) return *s;
    return err(fnd::cast::expected_found_type(fnd::ty::kStateType, v));
}

// ---- the update element --------------------------------------------------------------------

diag::SourceResult<Content> StateUpdateElem::construct(engine::Engine&, foundations::args::Args& args) {
    return foundations::element::construct_refused(args);
}

// Both contents must already be known to hold a StateUpdateElem, as the casts are made before
// anything is compared.
bool StateUpdateElem::equals(const Content& a, const Content& b) {
    const StateUpdateElem& x = a.as<StateUpdateElem>();
    const StateUpdateElem& y = b.as<StateUpdateElem>();
    return x.key.view() == y.key.view() && x.update == y.update;
}

// The alternate form spreads the fields over indented lines and ends them with a trailing comma;
// the plain form stays on one line. The field text itself is the same in both.
void StateUpdateElem::debug(const Content& c, std::string& out, bool alternate) {
    const StateUpdateElem& e = c.as<StateUpdateElem>();
    out += alternate ? "StateUpdateElem {\n    key: " : "StateUpdateElem { key: ";
    out += fnd::repr::string_repr(e.key.view());
    out += alternate ? ",\n    update: " : ", update: ";
    out += state_update_debug(e.update);
    out += alternate ? ",\n}" : " }";
}

Selector state_update_selector(const State& state) {
    morla_utils::CowVec<fnd::selector::FieldFilter> filters;
    // Field 0 is matched against the state's key, so the index has to stay that of the element's
    // key field. The initial value takes no part in the filter, which is how states with equal
    // keys come to share updates.
    filters.push_back(fnd::selector::FieldFilter{0, Value::from_str(state.key)});
    return Selector::elem_where(fnd::content::element_of<StateUpdateElem>(), std::move(filters));
}

// ---- the introspector's answers --------------------------------------------------------------

namespace {

// The fold itself, with the engine of the memoised computation.
SourceResult<Array> fold_updates(const State& state, engine::Engine& engine) {
    const Selector selector = state_update_selector(state);
    const introspector::ContentList updates = ask(engine.introspector).query(selector);
    Array values;
    values.reserve(updates.size() + 1);
    Value current = state.init;
    // The initial value is stored before any update, so index 0 answers reads that have no update
    // before them and a document without updates still yields one entry.
    values.push_back(current);
    for (const Content& c : updates) {
        const StateUpdateElem* update = c.to_packed<StateUpdateElem>();
        if (!update) morla_utils::panic("the state-update query answered with another element");
        if (const Value* v = update->update.value()) {
            current = *v;
        } else {
            // An empty context: an update function sees only the previous value.
            const Func& f = *update->update.func();
            // The running value is moved into the call and replaced by its result. If the function
            // fails, the whole fold returns that error, so one failing update makes every read of
            // this state fail, including reads placed before it.
            MORLA_TRY_ASSIGN(current,
                             fnd::func::call_func_with_value(f, engine, Context(), std::move(current)));
        }
        // A copy is stored while current lives on as the input of the next update.
        values.push_back(current);
    }
    return values;
}

}  // namespace

SourceResult<Array> state_sequence(const State& state, engine::Engine& engine) {
    if (!engine.introspector) morla_utils::panic("engine without an introspector");
    // Never destroyed: cached values must not be dropped after the threads'
    // own storage is gone at exit.
    static platform_memo::Memo<SourceResult<Array>>& memo =
        *new platform_memo::Memo<SourceResult<Array>>("morla_library::introspection::state::state_sequence");
    // The key covers the state and the identity of the engine's routines, because update functions
    // run through that engine. The introspector is not written here; it reaches the memo through
    // the engine argument.
    Hasher key;
    state.hash_into(key);
    key.write_u64(engine::routines_identity(engine.routines));
    // The fold must use the inner engine it is handed, not the outer one, since that is the engine
    // the memoised computation runs with. The state is captured by reference and has to outlive
    // this call.
    return detail::memo_with_engine(memo, key.finish128(), engine,
                                    [&state](engine::Engine& inner) { return fold_updates(state, inner); });
}

// Reads the state at a location without recording the read. The convergence check depends on that,
// as it calls this function for each introspector it replays.
SourceResult<Value> state_at_location(const State& state, engine::Engine& engine, Location location) {
    MORLA_TRY_ASSIGN(Array values, state_sequence(state, engine));
    const Selector selector = state_update_selector(state);
    // The number of updates before the location is directly an index into the sequence. In 0, 5, 6
    // a location after the first update but before the second has a count of 1 and reads 5.
    std::size_t before = ask(engine.introspector).query_count_before(selector, location);
    // Both answers come from one introspector; a count past the updates
    // would be its fault, and the last value is the sound answer then.
    if (before >= values.size()) before = values.size() - 1;
    return values[before];
}

// The result is kept as a whole instead of being returned early on error, so the read is recorded
// whether or not it succeeded. Dropping the record on failure would leave errored reads out of the
// later convergence check.
SourceResult<Value> state_at_location_recorded(const State& state, engine::Engine& engine, Location location,
                                               Span span) {
    SourceResult<Value> value = state_at_location(state, engine, location);
    engine::sink_push_introspection(engine.sink, morla_utils::make_arc<introspection::StateAtIntrospection>(
                                                     state.key, state.init, location, span));
    return value;
}

// The context check comes first, and a failure there returns before any record is pushed. After
// it, the order is the same as for a located read: compute, record, and only then pass on an
// error.
SourceResult<Value> state_final_value(const State& state, engine::Engine& engine, const Context& context,
                                      Span span) {
    if (diag::HintedResult<void> known = fnd::context::tracked_context_check(context); known.is_err()) {
        return err(diag::error_at_span_list_lib(span, std::move(known).error()));
    }
    SourceResult<Array> values = state_sequence(state, engine);
    engine::sink_push_introspection(engine.sink, morla_utils::make_arc<StateFinalIntrospection>(state, span));
    if (values.is_err()) return err(std::move(values).error());
    // The subtraction cannot wrap because a successful fold holds at least the initial value.
    return values.value()[values.value().size() - 1];
}

// ---- the record of a final read and the convergence check ----------------------------------

Hash128 StateFinalIntrospection::kind_id() {
    // The identifier is computed on first use and then shared by every record of this kind.
    static const Hash128 id = introspection::introspection_type_id("StateFinalIntrospection");
    return id;
}

void StateFinalIntrospection::debug(std::string& out) const {
    out += "StateFinalIntrospection { state: ";
    out += state_debug(state);
    out += ", span: Span(";
    out += std::to_string(span.raw());
    out += ") }";
}

std::optional<diag::Diagnostic> StateFinalIntrospection::check(
    engine::Engine& engine, std::span<const introspector::Introspector* const> history) const {
    // The absent location tells the shared check to compare final values.
    return state_convergence_check(state, std::nullopt, span, engine, history);
}

bool StateFinalIntrospection::equals(const diag::Introspection& other) const {
    // The type identifier must match before the static_cast below, which does no checking of its
    // own.
    if (other.type_id() != kind_id()) return false;
    const auto& o = static_cast<const StateFinalIntrospection&>(other);
    return o.state == state && o.span.raw() == span.raw();
}

// Covers the kind, the state and the span, the same three things equals compares, so equal records
// hash alike.
Hash128 StateFinalIntrospection::hash() const {
    Hasher h;
    h.write_hash(kind_id());
    state.hash_into(h);
    h.write_u64(span.raw());
    return h.finish128();
}

namespace {

// Renders one answer for the hint: a value's repr between backticks, or a fixed word for an error,
// whose own message is left out.
std::string answer_text(const SourceResult<Value>& answer) {
    if (answer.is_err()) return "(errored)";
    std::string out(1, '`');
    out += fnd::repr::value_repr(answer.value()).view();
    out += '`';
    return out;
}

}  // namespace

// Repeats one read against each introspector in the history and returns a warning if the answers
// did not settle, or nothing if they did. A given location selects the read at that place; without
// one the final value is compared.
std::optional<diag::Diagnostic> state_convergence_check(
    const State& state, std::optional<Location> location, Span span, const engine::Engine& engine,
    std::span<const introspector::Introspector* const> history) {
    std::vector<SourceResult<Value>> answers;
    answers.reserve(history.size());
    for (const introspector::Introspector* i : history) {
        // Each replay gets a sink of its own that ends with the iteration, so what the replay
        // pushes there is not carried into the next one.
        diag::Sink scratch;
        engine::Engine run = convergence::check_engine(engine, *i, scratch);
        if (location) {
            // An error is stored as an answer like any value, so a failing replay does not stop
            // the loop and answers keeps one entry for each introspector, in history order.
            answers.push_back(state_at_location(state, run, *location));
        } else {
            SourceResult<Array> values = state_sequence(state, run);
            // Both branches are wrapped in the same result type, as the conditional expression
            // needs a common type for a value and an error.
            answers.push_back(values.is_ok() ? SourceResult<Value>(values.value()[values.value().size() - 1])
                                             : SourceResult<Value>(err(std::move(values).error())));
        }
    }
    // Only the last two runs decide; earlier answers may differ freely.
    if (convergence::values_unchanged(answers)) return std::nullopt;
    const std::size_t n = answers.size();

    diag::Diagnostic d = diag::Diagnostic::warning(
        span,
        diag::concat({"value of `state(", fnd::repr::string_repr(state.key.view()), ")` did not converge"}));
    std::vector<std::string> texts;
    texts.reserve(n);
    // All answers are listed, not just the two that decided, so the reader of the warning can
    // follow how the value moved from run to run.
    for (const SourceResult<Value>& a : answers) texts.push_back(answer_text(a));
    diag::diagnostic_push_hint(d, morla_utils::CompactStr(convergence::observed_hint("values", texts)));
    diag::diagnostic_push_hint(d, diag::concat({"see ", kStateConvergenceHelp, " for help"}));
    return d;
}

// ---- the natives -----------------------------------------------------------------------------

namespace {

constexpr std::string_view kSource = "introspection/state";

SourceResult<State> self_arg(Args& args) {
    return fnd::args::expect_positional<fnd::args::StateCast>(args, "self");
}

SourceResult<Value> construct_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str key, fnd::args::expect_positional<fnd::args::StrCast>(args, "key"));
    // The initial value is optional and falls back to none, which makes omitting it equivalent to
    // passing none explicitly.
    MORLA_TRY_ASSIGN(std::optional<Value> init,
                     fnd::args::take_first_positional<fnd::args::AnyValueCast>(args));
    MORLA_TRY(args.finish());
    return state_value(State{std::move(key), init ? std::move(*init) : Value::none()});
}

// Turns the argument into an update element for the caller to place. Neither the engine nor the
// context is used, so the call reads no state and records nothing.
SourceResult<Value> update_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(State self, self_arg(args));
    MORLA_TRY_ASSIGN(auto given, fnd::args::expect_positional<fnd::args::SpannedValueCast>(args, "update"));
    const fnd::ValueKind kind = given.v.kind();
    std::optional<StateUpdate> update;
    // Functions, types and symbols all take the function path, so none of them can be stored as a
    // plain state value through this method. If the conversion to a function fails, the error is
    // reported at the argument's own span. A value of any other kind, none included, becomes a
    // set.
    if (kind == fnd::ValueKind::Func || kind == fnd::ValueKind::Type || kind == fnd::ValueKind::Symbol) {
        MORLA_TRY_ASSIGN(Func f,
                         diag::hinted_at_span(fnd::func::func_from_value(std::move(given.v)), given.span));
        update = StateUpdate::func(std::move(f));
    } else {
        update = StateUpdate::set(std::move(given.v));
    }
    MORLA_TRY(args.finish());
    // Only the key moves into the element and the state's initial value is dropped. An update made
    // through one state therefore applies to every state with that key.
    Content elem = fnd::content::content_new(StateUpdateElem{std::move(self.key), std::move(*update)});
    elem.set_span(args.span);
    return Value::from_content(std::move(elem));
}

SourceResult<Value> at_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(State self, self_arg(args));
    MORLA_TRY_ASSIGN(Selector selector,
                     fnd::args::expect_positional<fnd::args::LocatableSelectorCast>(args, "selector"));
    MORLA_TRY(args.finish());
    MORLA_TIMING_SCOPE("state.at", args.span.raw());
    // The selector has to resolve to one location before the state is read; if it does not, the
    // call ends here and no read is recorded.
    MORLA_TRY_ASSIGN(Location location,
                     fnd::selector::locatable_selector_resolve_unique(engine, context, selector, args.span));
    return state_at_location_recorded(self, engine, location, args.span);
}

SourceResult<Value> get_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(State self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TIMING_SCOPE("state.get", args.span.raw());
    // The location comes from the context instead of a selector, and its error is attached to the
    // call's span. From here on the path is the same as in at_call.
    MORLA_TRY_ASSIGN(Location location,
                     diag::hinted_at_span(fnd::context::tracked_context_location(context), args.span));
    return state_at_location_recorded(self, engine, location, args.span);
}

SourceResult<Value> final_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(State self, self_arg(args));
    MORLA_TRY(args.finish());
    return state_final_value(self, engine, context, args.span);
}

fnd::cast::AcceptedTypes returns_state() { return fnd::cast::AcceptedTypes::of_type(fnd::ty::kStateType); }
// Exists as a function because the parameter's default is given by address rather than as a stored
// value.
Value none_value() { return Value::none(); }

std::vector<fnd::native::ParamInfo> construct_params() {
    fnd::native::ParamInfo init = fnd::native::param_positional(
        "init", fnd::cast::AcceptedTypes::any(),
        "The initial value of the state.\n\nStates with the same key but different initial values each "
        "start from their own initial value, while sharing their updates.",
        "State::construct::init");
    // The parameter is declared optional with a default of none, which has to agree with the
    // fallback in construct_call.
    init.required = false;
    init.default_value = &none_value;
    return {fnd::native::param_positional(
                "key", fnd::args::StrCast::input(),
                "The key that identifies this state.\n\nEvery update of a state is identified by this string "
                "key: states constructed with the same key share their updates.",
                "State::construct::key"),
            std::move(init)};
}

std::vector<fnd::native::ParamInfo> update_params() {
    // The update parameter accepts any value here, and update_call decides by kind which form it
    // is.
    return {fnd::native::param_self(fnd::args::StateCast::input(), "State::update::self_"),
            fnd::native::param_positional(
                "update", fnd::cast::AcceptedTypes::any(),
                "A value to update to or a function to update with.\n\n- If given a non-function value, sets "
                "the state to that value.\n- If given a function, that function receives the previous state "
                "and has to return the new state.\n\nPrefer the function form over reading the state inside "
                "a `context` and updating it with a value: the function form needs fewer layout passes.",
                "State::update::update")};
}

std::vector<fnd::native::ParamInfo> at_params() {
    return {fnd::native::param_self(fnd::args::StateCast::input(), "State::at::self_"),
            fnd::native::param_positional("selector", fnd::args::LocatableSelectorCast::input(),
                                          "The place at which the state's value should be retrieved.",
                                          "State::at::selector")};
}

std::vector<fnd::native::ParamInfo> get_params() {
    return {fnd::native::param_self(fnd::args::StateCast::input(), "State::get::self_")};
}

std::vector<fnd::native::ParamInfo> final_params() {
    return {fnd::native::param_self(fnd::args::StateCast::input(), "State::final_::self_")};
}

}  // namespace

// This record is handed out by constructor_record and is not part of state_scope, which holds the
// methods.
const NativeFuncRecord kStateConstruct = {
    .call = &construct_call,
    .name = "state",
    .title = "Construct",
    .docs = "Create a new state identified by a key.",
    .source_path = kSource,
    .qualified_name = "State::construct",
    .params = &construct_params,
    .returns = &returns_state,
};
// Unlike the three reading methods, this record does not set contextual, in line with update_call
// ignoring its context.
const NativeFuncRecord kStateUpdate = {
    .call = &update_call,
    .name = "update",
    .title = "Update",
    .docs =
        "Updates the value of the state.\n\nReturns an invisible piece of content that must be inserted "
        "into the document to take effect. It takes effect where it is placed, once for every place.",
    .source_path = kSource,
    .qualified_name = "State::update",
    .params = &update_params,
    .returns = &fnd::native::returns_content,
};
const NativeFuncRecord kStateAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs = "Retrieves the value of the state at the given selector's unique match.",
    .source_path = kSource,
    .qualified_name = "State::at",
    .params = &at_params,
    .returns = &fnd::native::returns_any,
    .contextual = true,
};
const NativeFuncRecord kStateGet = {
    .call = &get_call,
    .name = "get",
    .title = "Get",
    .docs =
        "Retrieves the value of the state at the current location.\n\nThis is equivalent to "
        "`{state.at(here())}`.",
    .source_path = kSource,
    .qualified_name = "State::get",
    .params = &get_params,
    .returns = &fnd::native::returns_any,
    .contextual = true,
};
// Marked contextual although no location is taken from the context: state_final_value still checks
// the context before it reads.
const NativeFuncRecord kStateFinal = {
    .call = &final_call,
    .name = "final",
    .title = "Final",
    .docs = "Retrieves the value of the state at the end of the document.",
    .source_path = kSource,
    .qualified_name = "State::final_",
    .params = &final_params,
    .returns = &fnd::native::returns_any,
    .contextual = true,
};

const NativeFuncRecord* constructor_record() { return &kStateConstruct; }

// Builds a new scope on each call from the four method records. A further method needs its record
// added to this list to be defined in the scope.
fnd::scope::Scope state_scope() {
    fnd::scope::Scope s;
    for (const NativeFuncRecord* r : {&kStateUpdate, &kStateAt, &kStateGet, &kStateFinal})
        s.define_native(*r);
    return s;
}

}  // namespace morla_library::introspection::state
