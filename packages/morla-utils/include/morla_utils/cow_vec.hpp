/*
 * Keeps a header and its items in one heap block and shares that block between copies by counting
 * references. Reads go straight to the block, while changes first make sure that this vector is
 * its one holder, through make_mut, reserve or the push path. All of these end in reallocate,
 * which builds a new block, moves or copies the items over and lets go of the old one. Pointers,
 * iterators and spans into the items therefore last only until the next change that needs a new
 * block.
 */
#pragma once
// CowVec<T>: the engine's shared vector. One pointer to a reference-counted
// block of items; copies share the block and a change to a shared block
// copies it first. The empty vector allocates nothing.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "morla_utils/panic.hpp"

namespace morla_utils {

template <class T>
class CowVec {
    // rc counts the vectors holding the block, len the constructed items, and cap the slots there
    // is room for; slots from len up are raw memory.
    struct Header {
        std::atomic<std::size_t> rc;
        std::size_t len;
        std::size_t cap;
    };
    // Header size rounded up to the alignment of T: a 24-byte header puts items aligned to 8 at
    // offset 24 and items aligned to 16 at offset 32.
    static constexpr std::size_t kItemsOffset = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

public:
    using value_type = T;
    using const_iterator = const T*;
    using iterator = const T*;  // reads never detach; use make_mut() to write

