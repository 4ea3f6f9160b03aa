#include "platform_memo/memo.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "morla_utils/hash_table.hpp"
#include "morla_utils/spin.hpp"

namespace platform_memo {

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<bool> g_single_compile{false};

// Per thread: how many memoised bodies are running, and the depths at which
// calls pass through.
thread_local std::size_t t_depth = 0;
thread_local std::size_t t_bypass_from = std::numeric_limits<std::size_t>::max();
thread_local std::size_t t_bypass_to = 0;

// Per thread: the pass its memoised calls belong to (0: none) and the body
// they are made for.
thread_local std::uint32_t t_pass = 0;
thread_local std::uint32_t t_previous_pass = 0;
thread_local detail::Run* t_run = nullptr;
// The type of the value the passes start with: reads of it are what may
// answer differently in a later pass.
thread_local const void* t_pass_type = nullptr;
// The value this pass started with (none outside a pass begun with one):
// it answers alike all through the pass.
thread_local const void* t_pass_value = nullptr;

// Pass numbers are unique in the process, so that compilations running
// side by side drop only what their own passes left.
std::atomic<std::uint32_t> g_last_pass{0};

}  // namespace

void set_enabled(bool on) noexcept { g_enabled.store(on, std::memory_order_relaxed); }
bool enabled() noexcept { return g_enabled.load(std::memory_order_relaxed); }

void set_single_compile(bool on) noexcept { g_single_compile.store(on, std::memory_order_relaxed); }
bool single_compile() noexcept { return g_single_compile.load(std::memory_order_relaxed); }

BypassScope::BypassScope(std::size_t levels) noexcept : from_(t_bypass_from), to_(t_bypass_to) {
    t_bypass_from = levels == 0 ? std::numeric_limits<std::size_t>::max() : t_depth;
    t_bypass_to = levels == 0 ? 0 : t_depth + levels;
}

BypassScope::~BypassScope() {
    t_bypass_from = from_;
    t_bypass_to = to_;
}

namespace detail {

void enter_body() noexcept { ++t_depth; }
void leave_body() noexcept { --t_depth; }
bool bypassed() noexcept { return t_depth >= t_bypass_from && t_depth < t_bypass_to; }

}  // namespace detail

