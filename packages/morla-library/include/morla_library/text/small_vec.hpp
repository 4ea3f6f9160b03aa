/*
 * Stores up to N items in a raw buffer inside the object and moves to one heap block when more are
 * needed. heap_ decides the mode: null means the items live in buf_ and the capacity is N,
 * otherwise heap_ and cap_ describe the block. Item access goes through data(), which hides the
 * mode. Growth runs through reserve, while moves and assignments run through take, which needs an
 * empty target.
 */
#pragma once
// A vector that keeps its first N items inline: the feature, variation and
// decoration lists of the text style are nearly always that short, and
// building them on hot layout paths must not allocate.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace morla_library::text {

template <class T, std::size_t N>
class SmallVec {
    static_assert(N > 0, "an inline capacity of at least one");

public:
    using value_type = T;

    SmallVec() noexcept = default;
    SmallVec(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& x : items) push_back(x);
    }
    SmallVec(const SmallVec& o) {
        reserve(o.size_);
        for (const T& x : o) push_back(x);
    }
    SmallVec(SmallVec&& o) noexcept(std::is_nothrow_move_constructible_v<T>) { take(std::move(o)); }
    SmallVec& operator=(const SmallVec& o) {
        if (this != &o) {
            // Copying comes before freeing, so an exception from copying an item leaves this
            // vector as it was.
            SmallVec copy(o);
            clear_and_free();
            take(std::move(copy));
        }
        return *this;
    }
    SmallVec& operator=(SmallVec&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &o) {
            clear_and_free();
            take(std::move(o));
        }
        return *this;
    }
    ~SmallVec() { clear_and_free(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool is_inline() const noexcept { return heap_ == nullptr; }
    T* data() noexcept { return heap_ ? heap_ : inline_ptr(); }
    const T* data() const noexcept { return heap_ ? heap_ : inline_ptr(); }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }

    void reserve(std::size_t n) {
        if (n <= capacity()) return;
        T* fresh = std::allocator<T>().allocate(n);
        T* old = data();
        for (std::size_t i = 0; i < size_; ++i) {
            ::new (static_cast<void*>(fresh + i)) T(std::move(old[i]));
            old[i].~T();
        }
        if (heap_) std::allocator<T>().deallocate(heap_, cap_);
        heap_ = fresh;
        cap_ = n;
    }
    // `x` is taken by value, so pushing one of the vector's own items works: the copy exists
    // before reserve can free the old storage.
    void push_back(T x) {
        // With N = 2 the third push reserves 4 places and the fifth reserves 8.
        if (size_ == capacity()) reserve(size_ < 4 ? 4 : size_ * 2);
        ::new (static_cast<void*>(data() + size_)) T(std::move(x));
        ++size_;
    }
    // Moves the items from `i` on one place back to make room.
    void insert(std::size_t i, T x) {
        if (i >= size_) return push_back(std::move(x));
        // Pushing the last item opens a new slot, then the others shift up. Inserting x at 1 into
        // [a, b, c] gives [a, b, c, c], then [a, b, b, c], then [a, x, b, c].
        push_back(std::move(data()[size_ - 1]));
        // Read after the push, which may have moved the items to new storage.
        T* d = data();
        for (std::size_t k = size_ - 2; k > i; --k) d[k] = std::move(d[k - 1]);
        d[i] = std::move(x);
    }
    // Needs `i` below size(). Erasing index 1 of [a, b, c] moves c down over b, and pop_back then
    // destroys the moved-from last slot.
    void erase(std::size_t i) {
        T* d = data();
        for (std::size_t k = i; k + 1 < size_; ++k) d[k] = std::move(d[k + 1]);
        pop_back();
    }
    void pop_back() noexcept {
        --size_;
        data()[size_].~T();
    }
    // Appends copies of every item of `o`.
    void append(const SmallVec& o) {
        // Reserving the total first means the pushes cannot reallocate, so the loop's iterators
        // stay valid even when `o` is this vector.
        reserve(size_ + o.size_);
        for (const T& x : o) push_back(x);
    }

    friend bool operator==(const SmallVec& a, const SmallVec& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }

private:
    std::size_t capacity() const noexcept { return heap_ ? cap_ : N; }
    T* inline_ptr() noexcept { return std::launder(reinterpret_cast<T*>(buf_)); }
    const T* inline_ptr() const noexcept { return std::launder(reinterpret_cast<const T*>(buf_)); }

    void clear_and_free() noexcept {
        T* d = data();
        for (std::size_t i = 0; i < size_; ++i) d[i].~T();
        if (heap_) std::allocator<T>().deallocate(heap_, cap_);
        heap_ = nullptr;
        cap_ = 0;
        size_ = 0;
    }
    // Into an empty vector.
    void take(SmallVec&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (o.heap_) {
            heap_ = std::exchange(o.heap_, nullptr);
            cap_ = std::exchange(o.cap_, 0);
            size_ = std::exchange(o.size_, 0);
            return;
        }
        // Inline items cannot be handed over by pointer, so they are moved one by one; zeroing
        // o.size_ afterwards keeps o's destructor from destroying them again.
        for (std::size_t i = 0; i < o.size_; ++i) {
            ::new (static_cast<void*>(inline_ptr() + i)) T(std::move(o.inline_ptr()[i]));
            o.inline_ptr()[i].~T();
        }
        size_ = std::exchange(o.size_, 0);
    }

    // Raw bytes, so T needs no default constructor; while heap_ is null, the first size_ slots
    // hold live objects and the rest are uninitialized.
    alignas(T) unsigned char buf_[N * sizeof(T)];
    T* heap_ = nullptr;
    std::size_t cap_ = 0;
    std::size_t size_ = 0;
};

}  // namespace morla_library::text
