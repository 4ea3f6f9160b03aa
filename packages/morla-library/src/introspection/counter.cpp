// Counter keys, states and updates, the counter value, the recorded counter
// read and the display of a counter with a numbering.
#include "morla_library/introspection/counter.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "introspection/memo_engine.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::foundations::dynamic {

// Gives a counter what it needs to live inside a dynamic value, which is how counter_value wraps
// it and counter_of_value gets it back. For the page counter, repr yields `counter(page)` and
// debug yields `Counter(Page)`.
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
    // The kind goes in first, so keys of different kinds do not feed the same bytes. For the page
    // key it is all there is to hash, as neither accessor returns a pointer.
    h.write_variant(v_.index());
    if (const Selector* s = selector()) {
        fnd::selector::selector_hash(*s, h);
    } else if (const Str* s = str()) {
        h.write_str(s->view());
    }
}

// Once the kinds are known to match, the accessor that is non-null for `a` is non-null for `b`
// too, which is what lets `b`'s pointer be followed unchecked. Two page keys carry no data and
// fall through to true. Keep this in step with hash_into: keys that compare equal here must hash
// alike.
bool operator==(const CounterKey& a, const CounterKey& b) {
    if (a.v_.index() != b.v_.index()) return false;
    if (const Selector* s = a.selector()) return fnd::selector::selector_eq(*s, *b.selector());
    if (const Str* s = a.str()) return s->view() == b.str()->view();
    return true;
}

// The text shown to users: counter_repr wraps it, and the convergence warning quotes the result.
// counter_key_debug also names the kind and is used for debug output.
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
    // Up to kInline numbers stay inside the object and more go to the heap. The buffer must be in
    // place before data_mut() is asked where to copy to, and len_ is set once the numbers are
    // there.
    if (numbers.size() > kInline) {
        heap_ = new std::uint64_t[numbers.size()];
        cap_ = numbers.size();
    }
    std::copy(numbers.begin(), numbers.end(), data_mut());
    len_ = numbers.size();
}

// A heap buffer changes hands by pointer, while inline numbers have to be copied since they sit
// inside the other object. A null heap_ is what marks the inline case.
CounterState::CounterState(CounterState&& o) noexcept : heap_(o.heap_), len_(o.len_), cap_(o.cap_) {
    if (!heap_) std::copy(o.inline_, o.inline_ + o.len_, inline_);
    // The source ends as an empty inline state. Clearing its heap_ keeps one owner per buffer, and
    // resetting cap_ keeps a later push_back on it within the inline storage.
    o.heap_ = nullptr;
    o.len_ = 0;
    o.cap_ = kInline;
}

// Copies into a temporary and then moves that in, so the old numbers are still intact if the
// allocation for the copy throws.
CounterState& CounterState::operator=(const CounterState& o) {
    if (this != &o) *this = CounterState(o);
    return *this;
}

CounterState& CounterState::operator=(CounterState&& o) noexcept {
    // Without this test a self-move would free the buffer and then go on using it.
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

// Doubles the capacity when full. The numbers are copied out of the old storage, inline or heap,
// before it is freed and heap_ is switched; for inline storage heap_ is null and the delete does
// nothing. As `n` is taken by value, pushing one of the state's own numbers works across the
// growth.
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

// The length comes before the raw numbers, so that a state followed by other hashed data cannot be
// confused with a longer state. Unused capacity is left out, which makes an inline and a heap
// state with equal numbers hash alike.
void CounterState::hash_into(Hasher& h) const {
    h.write_usize(len_);
    h.write(data(), len_ * sizeof(std::uint64_t));
}

bool operator==(const CounterState& a, const CounterState& b) noexcept {
    return a.len_ == b.len_ && std::equal(a.data(), a.data() + a.len_, b.data());
}

// Joins the numbers for the convergence hint: 1, 2 and 3 give `1, 2, 3`, and an empty state gives
// an empty string.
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
    // Levels count from 1 because counter_state_step indexes with `level - 1`. A zero here is a
    // caller's mistake and panics, whereas a level that is too high is reported as an ordinary
    // error when the step is applied.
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
        // Neither a state nor a level, so the update holds a function. Its span is hashed beside
        // it because operator== compares it too.
        fnd::value_hash(Value::from_func(*func()), h);
        h.write_u64(func()->span().raw());
    }
}

// Functions must also agree in span: counter_state_update reports a bad result at the function's
// span, so equal functions from two places can still give different diagnostics.
bool operator==(const CounterUpdate& a, const CounterUpdate& b) {
    if (a.v_.index() != b.v_.index()) return false;
    if (const CounterState* s = a.state()) return *s == *b.state();
    if (std::optional<std::uint64_t> l = a.level()) return l == b.level();
    return fnd::func::func_eq(*a.func(), *b.func()) && a.func()->span() == b.func()->span();
}

// ---- casts ---------------------------------------------------------------------------

namespace {

// Reads one number of a counter state. Negative integers are turned down before the cast, so the
// conversion to unsigned keeps the value exactly.
diag::HintedResult<std::uint64_t> counter_number(const Value& v) {
    if (!v.is(fnd::ValueKind::Int))
        return morla_utils::err(fnd::cast::expected_found_type(fnd::ty::kIntType, v));
    if (v.as_int() < 0)
        return morla_utils::err(diag::HintedString(morla_utils::CompactStr("number must be at least zero")));
    return static_cast<std::uint64_t>(v.as_int());
}

}  // namespace

