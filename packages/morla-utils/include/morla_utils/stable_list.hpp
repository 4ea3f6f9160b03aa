#pragma once
// A list whose elements never move, for arenas that hand out references to
// what they store. It allocates nothing until the first element arrives:
// most arenas of small layouts stay empty, and an empty deque still
// allocates its map and a block.
#include <deque>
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

}  // namespace morla_utils
