#pragma once
// BitSet: a growable set of small integers, one bit each. One heap block
// holds a header (words in use, capacity in words) and the words; an empty
// set points to a shared static header and allocates nothing.
#include <cstddef>
#include <cstdint>
#include <span>

namespace morla_utils::bitset {

class BitSet {
public:
    BitSet() noexcept;
    BitSet(const BitSet& o);
    BitSet(BitSet&& o) noexcept;
    BitSet& operator=(const BitSet& o);
    BitSet& operator=(BitSet&& o) noexcept;
    ~BitSet();

    bool contains(std::size_t n) const noexcept {
        std::size_t index = n / 64;
        return index < block_->len && ((words()[index] >> (n % 64)) & 1) != 0;
    }
    // The words in use; bit n is bit n % 64 of word n / 64.
    std::span<const uint64_t> words_view() const noexcept { return {words(), block_->len}; }
    std::size_t capacity() const noexcept { return block_->cap; }
    // Whether the set owns a heap block (the empty set does not).
    bool is_allocated() const noexcept { return block_ != &empty_; }

    friend bool operator==(const BitSet& a, const BitSet& b) noexcept;

private:
    struct Header {
        uint64_t len;
        uint64_t cap;
    };
    friend void bitset_insert(BitSet& set, std::size_t n);

    uint64_t* words() const noexcept { return reinterpret_cast<uint64_t*>(block_ + 1); }
    void grow_to(std::size_t words);

    static Header empty_;  // shared by every empty set; never written
    Header* block_;
};

// Adds n to the set.
void bitset_insert(BitSet& set, std::size_t n);

}  // namespace morla_utils::bitset