// An integer gives a state of one number, so 5 becomes [5]. An array gives one number per item,
// and an empty array gives an empty state, which the readers further down have to allow for. The
// first item that is no integer or is negative fails the whole conversion.
diag::HintedResult<CounterState> counter_state_from_value(Value v) {
    if (v.is(fnd::ValueKind::Int)) {
        MORLA_TRY_ASSIGN(std::uint64_t n, counter_number(v));
        return CounterState{n};
    }
    if (v.is(fnd::ValueKind::Array)) {
        CounterState out;
        for (const Value& item : v.as_array()) {
            MORLA_TRY_ASSIGN(std::uint64_t n, counter_number(item));
            out.push_back(n);
        }
        return out;
    }
    return morla_utils::err(fnd::cast::expected_found_error(
        fnd::cast::AcceptedTypes::union_of({fnd::cast::AcceptedTypes::of_type(fnd::ty::kIntType),
                                            fnd::cast::AcceptedTypes::of_type(fnd::ty::kArrayType)}),
        v));
}

diag::HintedResult<CounterUpdate> counter_update_from_value(Value v) {
    // The kind is read before `v` is moved in one of the branches. The error at the end may still
    // use `v`, since it is reached when neither branch was taken.
    const fnd::ValueKind kind = v.kind();
    // Symbols and types are sent the same way as functions; func_from_value decides whether the
    // value can be called and its error is passed on.
    if (kind == fnd::ValueKind::Func || kind == fnd::ValueKind::Symbol || kind == fnd::ValueKind::Type) {
        MORLA_TRY_ASSIGN(fnd::func::Func f, fnd::func::func_from_value(std::move(v)));
        return CounterUpdate::func(std::move(f));
    }
    if (kind == fnd::ValueKind::Int || kind == fnd::ValueKind::Array) {
        MORLA_TRY_ASSIGN(CounterState state, counter_state_from_value(std::move(v)));
        return CounterUpdate::set(std::move(state));
    }
    return morla_utils::err(fnd::cast::expected_found_error(
        fnd::cast::AcceptedTypes::union_of({fnd::cast::AcceptedTypes::of_type(fnd::ty::kIntType),
                                            fnd::cast::AcceptedTypes::of_type(fnd::ty::kArrayType),
                                            fnd::cast::AcceptedTypes::of_type(fnd::ty::kFuncType)}),
        v));
}

// ---- the counter value -----------------------------------------------------------------

std::string counter_repr(const Counter& counter) { return "counter(" + counter_key_repr(counter.key) + ")"; }

Value counter_value(Counter counter) { return fnd::value_from_dynamic(std::move(counter)); }

// Null when the value is not dynamic, so callers can use this as a test for a counter as well as
// an accessor.
const Counter* counter_of_value(const Value& v) noexcept {
    if (!v.is(fnd::ValueKind::Dyn)) return nullptr;
    return v.as_dynamic().downcast<Counter>();
}

const fnd::content::CapabilityTag Count::kTag{"Count"};

// ---- arithmetic ------------------------------------------------------------------------

diag::StrResult<void> counter_state_step(CounterState& state, std::uint64_t level, std::uint64_t by) {
    // A step pads missing levels with zeros, adds `by` at the level and drops the deeper levels.
    // Stepping [1, 2, 3] at level 2 by 1 gives [1, 3]; stepping [1] at level 3 by 1 gives [1, 0,
    // 1]. The check against kMaxCounterLevel comes before the padding, so a huge level fails
    // without growing the state.
    if (level == 0) morla_utils::panic("a counter is stepped at a level of at least 1");
    if (level > kMaxCounterLevel) {
        return morla_utils::err(
            diag::concat({"counter level must be at most ", std::to_string(kMaxCounterLevel)}));
    }
    while (state.size() < level) state.push_back(0);
    std::vector<std::uint64_t> numbers(state.numbers().begin(), state.numbers().end());
    const std::uint64_t n = numbers[level - 1];
    // Saturates rather than wraps: `max - by` cannot underflow, and comparing against it avoids
    // computing a sum that would overflow. With `n` two below the maximum and `by` 5, the result
    // is the maximum.
    numbers[level - 1] = n > std::numeric_limits<std::uint64_t>::max() - by
                             ? std::numeric_limits<std::uint64_t>::max()
                             : n + by;
    // The cut happens for `by` 0 as well, so stepping [3, 2] at level 1 by 0 leaves [3]. The page
    // reads below go through this even when there are no pages to add.
    numbers.resize(level);
    state = CounterState(std::span<const std::uint64_t>(numbers));
    return {};
}

diag::SourceResult<void> counter_state_update(CounterState& state, engine::Engine& engine,
                                              const CounterUpdate& update, Span span) {
    // Each kind replaces or changes `state` in place. Only an update by function runs user code,
    // and that is why an engine is needed here.
    switch (update.kind()) {
        case CounterUpdate::Kind::Set:
            state = *update.state();
            return {};
        // A step from an update element counts by one. The failure it can report is a level above
        // the limit, which is given the span of the caller's element.
        case CounterUpdate::Kind::Step: {
            diag::StrResult<void> stepped = counter_state_step(state, *update.level(), 1);
            if (stepped.is_err())
                return morla_utils::err(diag::error_at_span_list(span, std::move(stepped).error()));
            return {};
        }
        case CounterUpdate::Kind::Func: {
            const fnd::func::Func& f = *update.func();
            // An empty context: an update function sees only the numbers.
            MORLA_TRY_ASSIGN(Value out, fnd::func::call_func_with_integers(f, engine, fnd::context::Context(),
                                                                           state.numbers()));
            // What the function returns is read by the same rules as a value set directly: an
            // integer or an array of integers, none negative. `state` is assigned after the
            // conversion has succeeded, so a failing function leaves the old numbers in place.
            MORLA_TRY_ASSIGN(CounterState next,
                             diag::hinted_at_span(counter_state_from_value(std::move(out)), f.span()));
            state = std::move(next);
            return {};
        }
    }
    return {};
}

