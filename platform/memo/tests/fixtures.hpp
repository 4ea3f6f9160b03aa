#pragma once
// Small tracked types standing in for the engine's: a read-only store (like
// the World or the introspector) and a log (like the sink).
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "platform_memo/memo.hpp"

namespace memo_test {

struct Store {
    std::vector<int> values;
    mutable std::atomic<int> reads{0};

    explicit Store(std::vector<int> v) : values(std::move(v)) {}

    int get(std::size_t i) const {
        reads.fetch_add(1, std::memory_order_relaxed);
        return values.at(i);
    }
    std::size_t len() const noexcept { return values.size(); }
    // Another read without arguments.
    std::size_t half() const noexcept { return values.size() / 2; }
    // Arguments that do not fit a record's own buffer.
    int sum_of(const std::vector<std::size_t>& indices) const {
        int s = 0;
        for (std::size_t i : indices) s += get(i);
        return s;
    }
};

// A read declared as a free function.
inline bool contains(const Store& s, int value) {
    for (int v : s.values) {
        if (v == value) return true;
    }
    return false;
}

// Hashes only whether the answer is even: reuse then survives any change
// that keeps the parity.
inline void hash_parity(platform_memo::Hasher& h, const int& v) { h.write_bool(v % 2 == 0); }
// The same, giving the hash itself as a hash kept from an earlier answer
// would be.
inline platform_memo::Hash128 parity_hash(const int& v) {
    platform_memo::Hasher h;
    hash_parity(h, v);
    return h.finish128();
}

// Counts the answers it hashes.
inline std::atomic<int> g_answers_hashed{0};
inline platform_memo::Hash128 counted_hash(const int& v) {
    g_answers_hashed.fetch_add(1, std::memory_order_relaxed);
    return platform_memo::hash_of(v);
}

class TrackedStore : public platform_memo::Tracked<Store> {
public:
    using Tracked::Tracked;
    int get(std::size_t i) const { return call<&Store::get>(i); }
    std::size_t len() const { return call<&Store::len>(); }
    int sum_of(std::vector<std::size_t> indices) const { return call<&Store::sum_of>(std::move(indices)); }
    bool contains(int value) const { return call<&memo_test::contains>(value); }
    int get_parity(std::size_t i) const { return call<&Store::get, &hash_parity>(i); }
    int get_parity_hash(std::size_t i) const { return call<&Store::get, &parity_hash>(i); }
    int get_counted(std::size_t i) const { return call<&Store::get, &counted_hash>(i); }
};

// A shared object a log notes (like a read's record in the sink): noting
// it again tells the log's readers nothing new.
struct Noted : morla_utils::RefCounted {};

struct Log {
    std::vector<std::string> lines;
    std::vector<const Noted*> noted;
    void push(std::string line) { lines.push_back(std::move(line)); }
    void push_pair(int a, int b) { lines.push_back(std::to_string(a) + ":" + std::to_string(b)); }
    void note(morla_utils::Arc<Noted> n) { noted.push_back(n.get()); }
};

class TrackedLog : public platform_memo::TrackedMut<Log> {
public:
    using TrackedMut::TrackedMut;
    void push(std::string line) const { mutate<&Log::push>(std::move(line)); }
    void push_pair(int a, int b) const { mutate<&Log::push_pair>(a, b); }
    void note(morla_utils::Arc<Noted> n) const { mutate_once<&Log::note>(std::move(n)); }
};

}  // namespace memo_test
