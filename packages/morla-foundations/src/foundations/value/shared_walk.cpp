// The memory of shared buffers for the outermost walk on a thread.
#include "shared_walk.hpp"

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace morla_library::foundations {

namespace shared_walk {

namespace {

// Stores what hash_once and equal_once have learned during one outermost walk. Lookups only read
// the memo, so a walk that remembers nothing allocates nothing; the two remember functions create
// it through SharedWalkAccess::make. Each new entry also stores its holder values, and end_walk
// drops entries and holders together, so a remembered address cannot outlive the buffer it stands
// for.
struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const noexcept {
        const std::size_t a = std::hash<const void*>{}(p.first);
        return a ^ (std::hash<const void*>{}(p.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

struct Memo {
    std::unordered_map<const void*, morla_utils::Hash128> hashes[2];
    std::unordered_set<std::pair<const void*, const void*>, PairHash> equal;
    std::vector<Value> held;  // keeps every remembered buffer alive
};

}  // namespace

}  // namespace shared_walk

// The thread's memo, made on first use within a walk and dropped when the
// outermost guard ends.
struct SharedWalkAccess {
    static shared_walk::Memo* get() noexcept {
        return static_cast<shared_walk::Memo*>(NestingGuard::walk_memo_);
    }
    static shared_walk::Memo& make() {
        if (!NestingGuard::walk_memo_) NestingGuard::walk_memo_ = new shared_walk::Memo;
        return *get();
    }
};

void NestingGuard::end_walk() noexcept {
    delete SharedWalkAccess::get();
    walk_memo_ = nullptr;
    shared_seen_ = 0;
}

namespace shared_walk {

const morla_utils::Hash128* known_hash(HashKind kind, const void* buffer) noexcept {
    const Memo* memo = SharedWalkAccess::get();
    if (!memo) return nullptr;
    const auto& hashes = memo->hashes[static_cast<int>(kind)];
    const auto it = hashes.find(buffer);
    // Points into the map. Later inserts leave it valid, since unordered_map never moves its
    // elements, but end_walk frees it.
    return it == hashes.end() ? nullptr : &it->second;
}

void remember_hash(HashKind kind, const void* buffer, const Value& holder, morla_utils::Hash128 hash) {
    Memo& memo = SharedWalkAccess::make();
    // Only a new entry adds a holder; a buffer already present was held when first remembered.
    if (memo.hashes[static_cast<int>(kind)].emplace(buffer, hash).second) memo.held.push_back(holder);
}

bool known_equal(const void* a, const void* b) noexcept {
    const Memo* memo = SharedWalkAccess::get();
    // Order counts: after remember_equal(a, b), asking for (b, a) misses and that pair is compared
    // again.
    return memo && memo->equal.contains({a, b});
}

void remember_equal(const void* a, const void* b, const Value& a_holder, const Value& b_holder) {
    Memo& memo = SharedWalkAccess::make();
    if (!memo.equal.emplace(a, b).second) return;
    memo.held.push_back(a_holder);
    memo.held.push_back(b_holder);
}

}  // namespace shared_walk

}  // namespace morla_library::foundations