namespace detail {

ArgsBox::~ArgsBox() = default;

const CallOps kMovedCall{nullptr, nullptr, nullptr, nullptr, nullptr};

void box_copy(void* dst, const void* src) noexcept {
    ArgsBox* box = *std::launder(static_cast<ArgsBox* const*>(src));
    box->arc_retain();
    ::new (dst) ArgsBox*(box);
}

void box_destroy(void* args) noexcept {
    ArgsBox* box = *std::launder(static_cast<ArgsBox**>(args));
    if (box->arc_release()) delete box;
}

// A run's records as they come: a vector up to a block's worth, then
// blocks of that size that never move. A whole pass's page body records
// tens of thousands: a doubling vector would leave up to half of its room
// unused and, at each doubling, hold the old room beside the new.
template <class T>
class RecordList {
public:
    static constexpr std::size_t kBlock = 1024;

    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() { clear(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const T& operator[](std::size_t i) const noexcept {
        if (i < kBlock) return first_[i];
        i -= kBlock;
        return *std::launder(reinterpret_cast<const T*>(blocks_[i / kBlock]->bytes) + i % kBlock);
    }
    template <class... A>
    void emplace_back(A&&... args) {
        if (size_ < kBlock) {
            first_.emplace_back(std::forward<A>(args)...);
        } else {
            const std::size_t i = size_ - kBlock;
            if (i % kBlock == 0) blocks_.push_back(std::unique_ptr<Block>(new Block));  // left uninitialised
            ::new (static_cast<void*>(blocks_.back()->bytes + sizeof(T) * (i % kBlock)))
                T(std::forward<A>(args)...);
        }
        ++size_;
    }
    // Forgets every record; the first block's room stays for the next run
    // of a pooled recorder, the further blocks go.
    void clear() noexcept {
        if (size_ == 0) return;  // most recorders of a pooled run record nothing
        for (std::size_t i = kBlock; i < size_; ++i) {
            const std::size_t at = i - kBlock;
            std::launder(reinterpret_cast<T*>(blocks_[at / kBlock]->bytes + sizeof(T) * (at % kBlock)))->~T();
        }
        blocks_.clear();
        first_.clear();
        size_ = 0;
    }

    class It {
    public:
        It(const RecordList* list, std::size_t i) noexcept : list_(list), i_(i) {}
        const T& operator*() const noexcept { return (*list_)[i_]; }
        const T* operator->() const noexcept { return &(*list_)[i_]; }
        It& operator++() noexcept {
            ++i_;
            return *this;
        }
        friend bool operator==(const It& a, const It& b) noexcept { return a.i_ == b.i_; }

    private:
        const RecordList* list_;
        std::size_t i_;
    };
    It begin() const noexcept { return It(this, 0); }
    It end() const noexcept { return It(this, size_); }
    // The records of the first block, which holds them all up to `kBlock`:
    // scanned without the block test of each step.
    std::span<const T> first_block() const noexcept { return first_; }

private:
    struct Block {
        alignas(T) unsigned char bytes[sizeof(T) * kBlock];
    };
    std::vector<T> first_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

// The recorder of one tracked argument of one computation. Handles may be
// copied to other threads (parallel page runs under one recorded layout), so
// appends take the lock.
class Constraint {
public:
    void add_read(Hash128 call_hash, const ReadSource& read) {
        std::lock_guard lock(mu_);
        add_read_locked(call_hash, read);
    }

    void add_reads(const ReadRecord* begin, const ReadRecord* end) {
        std::lock_guard lock(mu_);
        for (const ReadRecord* r = begin; r != end; ++r) add_read_locked(r->call_hash, *r);
    }
    void add_reads(const RecordList<ReadRecord>& reads) {
        std::lock_guard lock(mu_);
        for (const ReadRecord& r : reads) add_read_locked(r.call_hash, r);
    }

    // The reads `list` holds of its slot `of_slot`, which has no links. The
    // entries a body finds one after another often share one list (the
    // items of a list, the cells of a table): the list handed last is
    // known by its serial, and its reads are not looked for again. It is
    // noted once they are all here, so that a thread that finds it, under
    // the lock or not, skips only reads held already.
    // (The test of the list handed last stays in the caller: most lists
    // a hit hands on are.)
    [[gnu::always_inline]] void add_list_reads(const ReadList& list, std::uint32_t of_slot) {
        const std::uint64_t mark = list_mark(list, of_slot);
        if (mark != 0 && last_list_.load(std::memory_order_relaxed) == mark) return;
        add_new_list_reads(list, of_slot, mark);
    }

    // The reads `list` holds of its slot `of_slot` (its own and its links'),
    // held by reference: the same list is linked once.
    void add_link(const morla_utils::Arc<ReadList>& list, std::uint32_t of_slot) {
        std::lock_guard lock(mu_);
        const LinkKey key{list.get(), of_slot};
        if (linked_.empty()) {
            for (const Linked& l : links_) {
                if (l.list.get() == key.list && l.of_slot == of_slot) return;
            }
            if (links_.size() == kLinear) {
                for (const Linked& l : links_) linked_.insert(LinkKey{l.list.get(), l.of_slot});
            }
        }
        if (!linked_.empty() && !linked_.insert(key).second) return;
        links_.push_back(Linked{list, of_slot});
    }

    // Whether a mutation needed once with this identity is recorded here.
    bool has_once(const CallOps* ops, const void* key) {
        std::lock_guard lock(mu_);
        return once_count_ != 0 && *once_probe(ops, key) != 0;
    }

    // `Call` is a `const Call&` (copied in) or a `Call&&` (moved in).
    template <class C>
    void add_mut(C&& call) {
        std::lock_guard lock(mu_);
        const void* key = call.once_key();
        if (key == nullptr) {
            muts_.emplace_back(std::forward<C>(call));
            return;
        }
        if (once_.empty()) once_.assign(kFirstOnce, 0);
        std::uint32_t* slot = once_probe(call.ops(), key);
        if (*slot != 0) return;
        muts_.emplace_back(std::forward<C>(call));
        *slot = static_cast<std::uint32_t>(muts_.size());
        if (4 * ++once_count_ > 3 * once_.size()) rehash_once(2 * once_.size());
    }

    // Called once the body has returned: no handle records any more.
    const RecordList<ReadRecord>& reads() const noexcept { return reads_; }
    const RecordList<Call>& muts() const noexcept { return muts_; }
    struct Linked {
        morla_utils::Arc<ReadList> list;
        std::uint32_t of_slot;
    };
    const std::vector<Linked>& links() const noexcept { return links_; }

    // Forgets every record, keeping the storage for the next run (a large
    // index is let go: clearing it would cost more than it saves; so are
    // the further blocks of long lists of reads and of mutations, which a
    // pooled run would otherwise hold for the rest of the process, under
    // small computations: a whole pass's page body leaves megabytes).
    void clear() noexcept {
        last_list_.store(0, std::memory_order_relaxed);
        reads_.clear();
        if (indexed_) {
            indexed_ = false;
            if (table_.size() > kKeptTable) {
                std::vector<std::uint32_t>().swap(table_);
            } else {
                std::fill(table_.begin(), table_.end(), 0);
            }
        }
        muts_.clear();
        if (once_count_ != 0) {
            once_count_ = 0;
            if (once_.size() > kKeptTable) {
                std::vector<std::uint32_t>().swap(once_);
            } else {
                std::fill(once_.begin(), once_.end(), 0);
            }
        }
        if (!links_.empty()) {
            links_.clear();
            if (!linked_.empty()) std::unordered_set<LinkKey, LinkKeyHash>().swap(linked_);
        }
    }

private:
    [[gnu::noinline]] void add_new_list_reads(const ReadList& list, std::uint32_t of_slot,
                                              std::uint64_t mark) {
        std::lock_guard lock(mu_);
        for (const ReadRecord& r : list.of_slot(of_slot)) add_read_locked(r.call_hash, r);
        last_list_.store(mark, std::memory_order_relaxed);
    }

    // The once mutations recorded, by their places in `muts_` (plus one; 0
    // is a free slot): an open table at most three quarters full, four
    // bytes a slot where a set's node took some thirty. A pass's page body
    // records tens of thousands (every read it leaves in the sink). Their
    // records hold the arguments, so an identity is not reused while it is
    // here.
    static constexpr std::size_t kFirstOnce = 16;
    std::vector<std::uint32_t> once_;
    std::size_t once_count_ = 0;

    static std::size_t once_hash(const CallOps* ops, const void* key) noexcept {
        // Addresses are aligned and close together: their bits are mixed.
        std::uint64_t x = reinterpret_cast<std::uintptr_t>(key) ^
                          (reinterpret_cast<std::uintptr_t>(ops) * 0x9E3779B97F4A7C15ull);
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<std::size_t>(x);
    }
    // The slot holding that once mutation, or the free slot where it belongs.
    std::uint32_t* once_probe(const CallOps* ops, const void* key) noexcept {
        const std::size_t mask = once_.size() - 1;
        for (std::size_t i = once_hash(ops, key) & mask;; i = (i + 1) & mask) {
            std::uint32_t& slot = once_[i];
            if (slot == 0) return &slot;
            const Call& c = muts_[slot - 1];
            if (c.ops() == ops && c.once_key() == key) return &slot;
        }
    }
    void rehash_once(std::size_t size) {
        once_.assign(size, 0);
        for (std::size_t i = 0; i < muts_.size(); ++i) {
            const Call& c = muts_[i];
            if (const void* key = c.once_key()) *once_probe(c.ops(), key) = static_cast<std::uint32_t>(i + 1);
        }
    }

    struct LinkKey {
        const ReadList* list;
        std::uint32_t of_slot;
        friend bool operator==(const LinkKey&, const LinkKey&) = default;
    };
    struct LinkKeyHash {
        std::size_t operator()(const LinkKey& k) const noexcept {
            return std::hash<const void*>()(k.list) ^ k.of_slot;
        }
    };
    std::vector<Linked> links_;
    std::unordered_set<LinkKey, LinkKeyHash> linked_;  // an index of `links_` once they are many

    // Short lists are searched; longer ones get an index: an open table of
    // positions in `reads_` (plus one; 0 is a free slot), at most half full.
    static constexpr std::size_t kLinear = 16;
    static constexpr std::size_t kFirstTable = 64;
    static constexpr std::size_t kKeptTable = 4096;

    // `read` is a record handed on (a `ReadRecord`) or a read being made
    // (a `ReadSource`, whose answer is hashed only once it is kept).
    template <class R>
    void add_read_locked(Hash128 call_hash, const R& read) {
        if (!indexed_) {
            static_assert(kLinear <= RecordList<ReadRecord>::kBlock, "an unindexed list lies in its first block");
            for (const ReadRecord& r : reads_.first_block()) {
                if (r.call_hash == call_hash) return;
            }
            append_read(call_hash, read);
            if (reads_.size() == kLinear) build_index();
            return;
        }
        std::uint32_t* slot = probe(call_hash);
        if (*slot != 0) return;
        append_read(call_hash, read);
        *slot = static_cast<std::uint32_t>(reads_.size());
        if (2 * reads_.size() > table_.size()) rehash(2 * table_.size());
    }
    void append_read(Hash128 call_hash, const ReadRecord& r) {
        reads_.emplace_back(r.call, call_hash, r.answer);
    }
    void append_read(Hash128 call_hash, const ReadSource& r) {
        reads_.emplace_back(r, call_hash, r.hash(r.answer));
    }

    // The slot holding that call, or the free slot where it belongs.
    std::uint32_t* probe(Hash128 call_hash) noexcept {
        const std::size_t mask = table_.size() - 1;
        for (std::size_t i = call_hash.lo & mask;; i = (i + 1) & mask) {
            std::uint32_t& slot = table_[i];
            if (slot == 0 || reads_[slot - 1].call_hash == call_hash) return &slot;
        }
    }

    void build_index() {
        if (table_.size() < kFirstTable) table_.assign(kFirstTable, 0);  // else cleared already
        indexed_ = true;
        fill_table();
    }

    void rehash(std::size_t size) {
        table_.assign(size, 0);
        fill_table();
    }

    void fill_table() noexcept {
        for (std::size_t i = 0; i < reads_.size(); ++i)
            *probe(reads_[i].call_hash) = static_cast<std::uint32_t>(i + 1);
    }

    // A spin lock: sections are short and mostly uncontended, and a mutex
    // costs about as much as the record itself.
    morla_utils::SharedSpinLock mu_;
    RecordList<ReadRecord> reads_;
    std::vector<std::uint32_t> table_;
    bool indexed_ = false;
    RecordList<Call> muts_;
    // The list and slot whose reads were handed here last (0: none; a list
    // without a serial is never taken for another).
    static std::uint64_t list_mark(const ReadList& list, std::uint32_t of_slot) noexcept {
        static_assert(kMaxTracked <= 8, "a slot takes three bits of a mark");
        return list.serial == 0 ? 0 : list.serial << 3 | of_slot;
    }
    std::atomic<std::uint64_t> last_list_{0};
};

namespace {

// Lists whose links are let go while another's are: chains go one list at
// a time, not one stack frame per link.
thread_local std::vector<morla_utils::Arc<ReadList>>* t_releasing = nullptr;

// The answers this thread has had this pass of the value the pass started
// with, which answers alike all through the pass: a question that many
// entries ask of it (a counter's elements, a page's number) is asked once a
// pass, not once an entry. A small table by the question's hash, each slot
// the last answer asked there; slots of another pass are free.
class PassAnswers {
public:
    // The answer of the pass's value to the read `r`.
    [[gnu::noinline]] Hash128 of(const ReadRecord& r, const void* value) {
        if (!known_) known_ = std::make_unique<Known[]>(kSlots);
        // A replayed read may make memoised calls, which may ask here too:
        // the slot is written once the answer is in.
        const std::uint32_t pass = t_pass;
        Known& k = known_[r.call_hash.lo & (kSlots - 1)];
        if (k.pass == pass && k.question == r.call_hash) return k.answer;
        const Hash128 answer = r.call.replay(value);
        k = Known{r.call_hash, answer, pass};
        return answer;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    // A pass's number names its value: both are set together, and a
    // process does not use a number twice (short of four billion passes).
    struct Known {
        Hash128 question;
        Hash128 answer;
        std::uint32_t pass = 0;
    };
    std::unique_ptr<Known[]> known_;
};

thread_local PassAnswers t_pass_answers;

// The answer of `value` to the read `r`, asked again unless `value` is the
// pass's and has answered it this pass.
[[gnu::always_inline]] inline Hash128 answer_of(const ReadRecord& r, const void* value) {
    if (value != t_pass_value || value == nullptr) return r.call.replay(value);
    return t_pass_answers.of(r, value);
}

std::uint64_t check_stamp(std::uint32_t slot, bool held) noexcept {
    return (std::uint64_t(t_pass) << 32) | (std::uint64_t(slot) << 1) | (held ? 1u : 0u);
}

// Whether the reads that `links` stand for, of slot `slot`, answer as
// recorded of `value`; `answer(read)` asks a read again. Each list is
// checked once: against the value the pass started with, once in the
// pass (its outcome stamped on the list), else once in this check.
template <class Links, class Answer>
bool links_hold(const Links& links, const void* value, const Answer& answer) {
    const bool stamped = t_pass != 0 && value == t_pass_value;
    struct Open {
        const ReadList* list;
        std::uint32_t slot;
        std::size_t next;
    };
    std::vector<Open> open;
    std::unordered_set<std::uintptr_t> seen;  // unstamped only: list and slot
    // 1: it holds; 0: it does not; 2: its own reads hold, its links are next.
    const auto enter = [&](const ReadList& list, std::uint32_t slot) -> int {
        // Only a list that may be linked keeps a stamp.
        std::atomic<std::uint64_t>* checked = list.linked ? &list.linked->checked : nullptr;
        if (stamped && checked != nullptr) {
            const std::uint64_t stamp = checked->load(std::memory_order_relaxed);
            if (stamp == check_stamp(slot, true)) return 1;
            if (stamp == check_stamp(slot, false)) return 0;
        } else if (!seen.insert(reinterpret_cast<std::uintptr_t>(&list) | (std::uintptr_t(slot) << 56))
                        .second) {
            return 1;
        }
        for (const ReadRecord& r : list.of_slot(slot)) {
            if (answer(r) != r.answer) {
                if (stamped && checked) checked->store(check_stamp(slot, false), std::memory_order_relaxed);
                return 0;
            }
        }
        if (!list.has_links()) {
            if (stamped && checked) checked->store(check_stamp(slot, true), std::memory_order_relaxed);
            return 1;
        }
        open.push_back(Open{&list, slot, 0});
        return 2;
    };
    const auto fail = [&] {
        if (stamped) {
            for (const Open& o : open)
                o.list->linked->checked.store(check_stamp(o.slot, false), std::memory_order_relaxed);
        }
        return false;
    };
    for (const auto& [list, of_slot] : links) {
        if (enter(*list, of_slot) == 0) return fail();
        while (!open.empty()) {
            Open& top = open.back();
            const std::vector<ReadLink>& more = top.list->linked->links;
            while (top.next < more.size() && more[top.next].slot != top.slot) ++top.next;
            if (top.next == more.size()) {
                if (stamped)
                    top.list->linked->checked.store(check_stamp(top.slot, true), std::memory_order_relaxed);
                open.pop_back();
                continue;
            }
            const ReadLink& link = more[top.next++];
            if (enter(*link.list, link.of_slot) == 0) return fail();
        }
    }
    return true;
}

// A list's links of one slot, as pairs of list and its slot.
struct LinksOf {
    const std::vector<ReadLink>& links;
    std::uint32_t slot;
    struct It {
        const ReadLink* at;
        const ReadLink* end;
        std::uint32_t slot;
        void skip() {
            while (at != end && at->slot != slot) ++at;
        }
        std::pair<const ReadList*, std::uint32_t> operator*() const { return {at->list, at->of_slot}; }
        It& operator++() {
            ++at;
            skip();
            return *this;
        }
        bool operator!=(const It& o) const { return at != o.at; }
    };
    It begin() const {
        It it{links.data(), links.data() + links.size(), slot};
        it.skip();
        return it;
    }
    It end() const { return It{links.data() + links.size(), links.data() + links.size(), slot}; }
};

}  // namespace

Constraint* constraint_new() { return new Constraint; }
void constraint_delete(Constraint* c) noexcept { delete c; }

bool constraint_validate(const Constraint* c, const void* value) {
    for (const ReadRecord& r : c->reads()) {
        if (r.call.replay(value) != r.answer) return false;
    }
    if (c->links().empty()) return true;
    std::vector<std::pair<const ReadList*, std::uint32_t>> links;
    links.reserve(c->links().size());
    for (const Constraint::Linked& l : c->links()) links.emplace_back(l.list.get(), l.of_slot);
    return links_hold(links, value, [value](const ReadRecord& r) { return r.call.replay(value); });
}

std::size_t constraint_reads(const Constraint* c) { return c->reads().size(); }

void record_read(Constraint* c, Hash128 call_hash, const ReadSource& read) { c->add_read(call_hash, read); }

void record_mut(Constraint* c, Call&& call) { c->add_mut(std::move(call)); }

class Run {
public:
    explicit Run(std::size_t n) : constraints_(n == 0 ? nullptr : new Constraint[n]), n_(n) {}
    Constraint& at(std::size_t i) noexcept { return constraints_[i]; }
    std::size_t size() const noexcept { return n_; }
    // The body this one runs within, and the values its handles are on.
    void begin(Run* parent, const Slot* slots) noexcept {
        parent_ = parent;
        for (std::size_t i = 0; i < n_; ++i) values_[i] = slots[i].value;
    }
    Run* parent() const noexcept { return parent_; }
    const void* value(std::size_t i) const noexcept { return values_[i]; }
    void clear() noexcept {
        parent_ = nullptr;
        for (std::size_t i = 0; i < n_; ++i) constraints_[i].clear();
        children_.clear();
        used_.clear();
    }

    // Entries the body stored or found, directly (single-compile mode
    // only, where `children` stays empty).
    void add_used(morla_utils::Arc<EntryBase> entry) {
        std::lock_guard lock(children_mu_);
        used_.push_back(std::move(entry));
    }
    void add_used(std::vector<morla_utils::Arc<EntryBase>>&& used) { append(used_, std::move(used)); }
    std::vector<morla_utils::Arc<EntryBase>> take_used() noexcept { return std::move(used_); }
    // Called once the body has returned; the list keeps its storage for the
    // next run.
    const std::vector<morla_utils::Arc<EntryBase>>& used() const noexcept { return used_; }

    // Entries the body used; the body may hand work to other threads.
    void add_child(morla_utils::Arc<EntryBase> entry) {
        std::lock_guard lock(children_mu_);
        children_.push_back(std::move(entry));
    }
    void add_children(std::vector<morla_utils::Arc<EntryBase>>&& entries) {
        append(children_, std::move(entries));
    }
    // Called once the body has returned.
    std::vector<morla_utils::Arc<EntryBase>> take_children() noexcept { return std::move(children_); }
    // The same, for an entry to copy: the list keeps its storage for the
    // next run, which would otherwise grow it again from nothing.
    const std::vector<morla_utils::Arc<EntryBase>>& children() const noexcept { return children_; }

private:
    void append(std::vector<morla_utils::Arc<EntryBase>>& to,
                std::vector<morla_utils::Arc<EntryBase>>&& more) {
        std::lock_guard lock(children_mu_);
        if (to.empty()) {
            to = std::move(more);
        } else {
            to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    }

    std::unique_ptr<Constraint[]> constraints_;
    std::size_t n_;
    Run* parent_ = nullptr;
    std::array<const void*, kMaxTracked> values_{};
    morla_utils::SharedSpinLock children_mu_;
    std::vector<morla_utils::Arc<EntryBase>> children_;
    std::vector<morla_utils::Arc<EntryBase>> used_;
};

namespace {

// Whether uses are noted for `drop_spent_entries`: one compile, a pass,
// and a value the passes start with.
bool covering_passes() noexcept {
    return t_pass != 0 && t_pass_type != nullptr && g_single_compile.load(std::memory_order_relaxed);
}

}  // namespace

RunScope::RunScope(Run* run) noexcept : saved_(t_run) { t_run = run; }
RunScope::~RunScope() { t_run = saved_; }

void note_use(const morla_utils::Arc<EntryBase>& entry) {
    const std::uint32_t pass = t_pass;
    const auto fresh = [pass](const EntryBase& e) {
        return e.pass.load(std::memory_order_relaxed) == pass && e.age.load(std::memory_order_relaxed) == 0;
    };
    // Written only when it changes, so that hits on other threads share the
    // line. What a fresh entry was built from is fresh too: every use
    // marks the whole of it, and eviction ages every entry alike.
    // Most entries were built from none: they are marked without a list.
    if (!fresh(*entry)) {
        entry->pass.store(pass, std::memory_order_relaxed);
        entry->age.store(0, std::memory_order_relaxed);
        // Those it was built from are mostly fresh already (a new entry's
        // body has just used them): the walk's list holds only the others.
        std::vector<EntryBase*> todo;
        for (const morla_utils::Arc<EntryBase>& c : entry->children()) {
            if (!fresh(*c)) todo.push_back(c.get());
        }
        while (!todo.empty()) {
            EntryBase* e = todo.back();
            todo.pop_back();
            if (fresh(*e)) continue;
            e->pass.store(pass, std::memory_order_relaxed);
            e->age.store(0, std::memory_order_relaxed);
            for (const morla_utils::Arc<EntryBase>& c : e->children()) todo.push_back(c.get());
        }
    }
    // A process that compiles once keeps no links: what a pass did not ask
    // for itself goes after the next one, even under an entry that hit.
    if (!g_single_compile.load(std::memory_order_relaxed)) {
        if (t_run != nullptr) t_run->add_child(entry);
        return;
    }
    // It notes who used the entry instead: see `CacheCore::insert`.
    if (!covering_passes()) return;
    if (t_run != nullptr) {
        t_run->add_used(entry);
    } else {
        entry->needed.store(pass, std::memory_order_relaxed);
    }
}

namespace {

// Set while this thread's pool exists: a run that ends during the thread's
// exit is simply deleted.
thread_local bool t_pool_alive = false;

// Finished runs of this thread, kept for reuse: a run and its recorders
// cost several allocations, and most computations are small. A run ends on
// the thread that began it.
class RunPool {
public:
    RunPool() {
        free_.reserve(kMaxKept);
        t_pool_alive = true;
    }
    ~RunPool() {
        t_pool_alive = false;
        for (Run* run : free_) delete run;
    }
    Run* take(std::size_t n) {
        for (std::size_t i = free_.size(); i-- > 0;) {
            if (free_[i]->size() == n) {
                Run* run = free_[i];
                free_[i] = free_.back();
                free_.pop_back();
                return run;
            }
        }
        return new Run(n);
    }
    void give(Run* run) noexcept {
        if (free_.size() >= kMaxKept) {
            delete run;
            return;
        }
        run->clear();
        free_.push_back(run);  // capacity reserved: cannot throw
    }

private:
    static constexpr std::size_t kMaxKept = 32;
    std::vector<Run*> free_;
};

thread_local RunPool t_runs;

}  // namespace

void RunDeleter::operator()(Run* run) const noexcept {
    if (t_pool_alive) {
        t_runs.give(run);
    } else {
        delete run;
    }
}

RunPtr begin_run(std::size_t n, const Slot* slots) {
    Run* run = t_runs.take(n);
    run->begin(t_run, slots);
    return RunPtr(run);
}

Constraint* run_constraint(Run* run, std::size_t i) noexcept { return &run->at(i); }

namespace {

using morla_utils::Arc;

// Entries under one key before an index is tried.
constexpr std::size_t kIndexFrom = 8;

struct Index;

// The entries under one key, or under one answer of a key's index: most
// keys hold one. Further entries are in a shared list that is immutable
// once published: readers copy it under the lock and validate without it;
// writers publish a new list. A key's index takes the list's place.
struct MoreEntries : morla_utils::RefCounted {
    MoreEntries(std::vector<Arc<EntryBase>> l, std::size_t retry) noexcept
        : list(std::move(l)), retry_at(retry) {}
    explicit MoreEntries(std::unique_ptr<Index> i) noexcept;
    ~MoreEntries();
    std::vector<Arc<EntryBase>> list;
    // The size of the list at which an index is tried next.
    std::size_t retry_at = kIndexFrom;
    std::unique_ptr<Index> index;
};

// Two handles, as small as a table's slot can hold: most keys hold one entry.
struct Entries {
    Entries() noexcept = default;
    Entries(const std::vector<Arc<EntryBase>>& all, std::size_t retry_at) : first(all.front()) {
        if (all.size() > 1)
            more = morla_utils::make_arc<MoreEntries>(std::vector<Arc<EntryBase>>(all.begin() + 1, all.end()),
                                                      retry_at);
    }

    // Without an index.
    std::size_t listed() const noexcept { return first ? 1 + (more ? more->list.size() : 0) : 0; }
    const Arc<EntryBase>& at(std::size_t i) const noexcept { return i == 0 ? first : more->list[i - 1]; }
    std::size_t retry_at() const noexcept { return more ? more->retry_at : kIndexFrom; }
    // Puts `added` after the entries held.
    void add(Arc<EntryBase> added) {
        if (!first) {
            first = std::move(added);
            return;
        }
        std::vector<Arc<EntryBase>> list;
        list.reserve((more ? more->list.size() : 0) + 1);
        if (more) list.insert(list.end(), more->list.begin(), more->list.end());
        list.push_back(std::move(added));
        more = morla_utils::make_arc<MoreEntries>(std::move(list), retry_at());
    }

    // Whether it holds an entry (one in a table always does).
    explicit operator bool() const noexcept { return first || more; }

    Arc<EntryBase> first;  // none when indexed
    Arc<MoreEntries> more;
};

bool same_reads(const ReadList* a, const ReadList* b) {
    if (a == b) return true;
    if (!a || !b || a->ends != b->ends || a->has_links() != b->has_links()) return false;
    const std::size_t links = a->has_links() ? a->linked->links.size() : 0;
    if (links != 0 && b->linked->links.size() != links) return false;
    for (std::size_t i = 0; i < links; ++i) {
        const ReadLink& x = a->linked->links[i];
        const ReadLink& y = b->linked->links[i];
        if (x.list != y.list || x.slot != y.slot || x.of_slot != y.of_slot) return false;
    }
    for (std::size_t i = 0; i < a->records.size(); ++i) {
        const ReadRecord& x = a->records[i];
        const ReadRecord& y = b->records[i];
        if (x.call_hash != y.call_hash || x.answer != y.answer) return false;
    }
    return true;
}

bool same_records(const EntryBase& a, const EntryBase& b) {
    return a.muts().size() == b.muts().size() && same_reads(a.read_list.get(), b.read_list.get());
}

// A read as a question, the same whatever its answer.
struct Question {
    Hash128 call_hash;
    std::uint32_t slot;
    friend bool operator==(const Question&, const Question&) = default;
};
struct QuestionHash {
    std::size_t operator()(const Question& q) const noexcept {
        return static_cast<std::size_t>(q.call_hash.lo ^ q.slot);
    }
};

// A read asked of one tracked argument, as the question of an index.
struct Asked {
    ReadRecord read;  // its answer unused
    std::uint32_t slot;
};

// The answer an entry recorded to a question, if it asked it.
std::optional<Hash128> answer_to(const EntryBase& e, const Asked& question) noexcept {
    if (!e.read_list) return std::nullopt;
    for (const ReadRecord& r : e.read_list->of_slot(question.slot)) {
        if (r.call_hash == question.read.call_hash) return r.answer;
    }
    return std::nullopt;
}

// Calls `f(read, slot)` for each of the entry's reads, slot by slot.
template <class F>
void for_each_read(const EntryBase& e, F&& f) {
    if (!e.read_list) return;
    e.read_list->each_slot([&](std::uint32_t s, std::span<const ReadRecord> reads) {
        for (const ReadRecord& r : reads) f(r, s);
        return true;
    });
}

// A key's entries by their answer to one question they asked. A closure
// shown at each of many places keeps an entry per place under one key,
// each asking where it is: checked one by one, n look-ups among them cost
// n² checks (each of which may ask its own place's questions before it
// fails). A look-up asks the question once and checks only the entries
// that answered it alike, and those that never asked it. Guarded by the
// shard's lock, unlike a list of entries: look-ups copy out what they
// check.
struct Index {
    explicit Index(const Asked& q) : question(q) {}

    // Puts `e` with those that answered alike, or in the rest; the list it
    // joined is returned (none: the rest).
    const Entries* add(Arc<EntryBase> e) {
        ++size;
        const std::optional<Hash128> answer = answer_to(*e, question);
        if (!answer) {
            rest.push_back(std::move(e));
            return nullptr;
        }
        if (Entries* alike = by_answer.find(*answer)) {
            alike->add(std::move(e));
            return alike;
        }
        Entries one;
        one.add(std::move(e));
        return by_answer.try_emplace(*answer, std::move(one)).first;
    }

    // The most entries the question does not tell apart.
    std::size_t crowd() const {
        std::size_t most = rest.size();
        by_answer.for_each(
            [&](const Hash128&, const Entries& alike) { most = std::max(most, alike.listed()); });
        return most;
    }

    template <class F>
    void for_each(F&& f) const {
        by_answer.for_each([&](const Hash128&, const Entries& alike) {
            for (std::size_t i = 0; i < alike.listed(); ++i) f(alike.at(i));
        });
        for (const Arc<EntryBase>& e : rest) f(e);
    }

    Asked question;
    morla_utils::HashTable<Entries> by_answer;
    std::vector<Arc<EntryBase>> rest;  // the entries that did not ask it
    std::size_t size = 0;
    // The size of a crowd (the rest, or entries that answered alike) at
    // which the entries are indexed again.
    std::size_t retry_at = kIndexFrom;
};

MoreEntries::MoreEntries(std::unique_ptr<Index> i) noexcept : index(std::move(i)) {}
MoreEntries::~MoreEntries() = default;

// The most entries that the question of an index is chosen from.
constexpr std::size_t kQuestionSample = 16;

// Of the first entry's questions, the one that the entries of `sample`
// answered in the most ways (of those, the one the most of them asked).
// None when every question has one answer.
std::optional<Asked> telling_question(const std::vector<Arc<EntryBase>>& sample) {
    if (sample.size() < 2) return std::nullopt;
    std::vector<std::unordered_map<Question, Hash128, QuestionHash>> others(sample.size() - 1);
    for (std::size_t j = 1; j < sample.size(); ++j) {
        for_each_read(*sample[j], [&](const ReadRecord& r, std::uint32_t slot) {
            others[j - 1].emplace(Question{r.call_hash, slot}, r.answer);
        });
    }
    const ReadRecord* best = nullptr;
    std::uint32_t best_slot = 0;
    std::size_t best_ways = 1;
    std::size_t best_askers = 0;
    std::vector<Hash128> ways;
    for_each_read(*sample.front(), [&](const ReadRecord& r, std::uint32_t slot) {
        ways.assign(1, r.answer);
        std::size_t askers = 1;
        for (const auto& answers : others) {
            const auto it = answers.find(Question{r.call_hash, slot});
            if (it == answers.end()) continue;
            ++askers;
            if (std::find(ways.begin(), ways.end(), it->second) == ways.end()) ways.push_back(it->second);
        }
        if (ways.size() > best_ways || (best && ways.size() == best_ways && askers > best_askers)) {
            best = &r;
            best_slot = slot;
            best_ways = ways.size();
            best_askers = askers;
        }
    });
    if (!best) return std::nullopt;
    return Asked{*best, best_slot};
}

// What a change to a bucket replaces, released after the shard's lock.
struct Replaced {
    Arc<MoreEntries> more;
};

// The entries under one key: a list while they are few or no question
// tells them apart, else an index.
struct Bucket : Entries {
    Bucket() noexcept = default;
    explicit Bucket(Entries e) noexcept : Entries(std::move(e)) {}

    // The index, if the entries have one.
    Index* index() const noexcept { return !first && more ? more->index.get() : nullptr; }
    std::size_t size() const noexcept {
        const Index* i = index();
        return i ? i->size : listed();
    }

    template <class F>
    void for_each(F&& f) const {
        if (const Index* i = index()) {
            i->for_each(f);
        } else {
            for (std::size_t k = 0; k < listed(); ++k) f(at(k));
        }
    }

    // The entry held with the same records as `e`, if any. Entries with
    // the same records asked the index's question alike, or neither did.
    const Arc<EntryBase>* find_same(const EntryBase& e) {
        Index* i = index();
        if (!i) {
            for (std::size_t k = 0; k < listed(); ++k) {
                if (same_records(*at(k), e)) return &at(k);
            }
            return nullptr;
        }
        if (const std::optional<Hash128> answer = answer_to(e, i->question)) {
            const Entries* alike = i->by_answer.find(*answer);
            for (std::size_t k = 0; alike && k < alike->listed(); ++k) {
                if (same_records(*alike->at(k), e)) return &alike->at(k);
            }
            return nullptr;
        }
        for (const Arc<EntryBase>& r : i->rest) {
            if (same_records(*r, e)) return &r;
        }
        return nullptr;
    }

    // Puts `added` among the entries. Once the list is long, or the entries
    // that the index's question does not tell apart (that answered it alike,
    // or did not ask it) are most of them, the entries are indexed by the
    // question that tells those apart; the sizes at which that is tried
    // double, so that each entry costs the same.
    void add_entry(Arc<EntryBase> added, Replaced& replaced) {
        Index* i = index();
        if (!i) {
            replaced.more = more;
            add(std::move(added));
            if (listed() >= retry_at()) {
                std::vector<Arc<EntryBase>> all;
                all.reserve(listed());
                for_each([&](const Arc<EntryBase>& e) { all.push_back(e); });
                reindex(all, all, replaced);
            }
            return;
        }
        const Entries* joined = i->add(std::move(added));
        const std::size_t crowd = joined ? joined->listed() : i->rest.size();
        if (crowd < i->retry_at || 2 * crowd <= i->size) return;
        std::vector<Arc<EntryBase>> together;
        together.reserve(crowd);
        if (joined) {
            for (std::size_t k = 0; k < crowd; ++k) together.push_back(joined->at(k));
        } else {
            together = i->rest;
        }
        std::vector<Arc<EntryBase>> all;
        all.reserve(i->size);
        for_each([&](const Arc<EntryBase>& e) { all.push_back(e); });
        reindex(all, together, replaced);
    }

    // The bucket of the entries of this one that `kept` holds, indexed by
    // the same question while they are many.
    Bucket remade(const std::vector<Arc<EntryBase>>& kept) const {
        const Index* i = index();
        if (i && kept.size() >= kIndexFrom) {
            auto made = std::make_unique<Index>(i->question);
            for (const Arc<EntryBase>& e : kept) made->add(e);
            made->retry_at = i->retry_at;
            Bucket b;
            b.more = morla_utils::make_arc<MoreEntries>(std::move(made));
            return b;
        }
        return Bucket(Entries(kept, i ? kIndexFrom : retry_at()));
    }

private:
    // `all` indexed afresh by the question that tells `together` apart, if
    // one does.
    void reindex(const std::vector<Arc<EntryBase>>& all, const std::vector<Arc<EntryBase>>& together,
                 Replaced& replaced) {
        const std::vector<Arc<EntryBase>> sample(
            together.begin(), together.begin() + std::min(together.size(), kQuestionSample));
        std::optional<Asked> question = telling_question(sample);
        if (!question) {
            // Tried again at twice the size (read by writers only, under
            // the lock).
            if (Index* i = index()) {
                i->retry_at = 2 * together.size();
            } else {
                more->retry_at = 2 * all.size();
            }
            return;
        }
        auto made = std::make_unique<Index>(*question);
        for (const Arc<EntryBase>& e : all) made->add(e);
        made->retry_at = std::max(kIndexFrom, 2 * made->crowd());
        if (!replaced.more) replaced.more = std::move(more);
        first = nullptr;
        more = morla_utils::make_arc<MoreEntries>(std::move(made));
    }
};

// Answers already replayed during one lookup. Entries under one key often
// share their first questions (the same context asked for its location,
// say); the caller's values answer each question the same way every time.
// A few answers are searched in order; past that they are looked up by
// hash, since an entry of a whole document asks thousands of questions.
class Answers {
public:
    Hash128 get(const ReadRecord& r, std::uint32_t slot, const void* value) {
        const Question q{r.call_hash, slot};
        if (index_.empty()) {
            for (const Known& k : known_) {
                if (k.question == q) return k.answer;
            }
        } else if (auto it = index_.find(q); it != index_.end()) {
            return it->second;
        }
        Hash128 answer = answer_of(r, value);
        if (index_.empty() && known_.size() < kLinear) {
            known_.push_back(Known{q, answer});
            return answer;
        }
        if (index_.empty()) {
            for (const Known& k : known_) index_.emplace(k.question, k.answer);
            known_.clear();
        }
        index_.emplace(q, answer);
        return answer;
    }

private:
    static constexpr std::size_t kLinear = 32;
    struct Known {
        Question question;
        Hash128 answer;
    };
    std::vector<Known> known_;
    std::unordered_map<Question, Hash128, QuestionHash> index_;
};

bool is_valid(const EntryBase& e, const Slot* slots, std::size_t n, Answers* answers) {
    const auto valid = [&](std::uint32_t s, std::span<const ReadRecord> reads) {
        if (s >= n) return false;
        const void* value = slots[s].value;
        if (value == nullptr) return false;
        for (const ReadRecord& r : reads) {
            Hash128 answer = answers != nullptr ? answers->get(r, s, value) : answer_of(r, value);
            if (answer != r.answer) return false;
        }
        return true;
    };
    if (e.read_list && !e.read_list->each_slot(valid)) return false;
    for (const MutRecord& m : e.muts()) {
        if (m.slot >= n || slots[m.slot].value == nullptr) return false;
    }
    if (!e.read_list || !e.read_list->has_links()) return true;
    const std::vector<ReadLink>& links = e.read_list->linked->links;
    for (std::uint32_t s = 0; s < kMaxTracked; ++s) {
        const LinksOf of{links, s};
        if (!(of.begin() != of.end())) continue;
        if (s >= n || slots[s].value == nullptr) return false;
        const void* value = slots[s].value;
        const auto answer = [&](const ReadRecord& r) {
            return answers != nullptr ? answers->get(r, s, value) : answer_of(r, value);
        };
        if (!links_hold(of, value, answer)) return false;
    }
    return true;
}

Arc<ReadList> shared_list(const ReadList* list) noexcept {
    list->arc_retain();
    return Arc<ReadList>::adopt(const_cast<ReadList*>(list));
}

// Many reads of the value the pass started with go by reference: a chain of
// computations, each built from the one before, then holds each read once.
constexpr std::size_t kLinkFrom = 64;

// Hands an entry's reads to the callers' recorders, so that an enclosing
// computation depends on them too.
void pass_reads_outward(const EntryBase& e, const Slot* slots, std::size_t n) {
    const ReadList* list = e.read_list.get();
    if (!list) return;
    const bool linking = t_pass != 0 && t_pass_value != nullptr;
    if (!list->has_links()) {
        list->each_slot([&](std::uint32_t s, std::span<const ReadRecord> reads) {
            Constraint* c = slots[s].recorder;
            if (c == nullptr) return true;
            if (reads.size() >= kLinkFrom && linking && slots[s].value == t_pass_value) {
                c->add_link(e.read_list, s);
            } else {
                c->add_list_reads(*list, s);
            }
            return true;
        });
        return;
    }
    // A list with links is linked whole where it may be.
    for (std::uint32_t s = 0; s < n; ++s) {
        Constraint* c = slots[s].recorder;
        if (c == nullptr) continue;
        const std::span<const ReadRecord> reads = list->of_slot(s);
        const LinksOf of{list->linked->links, s};
        if (!(of.begin() != of.end())) {
            c->add_list_reads(*list, s);
        } else if (linking && slots[s].value == t_pass_value) {
            c->add_link(e.read_list, s);
        } else {
            c->add_reads(reads.data(), reads.data() + reads.size());
            for (const ReadLink& l : list->linked->links) {
                if (l.slot == s) c->add_link(shared_list(l.list), l.of_slot);
            }
        }
    }
}

// The read lists entries hold, one per distinct list. Only entries and the
// table hold a listed list, and an entry lets go of its list here: the list
// goes with the last entry that holds it, whoever held that entry last (a
// pass's drop, a caller's `Made`, a computation's list of what it used).
class ReadLists {
public:
    // The list of `run`'s reads: one held already, or a new one.
    Arc<ReadList> intern(Run& run, std::size_t n, std::size_t count);
    // Lets go of an entry's `list`, and forgets it when only the table
    // holds it then.
    void let_go(Arc<ReadList>& list) noexcept;
    // Adds every list the table holds to `out`.
    void collect(std::unordered_set<const ReadList*>& out);

private:
    static constexpr std::size_t kShards = 16;
    struct alignas(64) Shard {
        morla_utils::SharedSpinLock mu;  // every insert takes it: a probe, rarely a list's compare
        morla_utils::HashTable<Arc<ReadList>> map;
    };
    Shard shards_[kShards];
};

ReadLists& read_lists() {
    static ReadLists* lists = new ReadLists;  // never destroyed, like the registry
    return *lists;
}

// The list of `run`'s reads, held by no table.
Arc<ReadList> list_apart(Run& run, std::size_t n, std::size_t count) {
    static std::atomic<std::uint64_t> last_serial{0};
    auto made = morla_utils::make_arc<ReadList>();
    made->serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
    made->records.reserve(count);
    for (std::size_t i = 0; i < n; ++i) {
        for (const ReadRecord& r : run.at(i).reads()) made->records.emplace_back(r);
        made->ends[i] = static_cast<std::uint32_t>(made->records.size());
        for (const Constraint::Linked& l : run.at(i).links()) {
            if (!made->linked) made->linked = std::make_unique<ReadList::Linked>();
            l.list->arc_retain();
            made->linked->links.push_back(ReadLink{l.list.get(), static_cast<std::uint32_t>(i), l.of_slot});
        }
    }
    for (std::size_t i = n; i < kMaxTracked; ++i) made->ends[i] = static_cast<std::uint32_t>(count);
    // A list of many reads may be held by reference (see `pass_reads_outward`).
    if (!made->linked && count >= kLinkFrom) made->linked = std::make_unique<ReadList::Linked>();
    return made;
}

Arc<ReadList> ReadLists::intern(Run& run, std::size_t n, std::size_t count) {
    // The records are uniform hashes already and a match is checked in
    // full: mixing them is enough to spread the lists.
    constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15ull;
    std::uint64_t a = count, b = ~std::uint64_t(count);
    for (std::size_t i = 0; i < n; ++i) {
        for (const ReadRecord& r : run.at(i).reads()) {
            a = ((a ^ r.call_hash.lo ^ i) * kMix);
            a = (a << 29) | (a >> 35);
            b = ((b ^ r.answer.lo ^ r.call_hash.hi) * kMix);
            b = (b << 31) | (b >> 33);
        }
    }
    const Hash128 digest{a, b};
    // The same reads in the same order, slot by slot.
    const auto matches = [&](const ReadList& list) {
        for (std::size_t i = 0; i < n; ++i) {
            const RecordList<ReadRecord>& reads = run.at(i).reads();
            const std::span<const ReadRecord> held = list.of_slot(i);
            if (held.size() != reads.size()) return false;
            for (std::size_t k = 0; k < reads.size(); ++k) {
                if (held[k].call_hash != reads[k].call_hash || held[k].answer != reads[k].answer)
                    return false;
            }
        }
        return true;
    };
    Shard& sh = shards_[digest.hi % kShards];
    {
        std::lock_guard lock(sh.mu);
        const Arc<ReadList>* held = sh.map.find(digest);
        if (held && (*held)->records.size() == count && matches(**held)) return *held;
    }
    Arc<ReadList> made = list_apart(run, n, count);
    made->digest = digest;
    std::lock_guard lock(sh.mu);
    // Another thread may have made it meanwhile; a colliding digest keeps
    // the one held and this list stays unshared.
    auto [held, fresh] = sh.map.try_emplace(digest, made);
    if (!fresh && (*held)->records.size() == count && matches(**held)) return *held;
    return made;
}

void ReadLists::let_go(Arc<ReadList>& list) noexcept {
    // Counts change under the shard's lock, so that of two entries going at
    // once on two threads, the second sees the first gone. A list goes (and
    // one the table does not hold is let go of) outside the lock: its
    // records' arguments may be anything.
    Arc<ReadList> gone;
    {
        Shard& sh = shards_[list->digest.hi % kShards];
        std::lock_guard lock(sh.mu);
        Arc<ReadList>* held = sh.map.find(list->digest);
        if (held && held->get() == list.get()) {
            list = nullptr;  // not the last: the table holds it
            if (held->use_count() == 1) {
                gone = std::move(*held);
                sh.map.erase(held);
            }
        }
    }
    list = nullptr;
}

void ReadLists::collect(std::unordered_set<const ReadList*>& out) {
    for (Shard& sh : shards_) {
        std::lock_guard lock(sh.mu);
        sh.map.for_each([&](const Hash128&, const Arc<ReadList>& list) { out.insert(list.get()); });
    }
}

}  // namespace

EntryBase::~EntryBase() {
    if (read_list) read_lists().let_go(read_list);
}

void release_links(std::vector<ReadLink>& links) noexcept {
    if (t_releasing != nullptr) {
        for (ReadLink& l : links)
            t_releasing->push_back(
                Arc<ReadList>::adopt(const_cast<ReadList*>(std::exchange(l.list, nullptr))));
        return;
    }
    std::vector<Arc<ReadList>> pending;
    t_releasing = &pending;
    for (ReadLink& l : links)
        pending.push_back(Arc<ReadList>::adopt(const_cast<ReadList*>(std::exchange(l.list, nullptr))));
    while (!pending.empty()) {
        Arc<ReadList> list = std::move(pending.back());
        pending.pop_back();
        read_lists().let_go(list);
    }
    t_releasing = nullptr;
}

struct CacheCore::Impl {
    // Keys are spread over shards, each behind its own reader-writer lock,
    // so that threads hitting different keys do not share one lock word.
    // The locks spin: a section is a table probe, and a thread put to sleep
    // waits far longer for its wake-up than for the section.
    static constexpr std::size_t kShards = 16;

    struct alignas(64) Shard {
        mutable morla_utils::SharedSpinLock mu;
        morla_utils::HashTable<Bucket> map;
        std::size_t entries = 0;
    };

    explicit Impl(const char* n) : name(n) {}

    Shard& shard(Hash128 key) noexcept { return shards[key.hi % kShards]; }

    // Drops the entries for which `drop(entry)` holds; it is asked of
    // each entry once. Buckets that lose entries are replaced (readers may
    // still hold the old ones); what is dropped goes to `garbage`, to be
    // released outside every lock.
    template <class F>
    void drop_if(const F& drop, std::vector<Bucket>& garbage) {
        for (Shard& sh : shards) {
            std::unique_lock lock(sh.mu);
            sh.map.retain([&](const Hash128&, Bucket& old) {
                // Most keys hold one entry: kept as it is, or gone with its bucket.
                if (!old.more) {
                    if (!drop(*old.first)) return true;
                    --sh.entries;
                    garbage.push_back(std::move(old));
                    return false;
                }
                // The list of those kept is made only once one is dropped.
                std::vector<Arc<EntryBase>> kept;
                bool dropped = false;
                std::size_t seen = 0;
                old.for_each([&](const Arc<EntryBase>& e) {
                    if (drop(*e)) {
                        if (!dropped) {
                            std::size_t k = 0;
                            old.for_each([&](const Arc<EntryBase>& before) {
                                if (k++ < seen) kept.push_back(before);
                            });
                        }
                        dropped = true;
                    } else if (dropped) {
                        kept.push_back(e);
                    }
                    ++seen;
                });
                if (!dropped) return true;
                sh.entries -= old.size() - kept.size();
                Bucket remade = kept.empty() ? Bucket() : old.remade(kept);
                garbage.push_back(std::move(old));
                if (kept.empty()) return false;
                old = std::move(remade);
                return true;
            });
        }
    }

    std::size_t size() const {
        std::size_t total = 0;
        for (const Shard& sh : shards) {
            std::shared_lock lock(sh.mu);
            total += sh.entries;
        }
        return total;
    }

    // What each lineage's last call asked for (see `CacheCore::succeed`).
    struct Lineage {
        Hash128 key;
        std::uint32_t pass = 0;  // 0: the slot is free
        bool shared = false;     // two keys in that pass
        explicit operator bool() const noexcept { return pass != 0; }
    };
    struct alignas(64) LineageShard {
        morla_utils::SharedSpinLock mu;  // a section is a probe, as in a shard of entries
        morla_utils::HashTable<Lineage> map;
    };

    // Takes the entry under `key` out when it is the bucket's only one and
    // was last used in the previous pass (and is `expected`, when given,
    // held in the caller's `copy` of the bucket, which goes too).
    void drop_previous_only(Hash128 key, const EntryBase* expected, Entries* copy) {
        Bucket gone;
        {
            Shard& sh = shard(key);
            std::unique_lock lock(sh.mu);
            Bucket* held = sh.map.find(key);
            if (!held || held->index() || held->size() != 1) return;
            const Arc<EntryBase>& only = held->first;
            if (expected ? only.get() != expected
                         : only->pass.load(std::memory_order_relaxed) != t_previous_pass)
                return;
            gone = std::move(*held);
            sh.map.erase(held);
            --sh.entries;
        }
        gone = Bucket();
        if (copy) *copy = Entries();
    }

    const char* name;
    bool keys_follow_passes = false;
    bool kept_for_next_pass = false;
    Shard shards[kShards];
    LineageShard lineages[kShards];
};

namespace {

struct Registry {
    std::mutex mu;
    std::vector<CacheCore::Impl*> caches;
};

// Never destroyed: caches of other translation units may outlive any order
// of static destruction.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

CacheCore::CacheCore(const char* name) : impl_(new Impl(name)) {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    r.caches.push_back(impl_);
}

CacheCore::~CacheCore() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mu);
        r.caches.erase(std::remove(r.caches.begin(), r.caches.end(), impl_), r.caches.end());
    }
    delete impl_;
}

namespace {

// Whether the entry read the value the passes start with: if not, a later
// pass that asks for its key finds it, and what its body used is of use
// then only to other computations that used it.
bool reads_pass_value(const EntryBase& e) noexcept {
    // Links are made of the reads of the value a pass starts with only.
    if (e.read_list && e.read_list->has_links()) return true;
    for (const ReadRecord& r : e.reads()) {
        if (r.call.type() == t_pass_type) return true;
    }
    return false;
}

}  // namespace

namespace {

// The entries of an indexed key that may answer as the caller does: those
// that gave its answer to the index's question, then those that did not
// ask it. The question is asked outside the lock (a replayed read may make
// memoised calls); should the key have been indexed again meanwhile, by
// another question, that one is asked.
std::vector<Arc<EntryBase>> indexed_candidates(CacheCore::Impl::Shard& sh, Hash128 key,
                                               std::optional<Asked> question, const Slot* slots,
                                               std::size_t n, Answers& answers) {
    std::vector<Arc<EntryBase>> out;
    const auto add = [&out](const Arc<EntryBase>& e) { out.push_back(e); };
    for (;;) {
        std::optional<Hash128> answer;
        if (question->slot < n && slots[question->slot].value != nullptr)
            answer = answers.get(question->read, question->slot, slots[question->slot].value);
        std::shared_lock lock(sh.mu);
        Bucket* held = sh.map.find(key);
        if (held == nullptr) return out;
        Index* found = held->index();
        if (!found) {
            held->for_each(add);
            return out;
        }
        Index& index = *found;
        if (index.question.slot != question->slot ||
            index.question.read.call_hash != question->read.call_hash) {
            question.emplace(index.question);
            continue;
        }
        if (const Entries* alike = answer ? index.by_answer.find(*answer) : nullptr) {
            for (std::size_t i = 0; i < alike->listed(); ++i) add(alike->at(i));
        }
        out.insert(out.end(), index.rest.begin(), index.rest.end());
        return out;
    }
}

}  // namespace

Arc<EntryBase> CacheCore::lookup(Hash128 key, const Slot* slots, std::size_t n) {
    Impl::Shard& sh = impl_->shard(key);
    Entries bucket;
    std::optional<Asked> question;
    {
        std::shared_lock lock(sh.mu);
        const Bucket* held = sh.map.find(key);
        if (held == nullptr) return nullptr;
        if (const Index* index = held->index()) {
            question.emplace(index->question);
        } else {
            bucket = *held;
        }
    }
    // Made only where several entries share it: most keys hold one.
    std::optional<Answers> answers;
    if (question) {
        answers.emplace();
        const std::vector<Arc<EntryBase>> candidates =
            indexed_candidates(sh, key, std::move(question), slots, n, *answers);
        for (const Arc<EntryBase>& e : candidates) {
            if (!is_valid(*e, slots, n, &*answers)) continue;
            adopt(*e, slots, n);
            note_use(e);
            return e;
        }
        return nullptr;
    }
    // A single entry is checked directly; several share their answers.
    Answers* shared = bucket.listed() > 1 ? &answers.emplace() : nullptr;
    for (std::size_t i = 0; i < bucket.listed(); ++i) {
        const Arc<EntryBase>& e = bucket.at(i);
        if (!is_valid(*e, slots, n, shared)) continue;
        adopt(*e, slots, n);
        note_use(e);
        // The copy's own handle goes out as it is: hot entries are hit on
        // every thread, and each change of a count takes their line.
        if (i == 0) return std::move(bucket.first);
        return e;
    }
    // The previous pass's only entry, stale for this pass: it goes before
    // the body makes its successor, so that a pass does not hold two
    // layouts of the document at once. (Of several entries, others may
    // still serve calls of this pass.)
    const Arc<EntryBase>& only = bucket.first;
    if (bucket.listed() == 1 && t_previous_pass != 0 && g_single_compile.load(std::memory_order_relaxed) &&
        only->pass.load(std::memory_order_relaxed) == t_previous_pass) {
        impl_->drop_previous_only(key, only.get(), &bucket);
    }
    return nullptr;
}

void CacheCore::succeed(Hash128 lineage, Hash128 key) {
    if (t_pass == 0 || !g_single_compile.load(std::memory_order_relaxed)) return;
    std::optional<Hash128> gone;
    {
        Impl::LineageShard& sh = impl_->lineages[lineage.hi % Impl::kShards];
        std::lock_guard lock(sh.mu);
        auto [l, fresh] = sh.map.try_emplace(lineage, Impl::Lineage{key, t_pass, false});
        if (fresh) return;
        if (l->pass != t_pass) {
            if (l->pass == t_previous_pass && !l->shared && !(l->key == key)) gone = l->key;
            *l = Impl::Lineage{key, t_pass, false};
        } else if (!(l->key == key)) {
            l->shared = true;
        }
    }
    if (gone) impl_->drop_previous_only(*gone, nullptr, nullptr);
}

void CacheCore::drop_previous_pass() {
    const std::uint32_t previous = t_previous_pass;
    if (t_pass == 0 || previous == 0 || !g_single_compile.load(std::memory_order_relaxed)) return;
    const auto spent = [previous](const EntryBase& e) {
        return e.pass.load(std::memory_order_relaxed) == previous;
    };
    std::vector<Bucket> garbage;
    impl_->drop_if(spent, garbage);
}

namespace {

// Entries let go of by a link while another's are: chains go one entry at
// a time, not one stack frame per link.
thread_local std::vector<Arc<EntryBase>>* t_releasing_entries = nullptr;

void release_entry(Arc<EntryBase>& entry) noexcept {
    if (t_releasing_entries != nullptr) {
        t_releasing_entries->push_back(std::move(entry));
        return;
    }
    std::vector<Arc<EntryBase>> pending;
    t_releasing_entries = &pending;
    pending.push_back(std::move(entry));
    while (!pending.empty()) {
        Arc<EntryBase> e = std::move(pending.back());
        pending.pop_back();
    }
    t_releasing_entries = nullptr;
}

// The mutations of another entry as one record: all of one slot and each
// needed once, they are replayed in its place, and not again into a
// recorder that holds the link already (its value has them all).
struct LinkedMuts {
    explicit LinkedMuts(Arc<EntryBase> e) noexcept : entry(std::move(e)) {}
    LinkedMuts(const LinkedMuts&) noexcept = default;
    LinkedMuts& operator=(const LinkedMuts&) = delete;
    ~LinkedMuts() {
        if (entry) release_entry(entry);
    }
    Arc<EntryBase> entry;
};
using LinkArgs = std::tuple<LinkedMuts>;
static_assert(kArgsInline<LinkArgs>);

const void* linked_key(const void* args) noexcept { return std::get<0>(args_of<LinkArgs>(args)).entry.get(); }

constexpr CallOps kLinkedMuts{nullptr,    nullptr, nullptr, &inline_copy<LinkArgs>, &inline_destroy<LinkArgs>,
                              &linked_key};

bool is_link(const Call& c) noexcept { return c.ops() == &kLinkedMuts; }

// The slot of an entry's mutations when they may go as one link: of one
// slot, each needed once, and many or linking others.
std::optional<std::uint32_t> linkable_muts(const EntryBase& e) noexcept {
    const std::span<const MutRecord> muts = e.muts();
    if (muts.empty()) return std::nullopt;
    if (muts.size() < kLinkFrom &&
        std::none_of(muts.begin(), muts.end(), [](const MutRecord& m) { return is_link(m.call); }))
        return std::nullopt;
    for (const MutRecord& m : muts) {
        if (m.slot != muts.front().slot || m.call.once_key() == nullptr) return std::nullopt;
    }
    return muts.front().slot;
}

Call link_to(const EntryBase& e) {
    e.arc_retain();
    return Call(&kLinkedMuts, LinkArgs(LinkedMuts(Arc<EntryBase>::adopt(const_cast<EntryBase*>(&e)))));
}

// Whether `value` has the mutations of the link to `linked` already: the
// recorder, or that of a body this thread runs within, holds the link as
// one of its value's (a value given to a body changes only through its
// handles while the body runs).
bool linked_already(const void* linked, const void* value, Constraint* recorder) {
    if (recorder != nullptr && recorder->has_once(&kLinkedMuts, linked)) return true;
    for (Run* run = t_run; run != nullptr; run = run->parent()) {
        for (std::size_t i = 0; i < run->size(); ++i) {
            if (run->value(i) == value && &run->at(i) != recorder &&
                run->at(i).has_once(&kLinkedMuts, linked))
                return true;
        }
    }
    return false;
}

// The links one replay has applied, by value.
using Applied = std::set<std::pair<const void*, const void*>>;

// Applies the mutations `linked` stands for to `value`, but those of links
// that it has already.
void apply_linked(const EntryBase& linked, void* value, Constraint* recorder, Applied& applied) {
    if (!applied.emplace(value, &linked).second || linked_already(&linked, value, recorder)) return;
    struct Open {
        std::span<const MutRecord> muts;
        std::size_t next;
    };
    std::vector<Open> open{Open{linked.muts(), 0}};
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.muts.size()) {
            open.pop_back();
            continue;
        }
        const MutRecord& m = top.muts[top.next++];
        if (!is_link(m.call)) {
            m.call.apply(value);
            continue;
        }
        const void* inner = m.call.once_key();
        if (!applied.emplace(value, inner).second || linked_already(inner, value, recorder)) continue;
        open.push_back(Open{static_cast<const EntryBase*>(inner)->muts(), 0});
    }
}

// Hands an entry's mutations to the slots' recorders, applying them to the
// slots' values first when `apply` (a hit; a computed entry applied them as
// it ran).
void pass_muts_outward(const EntryBase& e, const Slot* slots, bool apply) {
    const std::span<const MutRecord> muts = e.muts();
    if (muts.empty()) return;
    Applied applied;
    if (const std::optional<std::uint32_t> slot = linkable_muts(e); slot && slots[*slot].recorder) {
        const Slot& s = slots[*slot];
        if (apply) apply_linked(e, s.value, s.recorder, applied);
        s.recorder->add_mut(link_to(e));
        return;
    }
    for (const MutRecord& m : muts) {
        const Slot& s = slots[m.slot];
        if (apply) {
            if (is_link(m.call)) {
                apply_linked(*static_cast<const EntryBase*>(m.call.once_key()), s.value, s.recorder, applied);
            } else {
                m.call.apply(s.value);
            }
        }
        if (s.recorder != nullptr) s.recorder->add_mut(m.call);
    }
}

}  // namespace

void CacheCore::adopt(const EntryBase& e, const Slot* slots, std::size_t n) {
    pass_reads_outward(e, slots, n);
    pass_muts_outward(e, slots, true);
}

namespace {

// Gives the entry the records of `run` (its reads shared with other
// entries' when `shared`) and passes them to the slots' recorders.
void take_records(EntryBase& e, Run& run, const Slot* slots, std::size_t n, bool shared) {
    std::size_t reads = 0;
    std::size_t muts = 0;
    bool links = false;
    for (std::size_t i = 0; i < n; ++i) {
        reads += run.at(i).reads().size();
        muts += run.at(i).muts().size();
        links = links || !run.at(i).links().empty();
    }
    if (links) {
        e.read_list = list_apart(run, n, reads);
    } else if (reads != 0) {
        e.read_list = shared ? read_lists().intern(run, n, reads) : list_apart(run, n, reads);
    }
    if (muts != 0 || !run.children().empty()) {
        e.records = std::make_unique<EntryRecords>();
        e.records->muts.reserve(muts);
        e.records->children.assign(run.children().begin(), run.children().end());
        for (std::size_t i = 0; i < n; ++i) {
            auto slot = static_cast<std::uint32_t>(i);
            for (const Call& c : run.at(i).muts()) e.records->muts.emplace_back(c, slot);
        }
    }

    // The computation's records belong to the enclosing computations as well.
    pass_reads_outward(e, slots, n);
    pass_muts_outward(e, slots, false);
}

}  // namespace

void CacheCore::hand(EntryBase& entry, RunPtr run, const Slot* slots, std::size_t n) {
    take_records(entry, *run, slots, n, false);
    // What the body used is wanted by this pass, as if asked outside it.
    if (!covering_passes()) return;
    for (const Arc<EntryBase>& u : run->used()) u->needed.store(t_pass, std::memory_order_relaxed);
}

void CacheCore::insert(Hash128 key, Arc<EntryBase> entry, RunPtr run, const Slot* slots, std::size_t n) {
    EntryBase& e = *entry;
    take_records(e, *run, slots, n, true);

    // What a further entry replaces is released after the lock.
    Replaced replaced;
    Arc<EntryBase> kept = entry;
    {
        Impl::Shard& sh = impl_->shard(key);
        std::unique_lock lock(sh.mu);
        Bucket* slot = sh.map.find(key);
        if (slot == nullptr) {
            Bucket made;
            made.add(std::move(entry));
            sh.map.try_emplace(key, std::move(made));
            ++sh.entries;
        } else if (const Arc<EntryBase>* same = slot->find_same(e)) {
            // Another thread computed the same entry meanwhile.
            kept = *same;
        } else {
            slot->add_entry(std::move(entry), replaced);
            ++sh.entries;
        }
    }
    note_use(kept);
    if (!covering_passes()) return;
    // Made by this pass, it is wanted as if asked outside any call (see
    // `Memo::kept_for_next_pass`); found again, it is used as any entry is.
    if (impl_->kept_for_next_pass) kept->needed.store(t_pass, std::memory_order_relaxed);
    const std::vector<Arc<EntryBase>>& used = run->used();
    if (!reads_pass_value(*kept) && !impl_->keys_follow_passes) {
        for (const Arc<EntryBase>& u : used) u->covered.store(true, std::memory_order_relaxed);
    } else {
        for (const Arc<EntryBase>& u : used) u->needed.store(t_pass, std::memory_order_relaxed);
    }
}

void CacheCore::discard(RunPtr run, const Slot* slots, std::size_t n) {
    // What the body used and made serves the enclosing one now.
    if (t_run != nullptr) {
        t_run->add_children(run->take_children());
        t_run->add_used(run->take_used());
    }
    for (std::size_t i = 0; i < n; ++i) {
        Constraint* outer = slots[i].recorder;
        if (outer == nullptr) continue;
        outer->add_reads(run->at(i).reads());
        for (const Constraint::Linked& l : run->at(i).links()) outer->add_link(l.list, l.of_slot);
        for (const Call& c : run->at(i).muts()) outer->add_mut(c);
    }
}

std::size_t CacheCore::size() const { return impl_->size(); }

const char* CacheCore::name() const noexcept { return impl_->name; }

void CacheCore::set_keys_follow_passes() noexcept { impl_->keys_follow_passes = true; }

void CacheCore::set_kept_for_next_pass() noexcept { impl_->kept_for_next_pass = true; }

}  // namespace detail

namespace detail {
namespace {

template <class F>
void drop_everywhere(const F& drop) {
    std::vector<Bucket> garbage;
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    for (CacheCore::Impl* impl : r.caches) impl->drop_if(drop, garbage);
}

}  // namespace
}  // namespace detail

namespace {
std::atomic<std::uint64_t> g_times_emptied{0};
}  // namespace

std::uint64_t times_emptied() noexcept { return g_times_emptied.load(std::memory_order_acquire); }

void evict(std::size_t max_age) {
    auto limit = static_cast<std::uint32_t>(
        std::min<std::size_t>(max_age, std::numeric_limits<std::uint32_t>::max() - 1));
    detail::drop_everywhere(
        [limit](detail::EntryBase& e) { return e.age.fetch_add(1, std::memory_order_relaxed) + 1 > limit; });
    if (max_age == 0) g_times_emptied.fetch_add(1, std::memory_order_acq_rel);
}

Passes::Passes() noexcept
    : saved_(t_pass),
      saved_previous_(t_previous_pass),
      saved_type_(t_pass_type),
      saved_value_(t_pass_value) {}

Passes::~Passes() {
    t_pass = saved_;
    t_previous_pass = saved_previous_;
    t_pass_type = saved_type_;
    t_pass_value = saved_value_;
}

void Passes::begin() {
    previous_ = current_;
    current_ = g_last_pass.fetch_add(1, std::memory_order_relaxed) + 1;
    if (current_ == 0) current_ = g_last_pass.fetch_add(1, std::memory_order_relaxed) + 1;  // wrapped
    t_pass = current_;
    t_previous_pass = previous_;
    t_pass_value = nullptr;
}

namespace {

// Drops the entries last used in `stale`, in single-compile mode.
void drop_pass(std::uint32_t stale) {
    if (stale == 0 || !g_single_compile.load(std::memory_order_relaxed)) return;
    detail::drop_everywhere(
        [stale](const detail::EntryBase& e) { return e.pass.load(std::memory_order_relaxed) == stale; });
}

}  // namespace

void Passes::end() { drop_pass(previous_); }

void drop_spent_entries() {
    if (!g_single_compile.load(std::memory_order_relaxed)) return;
    const std::uint32_t previous = t_previous_pass;
    const std::uint32_t current = t_pass;
    detail::drop_everywhere([previous, current](const detail::EntryBase& e) {
        const std::uint32_t pass = e.pass.load(std::memory_order_relaxed);
        if (previous != 0 && pass == previous) return true;
        return pass == current && e.covered.load(std::memory_order_relaxed) &&
               e.needed.load(std::memory_order_relaxed) != current;
    });
}

namespace detail {

void set_pass_type(const void* type, const void* value) noexcept {
    t_pass_type = type;
    t_pass_value = value;
}

void drop_stale(std::uint32_t pass, const void* type, const void* value) {
    if (!g_single_compile.load(std::memory_order_relaxed)) return;
    // The candidates are gathered under the locks and judged outside them:
    // a replayed read may itself make memoised calls.
    std::vector<Arc<EntryBase>> candidates;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mu);
        for (const CacheCore::Impl* impl : r.caches) {
            for (const auto& sh : impl->shards) {
                std::shared_lock shard_lock(sh.mu);
                sh.map.for_each([&](const Hash128&, const Bucket& bucket) {
                    bucket.for_each([&](const Arc<EntryBase>& e) {
                        if (e->pass.load(std::memory_order_relaxed) != pass) return;
                        for (const ReadRecord& rec : e->reads()) {
                            if (rec.call.type() == type) {
                                candidates.push_back(e);
                                break;
                            }
                        }
                    });
                });
            }
        }
    }
    if (candidates.empty()) return;
    // Entries share most of their questions (a page's number, a counter).
    std::unordered_map<Hash128, Hash128> answers;
    std::unordered_set<const EntryBase*> stale;
    for (const Arc<EntryBase>& e : candidates) {
        for (const ReadRecord& rec : e->reads()) {
            if (rec.call.type() != type) continue;
            auto [it, fresh] = answers.try_emplace(rec.call_hash);
            if (fresh) it->second = answer_of(rec, value);
            if (it->second != rec.answer) {
                stale.insert(e.get());
                break;
            }
        }
    }
    if (stale.empty()) return;
    drop_everywhere([&stale](const EntryBase& e) { return stale.count(&e) != 0; });
}

}  // namespace detail

