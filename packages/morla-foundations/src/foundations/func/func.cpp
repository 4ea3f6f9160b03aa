// Function values and the call dispatch.
#include "morla_library/foundations/func/func.hpp"

#include <atomic>
#include <vector>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::func {

// Packs function values into one word, a pointer with the kind in its low bits, and dispatches
// calls on that kind. Native, element and plugin functions run here and have leftover arguments
// checked, closures go to the evaluator through the engine's routines, and partial applications
// merge their arguments and call what they wrap. The call_func helpers take plain values: for
// closures they prefer an evaluator entry that needs no argument list, otherwise most borrow list
// storage from a per-thread pool and offer it back after the call. Alignment to 8 leaves three
// pointer bits free, enough for the five kinds.
static_assert(alignof(content::ElementRecord) >= 8,
              "function values keep their kind in the low pointer bits");

using diag::HintedString;
using morla_utils::CompactStr;
using morla_utils::CowVec;

namespace {

// Values of a partially applied call: captured items first (copied, so the
// capture stays intact), then the call's own (moved unless shared).
args::Args merge_partial(const PartialApplication& partial, args::Args& call_args) {
    // The span of the call is preferred; the wrapped function's span stands in when the call has
    // none.
    args::Args merged(call_args.span.is_detached() ? partial.func.span() : call_args.span);
    CowVec<args::Arg> own = std::move(call_args.items);
    // With nothing captured the call's list is handed on whole, without touching its items.
    if (partial.args.items.empty()) {
        merged.items = std::move(own);
        return merged;
    }
    merged.items = partial.args.items;
    if (!own.empty()) {
        merged.items.reserve(own.size());
        // Items may be moved out only if nobody else holds the list; otherwise the other holders
        // would find emptied values.
        if (own.is_unique()) {
            for (args::Arg& a : own.make_mut()) merged.items.push_back(std::move(a));
        } else {
            for (const args::Arg& a : own) merged.items.push_back(a);
        }
    }
    return merged;
}

// Null until set_symbol_func_hook runs; until then func_from_value reports each symbol as not
// callable.
std::atomic<SymbolFuncHook> g_symbol_func{nullptr};

}  // namespace

void set_symbol_func_hook(SymbolFuncHook hook) noexcept {
    // Pairs with the acquire load in func_from_value, so a thread that sees the hook also sees
    // what was written before it was set.
    g_symbol_func.store(hook, std::memory_order_release);
}

Closure::~Closure() = default;
PluginFunc::~PluginFunc() = default;

// Computed on first use and then cached. Threads that arrive together may each compute it, which
// relies on compute_hash giving the same value every time for one closure.
morla_utils::Hash128 Closure::hash() const {
    if (!hashed_.load(std::memory_order_acquire)) {
        morla_utils::Hash128 h = compute_hash();
        hash_lo_.store(h.lo, std::memory_order_relaxed);
        hash_hi_.store(h.hi, std::memory_order_relaxed);
        // The flag is stored last and with release order. Set earlier, it could let a reader
        // combine halves that are not written yet.
        hashed_.store(true, std::memory_order_release);
        return h;
    }
    return {hash_lo_.load(std::memory_order_relaxed), hash_hi_.load(std::memory_order_relaxed)};
}

// The reference held by the Arc passes to the function value, which gives it up in release_slow.
Func Func::closure(morla_utils::Arc<Closure> closure, Span span) noexcept {
    return Func(reinterpret_cast<std::uintptr_t>(closure.release()) | kind_bits(FuncKind::Closure), span);
}

Func Func::plugin(morla_utils::Arc<PluginFunc> func, Span span) noexcept {
    return Func(reinterpret_cast<std::uintptr_t>(func.release()) | kind_bits(FuncKind::Plugin), span);
}

Func Func::with_args(Func func, args::Args args) {
    // Read before the move below, since `func` can no longer be relied on afterwards.
    Span span = func.span();
    auto* p = new PartialApplication(std::move(func), std::move(args));
    return Func(reinterpret_cast<std::uintptr_t>(p) | kind_bits(FuncKind::With), span);
}

// Gives up one reference and destroys the object if it was the last. The kind selects the concrete
// type to delete, so `bits_`, which holds both pointer and kind, may be cleared only after the
// switch.
void Func::release_slow() noexcept {
    const morla_utils::RefCounted* rc = counted();
    if (!rc->arc_release()) return;
    switch (kind()) {
        case FuncKind::Closure:
            delete &closure();
            break;
        case FuncKind::Plugin:
            delete &plugin_func();
            break;
        case FuncKind::With:
            delete &partial();
            break;
        default:
            break;
    }
    bits_ = kEmpty;
}

// Partial applications can wrap one another, so this follows them down to the first function of
// another kind. Name and scope are taken from there: `f.with(1).with(2)` still has the name of
// `f`.
const Func& Func::innermost() const noexcept {
    const Func* f = this;
    while (f->kind() == FuncKind::With) f = &f->partial().func;
    return *f;
}

