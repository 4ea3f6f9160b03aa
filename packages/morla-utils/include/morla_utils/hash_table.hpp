#pragma once
// A table keyed by 128-bit hashes: one array of slots probed in a line
// from the key's low bits. Keys are uniform already, so they are their own
// index; a look-up reads one or two neighbouring slots where a table of
// nodes follows a pointer to each. A slot is taken when its value holds
// something (`bool(value)`): values are handles or hold one, and an empty
// value is never stored.
#include <cstddef>
#include <utility>
#include <vector>

#include "morla_utils/hash.hpp"

namespace morla_utils {

template <class V>
class HashTable {
public:
    std::size_t size() const noexcept { return size_; }
    // Slots, taken or not.
    std::size_t capacity() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return size_ == 0; }

    V* find(const Hash128& key) noexcept {
        if (size_ == 0) return nullptr;
        for (std::size_t i = key.lo & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.key == key) return &s.value;
        }
    }

    // The value under `key`, else `value` put there; and whether it was put.
    std::pair<V*, bool> try_emplace(const Hash128& key, V value) {
        if (V* held = find(key)) return {held, false};
        // At most three quarters full: a line of taken slots stays short.
        // Room for one more doubles the slots: a memo's tables hold a
        // document's entries, and a table grown fourfold would stand
        // mostly empty.
        if ((size_ + 1) * 4 > slots_.size() * 3) remake(size_ + 1);
        std::size_t i = key.lo & mask_;
        while (slots_[i].value) i = (i + 1) & mask_;
        slots_[i].key = key;
        slots_[i].value = std::move(value);
        ++size_;
        return {&slots_[i].value, true};
    }

    // Removes the slot `at` (from `find`); the slots after it in its line
    // move back, so that no probe meets a gap before its key.
    void erase(V* at) noexcept {
        const auto offset = reinterpret_cast<const char*>(at) - reinterpret_cast<const char*>(slots_.data());
        std::size_t i = static_cast<std::size_t>(offset) / sizeof(Slot);
        slots_[i].value = V();
        --size_;
        for (std::size_t j = (i + 1) & mask_; slots_[j].value; j = (j + 1) & mask_) {
            const std::size_t home = slots_[j].key.lo & mask_;
            // Whether the key's home lies cyclically in (i, j]: then it stays.
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i].key = slots_[j].key;
            slots_[i].value = std::move(slots_[j].value);
            slots_[j].value = V();
            i = j;
        }
    }

    template <class F>
    void for_each(F&& f) const {
        for (const Slot& s : slots_)
            if (s.value) f(s.key, s.value);
    }

    // Keeps what `keep(key, value)` holds for, asking it once of each
    // value (which it may change or move out of when it drops it); the
    // table is then made again for what is left, at its size.
    template <class F>
    void retain(F&& keep) {
        std::size_t dropped = 0;
        for (Slot& s : slots_) {
            if (!s.value || keep(s.key, s.value)) continue;
            s.value = V();
            ++dropped;
        }
        if (dropped == 0) return;
        size_ -= dropped;
        remake(size_);
    }

private:
    struct Slot {
        Hash128 key;
        V value;
    };

    // Room for `n` values at most three quarters full (none for none), the
    // values held put in again.
    void remake(std::size_t n) {
        std::vector<Slot> old = std::move(slots_);
        slots_ = {};
        mask_ = 0;
        if (n != 0) {
            std::size_t capacity = 16;
            while (capacity * 3 < n * 4) capacity *= 2;
            slots_.resize(capacity);
            mask_ = capacity - 1;
        }
        for (Slot& s : old) {
            if (!s.value) continue;
            std::size_t i = s.key.lo & mask_;
            while (slots_[i].value) i = (i + 1) & mask_;
            slots_[i].key = s.key;
            slots_[i].value = std::move(s.value);
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace morla_utils
