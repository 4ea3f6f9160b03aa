#pragma once
// BitSet: a growable set of small integers, one bit each. The first word
// lives in the set itself; a set that needs more moves to one heap block
// holding a header (words in use, capacity in words) and the words.
#include <cstddef>
#include <cstdint>
#include <span>

namespace morla_utils::bitset {

class BitSet {
public:
    BitSet() noexcept = default;
    BitSet(const BitSet& o) : word_(o.word_) {
        if (o.block_) copy_block(o);
    }
    BitSet(BitSet&& o) noexcept : block_(o.block_), word_(o.word_) {
        o.block_ = nullptr;
        o.word_ = 0;
    }
    BitSet& operator=(const BitSet& o);
    BitSet& operator=(BitSet&& o) noexcept;
    ~BitSet() {
        if (block_) free_block();
    }

    bool contains(std::size_t n) const noexcept {
        if (!block_) return n < 64 && ((word_ >> n) & 1) != 0;
        std::size_t index = n / 64;
        return index < block_->len && ((words()[index] >> (n % 64)) & 1) != 0;
    }
    // The words in use; bit n is bit n % 64 of word n / 64. Only inserts
    // add words: the set in its own word uses it once it holds anything.
    std::span<const uint64_t> words_view() const noexcept {
        if (!block_) return {&word_, word_ != 0 ? 1u : 0u};
        return {words(), block_->len};
    }
    // Words the set holds without growing (its own word counts as one).
    std::size_t capacity() const noexcept { return block_ ? block_->cap : 1; }
    // Whether the set owns a heap block (one of a single word does not).
    bool is_allocated() const noexcept { return block_ != nullptr; }

    friend bool operator==(const BitSet& a, const BitSet& b) noexcept;

private:
    struct Header {
        uint64_t len;
        uint64_t cap;
    };
    friend void bitset_insert(BitSet& set, std::size_t n);

    uint64_t* words() const noexcept { return reinterpret_cast<uint64_t*>(block_ + 1); }
    void copy_block(const BitSet& o);
    void free_block() noexcept;
    void grow_to(std::size_t words);

    Header* block_ = nullptr;  // null: the set is `word_`
    uint64_t word_ = 0;
};

// Adds n to the set.
void bitset_insert(BitSet& set, std::size_t n);

}  // namespace morla_utils::bitset