ThreadContext thread_context() noexcept {
    return ThreadContext{t_run, t_pass, t_previous_pass, t_pass_type, t_pass_value};
}

ContextScope::ContextScope(const ThreadContext& context) noexcept : saved_{thread_context()} {
    t_run = context.run;
    t_pass = context.pass;
    t_previous_pass = context.previous_pass;
    t_pass_type = context.pass_type;
    t_pass_value = context.pass_value;
}

ContextScope::~ContextScope() {
    t_run = saved_.run;
    t_pass = saved_.pass;
    t_previous_pass = saved_.previous_pass;
    t_pass_type = saved_.pass_type;
    t_pass_value = saved_.pass_value;
}

std::size_t total_entries() {
    detail::Registry& r = detail::registry();
    std::lock_guard lock(r.mu);
    std::size_t total = 0;
    for (const detail::CacheCore::Impl* impl : r.caches) total += impl->size();
    return total;
}

namespace {

// Calls `f` with every entry of every cache, under the caches' locks.
template <class F>
void for_each_entry(F&& f) {
    detail::Registry& r = detail::registry();
    std::lock_guard lock(r.mu);
    for (const detail::CacheCore::Impl* impl : r.caches) {
        for (const auto& sh : impl->shards) {
            std::shared_lock shard_lock(sh.mu);
            sh.map.for_each([&](const Hash128&, const detail::Bucket& bucket) { bucket.for_each(f); });
        }
    }
}

}  // namespace