    CowVec() noexcept = default;
    CowVec(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& v : items) push_back(v);
    }
    template <class It>
    CowVec(It first, It last) {
        // Measuring a single-pass range would use it up, so only forward iterators reserve ahead.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            reserve(static_cast<std::size_t>(std::distance(first, last)));
        }
        for (; first != last; ++first) push_back(*first);
    }
    explicit CowVec(std::span<const T> items) : CowVec(items.begin(), items.end()) {}
    CowVec(const CowVec& o) noexcept : h_(o.h_) {
        // Relaxed is enough: o already holds a reference, so the block cannot go away meanwhile.
        if (h_) h_->rc.fetch_add(1, std::memory_order_relaxed);
    }
    CowVec(CowVec&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    ~CowVec() { drop(); }

    CowVec& operator=(const CowVec& o) noexcept {
        // The temporary takes the old block away and releases it, which also makes self-assignment
        // harmless.
        CowVec(o).swap(*this);
        return *this;
    }
    CowVec& operator=(CowVec&& o) noexcept {
        CowVec(std::move(o)).swap(*this);
        return *this;
    }

    std::size_t size() const noexcept { return h_ ? h_->len : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::size_t capacity() const noexcept { return h_ ? h_->cap : 0; }
    const T* data() const noexcept { return h_ ? items(h_) : nullptr; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    const T& front() const noexcept { return data()[0]; }
    const T& back() const noexcept { return data()[size() - 1]; }
    std::span<const T> as_span() const noexcept { return {data(), size()}; }
    const T* get(std::size_t i) const noexcept { return i < size() ? data() + i : nullptr; }

    // The acquire pairs with the decrement in drop, so the last holder sees the others finished
    // before it writes in place.
    bool is_unique() const noexcept { return !h_ || h_->rc.load(std::memory_order_acquire) == 1; }
    bool ptr_eq(const CowVec& o) const noexcept { return h_ == o.h_; }

    // Writable items; copies a shared block first.
    std::span<T> make_mut() {
        // Ask again after copying the vector: a span kept across a copy would write into the block
        // that both now share.
        if (!h_) return {};
        if (!is_unique()) reallocate(h_->len);
        return {items(h_), h_->len};
    }
    T& mut_at(std::size_t i) { return make_mut()[i]; }

    void reserve(std::size_t additional) {
        std::size_t need = size() + additional;
        if (need < size()) panic("vector capacity overflow");
        // A shared block is replaced even when it has room, since the caller is about to write to
        // it.
        if (h_ && is_unique() && h_->cap >= need) return;
        if (!h_ && need == 0) return;
        // An asked-for size is taken as it is: a one-item list built with
        // reserve(1) holds one slot, not the four a first push allots.
        reallocate(std::max(need, h_ && is_unique() ? h_->cap * 2 : std::size_t{0}));
    }

    void push_back(const T& v) {
        if (is_shared_or_full()) {
            T copy(v);  // v may live in this vector's block
            grow_for_one();
            new (items(h_) + h_->len) T(std::move(copy));
        } else {
            new (items(h_) + h_->len) T(v);
        }
        // Counted only once the item is built, so a throwing constructor leaves len correct.
        ++h_->len;
    }
    void push_back(T&& v) {
        if (is_shared_or_full()) {
            // Taken out first, because v may be an item of the block that is about to be replaced.
            T moved(std::move(v));
            grow_for_one();
            new (items(h_) + h_->len) T(std::move(moved));
        } else {
            new (items(h_) + h_->len) T(std::move(v));
        }
        ++h_->len;
    }
    template <class... A>
    T& emplace_back(A&&... args) {
        // Built before any growth, as the arguments may refer to items of this vector.
        T v(std::forward<A>(args)...);
        push_back(std::move(v));
        return items(h_)[h_->len - 1];
    }

    void pop_back() {
        if (empty()) return;
        make_mut();
        --h_->len;
        items(h_)[h_->len].~T();
    }

    void truncate(std::size_t n) {
        if (n >= size()) return;
        make_mut();
        for (std::size_t i = n; i < h_->len; ++i) items(h_)[i].~T();
        h_->len = n;
    }
    void clear() noexcept {
        // A sole holder keeps its block for reuse; a shared one is just let go, so nothing is
        // copied and nothing can throw.
        if (h_ && is_unique()) {
            for (std::size_t i = 0; i < h_->len; ++i) items(h_)[i].~T();
            h_->len = 0;
        } else {
            drop();
            h_ = nullptr;
        }
    }

    void insert(std::size_t at, T v) {
        // Appends, then rotates the new item into place: x at 1 in [a, b, c] goes through [a, b,
        // c, x] to [a, x, b, c]. `at` must not exceed the old size.
        push_back(std::move(v));
        auto s = make_mut();
        std::rotate(s.begin() + static_cast<std::ptrdiff_t>(at), s.end() - 1, s.end());
    }
    void erase(std::size_t at) { erase(at, at + 1); }
    void erase(std::size_t from, std::size_t to) {
        // An empty or out-of-range request returns before make_mut, so a shared block stays
        // shared.
        if (from >= to || to > size()) return;
        auto s = make_mut();
        // Erasing 1 to 3 from [a, b, c, d, e] moves d and e down to 1 and 2, then truncates to [a,
        // d, e].
        std::move(s.begin() + static_cast<std::ptrdiff_t>(to), s.end(),
                  s.begin() + static_cast<std::ptrdiff_t>(from));
        truncate(size() - (to - from));
    }
    template <class It>
    void append(It first, It last) {
        // The range must not lie in this vector, since a push may replace the block under it.
        for (; first != last; ++first) push_back(*first);
    }
    void append(const CowVec& o) {
        if (empty()) {
            *this = o;
            return;
        }
        // Holding a second reference keeps the source items alive while reserve replaces the
        // block: [a, b] appended to itself gets four slots and becomes [a, b, a, b].
        CowVec keep(o);  // o may be *this
        reserve(keep.size());
        for (const T& v : keep) push_back(v);
    }

    void swap(CowVec& o) noexcept { std::swap(h_, o.h_); }

    friend bool operator==(const CowVec& a, const CowVec& b) {
        // One block counts as equal without comparing items, so a vector holding a NaN equals its
        // own shared copy.
        if (a.h_ == b.h_) return true;
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static T* items(Header* h) noexcept {
        return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(h) + kItemsOffset));
    }

    bool is_shared_or_full() const noexcept { return !h_ || !is_unique() || h_->len == h_->cap; }
    void grow_for_one() {
        std::size_t need = size() + 1;
        // Tested again because another holder may have let go since is_shared_or_full ran.
        if (h_ && is_unique() && h_->cap >= need) return;
        reallocate(grown_capacity(need));
    }

    // Doubling keeps pushes onto an own block amortised; a shared block is
    // copied to what is needed, so that repeated `x = x + y` on a value that
    // is still referenced does not double the capacity at every step.
    std::size_t grown_capacity(std::size_t need) const noexcept {
        const std::size_t from = h_ && is_unique() ? h_->cap * 2 : 0;
        // A full block of 4 held alone grows to 8, a shared one of 100 items to 101, and an empty
        // vector starts with 4.
        return std::max<std::size_t>({need, from, 4});
    }

    // Moves (when unique) or copies the items into a new block of `cap`.
    void reallocate(std::size_t cap) {
        // The cap on total bytes keeps the size computed below from overflowing.
        if (cap > (std::size_t(1) << 56) / sizeof(T)) panic("vector capacity overflow");
        std::size_t align = std::max(alignof(Header), alignof(T));
        void* mem = ::operator new(kItemsOffset + cap * sizeof(T), std::align_val_t(align));
        Header* nh = static_cast<Header*>(mem);
        new (&nh->rc) std::atomic<std::size_t>(1);
        nh->len = 0;
        nh->cap = cap;
        if (h_) {
            T* src = items(h_);
            T* dst = items(nh);
            // Read once, so that all items are treated alike even if another holder lets go
            // midway.
            const bool unique = is_unique();
            try {
                for (std::size_t i = 0; i < h_->len; ++i) {
                    if (unique)
                        new (dst + i) T(std::move(src[i]));
                    else
                        new (dst + i) T(src[i]);
                    // Counts the items built so far, which is exactly what the handler must
                    // destroy if a constructor throws.
                    ++nh->len;
                }
            } catch (...) {
                for (std::size_t i = 0; i < nh->len; ++i) dst[i].~T();
                ::operator delete(mem, std::align_val_t(align));
                throw;
            }
        }
        drop();
        h_ = nh;
    }

    // Leaves h_ as it was, so a caller that lives on must overwrite it at once, as reallocate and
    // clear do.
    void drop() noexcept {
        if (!h_) return;
        if (h_->rc.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            T* it = items(h_);
            for (std::size_t i = 0; i < h_->len; ++i) it[i].~T();
            // Must match the alignment that reallocate passed to operator new.
            std::size_t align = std::max(alignof(Header), alignof(T));
            ::operator delete(static_cast<void*>(h_), std::align_val_t(align));
        }
    }

    Header* h_ = nullptr;
};

}  // namespace morla_utils
