// Counter keys, states and updates, the counter value, the recorded counter
// read and the display of a counter with a numbering.
#include "morla_library/introspection/counter.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "morla_library/engine.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/styles.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::dynamic {

template <>
struct DynamicTraits<introspection::counter::Counter> {
    static constexpr std::string_view kTypeName = "morla_library::introspection::counter::Counter";
    static const ty::TypeRecord& type() { return ty::kCounterType; }
    static morla_utils::CompactStr repr(const introspection::counter::Counter& c) {
        return morla_utils::CompactStr(introspection::counter::counter_repr(c));
    }
    static std::string debug(const introspection::counter::Counter& c) {
        return "Counter(" + introspection::counter::counter_key_debug(c.key) + ")";
    }
};

}  // namespace morla_library::foundations::dynamic

namespace morla_library::introspection::counter {

namespace fnd = foundations;
using morla_utils::Hash128;
using morla_utils::Hasher;

// ---- keys ------------------------------------------------------------------------------

void CounterKey::hash_into(Hasher& h) const {
    h.write_variant(v_.index());
    if (const Selector* s = selector()) {
        fnd::selector::selector_hash(*s, h);
    } else if (const Str* s = str()) {
        h.write_str(s->view());
    }
}

bool operator==(const CounterKey& a, const CounterKey& b) {
    if (a.v_.index() != b.v_.index()) return false;
    if (const Selector* s = a.selector()) return fnd::selector::selector_eq(*s, *b.selector());
    if (const Str* s = a.str()) return s->view() == b.str()->view();
    return true;
}

std::string counter_key_repr(const CounterKey& key) {
    switch (key.kind()) {
        case CounterKey::Kind::Page:
            return "page";
        case CounterKey::Kind::Selector:
            return fnd::selector::selector_repr(*key.selector()).to_string();
        case CounterKey::Kind::Str:
            return fnd::repr::string_repr(key.str()->view());
    }
    return {};
}

std::string counter_key_debug(const CounterKey& key) {
    switch (key.kind()) {
        case CounterKey::Kind::Page:
            return "Page";
        case CounterKey::Kind::Selector:
            return "Selector(" + fnd::selector::selector_repr(*key.selector()).to_string() + ")";
        case CounterKey::Kind::Str:
            return "Str(" + fnd::repr::string_repr(key.str()->view()) + ")";
    }
    return {};
}

// ---- states ----------------------------------------------------------------------------

CounterState::CounterState(std::initializer_list<std::uint64_t> numbers)
    : CounterState(std::span<const std::uint64_t>(numbers.begin(), numbers.size())) {}

CounterState::CounterState(std::span<const std::uint64_t> numbers) {
    if (numbers.size() > kInline) {
        heap_ = new std::uint64_t[numbers.size()];
        cap_ = numbers.size();
    }
    std::copy(numbers.begin(), numbers.end(), data_mut());
    len_ = numbers.size();
}

CounterState::CounterState(CounterState&& o) noexcept : heap_(o.heap_), len_(o.len_), cap_(o.cap_) {
    if (!heap_) std::copy(o.inline_, o.inline_ + o.len_, inline_);
    o.heap_ = nullptr;
    o.len_ = 0;
    o.cap_ = kInline;
}

CounterState& CounterState::operator=(const CounterState& o) {
    if (this != &o) *this = CounterState(o);
    return *this;
}

CounterState& CounterState::operator=(CounterState&& o) noexcept {
    if (this != &o) {
        delete[] heap_;
        heap_ = o.heap_;
        len_ = o.len_;
        cap_ = o.cap_;
        if (!heap_) std::copy(o.inline_, o.inline_ + o.len_, inline_);
        o.heap_ = nullptr;
        o.len_ = 0;
        o.cap_ = kInline;
    }
    return *this;
}

void CounterState::push_back(std::uint64_t n) {
    if (len_ == cap_) {
        const std::size_t cap = cap_ * 2;
        auto* grown = new std::uint64_t[cap];
        std::copy(data(), data() + len_, grown);
        delete[] heap_;
        heap_ = grown;
        cap_ = cap;
    }
    data_mut()[len_++] = n;
}

void CounterState::hash_into(Hasher& h) const {
    h.write_usize(len_);
    h.write(data(), len_ * sizeof(std::uint64_t));
}

bool operator==(const CounterState& a, const CounterState& b) noexcept {
    return a.len_ == b.len_ && std::equal(a.data(), a.data() + a.len_, b.data());
}

std::string counter_state_text(const CounterState& state) {
    std::string out;
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(state[i]);
    }
    return out;
}

// ---- updates ---------------------------------------------------------------------------

CounterUpdate CounterUpdate::step(std::uint64_t level) {
    if (level == 0) morla_utils::panic("a counter is stepped at a level of at least 1");
    return CounterUpdate(level);
}

void CounterUpdate::hash_into(Hasher& h) const {
    h.write_variant(v_.index());
    if (const CounterState* s = state()) {
        s->hash_into(h);
    } else if (std::optional<std::uint64_t> l = level()) {
        h.write_u64(*l);
    } else {
        fnd::value_hash(Value::from_func(*func()), h);
        h.write_u64(func()->span().raw());
    }
}

bool operator==(const CounterUpdate& a, const CounterUpdate& b) {
    if (a.v_.index() != b.v_.index()) return false;
    if (const CounterState* s = a.state()) return *s == *b.state();
    if (std::optional<std::uint64_t> l = a.level()) return l == b.level();
    return fnd::func::func_eq(*a.func(), *b.func()) && a.func()->span() == b.func()->span();
}

// ---- the counter value -----------------------------------------------------------------

std::string counter_repr(const Counter& counter) { return "counter(" + counter_key_repr(counter.key) + ")"; }