// Numbers up to the largest signed 64-bit integer stay integers. Larger ones, which saturating
// steps can reach, become floats and may lose precision.
Value counter_state_to_array(const CounterState& state) {
    fnd::Array items;
    items.reserve(state.size());
    for (std::uint64_t n : state.numbers()) {
        items.push_back(n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                            ? Value::from_int(static_cast<std::int64_t>(n))
                            : Value::from_float(static_cast<double>(n)));
    }
    return Value::from_array(std::move(items));
}

// ---- the counter's elements --------------------------------------------------------------

diag::SourceResult<void> page_counter_apply_frame(std::uint64_t& page, engine::Engine& engine,
                                                  const layout::frame::Frame& frame) {
    // Walks the frame in entry order and applies the page counter's updates to `page`, going into
    // groups where they stand so that updates take effect in sequence. This early return skips
    // whole subtrees without tags or links. After an error, `page` keeps what the earlier updates
    // made of it.
    if (!frame.holds_tags_or_links()) return {};
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<layout::frame::GroupItem>()) {
            MORLA_TRY(page_counter_apply_frame(page, engine, g->frame));
            continue;
        }
        const auto* t = e.item.get_if<tag::Tag>();
        // Start tags that carry an element are the ones looked at; taking the other tags as well
        // could apply an update more than once.
        if (!t || t->kind() != tag::Tag::Kind::Start || !t->elem()) continue;
        const CounterUpdateElem* u = t->elem()->to_packed<CounterUpdateElem>();
        if (!u || u->key.kind() != CounterKey::Kind::Page) continue;
        // The update runs on a state holding the page number alone, and the first number of the
        // result becomes the new page. With `page` 4, setting (7, 2) gives 7, while a step at
        // level 2 gives [4, 1] and so leaves 4. An empty result counts as 1.
        CounterState state{page};
        MORLA_TRY(counter_state_update(state, engine, u->update, t->elem()->span()));
        page = state.size() == 0 ? 1 : state.numbers()[0];
    }
    return {};
}

// Matches update elements filtered by this key, so updates meant for other counters stay out of
// the sequence.
Selector counter_update_selector(const CounterKey& key) {
    morla_utils::CowVec<fnd::selector::FieldFilter> filters;
    filters.push_back(
        fnd::selector::FieldFilter{0, fnd::field_value::FieldValue<CounterKey>::into_value(key)});
    return Selector::elem_where(fnd::content::element_of<CounterUpdateElem>(), std::move(filters));
}

namespace {

// What a key's counter counts apart from the page counter's document: its
// updates and, for a selector key, the selector's elements. A pure function
// of the key, built once per key so that reads share one selector value and
// its hash.
Selector key_select(const CounterKey& key) {
    // Page and string counters are driven by their updates alone. A selector key adds the elements
    // it selects, so a counter on headings moves with each heading and also with explicit updates.
    Selector update = counter_update_selector(key);
    if (key.kind() != CounterKey::Kind::Selector) return update;
    morla_utils::CowVec<Selector> members;
    members.push_back(std::move(update));
    members.push_back(*key.selector());
    if (auto either = Selector::or_of(std::move(members)); either.is_ok()) return std::move(either).value();
    // Past the selector depth: the counter still counts its own elements.
    return *key.selector();
}

// The key of the process-wide map in key_select_shared. A selector enters by its own 128-bit hash,
// and a string by its name.
Hash128 key_select_hash(const CounterKey& key) {
    Hasher h;
    h.write_variant(static_cast<std::size_t>(key.kind()));
    if (const Selector* s = key.selector()) {
        h.write_hash(s->hash128());
    } else if (const Str* s = key.str()) {
        h.write_str(s->view());
    }
    return h.finish128();
}

// Keys and memo keys a thread remembers.
constexpr std::size_t kRecentKeys = 4;

// A key by its kind and, for a selector key, its selector's hash; none for
// a string key. Equal identities hash alike wherever the key is hashed.
std::optional<std::pair<std::size_t, Hash128>> key_identity(const CounterKey& key) {
    if (key.kind() == CounterKey::Kind::Str) return std::nullopt;
    const Selector* s = key.selector();
    return std::pair{static_cast<std::size_t>(key.kind()), s ? s->hash128() : Hash128{}};
}

// Looks first in the thread's own ring, which needs no lock, then in the shared map under a read
// lock, and builds the selector when both miss. String keys skip the ring and go straight to the
// map.
Selector key_select_shared(const CounterKey& key) {
    // The thread's last few keys: reads come in runs of a few counters.
    struct Last {
        std::pair<std::size_t, Hash128> id;
        Selector selected;
    };
    thread_local std::array<std::optional<Last>, kRecentKeys> recent;
    thread_local std::size_t next = 0;
    const auto identity = key_identity(key);
    if (identity) {
        for (const std::optional<Last>& r : recent)
            if (r && r->id == *identity) return r->selected;
    }
    // Never destroyed: page runs read it from their threads until exit.
    static std::shared_mutex& lock = *new std::shared_mutex;
    static std::unordered_map<Hash128, Selector>& built = *new std::unordered_map<Hash128, Selector>;
    // A bound on the map's size: when it is full it is emptied as a whole, and selectors are built
    // again on demand. Callers hold their own Selector, not a reference into the map, so clearing
    // does not pull one from under them.
    constexpr std::size_t kMaxKeys = 4096;
    const Hash128 id = key_select_hash(key);
    std::optional<Selector> found;
    {
        std::shared_lock read(lock);
        if (auto it = built.find(id); it != built.end()) found = it->second;
    }
    if (!found) {
        // Built and hashed outside the lock, while this thread alone holds it. Two threads may
        // therefore build the same key at once; emplace keeps the first, and both are equal
        // because key_select depends on the key alone.
        found = key_select(key);
        (void)found->hash128();
        std::unique_lock write(lock);
        if (built.size() >= kMaxKeys) built.clear();
        built.emplace(id, *found);
    }
    if (identity) {
        // Overwrites the oldest of the kRecentKeys entries in turn.
        recent[next] = Last{*identity, *found};
        next = (next + 1) % kRecentKeys;
    }
    return *std::move(found);
}

}  // namespace

