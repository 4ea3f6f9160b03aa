#pragma once
// Incremental memoisation with tracked arguments.
//
// A memoised function keeps its results in a process-wide `Memo<R>` cache,
// keyed by the 128-bit hash of its plain arguments. Its tracked arguments
// (handles `Tracked<T>` and `TrackedMut<T>`) are handed to the body with a
// recorder attached:
// - every read made through a `Tracked<T>` handle (`handle.call<&T::m>(...)`)
//   is recorded with the hash of its answer; a cached result is reused only
//   when each recorded read, asked again of the caller's value, answers with
//   the same hash;
// - every mutation made through a `TrackedMut<T>` handle
//   (`handle.mutate<&T::m>(...)`) is recorded and, when the result is reused,
//   applied again to the caller's value in the recorded order.
// A memoised call made inside another one hands its recorded reads and
// mutations (whether it ran or was reused) to the handles it was given, so
// the outer call depends on them too.
//
// A tracked type declares its surface with one line per operation on a handle
// class of its own:
//
//   class TrackedWorld : public platform_memo::Tracked<World> {
//   public:
//       using Tracked::Tracked;
//       auto source(FileId id) const { return call<&World::source>(id); }
//       const FontBook& book() const { return call<&World::book, &hash_book>(); }
//   };
//
// The method may be a member of T or a free function taking `const T&` (for
// mutations `T&`) first. Its arguments are stored with the record (copied only
// when a recorder is present) and must be hashable (`hash_value`); the answer
// is hashed with `hash_value` or, when given, with the second template
// argument: `void (*)(Hasher&, const Answer&)` feeds the hasher, or
// `Hash128 (*)(const Answer&)` gives the answer's hash itself (one kept
// from an earlier answer, say); either must depend on the answer only.
//
// Caches are safe for concurrent use; no lock is held while a body or a
// replayed read runs. `evict(max_age)`, called once per compilation, ages
// every entry and drops those not used for more than `max_age` evictions.
// Within a compilation, `Passes` can drop what a later pass no longer uses.
// Using an entry uses the entries its body used (hits and computed alike),
// so an entry is never dropped while one that was built from it stays;
// except with `set_single_compile(true)`, where an entry is used only when
// asked for (an outer entry's records hold all its body read, and the
// inner ones would only serve an edit).
// `set_enabled(false)` turns every cache into a pass-through; a `BypassScope`
// does so for a few levels of calls on one thread.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "morla_utils/arc.hpp"
#include "platform_memo/hash.hpp"

namespace platform_memo {

// Turns caching on or off for the whole process (on by default). Off, every
// memoised function runs its body with the handles it was given; entries
// already cached stay until evicted.
void set_enabled(bool on) noexcept;
bool enabled() noexcept;

// For a process that compiles one document and ends, like a command-line
// tool (off by default): the entries a later pass of a compilation no
// longer asks for are dropped as it goes (see `Passes`), also those an
// entry that hit was built from. A process that
// compiles again keeps them, since the next compilation's passes ask for
// them again (the first pass of an edited document asks what the last
// one's first pass did).
void set_single_compile(bool on) noexcept;
bool single_compile() noexcept;

// While one is alive, the memoised calls this thread makes within the next
// `levels` levels of memoised bodies pass through; deeper ones are cached as
// usual, and so is work handed to other threads. For a measurement whose
// caller keeps only a number: its outer frames would hold memory for
// nothing. `levels` 0 caches everything again within the scope.
class BypassScope {
public:
    explicit BypassScope(std::size_t levels) noexcept;
    ~BypassScope();
    BypassScope(const BypassScope&) = delete;
    BypassScope& operator=(const BypassScope&) = delete;

private:
    std::size_t from_;
    std::size_t to_;
};

// Ages every entry of every cache by one and drops those whose age then
// exceeds `max_age`; an entry's age returns to zero whenever it is used.
// `evict(0)` empties every cache.
void evict(std::size_t max_age);

// How many times `evict(0)` has emptied every cache: what a thread keeps in
// front of a cache goes when this changes, so that the next compilation
// starts as the first did.
std::uint64_t times_emptied() noexcept;

// Number of entries held by all caches together.
std::size_t total_entries();

// Number of distinct lists of reads held, by the entries of all caches or
// kept for them: entries that read the same things with the same answers
// share one, and a list goes with the last entry that holds it.
std::size_t total_read_lists();

// Number of reads held by the entries of all caches, each list of reads
// once, those of the lists they hold by reference included.
std::size_t total_reads();

namespace detail {
class Run;
}

// The passes of one compilation, each a layout of the whole document
// against the previous one's introspection. While one is alive, the
// memoised calls this thread makes (and work handed on with a
// `ContextScope`) mark the entries they use as used in the current pass.
// With `set_single_compile(true)`, ending a pass drops the entries that
// the pass before used and this one did not (those it replaced or no
// longer asks for), and a call that finds the previous pass's only entry
// under its key stale drops it before computing its successor, so that a
// pass does not hold two layouts of the document. What the last pass used
// stays.
// A pass that starts with a new value of a tracked type (the introspector
// the previous pass made) also drops, in single-compile mode, the previous
// pass's entries whose reads of that type answer differently of the new
// value: no call of this pass can hit them, and they would stay until it
// ends.
// In single-compile mode, an entry whose reads of that type are none will
// hit in a later pass whenever its key is asked again: the entries its
// body used are then of use to that pass only where another computation
// used them too, one that may miss; the others go with
// `drop_spent_entries`.
class Passes {
public:
    Passes() noexcept;
    ~Passes();
    Passes(const Passes&) = delete;
    Passes& operator=(const Passes&) = delete;

