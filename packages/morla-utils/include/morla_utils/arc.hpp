#pragma once
// Arc<T>: a shared pointer whose atomic count lives in the allocation itself.
//
// A type deriving from RefCounted (or SmallRefCounted) carries its own count
// (and may be shared as a base, which then needs a virtual destructor); any
// other type is wrapped in an ArcCell<T> that adds the count. `is_unique` is the test that
// copy-on-write relies on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "morla_utils/panic.hpp"

namespace morla_utils {

// Reached only by a count past any real use; aborts with a message.
[[noreturn]] void ref_count_overflow() noexcept;

template <class Count>
class BasicRefCounted {
public:
    BasicRefCounted() noexcept = default;
    BasicRefCounted(const BasicRefCounted&) noexcept {}
    BasicRefCounted& operator=(const BasicRefCounted&) noexcept { return *this; }

    void arc_retain() const noexcept {
        // Counts are far below this in any real use; past it, something leaks
        // references in a loop and wrapping would free live data.
        if (rc_.fetch_add(1, std::memory_order_relaxed) > kMaxCount) ref_count_overflow();
    }
    // True when this was the last reference; the caller then destroys.
    bool arc_release() const noexcept {
        // acq_rel rather than release plus a fence: same code on x86, and
        // visible to ThreadSanitizer, which does not model fences.
        return rc_.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    bool arc_is_unique() const noexcept { return rc_.load(std::memory_order_acquire) == 1; }
    std::size_t arc_count() const noexcept { return rc_.load(std::memory_order_relaxed); }

private:
    static constexpr Count kMaxCount = Count(1) << (8 * sizeof(Count) - 2);

    mutable std::atomic<Count> rc_{1};
};

class RefCounted : public BasicRefCounted<std::size_t> {};
// A count of 4 bytes, for records held by the million: the class deriving
// from it puts its small fields in the 4 bytes beside the count, which the
// word-sized count would leave as padding. A billion references to one
// record would take gigabytes of handles alone.
class SmallRefCounted : public BasicRefCounted<std::uint32_t> {};
static_assert(sizeof(RefCounted) == 8 && sizeof(SmallRefCounted) == 4);

// Whether `T` carries its own count.
template <class T>
inline constexpr bool kRefCounted = std::is_base_of_v<RefCounted, T> || std::is_base_of_v<SmallRefCounted, T>;

template <class T>
struct ArcCell final : RefCounted {
    template <class... A>
    explicit ArcCell(A&&... args) : value(std::forward<A>(args)...) {}
    T value;
};

template <class T>
class Arc {
    static constexpr bool kIntrusive = kRefCounted<T>;
    using Node = std::conditional_t<kIntrusive, T, ArcCell<T>>;

public:
    Arc() noexcept = default;
    Arc(std::nullptr_t) noexcept {}
    Arc(const Arc& o) noexcept : p_(o.p_) {
        if (p_) p_->arc_retain();
    }
    Arc(Arc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>, int> = 0>
    Arc(const Arc<U>& o) noexcept : p_(o.get()) {
        static_assert(kIntrusive && std::has_virtual_destructor_v<T>,
                      "sharing as a base needs an intrusive base with a virtual destructor");
        if (p_) p_->arc_retain();
    }
    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>, int> = 0>
    Arc(Arc<U>&& o) noexcept : p_(o.release()) {
        static_assert(kIntrusive && std::has_virtual_destructor_v<T>,
                      "sharing as a base needs an intrusive base with a virtual destructor");
    }
    ~Arc() { reset(); }

    Arc& operator=(const Arc& o) noexcept {
        Arc(o).swap(*this);
        return *this;
    }
    Arc& operator=(Arc&& o) noexcept {
        Arc(std::move(o)).swap(*this);
        return *this;
    }

    // Takes over a node whose count (1 at creation) the caller owns.
    static Arc adopt(Node* node) noexcept {
        Arc a;
        a.p_ = node;
        return a;
    }
    // Gives up ownership of the node without releasing it.
    Node* release() noexcept { return std::exchange(p_, nullptr); }

    T* get() const noexcept {
        if constexpr (kIntrusive) {
            return p_;
        } else {
            return p_ ? &p_->value : nullptr;
        }
    }
    T& operator*() const noexcept { return *get(); }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    bool is_unique() const noexcept { return p_ && p_->arc_is_unique(); }
    std::size_t use_count() const noexcept { return p_ ? p_->arc_count() : 0; }
    bool ptr_eq(const Arc& o) const noexcept { return p_ == o.p_; }

    // The value for changing: the same object when unique, else a copy made
    // first (copy-on-write).
    T& make_mut() {
        if (!is_unique()) {
            if constexpr (kIntrusive) {
                *this = Arc::adopt(new T(*p_));
            } else {
                *this = Arc::adopt(new Node(p_->value));
            }
        }
        return *get();
    }

    // Inline: most handles released are empty or not the last; only the
    // destruction is kept out of line, so that callers stay small.
    void reset() noexcept {
        if (Node* p = std::exchange(p_, nullptr); p && p->arc_release()) destroy(p);
    }
    void swap(Arc& o) noexcept { std::swap(p_, o.p_); }

    friend bool operator==(const Arc& a, const Arc& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Arc& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    template <class U>
    friend class Arc;
    [[gnu::noinline]] static void destroy(Node* p) noexcept { delete p; }
    Node* p_ = nullptr;
};

template <class T, class... A>
Arc<T> make_arc(A&&... args) {
    if constexpr (kRefCounted<T>) {
        return Arc<T>::adopt(new T(std::forward<A>(args)...));
    } else {
        return Arc<T>::adopt(new ArcCell<T>(std::forward<A>(args)...));
    }
}

}  // namespace morla_utils