Selector counter_select(const CounterKey& key, engine::Engine& engine, Location location) {
    Selector selected = key_select_shared(key);
    // Page counters run per document: the selector is narrowed to what lies within the document
    // that holds the location. Without such a document, or when the narrowed selector cannot be
    // built, the wide one is used. For the other kinds the location plays no part.
    if (key.kind() == CounterKey::Kind::Page) {
        if (std::optional<Location> doc = ask(engine.introspector).document(location)) {
            // The thread's last: a document's page numbers are read within it.
            struct Last {
                Location doc;
                Hash128 selected;
                Selector within;
            };
            thread_local std::optional<Last> last;
            // Both the document and the hash of the wide selector must match before the narrowed
            // selector is handed out again.
            if (last && last->doc == *doc && last->selected == selected.hash128()) return last->within;
            if (auto within = Selector::within(selected, Selector::location(*doc)); within.is_ok()) {
                last = Last{*doc, selected.hash128(), within.value()};
                return std::move(within).value();
            }
        }
    }
    return selected;
}

namespace {

// The tracked handles of an engine: equal handles read and record alike.
using EngineIdentity = std::array<const void*, 8>;

// Each handle fills two slots, its value at an even index and its recorder at the odd one after
// it, in the order introspector, world, sink, route. Later code relies on this layout: index 2 is
// the world, index 6 the route, and the odd indexes are the recorders.
EngineIdentity identity_of(const engine::Engine& engine) noexcept {
    using platform_memo::detail::Access;
    const platform_memo::detail::Slot slots[4] = {Access::slot(engine.introspector),
                                                  Access::slot(engine.world), Access::slot(engine.sink),
                                                  Access::slot(engine.route)};
    EngineIdentity out{};
    for (std::size_t i = 0; i < 4; ++i) {
        out[2 * i] = slots[i].value;
        out[2 * i + 1] = slots[i].recorder;
    }
    return out;
}

// The open scopes of one kind on the thread, innermost last, each opened
// for an engine; their storage is kept for the next ones. A scope has the
// engine's `identity` and a `clear()` of what it kept.
template <class Scope>
class ScopeStack {
public:
    static ScopeStack& of_thread() {
        thread_local ScopeStack stack;
        return stack;
    }
    // Takes the next slot, or adds one when none is left over. The slot is given the engine's
    // identity and cleared before use.
    Scope& open(const engine::Engine& engine) {
        if (open_ == scopes_.size()) scopes_.emplace_back();
        Scope& scope = scopes_[open_++];
        scope.identity = identity_of(engine);
        scope.clear();
        return scope;
    }
    // Closes whichever scope was opened last, so guards must end in reverse order and on the
    // thread that opened them. Clearing here frees the kept results at once, while the slot itself
    // stays for reuse.
    void close() noexcept { scopes_[--open_].clear(); }
    // The innermost scope when it was opened for this engine.
    Scope* innermost_for(const engine::Engine& engine) noexcept {
        if (open_ == 0) return nullptr;
        Scope& scope = scopes_[open_ - 1];
        return scope.identity == identity_of(engine) ? &scope : nullptr;
    }

private:
    std::vector<Scope> scopes_;
    std::size_t open_ = 0;
};

struct SequenceScope {
    EngineIdentity identity{};
    struct Kept {
        Hash128 memo_key;
        diag::SourceResult<CounterSequence> sequence;
    };
    // A few: a walk reads few counters.
    std::vector<Kept> kept;
    // The entry to overwrite next once kKeptSequences are held; until then entries are appended.
    std::size_t next = 0;
    void clear() noexcept {
        kept.clear();
        next = 0;
    }
};
constexpr std::size_t kKeptSequences = 4;
using SequenceStack = ScopeStack<SequenceScope>;

// Convergence checks ask a pass's introspector again, record by record,
// each through an engine of its own that records nothing and whose sink is
// thrown away: within a round of checks, the thread's last few sequences
// they read, by the introspector's serial (never given twice), serve the
// next checks. They go with the round: a long document's sequences are
// megabytes, which the next pass must not carry.
struct CheckedSequence {
    std::uint64_t serial;
    const void* world;
    const void* route;
    Hash128 memo_key;
    diag::SourceResult<CounterSequence> sequence;
};
constexpr std::size_t kCheckedSequences = 4;
// `round` is set while a CounterCheckRound lives and `checking` while a CheckingReads lives. Both
// are needed for the cached sequences to be used. `last` is a ring filled at `next`.
struct CheckedSequences {
    bool round = false;
    bool checking = false;
    std::array<std::optional<CheckedSequence>, kCheckedSequences> last;
    std::size_t next = 0;
};

CheckedSequences& checked_sequences() {
    thread_local CheckedSequences checked;
    return checked;
}

// While one lives, the thread's reads are a convergence check's.
class CheckingReads {
public:
    // Saves the earlier flag and puts it back at the end, so nested checks do not switch the outer
    // one off.
    CheckingReads() noexcept : saved_(checked_sequences().checking) { checked_sequences().checking = true; }
    ~CheckingReads() { checked_sequences().checking = saved_; }
    CheckingReads(const CheckingReads&) = delete;
    CheckingReads& operator=(const CheckingReads&) = delete;

private:
    bool saved_;
};

// The check's engine, when the read is a check's: one that records nothing.
bool read_by_check(const engine::Engine& engine) noexcept {
    const CheckedSequences& checked = checked_sequences();
    if (!checked.round || !checked.checking || !engine.introspector) return false;
    const EngineIdentity id = identity_of(engine);
    // The odd entries are the recorders. A single one set means that something is following this
    // engine's reads, and an answer from the cache would bypass it.
    for (std::size_t i = 1; i < id.size(); i += 2)
        if (id[i]) return false;
    return true;
}

// How much the sink holds: a read that leaves it as it was pushed nothing
// (or only a warning it had already).
std::array<std::size_t, 4> sink_mark(const engine::Engine& engine) noexcept {
    // These are counts and not contents: counter_sequence compares a mark taken before a
    // computation with one taken after it, to see whether anything was added.
    if (!engine.sink) return {};
    const diag::Sink& sink = engine.sink.untracked();
    return {sink.introspections().size(), sink.delayed().size(), sink.warnings().size(),
            sink.traced_value_count()};
}

// A location without a known page counts as being on page 1.
std::uint64_t page_or_one(engine::Engine& engine, Location location) {
    return ask(engine.introspector).page(location).value_or(1);
}

diag::SourceResult<CounterSequence> compute_sequence(const CounterKey& key, const Selector& selector,
                                                     engine::Engine& engine) {
    const bool page_counter = key.kind() == CounterKey::Kind::Page;
    // The page counter starts at 1 since the first page is already page 1, other counters at 0.
    // The state goes into entry 0 before any element is seen, hence the extra place reserved
    // below.
    CounterState state = page_counter ? CounterState{1} : CounterState{0};
    std::uint64_t page = 1;
    auto entries = morla_utils::make_arc<std::vector<CounterEntry>>();
    // The sequence reads of each element only what `query_counted` records.
    const introspector::ContentList elems = ask(engine.introspector).query_counted(selector);
    entries->reserve(elems.size() + 1);
    entries->push_back(CounterEntry{state, page});
    for (const Content& e : elems) {
        // Page breaks between elements are added before the element's own update. Say the first
        // update sits on page 3 and sets 10: the state goes from [1] to [3], then to [10], and the
        // entry stores page 3. A read on page 5 then adds the 2 pages since and gets 12.
        if (page_counter) {
            const std::optional<Location> at = e.location();
            const std::uint64_t p = at ? page_or_one(engine, *at) : 1;
            // Elements need not come in page order; the page never goes back.
            if (p > page) {
                (void)counter_state_step(state, 1, p - page);
                page = p;
            }
        }
        std::optional<CounterUpdate> update;
        // An element with the Count capability decides for itself and may return no update; any
        // other element counts one at level 1.
        if (const Count* count = e.elem().capability_of<Count>()) {
            update = count->update(e);
        } else {
            update = CounterUpdate::step(1);
        }
        if (update) MORLA_TRY(counter_state_update(state, engine, *update, e.span()));
        // Added even when the element made no update, so that entry i is the state after the first
        // i elements. current_at uses a count of elements as an index and depends on this.
        entries->push_back(CounterEntry{state, page});
    }
    return CounterSequence(std::move(entries));
}

}  // namespace

