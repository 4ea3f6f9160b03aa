/*
 * Counts the heap bytes that pass through the global new and delete. Each allocation raises the
 * held total and, if that is a new high, the peak; the reported figure is the peak less the total
 * held at the last reset.
 */
#include "memory_peak.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_base{0};

void note(std::size_t n) {
    const std::size_t now = g_held.fetch_add(n, std::memory_order_relaxed) + n;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into `peak`, so the loop ends once another thread
    // has stored a higher one.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // Counts the usable size, not `n`, because delete can ask for the same number again from the
    // pointer alone.
    note(malloc_usable_size(p));
    return p;
}
// The replaced operators pair malloc with free; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (!p) return;
    g_held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace bench_memory {

void reset_peak() {
    const std::size_t now = g_held.load(std::memory_order_relaxed);
    g_base.store(now, std::memory_order_relaxed);
    g_peak.store(now, std::memory_order_relaxed);
}

std::size_t peak_since_reset() {
    return g_peak.load(std::memory_order_relaxed) - g_base.load(std::memory_order_relaxed);
}

}  // namespace bench_memory