    void begin();
    template <class T>
    void begin(const T& value);
    void end();

private:
    std::uint32_t saved_;
    std::uint32_t saved_previous_;
    const void* saved_type_;
    const void* saved_value_;
    std::uint32_t previous_ = 0;
    std::uint32_t current_ = 0;
};

// In single-compile mode, for a pass whose memoised calls are all made:
// drops now what ending it would (the entries the previous pass used and
// this one has not) and the entries this pass used only for entries a
// later pass finds as they stand. What the pass allocates last (its
// introspection) then takes up their memory.
void drop_spent_entries();

// What of the memo's state of a thread work carries along to the threads
// it is handed to: the pass it belongs to and the memoised body it serves.
struct ThreadContext {
    detail::Run* run = nullptr;
    std::uint32_t pass = 0;
    std::uint32_t previous_pass = 0;
    const void* pass_type = nullptr;  // the type tag of the value each pass starts with
    const void* pass_value = nullptr;  // the value this pass started with
};
ThreadContext thread_context() noexcept;

// Takes up another thread's context for the work of a task, within the
// lifetime of the work on that thread (the body it serves is still
// running).
class ContextScope {
public:
    explicit ContextScope(const ThreadContext& context) noexcept;
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ThreadContext saved_;
};

// For tests of determinism: one line per cache that holds entries, in name
// order, with the number of its keys and a hash of them all (in key order).
// Two runs of the same work in separate processes give the same lines when
// no key takes in an address.
std::string key_digest();

namespace detail {

// Around every memoised body: the depth bypassing is measured in.
void enter_body() noexcept;
void leave_body() noexcept;
bool bypassed() noexcept;
struct BodyScope {
    BodyScope() noexcept { enter_body(); }
    ~BodyScope() { leave_body(); }
    BodyScope(const BodyScope&) = delete;
    BodyScope& operator=(const BodyScope&) = delete;
};

class Constraint;

// How to act on a recorded call's arguments, kept in a `Call`.
struct CallOps {
    const void* type;                                        // the tracked type: `type_tag<T>()`
    Hash128 (*replay)(const void* value, const void* args);  // reads: ask again, hash the answer
    void (*apply)(void* value, const void* args);            // mutations: apply again
    // Both null for plain arguments, which a `Call` copies as bytes.
    void (*copy)(void* dst, const void* src) noexcept;
    void (*destroy)(void* args) noexcept;
    // A mutation that a value needs once for the same argument (applying it
    // again changes nothing its readers see): the argument's identity, by
    // which a recorder keeps one record of it however often it is replayed.
    const void* (*once_key)(const void* args) noexcept = nullptr;
};

// Arguments too large for a `Call`'s own buffer live in a shared box, so that
// copying a record (to an outer recorder, into a cache entry) only counts.
struct ArgsBox : morla_utils::RefCounted {
    virtual ~ArgsBox();
};
template <class Tup>
struct ArgsBoxOf final : ArgsBox {
    explicit ArgsBoxOf(Tup&& t) : tup(std::move(t)) {}
    Tup tup;
};
void box_copy(void* dst, const void* src) noexcept;
void box_destroy(void* args) noexcept;

inline constexpr std::size_t kInlineArgs = 24;

template <class Tup>
inline constexpr bool kArgsInline =
    sizeof(Tup) <= kInlineArgs &&
    alignof(Tup) <= alignof(std::uint64_t) && std::is_nothrow_copy_constructible_v<Tup>;

// Arguments a copy of their bytes reproduces and that need no destruction.
template <class Tup>
inline constexpr bool kArgsPlain =
    kArgsInline<Tup> && std::is_trivially_copy_constructible_v<Tup> && std::is_trivially_destructible_v<Tup>;

template <class Tup>
const Tup& args_of(const void* storage) noexcept {
    if constexpr (kArgsInline<Tup>) {
        return *std::launder(static_cast<const Tup*>(storage));
    } else {
        const ArgsBox* box = *std::launder(static_cast<const ArgsBox* const*>(storage));
        return static_cast<const ArgsBoxOf<Tup>*>(box)->tup;
    }
}

template <class Tup>
void inline_copy(void* dst, const void* src) noexcept {
    ::new (dst) Tup(*std::launder(static_cast<const Tup*>(src)));
}
template <class Tup>
void inline_destroy(void* p) noexcept {
    std::launder(static_cast<Tup*>(p))->~Tup();
}

// Puts the arguments `tup` (a `T`) where a `Call` keeps them: in its
// buffer, or in a box the buffer points to.
template <class T, class U>
void store_args(void* storage, U&& tup) {
    if constexpr (kArgsInline<T>) {
        ::new (storage) T(std::forward<U>(tup));
    } else {
        ArgsBox* box = new ArgsBoxOf<T>(T(std::forward<U>(tup)));
        ::new (storage) ArgsBox*(box);
    }
}
// The same for the `T` at `tup`, moved from.
template <class T>
void store_args_from(void* storage, void* tup) {
    store_args<T>(storage, std::move(*static_cast<T*>(tup)));
}

// What a moved-from `Call` is left holding: nothing to release.
extern const CallOps kMovedCall;

// One recorded call: the operation and a copy of its arguments.
class Call {
public:
    template <class Tup>
    Call(const CallOps* ops, Tup&& tup) : ops_(ops) {
        store_args<std::decay_t<Tup>>(buf_, std::forward<Tup>(tup));
    }
    // The arguments at `tup`, moved in by `store` (`store_args_from`).
    Call(const CallOps* ops, void (*store)(void*, void*), void* tup) : ops_(ops) { store(buf_, tup); }
    Call(const Call& o) noexcept : ops_(o.ops_) {
        if (ops_->copy) {
            ops_->copy(buf_, o.buf_);
        } else {
            std::memcpy(buf_, o.buf_, sizeof buf_);
        }
    }
    // Plain arguments and a box's pointer move as bytes, leaving the source
    // nothing to release; others are copied.
    Call(Call&& o) noexcept : ops_(o.ops_) {
        if (ops_->copy != nullptr && ops_->copy != &box_copy) {
            ops_->copy(buf_, o.buf_);
            return;
        }
        std::memcpy(buf_, o.buf_, sizeof buf_);
        o.ops_ = &kMovedCall;
    }
    Call& operator=(const Call&) = delete;
    ~Call() {
        if (ops_->destroy) ops_->destroy(buf_);
    }