std::size_t total_read_lists() {
    std::unordered_set<const detail::ReadList*> lists;
    detail::Registry& r = detail::registry();
    for_each_entry([&](const morla_utils::Arc<detail::EntryBase>& e) {
        if (const detail::ReadList* list = e->read_list.get()) lists.insert(list);
    });
    std::lock_guard lock(r.mu);
    detail::read_lists().collect(lists);
    return lists.size();
}

std::size_t total_reads() {
    // Held while they are counted: what they link stays with them.
    std::vector<morla_utils::Arc<detail::ReadList>> held;
    for_each_entry([&](const morla_utils::Arc<detail::EntryBase>& e) {
        if (e->read_list) held.push_back(e->read_list);
    });
    std::vector<const detail::ReadList*> todo;
    for (const auto& list : held) todo.push_back(list.get());
    std::unordered_set<const detail::ReadList*> seen;
    std::size_t total = 0;
    while (!todo.empty()) {
        const detail::ReadList* list = todo.back();
        todo.pop_back();
        if (!seen.insert(list).second) continue;
        total += list->records.size();
        if (list->has_links()) {
            for (const detail::ReadLink& l : list->linked->links) todo.push_back(l.list);
        }
    }
    for (auto& list : held) detail::read_lists().let_go(list);
    return total;
}