Value counter_value(Counter counter) { return fnd::value_from_dynamic(std::move(counter)); }

const Counter* counter_of_value(const Value& v) noexcept {
    if (!v.is(fnd::ValueKind::Dyn)) return nullptr;
    return v.as_dynamic().downcast<Counter>();
}

const fnd::content::CapabilityTag Count::kTag{"Count"};

// ---- reading -----------------------------------------------------------------------------

CounterQuery::~CounterQuery() = default;

diag::SourceResult<CounterState> introspector_counter_at(const introspector::Introspector& introspector,
                                                         const CounterKey& key, Location location) {
    if (const auto* query = dynamic_cast<const CounterQuery*>(&introspector)) {
        return query->counter_at(key, location);
    }
    return key.kind() == CounterKey::Kind::Page ? CounterState{1} : CounterState{0};
}

namespace {

// The read as the tracked handle asks it (a location travels as its hash).
diag::SourceResult<CounterState> counter_at_read(const introspector::Introspector& introspector,
                                                 const CounterKey& key, Hash128 location) {
    return introspector_counter_at(introspector, key, Location(location));
}

void hash_diagnostics(Hasher& h, const diag::DiagnosticList& errors) {
    h.write_usize(errors.size());
    for (const diag::Diagnostic& d : errors) {
        h.write_u64(d.span.span.raw());
        h.write_u64(d.span.companion);
        h.write_str(d.message.view());
        h.write_usize(d.hints.size());
        for (const diag::Hint& hint : d.hints) h.write_str(hint.text.view());
    }
}

void hash_state_answer(Hasher& h, const diag::SourceResult<CounterState>& answer) {
    h.write_bool(answer.is_ok());
    if (answer.is_ok()) {
        answer.value().hash_into(h);
    } else {
        hash_diagnostics(h, answer.error());
    }
}

Hash128 state_answer_hash(const diag::SourceResult<CounterState>& answer) {
    Hasher h;
    hash_state_answer(h, answer);
    return h.finish128();
}

std::string state_answer_text(const diag::SourceResult<CounterState>& answer) {
    return answer.is_ok() ? counter_state_text(answer.value()) : std::string("(errored)");
}

}  // namespace

diag::SourceResult<CounterState> counter_at_recorded(engine::Engine& engine, const CounterKey& key,
                                                     Location location, Span span) {
    if (!engine.introspector) morla_utils::panic("engine without an introspector");
    diag::SourceResult<CounterState> numbers =
        engine.introspector.call<&counter_at_read, &hash_state_answer>(key, location.hash());
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<CounterAtIntrospection>(key, location, span));
    return numbers;
}

Hash128 CounterAtIntrospection::kind_id() {
    static const Hash128 id = introspection::introspection_type_id("CounterAtIntrospection");
    return id;
}

void CounterAtIntrospection::debug(std::string& out) const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(location.hash().hi),
                  static_cast<unsigned long long>(location.hash().lo));
    out += "CounterAtIntrospection { key: ";
    out += counter_key_debug(key);
    out += ", location: Location(0x";
    out += buf;
    out += "), span: Span(";
    out += std::to_string(span.raw());
    out += ") }";
}

std::optional<diag::Diagnostic> CounterAtIntrospection::check(
    engine::Engine&, std::span<const introspector::Introspector* const> history) const {
    std::vector<diag::SourceResult<CounterState>> answers;
    answers.reserve(history.size());
    for (const introspector::Introspector* i : history)
        answers.push_back(introspector_counter_at(*i, key, location));
    // Only the last two runs decide; earlier answers may differ freely.
    const std::size_t n = answers.size();
    if (n < 2 || state_answer_hash(answers[n - 2]) == state_answer_hash(answers[n - 1])) return std::nullopt;

    const bool page = key.kind() == CounterKey::Kind::Page;
    const std::string repr = page ? std::string() : counter_repr(Counter{key});
    diag::Diagnostic d =
        diag::Diagnostic::warning(span, page ? diag::concat({"value of the page counter did not converge"})
                                             : diag::concat({"value of `", repr, "` did not converge"}));
    std::string hint = "the following values were observed:";
    for (std::size_t i = 0; i < n; ++i) {
        hint += "\n- ";
        if (i + 1 == n) {
            hint += "final";
        } else {
            hint += "run ";
            hint += std::to_string(i + 1);
        }
        hint += ": ";
        hint += state_answer_text(answers[i]);
    }
    diag::diagnostic_push_hint(d, morla_utils::CompactStr(hint));
    return d;
}

bool CounterAtIntrospection::equals(const diag::Introspection& other) const {
    if (other.type_id() != kind_id()) return false;
    const auto& o = static_cast<const CounterAtIntrospection&>(other);
    return o.key == key && o.location == location && o.span.raw() == span.raw();
}

Hash128 CounterAtIntrospection::hash() const {
    Hasher h;
    h.write_hash(kind_id());
    key.hash_into(h);
    h.write_hash(location.hash());
    h.write_u64(span.raw());
    return h.finish128();
}

// ---- display -----------------------------------------------------------------------------

diag::SourceResult<Content> counter_display_numbered(const CounterKey& key, engine::Engine& engine,
                                                     Location location, const fnd::styles::StyleChain& styles,
                                                     const model::numbering::Numbering& numbering,
                                                     Span span) {
    MORLA_TRY_ASSIGN(CounterState numbers, counter_at_recorded(engine, key, location, span));
    const fnd::context::Context context(location, &styles);
    MORLA_TRY_ASSIGN(Value shown, model::numbering::numbering_apply_value(numbering, engine, context, span,
                                                                          numbers.numbers()));
    return fnd::value::value_display(std::move(shown));
}

}  // namespace morla_library::introspection::counter