    Hash128 replay(const void* value) const { return ops_->replay(value, buf_); }
    const CallOps* ops() const noexcept { return ops_; }
    // None unless the mutation is needed once per argument (`CallOps::once_key`).
    const void* once_key() const noexcept { return ops_->once_key ? ops_->once_key(buf_) : nullptr; }
    const void* type() const noexcept { return ops_->type; }
    void apply(void* value) const { ops_->apply(value, buf_); }

private:
    const CallOps* ops_;
    alignas(std::uint64_t) unsigned char buf_[kInlineArgs];
};

// A read being recorded, type-erased: its operation, its arguments (moved
// into the record) and its answer, hashed only when the recorder does not
// hold the question yet.
struct ReadSource {
    const CallOps* ops;
    void (*store)(void* storage, void* tup);
    void* tup;
    Hash128 (*hash)(const void* answer);
    const void* answer;
};

// One recorded read: 64 bytes, a line of the cache. Which tracked argument
// it was made of is kept by the list that holds it.
struct ReadRecord {
    ReadRecord(const Call& c, Hash128 ch, Hash128 a) noexcept : call(c), call_hash(ch), answer(a) {}
    ReadRecord(const ReadSource& r, Hash128 ch, Hash128 a)
        : call(r.ops, r.store, r.tup), call_hash(ch), answer(a) {}
    Call call;
    Hash128 call_hash;  // the operation and its arguments: reads are kept once each
    Hash128 answer;
};

// The most tracked arguments a memoised function takes.
inline constexpr std::size_t kMaxTracked = 8;

struct MutRecord {
    MutRecord(const Call& c, std::uint32_t s) noexcept : call(c), slot(s) {}
    Call call;
    std::uint32_t slot;
};

// Records the read unless `c` holds its question already (a body that asks
// again is answered alike: the value does not change under it).
void record_read(Constraint* c, Hash128 call_hash, const ReadSource& read);
void record_mut(Constraint* c, Call&& call);

// The shape of a tracked operation: a member function or a free function
// whose first parameter is the tracked value.
template <class M>
struct Op;
template <class C, class R, class... P>
struct Op<R (C::*)(P...) const> {
    using Owner = const C;
    using Ret = R;
    using Args = std::tuple<std::decay_t<P>...>;
};
template <class C, class R, class... P>
struct Op<R (C::*)(P...) const noexcept> : Op<R (C::*)(P...) const> {};
template <class C, class R, class... P>
struct Op<R (C::*)(P...)> {
    using Owner = C;
    using Ret = R;
    using Args = std::tuple<std::decay_t<P>...>;
};
template <class C, class R, class... P>
struct Op<R (C::*)(P...) noexcept> : Op<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct Op<R (*)(C&, P...)> {
    using Owner = C;
    using Ret = R;
    using Args = std::tuple<std::decay_t<P>...>;
};
template <class C, class R, class... P>
struct Op<R (*)(C&, P...) noexcept> : Op<R (*)(C&, P...)> {};

template <auto M, class V, class... A>
decltype(auto) invoke_op(V& v, A&&... a) {
    if constexpr (std::is_member_function_pointer_v<decltype(M)>) {
        return (v.*M)(std::forward<A>(a)...);
    } else {
        return M(v, std::forward<A>(a)...);
    }
}

// A key per operation, part of a read's call hash: made from the
// operation's name and type, so that it is the same in every run (an
// address is not). The type tells overloads apart.
template <auto M, class Type = decltype(M)>
constexpr std::uint64_t op_key() noexcept {
    Hasher h;
    h.write_str(__PRETTY_FUNCTION__);
    return h.finish128().lo;
}
template <auto M>
inline constexpr std::uint64_t kOpKey = op_key<M>();

template <auto H, class A>
Hash128 hash_answer(const A& answer) {
    if constexpr (std::is_same_v<decltype(H), std::nullptr_t>) {
        Hasher h;
        hash_value(h, answer);
        return h.finish128();
    } else if constexpr (std::is_invocable_r_v<Hash128, decltype(H), const A&>) {
        return H(answer);
    } else {
        Hasher h;
        H(h, answer);
        return h.finish128();
    }
}

template <auto M, class Tup>
Hash128 hash_call(const Tup& tup) {
    Hasher h;
    h.write_u64(kOpKey<M>);
    std::apply([&h](const auto&... a) { (hash_value(h, a), ...); }, tup);
    return h.finish128();
}

// Reads asked with one small count (a depth, say) and answered yes or no
// come in hot paths by the thousand: their hashes are made once, the same
// as hashing them each time.
inline constexpr std::size_t kKnownCounts = 128;

template <auto M>
const Hash128* known_count_hashes() {
    static const auto table = [] {
        std::array<Hash128, kKnownCounts> t{};
        for (std::size_t n = 0; n < kKnownCounts; ++n) t[n] = hash_call<M>(std::tuple<std::size_t>(n));
        return t;
    }();
    return table.data();
}

template <auto M, class Tup>
Hash128 call_hash_of(const Tup& tup) {
    if constexpr (std::tuple_size_v<Tup> == 0) {
        // A read without arguments is one question: hashed once.
        static const Hash128 kHash = hash_call<M>(tup);
        return kHash;
    } else if constexpr (std::is_same_v<Tup, std::tuple<std::size_t>>) {
        const std::size_t n = std::get<0>(tup);
        if (n < kKnownCounts) return known_count_hashes<M>()[n];
    }
    return hash_call<M>(tup);
}

template <auto H, class A>
Hash128 answer_hash_of(const A& answer) {
    if constexpr (std::is_same_v<decltype(H), std::nullptr_t> && std::is_same_v<A, bool>) {
        static const Hash128 kNo = hash_answer<H>(false);
        static const Hash128 kYes = hash_answer<H>(true);
        return answer ? kYes : kNo;
    } else {
        return hash_answer<H>(answer);
    }
}

// One address per tracked type, the same in every translation unit.
template <class T>
inline constexpr char kTypeTag = 0;
template <class T>
constexpr const void* type_tag() noexcept {
    return &kTypeTag<std::remove_cv_t<T>>;
}

template <class Tup>
struct StorageOps {
    using CopyFn = void (*)(void*, const void*) noexcept;
    using DestroyFn = void (*)(void*) noexcept;
    static constexpr CopyFn copy = kArgsPlain<Tup>    ? nullptr
                                   : kArgsInline<Tup> ? &inline_copy<Tup>
                                                      : &box_copy;
    static constexpr DestroyFn destroy = kArgsPlain<Tup>    ? nullptr
                                         : kArgsInline<Tup> ? &inline_destroy<Tup>
                                                            : &box_destroy;
};

template <class T, auto M, auto H>
struct ReadOps {
    using Args = typename Op<decltype(M)>::Args;
    static Hash128 replay(const void* value, const void* storage) {
        const T& v = *static_cast<const T*>(value);
        return std::apply([&v](const auto&... a) { return answer_hash_of<H>(invoke_op<M>(v, a...)); },
                          args_of<Args>(storage));
    }
    static constexpr CallOps ops{type_tag<T>(), &replay, nullptr, StorageOps<Args>::copy,
                                 StorageOps<Args>::destroy};
    template <class A>
    static Hash128 hash(const void* answer) {
        return answer_hash_of<H>(*static_cast<const A*>(answer));
    }
};

template <class T, auto M>
struct MutOps {
    using Args = typename Op<decltype(M)>::Args;
    static void apply(void* value, const void* storage) {
        T& v = *static_cast<T*>(value);
        std::apply([&v](const auto&... a) { invoke_op<M>(v, a...); }, args_of<Args>(storage));
    }
    static constexpr CallOps ops{type_tag<T>(), nullptr, &apply, StorageOps<Args>::copy,
                                 StorageOps<Args>::destroy};
};

// A mutation needed once per argument: its one argument is a shared handle
// or a shared list (kept in the call, so the pointer is the object's) or
// lives in a box that replays of the record share.
template <class T, auto M>
struct MutOnceOps {
    using Args = typename Op<decltype(M)>::Args;
    static const void* key(const void* storage) noexcept {
        if constexpr (kArgsInline<Args>) {
            static_assert(std::tuple_size_v<Args> == 1, "a once mutation takes one shared handle");
            const auto& arg = std::get<0>(args_of<Args>(storage));
            if constexpr (requires { arg.get(); }) {
                return arg.get();
            } else {
                return static_cast<const void*>(arg.data());
            }
        } else {
            return *std::launder(static_cast<const ArgsBox* const*>(storage));
        }
    }
    static constexpr CallOps ops{type_tag<T>(),           nullptr, &MutOps<T, M>::apply, StorageOps<Args>::copy,
                                 StorageOps<Args>::destroy, &key};
};

struct Access;

}  // namespace detail

// One level of memoised body as `BypassScope` counts them, for a body run
// in place of a memoised call whose key an enclosing entry already covers.
using BodyLevelScope = detail::BodyScope;

// Whether a memoised call made here now runs its body in place (caching is
// off or bypassed): a caller whose key costs much may skip making it and
// run the body within a `BodyLevelScope`.
inline bool passes_through() noexcept { return !enabled() || detail::bypassed(); }

// What every tracked handle holds: the value and the recorder, if any, of the
// memoised computation the handle was given to.
class TrackedBase {
public:
    bool has_value() const noexcept { return value_ != nullptr; }
    // True inside a memoised computation: operations are being recorded.
    bool recording() const noexcept { return recorder_ != nullptr; }

protected:
    TrackedBase() noexcept = default;
    TrackedBase(void* value, detail::Constraint* recorder) noexcept : value_(value), recorder_(recorder) {}