diag::SourceResult<CounterSequence> counter_sequence(const CounterKey& key, const Selector& selector,
                                                     engine::Engine& engine) {
    // Answers come from the cheapest source that applies: the sequences kept by an open reuse
    // scope, those kept for a round of checks, then the memo, which computes on a miss. The first
    // two are tried before the memo and hold few entries.
    if (!engine.introspector) morla_utils::panic("engine without an introspector");
    // Never destroyed: cached values must outlive the threads' own storage.
    static platform_memo::Memo<diag::SourceResult<CounterSequence>>& memo =
        *new platform_memo::Memo<diag::SourceResult<CounterSequence>>(
            "morla_library::introspection::counter::counter_sequence");
    // The thread's last few memo keys: reads come in runs of a few counters.
    struct LastKey {
        std::pair<std::size_t, Hash128> id;
        Hash128 selector;
        const engine::Routines* routines;
        Hash128 memo_key;
    };
    thread_local std::array<std::optional<LastKey>, kRecentKeys> recent;
    thread_local std::size_t next = 0;
    const auto identity = key_identity(key);
    std::optional<Hash128> memo_key;
    if (identity) {
        for (const std::optional<LastKey>& r : recent) {
            // The routines are part of the match because they are part of the memo key, so a
            // sequence is not shared between engines with different routines.
            if (r && r->id == *identity && r->selector == selector.hash128() &&
                r->routines == engine.routines)
                memo_key = r->memo_key;
        }
    }
    if (!memo_key) {
        Hasher h;
        key.hash_into(h);
        h.write_hash(selector.hash128());
        h.write_u64(engine::routines_identity(engine.routines));
        memo_key = h.finish128();
        if (identity) {
            recent[next] = LastKey{*identity, selector.hash128(), engine.routines, *memo_key};
            next = (next + 1) % kRecentKeys;
        }
    }
    SequenceScope* scope = SequenceStack::of_thread().innermost_for(engine);
    if (scope) {
        for (const SequenceScope::Kept& k : scope->kept)
            if (k.memo_key == *memo_key) return k.sequence;
    }
    // The check cache is used when no reuse scope is open for this engine. A hit needs the same
    // introspector serial, world, route and memo key.
    const bool check = !scope && read_by_check(engine);
    if (check) {
        const EngineIdentity id = identity_of(engine);
        const std::uint64_t serial = engine.introspector.untracked().serial();
        for (const std::optional<CheckedSequence>& c : checked_sequences().last) {
            if (c && c->serial == serial && c->world == id[2] && c->route == id[6] &&
                c->memo_key == *memo_key)
                return c->sequence;
        }
    }
    // The mark is taken before the computation so that the test after it can tell whether the sink
    // grew.
    const auto before = scope ? sink_mark(engine) : std::array<std::size_t, 4>{};
    diag::SourceResult<CounterSequence> sequence = detail::memo_with_engine(
        memo, *memo_key, engine,
        [&key, &selector](engine::Engine& inner) { return compute_sequence(key, selector, inner); });
    if (check) {
        CheckedSequences& checked = checked_sequences();
        const EngineIdentity id = identity_of(engine);
        checked.last[checked.next] =
            CheckedSequence{engine.introspector.untracked().serial(), id[2], id[6], *memo_key, sequence};
        checked.next = (checked.next + 1) % kCheckedSequences;
    }
    // Kept when the sink's counts did not move. A kept sequence is handed out without running
    // anything again, so one whose computation pushed something must go through the memo each
    // time. Errors are kept like successes.
    if (scope && sink_mark(engine) == before) {
        SequenceScope::Kept kept{*memo_key, sequence};
        if (scope->kept.size() < kKeptSequences) {
            scope->kept.push_back(std::move(kept));
        } else {
            scope->kept[scope->next] = std::move(kept);
            scope->next = (scope->next + 1) % kKeptSequences;
        }
    }
    return sequence;
}

