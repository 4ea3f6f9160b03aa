#include "morla_utils/bitset.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "morla_utils/panic.hpp"

namespace morla_utils::bitset {

void BitSet::copy_block(const BitSet& o) {
    v_ = 0;
    const std::size_t len = o.block()->len;
    grow_to(std::max<std::size_t>(len, 2));
    std::memcpy(words(), o.words(), len * 8);
    block()->len = len;
}

void BitSet::free_block() noexcept { ::operator delete(block()); }

BitSet& BitSet::operator=(const BitSet& o) {
    if (this != &o) {
        BitSet copy(o);
        *this = std::move(copy);
    }
    return *this;
}

BitSet& BitSet::operator=(BitSet&& o) noexcept {
    std::swap(v_, o.v_);
    return *this;
}

bool operator==(const BitSet& a, const BitSet& b) noexcept {
    // Trailing zero words do not change the set.
    std::span<const uint64_t> x = a.words_view(), y = b.words_view();
    if (x.size() < y.size()) std::swap(x, y);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != (i < y.size() ? y[i] : 0)) return false;
    }
    return true;
}

// Makes room for at least `need` words (more than one), keeping the words
// in use; the set's own word moves into the block.
void BitSet::grow_to(std::size_t need) {
    std::size_t old_cap = capacity();
    if (block() && need <= old_cap) return;
    std::size_t cap = std::max({old_cap * 2, need, std::size_t(4)});
    // The block must stay within what a signed size can describe.
    constexpr std::size_t kMaxWords = (static_cast<std::size_t>(INT64_MAX) - sizeof(Header)) / 8;
    if (cap > kMaxWords) panic("bit set capacity overflow");
    auto* fresh = static_cast<Header*>(::operator new(sizeof(Header) + cap * 8));
    const auto address = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(fresh));
    if ((address & kBlock) != 0) {
        ::operator delete(fresh);
        panic("a bit set's block at an address the set cannot tell");
    }
    const std::span<const uint64_t> old = words_view();
    fresh->len = old.size();
    fresh->cap = cap;
    if (!old.empty()) std::memcpy(reinterpret_cast<uint64_t*>(fresh + 1), old.data(), old.size() * 8);
    if (block()) free_block();
    v_ = address | kBlock;
}

void bitset_insert(BitSet& set, std::size_t n) {
    if (!set.block() && n < BitSet::kInline) {
        set.v_ |= uint64_t(1) << n;
        return;
    }
    std::size_t index = n / 64;
    if (!set.block() || index >= set.block()->len) {
        // A set of one word that takes bit 63 moves to a block of its own.
        set.grow_to(std::max<std::size_t>(index + 1, 2));
        BitSet::Header* b = set.block();
        if (index >= b->len) {
            std::memset(set.words() + b->len, 0, (index + 1 - b->len) * 8);
            b->len = index + 1;
        }
    }
    set.words()[index] |= uint64_t(1) << (n % 64);
}

}  // namespace morla_utils::bitset