    void* value_ = nullptr;
    detail::Constraint* recorder_ = nullptr;

    friend struct detail::Access;
};

// A read-only tracked argument. Reads go through `call`; `untracked` gives the
// value itself for what must not be recorded (it breaks reuse if misused).
template <class T>
class Tracked : public TrackedBase {
public:
    Tracked() noexcept = default;
    explicit Tracked(const T& value) noexcept : TrackedBase(const_cast<T*>(&value), nullptr) {}

    const T& untracked() const noexcept { return *static_cast<const T*>(value_); }

    // Performs the read `M` with `args` and, inside a memoised computation,
    // records it with the hash of its answer. `H`, when given, hashes the
    // answer instead of `hash_value`.
    template <auto M, auto H = nullptr, class... A>
    decltype(auto) call(A&&... args) const {
        using O = detail::Op<decltype(M)>;
        static_assert(std::is_const_v<typename O::Owner> &&
                          std::is_base_of_v<std::remove_const_t<typename O::Owner>, T>,
                      "a tracked read must be a const operation of the tracked type");
        static_assert(!std::is_void_v<typename O::Ret>, "a tracked read must answer something");
        const T& v = untracked();
        if (recorder_ == nullptr) return detail::invoke_op<M>(v, std::forward<A>(args)...);
        using Tup = typename O::Args;
        using Ops = detail::ReadOps<T, M, H>;
        Tup tup(std::forward<A>(args)...);
        decltype(auto) answer = std::apply(
            [&v](const auto&... a) -> decltype(auto) { return detail::invoke_op<M>(v, a...); }, tup);
        using Answer = std::remove_cvref_t<decltype(answer)>;
        const Hash128 call_hash = detail::call_hash_of<M>(tup);
        detail::record_read(recorder_, call_hash,
                            detail::ReadSource{&Ops::ops, &detail::store_args_from<Tup>, &tup,
                                               &Ops::template hash<Answer>, &answer});
        return answer;
    }
};

// A tracked argument that the computation changes, like the sink: mutations go
// through `mutate` and are replayed in order when a cached result is reused.
// Reads of the value are not tracked; surfaces of mutable types are
// mutations only.
template <class T>
class TrackedMut : public TrackedBase {
public:
    TrackedMut() noexcept = default;
    explicit TrackedMut(T& value) noexcept : TrackedBase(&value, nullptr) {}