// Opens a round in which checks may share sequences. Rounds nest: the earlier flag is saved, and
// the destructor drops the sequences when the outermost round ends.
CounterCheckRound::CounterCheckRound() noexcept : saved_(checked_sequences().round) {
    checked_sequences().round = true;
}

CounterCheckRound::~CounterCheckRound() {
    CheckedSequences& checked = checked_sequences();
    checked.round = saved_;
    if (saved_) return;
    for (std::optional<CheckedSequence>& c : checked.last) c.reset();
    checked.next = 0;
}

// From here until destruction, reads on this thread with an identical engine can reuse one
// another's sequences. Both this and the destructor act on the thread's stack, so the guard must
// stay on its thread.
CounterSequenceReuse::CounterSequenceReuse(const engine::Engine& engine) {
    SequenceStack::of_thread().open(engine);
}

CounterSequenceReuse::~CounterSequenceReuse() { SequenceStack::of_thread().close(); }

namespace {

// Entry i of the sequence and the numbers at the location (steps 1 to 4 of
// a read at a location).
diag::SourceResult<CounterState> current_at(const CounterKey& key, Location location, engine::Engine& engine,
                                            CounterSequence* sequence_out) {
    // A page counter that nothing updates anywhere counts pages alone: its
    // sequence within any document is the first entry only, so neither the
    // document nor a count before the location can change the answer. One
    // read for the whole document rather than two for each page number.
    if (key.kind() == CounterKey::Kind::Page && !sequence_out &&
        ask(engine.introspector).query_counted(key_select_shared(key)).empty()) {
        // No updates exist, so the number is the page itself: starting at 1, page 7 adds 6. This
        // path is closed when `sequence_out` is set, because that caller needs the sequence
        // afterwards.
        CounterState state{1};
        const std::uint64_t p = page_or_one(engine, location);
        (void)counter_state_step(state, 1, p > 1 ? p - 1 : 0);
        return state;
    }
    const Selector selector = counter_select(key, engine, location);
    MORLA_TRY_ASSIGN(CounterSequence sequence, counter_sequence(key, selector, engine));
    // The number of counted elements before the location is the index of the state in force there:
    // 0 gives the starting state, 2 the state after the second element.
    std::size_t i = ask(engine.introspector).query_count_before(selector, location);
    // Both answers come from one introspector; an index past the entries
    // would be its fault, and the last entry is the sound answer then.
    if (i >= sequence->size()) i = sequence->size() - 1;
    const CounterEntry& entry = (*sequence)[i];
    CounterState state = entry.state;
    if (key.kind() == CounterKey::Kind::Page) {
        // Adds the pages between the entry and the location. With an entry of 10 on page 3, page 5
        // gives 12. The step also cuts the state to its first number, so a page counter set to (3,
        // 2) reads as [3] here.
        const std::uint64_t p = page_or_one(engine, location);
        (void)counter_state_step(state, 1, p > entry.page ? p - entry.page : 0);
    }
    if (sequence_out) *sequence_out = std::move(sequence);
    return state;
}

CounterState final_of(const CounterKey& key, Location location, engine::Engine& engine,
                      const CounterSequence& sequence) {
    // There is a last entry even when nothing was counted, since compute_sequence begins with the
    // starting state. For the page counter the pages after the last entry are added, with the
    // document taken to have at least one page.
    const CounterEntry& last = sequence->back();
    CounterState state = last.state;
    if (key.kind() == CounterKey::Kind::Page) {
        const std::uint64_t n = std::max<std::uint64_t>(ask(engine.introspector).pages(location), 1);
        (void)counter_state_step(state, 1, n > last.page ? n - last.page : 0);
    }
    return state;
}

}  // namespace

diag::SourceResult<CounterState> counter_at(const CounterKey& key, Location location,
                                            engine::Engine& engine) {
    return current_at(key, location, engine, nullptr);
}

// Yields two numbers, the current one and the final one, each the first of its state. An empty
// state, as left by an update to an empty array, counts as 1. The sequence from the first read is
// passed on so that it is not looked up twice.
diag::SourceResult<CounterState> counter_both(const CounterKey& key, Location location,
                                              engine::Engine& engine) {
    CounterSequence sequence;
    MORLA_TRY_ASSIGN(CounterState current, current_at(key, location, engine, &sequence));
    const CounterState last = final_of(key, location, engine, sequence);
    return CounterState{current.empty() ? 1 : current[0], last.empty() ? 1 : last[0]};
}

// Outside page counters the location has no effect on the result. For a page counter it picks the
// document whose end is meant.
diag::SourceResult<CounterState> counter_final(const CounterKey& key, Location location,
                                               engine::Engine& engine) {
    const Selector selector = counter_select(key, engine, location);
    MORLA_TRY_ASSIGN(CounterSequence sequence, counter_sequence(key, selector, engine));
    return final_of(key, location, engine, sequence);
}

