// The allocation budget of fuzz targets and of tests of memory running out:
// `new` fails with std::bad_alloc, as on a machine without more memory, once
// the bytes it holds would pass the budget (fuzz_support.hpp).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

#include "fuzz_support.hpp"

namespace fuzz_budget {

// Routes the replaced global `new` and `delete` operators through one pair, `allocate` and
// `release`, which share the running count `g_live`. A request is checked against this budget
// before any memory is taken, and the count moves only for blocks really handed out.
std::atomic<std::size_t> g_budget{std::size_t(256) << 20};

namespace {

std::atomic<std::size_t> g_live{0};

void* allocate(std::size_t size, std::size_t align, bool nothrow) {
    void* p = nullptr;
    // Landing exactly on the budget passes: with 268435456 allowed and 268435400 held, 56 more
    // bytes succeed and 57 fail.
    if (g_live.load(std::memory_order_relaxed) + size <= g_budget.load(std::memory_order_relaxed)) {
        // The forms without an alignment pass 0 and land here, since malloc already aligns for
        // max_align_t.
        if (align <= alignof(std::max_align_t)) {
            // malloc(0) may return null, which would be taken for exhaustion below, so an empty
            // request asks for one byte.
            p = std::malloc(size == 0 ? 1 : size);
        } else if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) {
            p = nullptr;
        }
    }
    if (p == nullptr) {
        // The nothrow operators are noexcept, so an exception leaving here would end the process.
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    // Counts the block's usable size, which may exceed the request, because `release` can read the
    // same number back from the pointer alone.
    g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // Must come before free, after which the block may no longer be queried.
    g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

std::size_t held() noexcept { return g_live.load(std::memory_order_relaxed); }

}  // namespace fuzz_budget

using fuzz_budget::allocate;
using fuzz_budget::release;

void* operator new(std::size_t n) { return allocate(n, 0, false); }
void* operator new[](std::size_t n) { return allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a), false); }
// All the forms, so that no block is counted by one and not by the other.
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a), true);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size passed in is ignored; the count relies on the block's own.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// free also takes posix_memalign blocks, so aligned forms need no separate path.
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