    T& untracked() const noexcept { return *static_cast<T*>(value_); }

    template <auto M, class... A>
    void mutate(A&&... args) const {
        record<detail::MutOps<T, M>, M>(std::forward<A>(args)...);
    }

    // The same for a mutation that the value needs once for the same
    // argument: a computation that replays a cached one twice records it
    // once, so that records do not double with each level of a layout laid
    // out again.
    template <auto M, class... A>
    void mutate_once(A&&... args) const {
        record<detail::MutOnceOps<T, M>, M>(std::forward<A>(args)...);
    }

private:
    template <class Ops, auto M, class... A>
    void record(A&&... args) const {
        using O = detail::Op<decltype(M)>;
        static_assert(!std::is_const_v<typename O::Owner> && std::is_base_of_v<typename O::Owner, T>,
                      "a tracked mutation must be a non-const operation of the tracked type");
        static_assert(std::is_void_v<typename O::Ret>,
                      "a tracked mutation answers nothing (its answer is not tracked)");
        T& v = untracked();
        if (recorder_ == nullptr) {
            detail::invoke_op<M>(v, std::forward<A>(args)...);
            return;
        }
        // The record's copy is made before the operation may consume the arguments.
        detail::Call call(&Ops::ops, typename O::Args(std::as_const(args)...));
        detail::invoke_op<M>(v, std::forward<A>(args)...);
        detail::record_mut(recorder_, std::move(call));
    }
};

template <class T>
Tracked<T> track(const T& value) noexcept {
    return Tracked<T>(value);
}
template <class T>
TrackedMut<T> track_mut(T& value) noexcept {
    return TrackedMut<T>(value);
}

namespace detail {

struct Slot {
    void* value;
    Constraint* recorder;
};

struct Access {
    static Slot slot(const TrackedBase& h) noexcept { return {h.value_, h.recorder_}; }
    template <class H>
    static H rebind(const H& h, Constraint* recorder) noexcept {
        H copy = h;
        static_cast<TrackedBase&>(copy).recorder_ = recorder;
        return copy;
    }
};

struct ReadList;

// The reads another list holds of its slot `of_slot`, taken as reads of
// slot `slot` of the list that links them: a body that went on from a
// nested computation's many reads (a layout's state from the one before)
// holds them once, in a chain, instead of a copy in every link.
struct ReadLink {
    const ReadList* list;  // holds a count of it
    std::uint32_t slot;
    std::uint32_t of_slot;
};
void release_links(std::vector<ReadLink>& links) noexcept;

// The reads of cache entries, grouped by slot. Entries that read the same
// things with the same answers (the items of a long list, say) share one
// list: most entries of a document ask the same few questions.
struct ReadList : morla_utils::RefCounted {
    ReadList() noexcept = default;
    ~ReadList() {
        if (linked && !linked->links.empty()) release_links(linked->links);
    }
    ReadList(const ReadList&) = delete;
    ReadList& operator=(const ReadList&) = delete;

