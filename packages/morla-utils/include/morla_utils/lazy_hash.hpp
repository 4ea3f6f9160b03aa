#pragma once
// A 128-bit hash computed on first request and kept, safe to ask for from
// several threads at once: threads that compute it together store the same
// value, so no lock is needed.
#include <atomic>
#include <cstdint>

#include "morla_utils/hash.hpp"

namespace morla_utils {

class LazyHash128 {
public:
    LazyHash128() noexcept = default;
    // A copy keeps what is known: the copied value has the same content.
    LazyHash128(const LazyHash128& o) noexcept { copy_from(o); }
    LazyHash128& operator=(const LazyHash128& o) noexcept {
        if (this != &o) copy_from(o);
        return *this;
    }

    // The cached hash, or `compute()` stored for next time.
    template <class F>
    Hash128 get(F&& compute) const {
        if (ready_.load(std::memory_order_acquire)) {
            return {lo_.load(std::memory_order_relaxed), hi_.load(std::memory_order_relaxed)};
        }
        const Hash128 h = compute();
        lo_.store(h.lo, std::memory_order_relaxed);
        hi_.store(h.hi, std::memory_order_relaxed);
        ready_.store(true, std::memory_order_release);
        return h;
    }
    // Whoever changes the hashed content calls this.
    void reset() noexcept { ready_.store(false, std::memory_order_release); }

private:
    void copy_from(const LazyHash128& o) noexcept {
        if (!o.ready_.load(std::memory_order_acquire)) {
            ready_.store(false, std::memory_order_release);
            return;
        }
        lo_.store(o.lo_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        hi_.store(o.hi_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        ready_.store(true, std::memory_order_release);
    }

    mutable std::atomic<std::uint64_t> lo_{0};
    mutable std::atomic<std::uint64_t> hi_{0};
    mutable std::atomic<bool> ready_{false};
};

}  // namespace morla_utils