std::string key_digest() {
    std::vector<std::pair<std::string, std::vector<Hash128>>> caches;
    {
        detail::Registry& r = detail::registry();
        std::lock_guard lock(r.mu);
        for (const detail::CacheCore::Impl* impl : r.caches) {
            std::vector<Hash128> keys;
            for (const auto& sh : impl->shards) {
                std::shared_lock shard_lock(sh.mu);
                sh.map.for_each([&](const Hash128& key, const detail::Bucket&) { keys.push_back(key); });
            }
            if (!keys.empty()) caches.emplace_back(impl->name, std::move(keys));
        }
    }
    std::sort(caches.begin(), caches.end());
    std::string out;
    for (auto& entry : caches) {
        const std::string_view name = entry.first;
        std::vector<Hash128>& keys = entry.second;
        std::sort(keys.begin(), keys.end());
        const Hash128 h = morla_utils::hash128_with([&](morla_utils::Hasher& hasher) {
            for (const Hash128& k : keys) hasher.write_hash(k);
        });
        char line[64];
        std::snprintf(line, sizeof line, " %zu %016llx%016llx\n", keys.size(),
                      static_cast<unsigned long long>(h.hi), static_cast<unsigned long long>(h.lo));
        out += name;
        out += line;
    }
    return out;
}

}  // namespace platform_memo
