#pragma once
// A list whose elements never move, for arenas that hand out references to
// what they store. It allocates nothing until the first element arrives:
// most arenas of small layouts stay empty, and an empty deque still
// allocates its map and a block.
#include <cstddef>
#include <deque>
#include <new>
#include <optional>
#include <utility>

namespace morla_utils {

template <class T>
class StableList {
public:
    StableList() noexcept = default;
    StableList(const StableList&) = delete;
    StableList& operator=(const StableList&) = delete;

    template <class... A>
    T& emplace_back(A&&... args) {
        if (!items_) items_.emplace();
        return items_->emplace_back(std::forward<A>(args)...);
    }
    void pop_back() { items_->pop_back(); }
    bool empty() const noexcept { return !items_ || items_->empty(); }
    std::size_t size() const noexcept { return items_ ? items_->size() : 0; }

private:
    std::optional<std::deque<T>> items_;
};

// The same, with its first N elements in place: most arenas hold a handful,
// and these then cost no allocation.
template <class T, std::size_t N>
class InlineStableList {
public:
    InlineStableList() noexcept {}
    InlineStableList(const InlineStableList&) = delete;
    InlineStableList& operator=(const InlineStableList&) = delete;
    ~InlineStableList() {
        for (std::size_t i = held_; i-- > 0;) slot(i)->~T();
    }

    template <class... A>
    T& emplace_back(A&&... args) {
        if (held_ == N) return rest_.emplace_back(std::forward<A>(args)...);
        T* made = ::new (static_cast<void*>(slots_[held_].bytes)) T(std::forward<A>(args)...);
        ++held_;
        return *made;
    }
    std::size_t size() const noexcept { return held_ + rest_.size(); }
    void pop_back() {
        if (!rest_.empty()) {
            rest_.pop_back();
        } else {
            slot(--held_)->~T();
        }
    }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    T* slot(std::size_t i) noexcept { return std::launder(reinterpret_cast<T*>(slots_[i].bytes)); }

    std::size_t held_ = 0;
    Slot slots_[N];
    StableList<T> rest_;
};

}  // namespace morla_utils