std::optional<std::string_view> Func::name() const noexcept {
    const Func& f = innermost();
    switch (f.kind()) {
        case FuncKind::Native:
            return f.native_record().name;
        case FuncKind::Element:
            return f.element_record().name;
        case FuncKind::Closure:
            return f.closure().name();
        case FuncKind::Plugin:
            return f.plugin_func().name();
        // Not reached, as innermost() stops only at other kinds; it keeps the switch complete.
        case FuncKind::With:
            break;
    }
    return std::nullopt;
}

// Only native and element functions have a scope. Closures and plugins give null, which callers
// must expect.
const scope::Scope* Func::scope() const {
    const Func& f = innermost();
    switch (f.kind()) {
        case FuncKind::Native:
            return &native::native_scope(f.native_record());
        case FuncKind::Element:
            return &f.element_record().scope_ref();
        default:
            return nullptr;
    }
}

// Uses up `args`: a native, element or plugin function takes what it knows, and finish() then
// turns anything left into an error. The kind is read from this value, not from the innermost one,
// so each layer of a partial application gets its turn.
SourceResult<Value> Func::call(Engine& engine, const Context& context, args::Args& args) const {
    MORLA_TIMING_SCOPE("func call", span().raw());
    switch (kind()) {
        case FuncKind::Native: {
            SourceResult<Value> out = native::native_call(native_record(), engine, context, args);
            if (out.is_err()) {
                // The error of the call itself is what the user sees: the list is emptied and
                // finish() is skipped, so no leftover argument is reported in its place.
                args.items = {};
                return out;
            }
            MORLA_TRY(args.finish());
            return out;
        }
        case FuncKind::Element: {
            auto built = element_record().construct(engine, args);
            if (built.is_err()) {
                args.items = {};
                return morla_utils::err(std::move(built).error());
            }
            // Held aside until finish() has accepted the list; leftover arguments discard the
            // finished element.
            content::Content out = std::move(built).value();
            MORLA_TRY(args.finish());
            return Value::from_content(std::move(out));
        }
        case FuncKind::Closure: {
            const engine::Routines& r = engine.routines_ref();
            // A missing evaluator is a setup mistake of the program, hence a panic and not a
            // source error.
            if (!r.call_closure) morla_utils::panic("closures cannot be called without the evaluator");
            return r.call_closure(*this, engine, context, args);
        }
        case FuncKind::Plugin: {
            // The arguments are cast before the plugin runs, so a wrong one stops the call early.
            // Leftovers are checked only after the plugin has succeeded.
            MORLA_TRY_ASSIGN(std::vector<bytes::Bytes> buffers, args::cast_all_positional_args_bytes(args));
            auto result = plugin_func().call(engine, std::move(buffers));
            if (result.is_err()) {
                args.items = {};
                // The plugin's error carries no position, so it is placed at the span of the
                // arguments.
                return morla_utils::err(diag::error_at_span_list(args.span, std::move(result).error()));
            }
            MORLA_TRY(args.finish());
            return std::move(result).value();
        }
        case FuncKind::With: {
            // Layers unwrap from the outside in, each putting its items in front. For
            // `f.with(1).with(2)` called with 3, the outer layer makes (2, 3) and the inner one
            // (1, 2, 3), so the order of application is kept.
            args::Args merged = merge_partial(partial(), args);
            args.items = {};
            return partial().func.call(engine, context, merged);
        }
    }
    morla_utils::panic("function of an unknown kind");
}

// Besides functions, symbols and types can stand for one: a symbol through the hook, a type
// through its constructor. Other kinds give an error that names the expected type.
HintedResult<Func> func_from_value(Value value) {
    switch (value.kind()) {
        case ValueKind::Func:
            return std::move(value.as_func());
        case ValueKind::Symbol: {
            SymbolFuncHook hook = g_symbol_func.load(std::memory_order_acquire);
            if (hook) return hook(value.as_symbol());
            // Without the symbol layer no symbol stands for a function.
            return morla_utils::err(HintedString(
                CompactStr(std::string("symbol ") + symbol::symbol_get(value.as_symbol()).to_string() +
                           " is not callable")));
        }
        case ValueKind::Type: {
            diag::StrResult<Func> ctor = ty::type_constructor_func(value.as_type_record());
            if (ctor.is_err()) return morla_utils::err(HintedString(std::move(ctor).error()));
            return std::move(ctor).value();
        }
        default:
            break;
    }
    return morla_utils::err(cast::expected_found_type(ty::kFuncType, value));
}