    // The reads made of the tracked argument `slot`.
    std::span<const ReadRecord> of_slot(std::size_t slot) const noexcept {
        const std::uint32_t from = slot == 0 ? 0 : ends[slot - 1];
        return std::span<const ReadRecord>(records).subspan(from, ends[slot] - from);
    }
    // Calls `f(slot, reads)` for each tracked argument read, in order; stops
    // at the first call that answers false. Whether none did.
    template <class F>
    bool each_slot(F&& f) const {
        const ReadRecord* base = records.data();
        std::uint32_t from = 0;
        for (std::uint32_t s = 0; from != records.size(); ++s) {
            const std::uint32_t to = ends[s];
            if (to != from && !f(s, std::span<const ReadRecord>(base + from, to - from))) return false;
            from = to;
        }
        return true;
    }
    std::vector<ReadRecord> records;  // slot by slot
    // Where each slot's records end (the last ones: where all end).
    std::array<std::uint32_t, kMaxTracked> ends{};
    Hash128 digest;  // of the records, its key among the lists held
    // Unique in the process (never 0 for a list made): which list a
    // recorder was handed last, whatever address a later list takes.
    std::uint64_t serial = 0;

    // What a list that others may hold by reference has: most lists are
    // small and have none.
    struct Linked {
        // Further reads, held by other lists (a list with links is not
        // shared by the table of lists).
        std::vector<ReadLink> links;
        // The pass in which a slot's reads, its links' included, were last
        // checked against the value that pass started with, and the
        // outcome: a chain is then checked once per pass, not once per
        // link that holds it.
        mutable std::atomic<std::uint64_t> checked{0};
    };
    std::unique_ptr<Linked> linked;
    bool has_links() const noexcept { return linked && !linked->links.empty(); }
};

struct EntryBase;

// What few entries have besides their reads: kept apart, so that the
// others (most of the hundreds of thousands a long document makes) do not
// carry two empty lists each.
struct EntryRecords {
    std::vector<MutRecord> muts;  // in the order made
    // The entries the body used, directly: a use of this one uses them.
    std::vector<morla_utils::Arc<EntryBase>> children;
};

struct EntryBase : morla_utils::RefCounted {
    EntryBase() noexcept = default;
    virtual ~EntryBase();
    std::span<const ReadRecord> reads() const noexcept {
        return read_list ? std::span<const ReadRecord>(read_list->records) : std::span<const ReadRecord>();
    }
    std::span<const MutRecord> muts() const noexcept {
        return records ? std::span<const MutRecord>(records->muts) : std::span<const MutRecord>();
    }
    std::span<const morla_utils::Arc<EntryBase>> children() const noexcept {
        return records ? std::span<const morla_utils::Arc<EntryBase>>(records->children)
                       : std::span<const morla_utils::Arc<EntryBase>>();
    }
    morla_utils::Arc<ReadList> read_list;   // null: no reads
    std::unique_ptr<EntryRecords> records;  // null: no mutations, no entries used
    std::atomic<std::uint32_t> age{0};
    std::atomic<std::uint32_t> pass{0};  // the last pass that used it
    // Used by a computation whose entry a later pass finds as it stands...
    std::atomic<bool> covered{false};
    // ...and the last pass in which one that may miss then used it.
    std::atomic<std::uint32_t> needed{0};
};

// Marks the entry (and what it was built from) used now, and as used by
// the memoised body this thread runs for.
void note_use(const morla_utils::Arc<EntryBase>& entry);

// Makes `run` the body this thread's memoised calls are made for.
class RunScope {
public:
    explicit RunScope(Run* run) noexcept;
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Run* saved_;
};

template <class R>
struct Entry final : EntryBase {
    explicit Entry(R&& v) : value(std::move(v)) {}
    R value;
};

// The recorders of one computation, one per tracked argument.
struct RunDeleter {
    void operator()(Run* run) const noexcept;
};
using RunPtr = std::unique_ptr<Run, RunDeleter>;
// The run of a body given the values of `slots`, within the body this
// thread runs now.
RunPtr begin_run(std::size_t n, const Slot* slots);
Constraint* run_constraint(Run* run, std::size_t i) noexcept;

// The type-erased cache of one memoised function.
class CacheCore {
public:
    explicit CacheCore(const char* name);
    ~CacheCore();
    CacheCore(const CacheCore&) = delete;
    CacheCore& operator=(const CacheCore&) = delete;

