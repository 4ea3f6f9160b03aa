/*
 * Keeps text either inside the object itself or in a counted heap buffer that several strings may
 * share. Writers first ask whether the text is inline, then whether the buffer is unique, and
 * change bytes in place just in those two cases; otherwise they fill a new buffer and leave the
 * shared one to its other holders. A string cut short stays on the heap, so a short length does
 * not imply inline storage.
 */
#include "morla_utils/compact_str.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "morla_utils/panic.hpp"

namespace morla_utils {

// The count starts at one, which is the caller's own reference, to be handed over through
// set_heap. The limit is checked before anything is allocated, so a panic leaves the string as it
// was.
CompactStr::Heap* CompactStr::alloc(std::size_t cap) {
    if (cap > kMaxCap) panic("a string longer than 4 GiB");
    void* mem = ::operator new(offsetof(Heap, data) + cap);
    Heap* h = static_cast<Heap*>(mem);
    new (&h->rc) std::atomic<std::uint32_t>(1);
    h->cap = static_cast<std::uint32_t>(cap);
    return h;
}

void CompactStr::count_overflow() noexcept {
    std::fputs("dorvex: shared string count overflow\n", stderr);
    std::abort();
}

void CompactStr::init(const char* s, std::size_t n) {
    if (n <= kInlineCap) {
        std::memcpy(raw_, s, n);
        set_inline_len(n);
        return;
    }
    Heap* h = alloc(n);
    std::memcpy(h->data, s, n);
    set_heap(h, n);
}

// Doubling keeps appends to an own buffer amortised; a shared buffer is
// copied to what is needed, so that repeated `s = s + t` on a string that is
// still referenced does not double the capacity at every step.
std::size_t CompactStr::grown_capacity(std::size_t need) const noexcept {
    if (is_inline()) return std::max<std::size_t>(need, 32);
    // Capping the doubled size at kMaxCap lets a large string still grow while `need` fits. A
    // unique buffer of 40 that needs 41 becomes 80; a shared one becomes 41.
    if (is_unique()) return std::max(need, std::min<std::size_t>(std::size_t{heap()->cap} * 2, kMaxCap));
    return need;
}

void CompactStr::reserve(std::size_t additional) {
    std::size_t len = size();
    std::size_t need = len + additional;
    if (is_inline()) {
        if (need <= kInlineCap) return;
    } else if (is_unique() && heap()->cap >= need) {
        return;
    }
    Heap* h = alloc(grown_capacity(need));
    std::memcpy(h->data, data(), len);
    // Dropped only after the copy, since data() reads from the old buffer.
    drop();
    set_heap(h, len);
}

void CompactStr::append(const char* s, std::size_t n) {
    if (n == 0) return;
    std::size_t len = size();
    if (is_inline() && len + n <= kInlineCap) {
        std::memmove(raw_ + len, s, n);
        // The last byte carries the inline mark in its high bit and the length below it: length 5
        // gives 0x85.
        raw_[15] = static_cast<unsigned char>(0x80 | (len + n));
        return;
    }
    // `s` may point into this string; keep the old buffer alive until copied.
    if (!is_inline() && is_unique() && heap()->cap >= len + n) {
        std::memmove(heap()->data + len, s, n);
        set_heap(heap(), len + n);
        return;
    }
    Heap* h = alloc(grown_capacity(len + n));
    std::memcpy(h->data, data(), len);
    std::memcpy(h->data + len, s, n);
    drop();
    set_heap(h, len + n);
}

void CompactStr::truncate(std::size_t n) {
    std::size_t len = size();
    if (n >= len) return;
    if (is_inline()) {
        set_inline_len(n);
    } else if (is_unique()) {
        set_heap(heap(), n);
    } else {
        // Other holders still see the full text, so the prefix is copied and the shared buffer
        // leaves with `t`.
        CompactStr t(std::string_view(data(), n));
        swap(t);
    }
}

char* CompactStr::make_mut() {
    if (is_inline()) return reinterpret_cast<char*>(raw_);
    if (!is_unique()) {
        std::size_t len = heap_len();
        Heap* h = alloc(len);
        std::memcpy(h->data, heap()->data, len);
        drop();
        set_heap(h, len);
    }
    return heap()->data;
}

}  // namespace morla_utils
