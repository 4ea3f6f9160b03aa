#pragma once
// BitSet: a growable set of small integers, one bit each. The members
// below 63 live in the set's one word; a set that needs more moves to one
// heap block holding a header (words in use, capacity in words) and the
// words, and the word holds its address.
#include <cstddef>
#include <cstdint>
#include <span>

namespace morla_utils::bitset {

class BitSet {
public:
    BitSet() noexcept = default;
    BitSet(const BitSet& o) : v_(o.v_) {
        if (o.block()) copy_block(o);
    }
    BitSet(BitSet&& o) noexcept : v_(o.v_) { o.v_ = 0; }
    BitSet& operator=(const BitSet& o);
    BitSet& operator=(BitSet&& o) noexcept;
    ~BitSet() {
        if (block()) free_block();
    }

    bool contains(std::size_t n) const noexcept {
        const Header* b = block();
        if (!b) return n < kInline && ((v_ >> n) & 1) != 0;
        std::size_t index = n / 64;
        return index < b->len && ((words()[index] >> (n % 64)) & 1) != 0;
    }
    // The words in use; bit n is bit n % 64 of word n / 64. Only inserts
    // add words: the set in its own word uses it once it holds anything.
    std::span<const uint64_t> words_view() const noexcept {
        if (const Header* b = block()) return {words(), b->len};
        return {&v_, v_ != 0 ? 1u : 0u};
    }
    // Words the set holds without growing (its own word counts as one).
    std::size_t capacity() const noexcept { return block() ? block()->cap : 1; }
    // Whether the set owns a heap block (one of a single word does not).
    bool is_allocated() const noexcept { return block() != nullptr; }

    friend bool operator==(const BitSet& a, const BitSet& b) noexcept;

private:
    struct Header {
        uint64_t len;
        uint64_t cap;
    };
    friend void bitset_insert(BitSet& set, std::size_t n);

    // One word: the members below 63 themselves, or (the top bit set) the
    // address of the heap block: every element's header holds a set.
    static constexpr uint64_t kBlock = uint64_t(1) << 63;
    static constexpr std::size_t kInline = 63;
    Header* block() const noexcept {
        return (v_ & kBlock) != 0 ? reinterpret_cast<Header*>(static_cast<std::uintptr_t>(v_ & ~kBlock)) : nullptr;
    }
    uint64_t* words() const noexcept { return reinterpret_cast<uint64_t*>(block() + 1); }
    void copy_block(const BitSet& o);
    void free_block() noexcept;
    void grow_to(std::size_t words);

    uint64_t v_ = 0;
};

// Adds n to the set.
void bitset_insert(BitSet& set, std::size_t n);

}  // namespace morla_utils::bitset
