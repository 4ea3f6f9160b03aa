#include "morla_utils/bitset.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "morla_utils/panic.hpp"

namespace morla_utils::bitset {

void BitSet::copy_block(const BitSet& o) {
    block_ = nullptr;
    grow_to(o.block_->len);
    std::memcpy(words(), o.words(), o.block_->len * 8);
    block_->len = o.block_->len;
}

void BitSet::free_block() noexcept { ::operator delete(block_); }

BitSet& BitSet::operator=(const BitSet& o) {
    if (this != &o) {
        BitSet copy(o);
        *this = std::move(copy);
    }
    return *this;
}

BitSet& BitSet::operator=(BitSet&& o) noexcept {
    std::swap(block_, o.block_);
    std::swap(word_, o.word_);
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
    if (block_ && need <= old_cap) return;
    std::size_t cap = std::max({old_cap * 2, need, std::size_t(4)});
    // The block must stay within what a signed size can describe.
    constexpr std::size_t kMaxWords = (static_cast<std::size_t>(INT64_MAX) - sizeof(Header)) / 8;
    if (cap > kMaxWords) panic("bit set capacity overflow");
    auto* fresh = static_cast<Header*>(::operator new(sizeof(Header) + cap * 8));
    const std::span<const uint64_t> old = words_view();
    fresh->len = old.size();
    fresh->cap = cap;
    if (!old.empty()) std::memcpy(reinterpret_cast<uint64_t*>(fresh + 1), old.data(), old.size() * 8);
    if (block_) free_block();
    block_ = fresh;
    word_ = 0;
}

void bitset_insert(BitSet& set, std::size_t n) {
    if (!set.block_ && n < 64) {
        set.word_ |= uint64_t(1) << n;
        return;
    }
    std::size_t index = n / 64;
    if (!set.block_ || index >= set.block_->len) {
        set.grow_to(index + 1);
        std::memset(set.words() + set.block_->len, 0, (index + 1 - set.block_->len) * 8);
        set.block_->len = index + 1;
    }
    set.words()[index] |= uint64_t(1) << (n % 64);
}

}  // namespace morla_utils::bitset