    // A cached entry under `key` whose reads answer as recorded on the
    // given slots; its records are then passed to the slots' recorders and
    // its mutations replayed. Null when there is none.
    morla_utils::Arc<EntryBase> lookup(Hash128 key, const Slot* slots, std::size_t n);
    // Passes the entry's records to the slots' recorders and replays its
    // mutations, as a hit does, without checking its reads.
    static void adopt(const EntryBase& entry, const Slot* slots, std::size_t n);
    // Stores a computed entry with the records of `run`, after passing them
    // to the slots' recorders.
    void insert(Hash128 key, morla_utils::Arc<EntryBase> entry, RunPtr run, const Slot* slots, std::size_t n);
    // Passes the records of `run` to the slots' recorders only: a result
    // that is not kept.
    static void discard(RunPtr run, const Slot* slots, std::size_t n);
    // See `Memo::succeed`.
    void succeed(Hash128 lineage, Hash128 key);
    // See `Memo::drop_previous_pass`.
    void drop_previous_pass();
    // Gives a computed entry the records of `run`, after passing them to
    // the slots' recorders, without storing it: one handed to another call.
    static void hand(EntryBase& entry, RunPtr run, const Slot* slots, std::size_t n);

    std::size_t size() const;
    const char* name() const noexcept;
    void set_keys_follow_passes() noexcept;
    void set_kept_for_next_pass() noexcept;

