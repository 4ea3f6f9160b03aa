#pragma once
// Waiting without sleeping, for waits that are short: a thread put to sleep
// in the kernel can take milliseconds to be woken (far longer on a virtual
// machine whose idle processors the host has parked), while what it waits
// for here takes microseconds. Waiters spin briefly, then yield the
// processor to whatever else is runnable.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace morla_utils {

// One step of a wait: a pause at first, a yield after that.
class SpinWait {
public:
    void once() noexcept {
        if (n_ < kSpins) {
            ++n_;
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }

private:
    static constexpr unsigned kSpins = 64;
    unsigned n_ = 0;
};

// Waits while `a` holds `old`, at most about `limit`; whether it changed.
template <class T>
bool spin_wait_while_for(const std::atomic<T>& a, T old, std::chrono::nanoseconds limit) noexcept {
    const auto until = std::chrono::steady_clock::now() + limit;
    SpinWait w;
    for (unsigned n = 0; a.load(std::memory_order_acquire) == old; ++n) {
        if (n % 16 == 15 && std::chrono::steady_clock::now() >= until) return false;
        w.once();
    }
    return true;
}

// A piece of work that threads may do ahead of the one that will need it.
class AheadState {
public:
    // For a thread ahead: whether it takes the work (nobody has yet).
    bool claim() noexcept {
        std::uint8_t untouched = kUntouched;
        return state_.compare_exchange_strong(untouched, kBusy);
    }
    // The thread ahead is done: what it made is published with this.
    void done() noexcept { state_.store(kDone, std::memory_order_release); }
    bool untouched() const noexcept { return state_.load(std::memory_order_relaxed) == kUntouched; }
    // For the one that needs the work: takes it over, and whether it was
    // done ahead. Work in progress is waited for briefly (several times
    // such work's usual time); after that the thread ahead may have lost
    // its processor, and the caller does the work itself.
    bool take() noexcept {
        std::uint8_t untouched = kUntouched;
        if (state_.compare_exchange_strong(untouched, kDone)) return false;
        return untouched == kDone || spin_wait_while_for(state_, kBusy, std::chrono::microseconds(200));
    }

private:
    static constexpr std::uint8_t kUntouched = 0;
    static constexpr std::uint8_t kBusy = 1;
    static constexpr std::uint8_t kDone = 2;  // done ahead, or taken
    std::atomic<std::uint8_t> state_{kUntouched};
};

// Work done once, whichever thread asks first, for work of a few hundred
// instructions: the first caller runs it and the others spin until it is
// published. A once flag would cost a futex wake-up, a system call, on each
// object's first use.
class SpinOnce {
public:
    template <class F>
    void call(F&& f) {
        if (state_.load(std::memory_order_acquire) == kDone) return;
        std::uint8_t untouched = kUntouched;
        if (state_.compare_exchange_strong(untouched, kBusy, std::memory_order_acquire)) {
            try {
                f();
            } catch (...) {
                state_.store(kUntouched, std::memory_order_release);
                throw;
            }
            state_.store(kDone, std::memory_order_release);
            return;
        }
        // A failed first run leaves the work to the next caller.
        SpinWait w;
        for (;;) {
            const std::uint8_t s = state_.load(std::memory_order_acquire);
            if (s == kDone) return;
            if (s == kUntouched) return call(std::forward<F>(f));
            w.once();
        }
    }

private:
    static constexpr std::uint8_t kUntouched = 0;
    static constexpr std::uint8_t kBusy = 1;
    static constexpr std::uint8_t kDone = 2;
    std::atomic<std::uint8_t> state_{kUntouched};
};

// A reader-writer lock for sections of a few hundred instructions. A writer
// that waits keeps new readers out, so writers are not starved. Usable with
// std::unique_lock and std::shared_lock.
class SharedSpinLock {
public:
    void lock() noexcept {
        SpinWait w;
        for (;;) {
            std::uint32_t s = state_.load(std::memory_order_relaxed);
            if ((s & ~kWaiting) == 0 && state_.compare_exchange_weak(s, kWriter, std::memory_order_acquire,
                                                                     std::memory_order_relaxed))
                return;
            if (!(s & kWaiting)) state_.fetch_or(kWaiting, std::memory_order_relaxed);
            w.once();
        }
    }
    void unlock() noexcept { state_.fetch_and(~kWriter, std::memory_order_release); }

    void lock_shared() noexcept {
        SpinWait w;
        for (;;) {
            // Optimistic: readers do not wait for each other.
            if (!(state_.fetch_add(kReader, std::memory_order_acquire) & (kWriter | kWaiting))) return;
            state_.fetch_sub(kReader, std::memory_order_relaxed);
            while (state_.load(std::memory_order_relaxed) & (kWriter | kWaiting)) w.once();
        }
    }
    void unlock_shared() noexcept { state_.fetch_sub(kReader, std::memory_order_release); }

private:
    static constexpr std::uint32_t kWriter = 1;
    static constexpr std::uint32_t kWaiting = 2;
    static constexpr std::uint32_t kReader = 4;
    std::atomic<std::uint32_t> state_{0};
};

}  // namespace morla_utils