// Kinds must match first, so a partial application never equals the function it wraps, even with
// nothing captured. Natives and elements compare by the address of their record; closures and
// plugins try identity before the costlier comparison by hash or content.
bool func_eq(const Func& a, const Func& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case FuncKind::Native:
            return &a.native_record() == &b.native_record();
        case FuncKind::Element:
            return &a.element_record() == &b.element_record();
        case FuncKind::Closure:
            return &a.closure() == &b.closure() || a.closure().hash() == b.closure().hash();
        case FuncKind::Plugin:
            return &a.plugin_func() == &b.plugin_func() || a.plugin_func().equals(b.plugin_func());
        case FuncKind::With:
            return func_eq(a.partial().func, b.partial().func) &&
                   args::args_eq(a.partial().args, b.partial().args);
    }
    return false;
}

namespace {

// Limits of the pool below: lists with room for more than 8 items are not kept, and one thread
// keeps at most 96 lists.
constexpr std::size_t kKeptArgRoom = 8;
constexpr std::size_t kMaxKeptArgLists = 96;

// One pool for each thread, so taking and giving back need no lock.
std::vector<CowVec<args::Arg>>& spare_arg_lists() noexcept {
    thread_local std::vector<CowVec<args::Arg>> t_spares;
    return t_spares;
}

}  // namespace

// Only the spare on top is looked at. If it is too small, a new list is reserved, even if a larger
// one lies further down. The result is empty with room for at least `n` items.
CowVec<args::Arg> take_arg_storage(std::size_t n) {
    std::vector<CowVec<args::Arg>>& spares = spare_arg_lists();
    CowVec<args::Arg> out;
    if (!spares.empty() && spares.back().capacity() >= n) {
        out = std::move(spares.back());
        spares.pop_back();
    } else {
        out.reserve(n);
    }
    return out;
}

void give_back_arg_storage(args::Args& args) noexcept {
    CowVec<args::Arg>& items = args.items;
    // Only an empty list with storage of its own is worth keeping. Arguments the call left behind
    // would otherwise reach the next user, and shared storage still belongs to someone else. A
    // list that is refused simply stays with `args`.
    if (!items.empty() || items.capacity() == 0 || items.capacity() > kKeptArgRoom || !items.is_unique())
        return;
    std::vector<CowVec<args::Arg>>& spares = spare_arg_lists();
    // Room for all that are kept, so that giving back cannot fail.
    if (spares.capacity() < kMaxKeptArgLists) {
        try {
            spares.reserve(kMaxKeptArgLists);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    if (spares.size() < kMaxKeptArgLists) spares.push_back(std::move(items));
}

namespace {

// The evaluator's entry for a closure called with positional values alone,
// if it has one: no list of arguments built for it.
using ValuesEntry = SourceResult<Value> (*)(const Func&, Engine&, const Context&, std::span<Value>);
// Null sends the caller down the ordinary route through Func::call. That happens for other kinds
// of function, for an engine without routines and for an evaluator that has no such entry.
ValuesEntry closure_values_entry(const Func& func, const Engine& engine) noexcept {
    if (func.kind() != FuncKind::Closure || !engine.routines) return nullptr;
    return engine.routines->call_closure_values;
}

}  // namespace

SourceResult<Value> call_func_with_value(const Func& func, Engine& engine, const Context& context,
                                         Value value) {
    if (const ValuesEntry entry = closure_values_entry(func, engine))
        return entry(func, engine, context, std::span<Value>(&value, 1));
    args::Args args(func.span());
    args.items = take_arg_storage(1);
    args.push(func.span(), std::move(value));
    SourceResult<Value> out = func.call(engine, context, args);
    // The result is already held in `out`, so a list that the pool refuses has no effect on it.
    give_back_arg_storage(args);
    return out;
}

SourceResult<Value> call_func_with_content(const Func& func, Engine& engine, const Context& context,
                                           content::Content content) {
    return call_func_with_value(func, engine, context, Value::from_content(std::move(content)));
}

// Without the direct entry the values are moved into the list, so callers should treat the span as
// used up after the call.
SourceResult<Value> call_func_with_values(const Func& func, Engine& engine, const Context& context,
                                          std::span<Value> values) {
    if (const ValuesEntry entry = closure_values_entry(func, engine))
        return entry(func, engine, context, values);
    args::Args args(func.span());
    args.items = take_arg_storage(values.size());
    for (Value& v : values) args.push(func.span(), std::move(v));
    SourceResult<Value> out = func.call(engine, context, args);
    give_back_arg_storage(args);
    return out;
}

SourceResult<Value> call_func_with_integers(const Func& func, Engine& engine, const Context& context,
                                            std::span<const std::uint64_t> numbers) {
    args::Args args(func.span());
    args.items.reserve(numbers.size());
    for (std::uint64_t n : numbers) {
        // Numbers beyond the signed range become floats, as a plain cast would turn them negative:
        // 9223372036854775807 stays an integer, while 9223372036854775808 is passed as a float and
        // may lose its low digits when larger still.
        Value v = n <= static_cast<std::uint64_t>(INT64_MAX) ? Value::from_int(static_cast<std::int64_t>(n))
                                                             : Value::from_float(static_cast<double>(n));
        args.push(func.span(), std::move(v));
    }
    return func.call(engine, context, args);
}

}  // namespace morla_library::foundations::func