    struct Impl;

private:
    Impl* impl_;
};

}  // namespace detail

namespace detail {
// Drops the entries last used in `pass` that read a value of the type
// tagged `type` and answer differently of `value`.
void drop_stale(std::uint32_t pass, const void* type, const void* value);
// Makes `type` the type of the value this thread's passes start with, and
// `value` the one this pass started with.
void set_pass_type(const void* type, const void* value) noexcept;
}  // namespace detail

template <class T>
void Passes::begin(const T& value) {
    begin();
    detail::set_pass_type(detail::type_tag<T>(), &value);
    if (previous_ != 0) detail::drop_stale(previous_, detail::type_tag<T>(), &value);
}

namespace detail {
Constraint* constraint_new();
void constraint_delete(Constraint* c) noexcept;
bool constraint_validate(const Constraint* c, const void* value);
std::size_t constraint_reads(const Constraint* c);
}  // namespace detail

// The record of one computation that is not memoised itself, such as a
// whole layout pass: a handle attached to it records every read made
// through it, and every memoised call made with such a handle hands the
// reads it depends on outward into it, whether the call ran or was reused.
// Afterwards `validate` asks each recorded read again of another value.
//
// Reads made through a handle that is not attached (or through
// `untracked()`) are not recorded: whoever judges by the record must hand
// out attached handles only.
template <class T>
class Recorder {
public:
    Recorder() : c_(detail::constraint_new()) {}
    ~Recorder() { detail::constraint_delete(c_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A copy of `handle` whose reads are recorded here.
    template <class H>
    H attach(const H& handle) const noexcept {
        static_assert(std::is_base_of_v<Tracked<T>, H>, "a recorder records the reads of one tracked type");
        return detail::Access::rebind(handle, c_);
    }
    // Whether every recorded read answers with the recorded hash when asked
    // of `value`. Call once no attached handle is in use any more.
    bool validate(const T& value) const { return detail::constraint_validate(c_, &value); }
    // Distinct reads recorded.
    std::size_t size() const { return detail::constraint_reads(c_); }

private:
    detail::Constraint* c_;
};

// The cache of one memoised function with result type R; make it a
// function-local static of the function it serves.
template <class R>
class Memo {
public:
    explicit Memo(const char* name) : core_(name) {}

    // The result of `body(tracked...)`, from the cache when an entry under
    // `key` is valid for the given tracked handles, else computed (with
    // recorders attached to the handles) and cached. The body must be a pure
    // function of the key's inputs and of what it reads through the handles;
    // the handles it is given must not outlive it (their recorders do not).
    template <class F, class... H>
    R call(Hash128 key, F&& body, const H&... tracked) {
        return call_if(
            key, [](const R&) { return true; }, std::forward<F>(body), tracked...);
    }

    // The same, but a computed result is cached only when `keep(result)`
    // holds (say, when it took long enough to compute to be worth its
    // memory); otherwise it is returned as computed, and the enclosing
    // computations depend on what it read as for any call.
    template <class K, class F, class... H>
    R call_if(Hash128 key, K&& keep, F&& body, const H&... tracked) {
        return call_impl(key, nullptr, true, std::forward<K>(keep), std::forward<F>(body), tracked...);
    }

    // What a call made or found, kept for another call to adopt.
    struct Made {
        Hash128 key;
        morla_utils::Arc<detail::EntryBase> entry;
    };

    // The same as `call`, and the entry used or made goes into `made`.
    template <class F, class... H>
    R call_made(Hash128 key, Made& made, F&& body, const H&... tracked) {
        return call_impl(
            key, &made, true, [](const R&) { return true; }, std::forward<F>(body), tracked...);
    }

    // The same as `call_made` when `cache` holds; otherwise an entry
    // computed goes into `made` alone, for the call that adopts it, and the
    // entries its body used count as asked for by the pass itself.
    template <class F, class... H>
    R call_made_if(Hash128 key, Made& made, bool cache, F&& body, const H&... tracked) {
        return call_impl(
            key, &made, cache, [](const R&) { return true; }, std::forward<F>(body), tracked...);
    }

    // The result in `made`, taken up by a call on the same key with handles
    // on the same tracked values as the call that made it (a result made on
    // another thread within the same pass): its reads are not checked
    // again, only handed to the recorders, and its mutations replayed. None
    // when `made` holds nothing or another key.
    template <class... H>
    std::optional<R> adopt(const Made& made, Hash128 key, const H&... tracked) {
        if (!made.entry || !(made.key == key) || !enabled() || detail::bypassed()) return std::nullopt;
        constexpr std::size_t n = sizeof...(H);
        const detail::Slot slots[n + 1] = {detail::Access::slot(tracked)..., detail::Slot{nullptr, nullptr}};
        detail::CacheCore::adopt(*made.entry, slots, n);
        detail::note_use(made.entry);
        return static_cast<const detail::Entry<R>&>(*made.entry).value;
    }

    // In single-compile mode, for a call this pass makes under `key` for
    // `lineage` (what a computation keeps from pass to pass, say the place
    // of the block it lays out): the previous pass's only entry for the
    // lineage, under another key, goes now rather than as the pass ends,
    // so that a pass does not hold two layouts of what it changed. A
    // lineage that asked for two keys in one pass drops nothing after it.
    void succeed(Hash128 lineage, Hash128 key) {
        if (enabled()) core_.succeed(lineage, key);
    }

    // In single-compile mode, the entries the previous pass used and this
    // one has not yet go now rather than as the pass ends: for a caller
    // that knows its keys will be asked anew this pass, before it makes
    // what it will take them of, so that the two are not held at once.
    void drop_previous_pass() {
        if (enabled()) core_.drop_previous_pass();
    }

    // For a function whose keys come of what a pass read (content realised
    // under the pass's introspector): a later pass may ask it under another
    // key, so what its body used is kept for that pass as if it had read
    // the value the passes start with. Set once, before the first call.
    void keys_follow_passes() noexcept { core_.set_keys_follow_passes(); }

    // For a function that many callers share and whose callers a later
    // pass may ask under other keys (a text's shaping, under each paragraph
    // it is set in): an entry a pass makes stays for the next one, even where
    // only callers that a later pass finds as they stand used it. Set once,
    // before the first call.
    void kept_for_next_pass() noexcept { core_.set_kept_for_next_pass(); }

    // Entries currently held.
    std::size_t size() const { return core_.size(); }

private:
    template <class K, class F, class... H>
    R call_impl(Hash128 key, Made* made, bool cache, K&& keep, F&& body, const H&... tracked) {
        static_assert((std::is_base_of_v<TrackedBase, H> && ...),
                      "tracked arguments must be tracked handles");
        static_assert(sizeof...(H) <= detail::kMaxTracked, "too many tracked arguments");
        if (passes_through()) {
            const detail::BodyScope scope;
            return body(tracked...);
        }
        constexpr std::size_t n = sizeof...(H);
        const detail::Slot slots[n + 1] = {detail::Access::slot(tracked)..., detail::Slot{nullptr, nullptr}};
        if (morla_utils::Arc<detail::EntryBase> hit = core_.lookup(key, slots, n)) {
            const R& value = static_cast<const detail::Entry<R>&>(*hit).value;
            if (made) *made = Made{key, std::move(hit)};
            return value;
        }
        detail::RunPtr run = detail::begin_run(n, slots);
        R out = [&] {
            const detail::BodyScope scope;
            const detail::RunScope collect(run.get());
            return run_body(body, run.get(), std::index_sequence_for<H...>{}, tracked...);
        }();
        if (!keep(std::as_const(out))) {
            detail::CacheCore::discard(std::move(run), slots, n);
            return out;
        }
        morla_utils::Arc<detail::EntryBase> entry = morla_utils::make_arc<detail::Entry<R>>(R(out));
        if (made) *made = Made{key, entry};
        if (cache) {
            core_.insert(key, std::move(entry), std::move(run), slots, n);
        } else {
            detail::CacheCore::hand(*entry, std::move(run), slots, n);
        }
        return out;
    }

    template <class F, std::size_t... I, class... H>
    static R run_body(F& body, detail::Run* run, std::index_sequence<I...>, const H&... tracked) {
        (void)run;  // unused without tracked arguments
        return body(detail::Access::rebind(tracked, detail::run_constraint(run, I))...);
    }

    detail::CacheCore core_;
};

}  // namespace platform_memo