namespace {

// The kind of read is fixed at compile time. Recorded reads and their later checks both come
// through here, so a check repeats the very computation it is checking.
template <CounterRead R>
diag::SourceResult<CounterState> read_counter(engine::Engine& engine, const CounterKey& key,
                                              Location location) {
    if constexpr (R == CounterRead::At) {
        return counter_at(key, location, engine);
    } else if constexpr (R == CounterRead::Both) {
        return counter_both(key, location, engine);
    } else {
        return counter_final(key, location, engine);
    }
}

// The key for a read's record: the thread's recent reads of an equal key
// share one, as reads come in runs of a few counters. Named counters,
// which have no identity, are compared by their names.
morla_utils::Arc<CounterKey> shared_key(const CounterKey& key) {
    struct Last {
        std::optional<std::pair<std::size_t, Hash128>> id;
        morla_utils::Arc<CounterKey> key;
    };
    thread_local std::array<std::optional<Last>, kRecentKeys> recent;
    thread_local std::size_t next = 0;
    const auto identity = key_identity(key);
    for (const std::optional<Last>& r : recent) {
        // With an identity, kind and selector hash decide. Without one, the entry must also be a
        // string key, and then the names are compared.
        if (r && (identity ? r->id == identity : !r->id && *r->key == key)) return r->key;
    }
    morla_utils::Arc<CounterKey> made = morla_utils::make_arc<CounterKey>(key);
    recent[next] = Last{identity, made};
    next = (next + 1) % kRecentKeys;
    return made;
}

template <CounterRead R>
diag::SourceResult<CounterState> read_recorded(engine::Engine& engine, const CounterKey& key,
                                               Location location, Span span) {
    if (!engine.introspector) morla_utils::panic("engine without an introspector");
    // The result is not unwrapped before it is recorded: a failed read enters the sink as well,
    // since it may succeed in another pass and so has to be checked too.
    diag::SourceResult<CounterState> numbers = read_counter<R>(engine, key, location);
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<CounterReadIntrospection<R>>(
                         shared_key(key), location, span, engine.introspector.untracked(), numbers));
    return numbers;
}

void hash_state_answer(Hasher& h, const diag::SourceResult<CounterState>& answer) {
    // Success or failure is hashed first, so a state and a list of diagnostics cannot be taken for
    // one another.
    h.write_bool(answer.is_ok());
    if (answer.is_ok()) {
        answer.value().hash_into(h);
    } else {
        convergence::hash_diagnostics(h, answer.error());
    }
}

Hash128 state_answer_hash(const diag::SourceResult<CounterState>& answer) {
    Hasher h;
    hash_state_answer(h, answer);
    return h.finish128();
}

// Ties an answer to the introspector it came from, so equal numbers read from two passes hash
// differently. state_answer_hash leaves the serial out, as it is used to compare answers across
// passes.
Hash128 serial_answer_hash(const introspector::Introspector& read,
                           const diag::SourceResult<CounterState>& answer) {
    Hasher h;
    h.write_u64(read.serial());
    hash_state_answer(h, answer);
    return h.finish128();
}

// The name serves both as the input for the type id and as the heading of the debug text, so the
// three kinds need distinct names.
constexpr std::string_view kind_name(CounterRead r) {
    switch (r) {
        case CounterRead::At:
            return "CounterAtIntrospection";
        case CounterRead::Both:
            return "CounterBothIntrospection";
        case CounterRead::Final:
            return "CounterFinalIntrospection";
    }
    return {};
}

}  // namespace

diag::SourceResult<CounterState> counter_at_recorded(engine::Engine& engine, const CounterKey& key,
                                                     Location location, Span span) {
    return read_recorded<CounterRead::At>(engine, key, location, span);
}

diag::SourceResult<CounterState> counter_both_recorded(engine::Engine& engine, const CounterKey& key,
                                                       Location location, Span span) {
    return read_recorded<CounterRead::Both>(engine, key, location, span);
}

diag::SourceResult<CounterState> counter_final_recorded(engine::Engine& engine, const CounterKey& key,
                                                        Location location, Span span) {
    return read_recorded<CounterRead::Final>(engine, key, location, span);
}

template <CounterRead R>
Hash128 CounterReadIntrospection<R>::answer_of(const introspector::Introspector& read,
                                               const diag::SourceResult<CounterState>& answer) {
    return serial_answer_hash(read, answer);
}

template <CounterRead R>
Hash128 CounterReadIntrospection<R>::kind_id() {
    // One static per instantiation, so the id is computed once for each kind of read.
    static const Hash128 id = introspection::introspection_type_id(kind_name(R));
    return id;
}

template <CounterRead R>
void CounterReadIntrospection<R>::debug(std::string& out) const {
    out += kind_name(R);
    out += " { key: ";
    out += counter_key_debug(key());
    out += ", location: ";
    introspection::append_location(out, location);
    out += ", span: ";
    introspection::append_span(out, span);
    out += " }";
}

