#pragma once
// Indices into a list, by the 128-bit hash each item is known by: open
// addressing over a power-of-two table of small slots (an index and a few
// bits of the hash), so that a table of many items stays in cache; the full
// hash is compared in the list itself (`key_of(index)`), which a look-up
// goes on to read anyway. At most half the slots are taken.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "morla_utils/hash.hpp"

namespace morla_utils {

class IndexTable {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // Room for `n` indices without growing.
    void reserve(std::size_t n) {
        std::size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        size_ = 0;
    }

    // Places `index` at the key unless the key is there already: the index
    // found there, or kNone when placed.
    template <class KeyOf>
    std::uint32_t insert(Hash128 key, std::uint32_t index, const KeyOf& key_of) {
        if (2 * (size_ + 1) > slots_.size()) grow(key_of);
        const std::uint32_t check = check_of(key);
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.index_plus_one == 0) {
                s = Slot{index + 1, check};
                ++size_;
                return kNone;
            }
            if (s.check == check && key_of(s.index_plus_one - 1) == key) return s.index_plus_one - 1;
        }
    }

    // The index at the key, or kNone.
    template <class KeyOf>
    std::uint32_t find(Hash128 key, const KeyOf& key_of) const {
        if (slots_.empty()) return kNone;
        const std::uint32_t check = check_of(key);
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.index_plus_one == 0) return kNone;
            if (s.check == check && key_of(s.index_plus_one - 1) == key) return s.index_plus_one - 1;
        }
    }

private:
    struct Slot {
        std::uint32_t index_plus_one = 0;  // 0: empty
        std::uint32_t check = 0;
    };
    static std::uint64_t mix(Hash128 key) noexcept {
        return (key.lo ^ (key.hi * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    }
    std::size_t home(Hash128 key) const noexcept { return static_cast<std::size_t>(mix(key) >> 32) & mask_; }
    static std::uint32_t check_of(Hash128 key) noexcept { return static_cast<std::uint32_t>(mix(key)); }

    // Twice the slots, the indices held placed again by their keys.
    template <class KeyOf>
    void grow(const KeyOf& key_of) {
        std::vector<Slot> old = std::move(slots_);
        reserve(old.size());
        for (const Slot& s : old) {
            if (s.index_plus_one == 0) continue;
            std::size_t i = home(key_of(s.index_plus_one - 1));
            while (slots_[i].index_plus_one != 0) i = (i + 1) & mask_;
            slots_[i] = s;
            ++size_;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace morla_utils
