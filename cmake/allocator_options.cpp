// Built into every program that links mimalloc. A long layout frees and
// takes memory all the time; mimalloc hands freed memory back to the
// system 25 ms after the first free, but each further free puts that off,
// so what was freed stayed resident beside what was taken next (5-10 MiB
// of a long document's peak). Here what lies free is handed back 5 ms
// after the first free, however many follow. Its 2 MiB OS pages stay off,
// as mimalloc has them: such a page is resident while any part of it is
// used, and the peak stays up with them; long conversions are no faster
// with them (a 10,000-row CSV slower). Memory handed back costs a page
// fault (about 2.5 us with its kernel time) when it is taken again: a
// shorter delay keeps less resident and takes more time. Measured on one
// core, 5 ms against 2: 100,000 list items 1.80-1.82 -> 1.74-1.77 s for
// 110 -> 113 MiB (51,000 -> 36,000 faults), 10,000 table rows 52-54 ->
// 58 MiB for no time, 2,000 pages of prose 2.37-2.42 -> 2.35-2.37 s at
// 84 MiB; 8 ms and more take a little more time off for more memory
// again, below 5 ms the faults rise faster than the peak falls.
// A setting in the environment, under its name or its former one, is left
// to win.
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

struct Setting {
    mi_option_t option;
    long value;
    const char* name;
    const char* former_name;  // or null
};

constexpr Setting kSettings[] = {
    {mi_option_decommit_delay, 5, "MIMALLOC_DECOMMIT_DELAY", "MIMALLOC_RESET_DELAY"},
    {mi_option_decommit_extend_delay, 0, "MIMALLOC_DECOMMIT_EXTEND_DELAY", nullptr},
};

const bool g_settings = [] {
    for (const Setting& s : kSettings) {
        if (std::getenv(s.name) != nullptr) continue;
        if (s.former_name != nullptr && std::getenv(s.former_name) != nullptr) continue;
        mi_option_set(s.option, s.value);
    }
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
