#pragma once
// A byte-budgeted cache behind its own lock: the least recently used entry
// leaves first when the budget would be passed. Values are shared, so a
// holder keeps its bytes after an eviction.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvex_engine {

template <class K, class V, class Hash>
class BudgetCache {
public:
    explicit BudgetCache(std::uint64_t budget) : budget_(budget) {}

    // The value, its use refreshed.
    std::optional<V> get(const K& key) {
        std::lock_guard lock(mutex_);
        ++tick_;
        const auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        order_.erase(it->second.use);
        it->second.use = tick_;
        order_.emplace(tick_, key);
        return it->second.value;
    }

    // Replaces an entry of the same key; a value larger than the whole
    // budget is not kept.
    void store(const K& key, V value, std::uint64_t size) {
        std::lock_guard lock(mutex_);
        if (const auto it = entries_.find(key); it != entries_.end()) drop(it);
        if (size > budget_) return;
        while (total_ + size > budget_ && !order_.empty()) drop(entries_.find(order_.begin()->second));
        ++tick_;
        total_ += size;
        order_.emplace(tick_, key);
        entries_.emplace(key, Entry{std::move(value), tick_, size});
    }

    template <class Pred>
    void remove_if(Pred pred) {
        std::lock_guard lock(mutex_);
        std::vector<K> gone;
        for (const auto& [key, entry] : entries_)
            if (pred(key)) gone.push_back(key);
        for (const K& key : gone) drop(entries_.find(key));
    }

    std::uint64_t total() const {
        std::lock_guard lock(mutex_);
        return total_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        V value;
        std::uint64_t use;
        std::uint64_t size;
    };
    using Map = std::unordered_map<K, Entry, Hash>;

    void drop(typename Map::iterator it) {
        total_ -= it->second.size;
        order_.erase(it->second.use);
        entries_.erase(it);
    }

    mutable std::mutex mutex_;
    Map entries_;
    std::map<std::uint64_t, K> order_;
    std::uint64_t budget_;
    std::uint64_t total_ = 0;
    std::uint64_t tick_ = 0;
};

}  // namespace dorvex_engine
