// Built into every program that links mimalloc. A long document touches
// hundreds of megabytes of fresh memory; taken in 2 MiB pages where the
// system offers them, most of its page faults go (about a tenth of a big
// conversion's time). A setting in the environment is left to win.
//
// `new` is ours too: the packaged mimalloc is built as C, where it cannot
// see a handler installed with std::set_new_handler, and its own `new` ends
// the process when memory runs out. These throw std::bad_alloc as the
// language asks, so that the job that ran out fails and the program goes
// on. They are weak: a program that replaces them itself (a test counting
// allocations, the fuzz budget) keeps its own.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <mimalloc.h>

namespace {

const bool g_large_pages = [] {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") == nullptr) mi_option_enable(mi_option_large_os_pages);
    return true;
}();

void* take(std::size_t n, std::size_t align) noexcept {
    return align == 0 ? mi_malloc(n) : mi_malloc_aligned(n, align);
}

// What the language asks of `new` once memory is refused: the installed
// handler is called and the request tried again, or std::bad_alloc is
// thrown when there is none.
[[gnu::cold, gnu::noinline]] void* refused(std::size_t n, std::size_t align) {
    for (;;) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
        if (void* p = take(n, align)) return p;
    }
}

[[gnu::cold, gnu::noinline]] void* refused_nothrow(std::size_t n, std::size_t align) noexcept {
    try {
        return refused(n, align);
    } catch (...) {
        return nullptr;
    }
}

inline void* allocate(std::size_t n, std::size_t align) {
    if (void* p = take(n, align)) [[likely]]
        return p;
    return refused(n, align);
}

inline void* allocate_nothrow(std::size_t n, std::size_t align) noexcept {
    if (void* p = take(n, align)) [[likely]]
        return p;
    return refused_nothrow(n, align);
}

std::size_t alignment(std::align_val_t a) noexcept { return static_cast<std::size_t>(a); }

}  // namespace

#define DORVEX_WEAK __attribute__((weak))

DORVEX_WEAK void* operator new(std::size_t n) { return allocate(n, 0); }
DORVEX_WEAK void* operator new[](std::size_t n) { return allocate(n, 0); }
DORVEX_WEAK void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, 0);
}
DORVEX_WEAK void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, 0);
}
DORVEX_WEAK void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, alignment(a)); }
DORVEX_WEAK void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, alignment(a)); }
DORVEX_WEAK void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, alignment(a));
}
DORVEX_WEAK void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, alignment(a));
}

// mimalloc frees any block it made, aligned or not, whatever its size.
DORVEX_WEAK void operator delete(void* p) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete(void* p, std::size_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p, std::size_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete(void* p, const std::nothrow_t&) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p, const std::nothrow_t&) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete(void* p, std::align_val_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p, std::align_val_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete(void* p, std::size_t, std::align_val_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { mi_free(p); }
DORVEX_WEAK void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { mi_free(p); }
