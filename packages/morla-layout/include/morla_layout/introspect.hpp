#pragma once
// The walk over finished pages that finds every located element with its
// position, in document order, with the maps that answer queries quickly.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morla_layout/pages/document.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/introspection/introspector.hpp"

namespace morla_layout::introspect {

using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using PagedPosition = morla_library::introspection::introspector::PagedPosition;

// Keys are uniform hashes already: a multiply and a rotate spread them.
struct CheapHash {
    std::size_t operator()(morla_utils::Hash128 h) const noexcept {
        const std::uint64_t x = h.lo * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(((x << 31) | (x >> 33)) ^ h.hi);
    }
    std::size_t operator()(std::uint64_t v) const noexcept {
        const std::uint64_t x = v * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>((x << 31) | (x >> 33));
    }
};

// A map from uniform 128-bit hashes, open addressing with linear probing;
// the zero hash is never a key.
template <class V>
class HashMap {
public:
    V* find(morla_utils::Hash128 k) {
        if (keys_.empty()) return nullptr;
        for (std::size_t i = slot(k);; i = (i + 1) & mask()) {
            if (keys_[i] == k) return &values_[i];
            if (keys_[i] == morla_utils::Hash128{}) return nullptr;
        }
    }
    const V* find(morla_utils::Hash128 k) const { return const_cast<HashMap*>(this)->find(k); }
    bool count(morla_utils::Hash128 k) const { return find(k) != nullptr; }
    const V& at(morla_utils::Hash128 k) const {
        const V* v = find(k);
        if (!v) throw std::out_of_range("no such key");
        return *v;
    }
    V& operator[](morla_utils::Hash128 k) {
        if ((size_ + 1) * 2 > keys_.size()) rehash(std::max<std::size_t>(16, keys_.size() * 2));
        for (std::size_t i = slot(k);; i = (i + 1) & mask()) {
            if (keys_[i] == k) return values_[i];
            if (keys_[i] == morla_utils::Hash128{}) {
                keys_[i] = k;
                ++size_;
                return values_[i];
            }
        }
    }
    void reserve(std::size_t n) {
        std::size_t cap = 16;
        while (cap < n * 2) cap *= 2;
        if (cap > keys_.size()) rehash(cap);
    }
    std::size_t size() const noexcept { return size_; }
    // Every entry, in slot order.
    template <class F>
    void for_each(F&& f) const {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] != morla_utils::Hash128{}) f(keys_[i], values_[i]);
        }
    }

private:
    std::size_t mask() const noexcept { return keys_.size() - 1; }
    std::size_t slot(morla_utils::Hash128 k) const noexcept { return CheapHash()(k) & mask(); }
    void rehash(std::size_t cap) {
        std::vector<morla_utils::Hash128> keys(cap);
        std::vector<V> values(cap);
        keys.swap(keys_);
        values.swap(values_);
        size_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != morla_utils::Hash128{}) (*this)[keys[i]] = std::move(values[i]);
        }
    }
    std::vector<morla_utils::Hash128> keys_;
    std::vector<V> values_;
    std::size_t size_ = 0;
};

// Its location is the key `locations` gives its index under: the element
// need not carry it (`Tag::start_at`).
struct IntrospectedElem {
    // None for a start tag that knows only its place.
    morla_library::foundations::content::MaybeContent content;
    PagedPosition position;
};

// What the pages tell of their located elements.
struct PageIntrospection {
    std::vector<IntrospectedElem> elements;
    // The element key and location of each end tag, in walk order.
    std::vector<std::pair<morla_utils::Hash128, Location>> end_keys;
    // Location to the range of element indices the element covers.
    HashMap<std::pair<std::size_t, std::size_t>> locations;
    // Raw label to the ascending indices of its elements.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>, CheapHash> labels;
    std::vector<std::optional<morla_library::model::numbering::Numbering>> page_numberings;
    std::vector<Content> page_supplements;
    std::unordered_set<morla_utils::Hash128, CheapHash> link_targets;
    std::size_t pages = 1;
};

PageIntrospection introspect_pages(std::span<const pages::Page> pages);

// Found at the index, or not found with the insertion index.
struct SearchResult {
    bool found = false;
    std::size_t index = 0;
};
SearchResult search_by_location(std::span<const Content> list, std::size_t target,
                                const PageIntrospection& in);

}  // namespace morla_layout::introspect