template <CounterRead R>
std::optional<diag::Diagnostic> CounterReadIntrospection<R>::check(
    engine::Engine& engine, std::span<const introspector::Introspector* const> history) const {
    // Repeats the read against one pass with a scratch sink, so that nothing it emits reaches the
    // real one. `checking` must be alive during the read for the sequences of the round to be
    // shared.
    const auto ask = [&](const introspector::Introspector& i) {
        diag::Sink scratch;
        engine::Engine run = convergence::check_engine(engine, i, scratch);
        const CheckingReads checking;
        return read_counter<R>(run, key(), location);
    };
    // Only the last two runs decide; earlier answers may differ freely. The
    // read itself was of the one before last, most often: the last one's
    // answer alone tells whether it settled then.
    const std::size_t n = history.size();
    std::optional<diag::SourceResult<CounterState>> last;
    if (n >= 2 && !read_answer_.is_zero()) {
        // The last run's answer is hashed as if it came from the run before. It equals
        // `read_answer_` when the original read was of that earlier run and gave the same answer,
        // and then the two runs agree without asking the earlier one. A zero `read_answer_` skips
        // this shortcut.
        last = ask(*history[n - 1]);
        if (serial_answer_hash(*history[n - 2], *last) == read_answer_) return std::nullopt;
    }
    std::vector<diag::SourceResult<CounterState>> answers;
    answers.reserve(n);
    // The slow path collects an answer from each run, as the hint lists them all. The last one is
    // moved in if it was already asked for above.
    for (std::size_t k = 0; k < n; ++k)
        answers.push_back(k + 1 == n && last ? std::move(*last) : ask(*history[k]));
    if (n < 2 || state_answer_hash(answers[n - 2]) == state_answer_hash(answers[n - 1])) return std::nullopt;

    const bool page = key().kind() == CounterKey::Kind::Page;
    diag::Diagnostic d = diag::Diagnostic::warning(
        span, page ? diag::concat({"value of the page counter did not converge"})
                   : diag::concat({"value of `", counter_repr(Counter{key()}), "` did not converge"}));
    std::vector<std::string> texts;
    texts.reserve(n);
    // A failed run is listed as `(errored)`, which keeps one text per run in the hint.
    for (const auto& a : answers) texts.push_back(a.is_ok() ? counter_state_text(a.value()) : "(errored)");
    diag::diagnostic_push_hint(d, morla_utils::CompactStr(convergence::observed_hint("values", texts)));
    return d;
}

// The type id is compared first because the cast below is valid for this same kind of read alone.
// The recorded answer is left out here and in hash(), so two records of the same read are equal
// whatever they saw.
template <CounterRead R>
bool CounterReadIntrospection<R>::equals(const diag::Introspection& other) const {
    if (other.type_id() != kind_id()) return false;
    const auto& o = static_cast<const CounterReadIntrospection<R>&>(other);
    return o.key() == key() && o.location == location && o.span.raw() == span.raw();
}

template <CounterRead R>
Hash128 CounterReadIntrospection<R>::hash() const {
    Hasher h;
    h.write_hash(kind_id());
    key().hash_into(h);
    h.write_hash(location.hash());
    h.write_u64(span.raw());
    return h.finish128();
}

// The members are defined in this source file, so the three kinds are instantiated here for other
// translation units to link against.
template class CounterReadIntrospection<CounterRead::At>;
template class CounterReadIntrospection<CounterRead::Both>;
template class CounterReadIntrospection<CounterRead::Final>;

// ---- display -----------------------------------------------------------------------------

namespace {

// Compares everything by content. The piece counts are matched first, which keeps the indexing
// into `b` within bounds.
bool same_pattern(const model::numbering::NumberingPattern& a,
                  const model::numbering::NumberingPattern& b) noexcept {
    if (a.trimmed != b.trimmed || a.suffix.view() != b.suffix.view() || a.pieces.size() != b.pieces.size())
        return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        if (a.pieces[i].kind != b.pieces[i].kind || a.pieces[i].prefix.view() != b.pieces[i].prefix.view())
            return false;
    }
    return true;
}

struct ReuseScope {
    EngineIdentity identity{};
    struct Shown {
        CounterKey key;
        Location location;
        model::numbering::NumberingPattern pattern;
        std::uint64_t span;
        Content content;
    };
    // A few: an element shows few numbers.
    std::vector<Shown> shown;
    void clear() noexcept { shown.clear(); }
};
using ReuseStack = ScopeStack<ReuseScope>;

}  // namespace

// Opens the scope in which equal displays on this thread can be reused. As with sequences, it
// serves an identical engine only and must be closed on the same thread in reverse order.
CounterDisplayReuse::CounterDisplayReuse(const engine::Engine& engine) {
    ReuseStack::of_thread().open(engine);
}

CounterDisplayReuse::~CounterDisplayReuse() { ReuseStack::of_thread().close(); }

diag::SourceResult<Content> counter_display_numbered(const CounterKey& key, engine::Engine& engine,
                                                     Location location, const fnd::styles::StyleChain& styles,
                                                     const model::numbering::Numbering& numbering,
                                                     Span span) {
    // A pattern's display depends on the numbers alone (a function's may
    // read the styles too): an earlier equal display of the scope stands.
    const model::numbering::NumberingPattern* pattern = numbering.pattern();
    ReuseScope* scope = pattern ? ReuseStack::of_thread().innermost_for(engine) : nullptr;
    if (scope) {
        for (const ReuseScope::Shown& s : scope->shown) {
            // A reused display adds no new record to the sink. The one pushed by the first display
            // covers it, as it has the same key, location and span, and the scope's identity
            // includes the sink.
            if (s.location == location && s.span == span.raw() && same_pattern(s.pattern, *pattern) &&
                s.key == key)
                return s.content;
        }
    }
    // The numbers are read through the recorded path, so each display that is not reused can be
    // checked for convergence.
    MORLA_TRY_ASSIGN(CounterState numbers, counter_at_recorded(engine, key, location, span));
    const fnd::context::Context context(location, &styles);
    MORLA_TRY_ASSIGN(Value shown, model::numbering::numbering_apply_value(numbering, engine, context, span,
                                                                          numbers.numbers()));
    Content content = fnd::value::value_display(std::move(shown));
    // Reached after both fallible steps have succeeded, so errors are not kept and a failing
    // display is tried again next time.
    if (scope) scope->shown.push_back({key, location, *pattern, span.raw(), content});
    return content;
}

}  // namespace morla_library::introspection::counter
