// The insertion-ordered map of dictionaries.
#include "morla_library/foundations/collections/dict.hpp"

#include <functional>

#include "foundations/value/shared_walk.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::dict {

namespace {

// The same hash serves index_insert and find. The two must agree, or a stored key could no longer
// be found.
std::size_t key_hash(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

// A Dict that holds no map reads from this shared one. It is allocated once and not freed, so
// references to it stay valid while other static objects are being destroyed.
const DictMap& empty_map() {
    static const DictMap* empty = new DictMap();
    return *empty;
}

}  // namespace

std::optional<std::size_t> DictMap::find(std::string_view key) const noexcept {
    // Without an index the entries are scanned in order, which covers maps below kIndexFrom
    // entries.
    if (index_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first.view() == key) return i;
        }
        return std::nullopt;
    }
    // The mask works because the table size is a power of two. A slot holds the entry's position
    // plus one, so 0 can mark an empty slot. A failed search stops only at an empty slot, which
    // the half-full limit in insert keeps available.
    std::size_t mask = index_.size() - 1;
    for (std::size_t slot = key_hash(key) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t e = index_[slot];
        if (e == 0) return std::nullopt;
        if (entries_[e - 1].first.view() == key) return e - 1;
    }
}

const Value* DictMap::get(std::string_view key) const noexcept {
    auto i = find(key);
    return i ? &entries_[*i].second : nullptr;
}

Value* DictMap::get_mut(std::string_view key) noexcept {
    auto i = find(key);
    return i ? &entries_[*i].second : nullptr;
}

void DictMap::insert(Str key, Value value) {
    if (auto i = find(key.view())) {
        entries_[*i].second = std::move(value);
        return;
    }
    // Positions are stored plus one in 32 bits, so growth has to stop before that number wraps
    // round to 0, the mark of an empty slot.
    if (entries_.size() >= UINT32_MAX - 1) morla_utils::panic("dictionary too large");
    entries_.emplace_back(std::move(key), std::move(value));
    if (entries_.size() < kIndexFrom) return;
    // Keep the table at most half full.
    if (index_.size() < entries_.size() * 2) {
        rebuild_index();
    } else {
        index_insert(entries_.size() - 1);
    }
}

std::optional<Value> DictMap::remove(std::string_view key) {
    auto i = find(key);
    if (!i) return std::nullopt;
    Value v = std::move(entries_[*i].second);
    // Erasing shifts each later entry down by one, which makes the positions in the index stale.
    // That is why the whole index is dropped or rebuilt, and why a removal takes time linear in
    // the size.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*i));
    if (entries_.size() < kIndexFrom) {
        index_.clear();
    } else {
        rebuild_index();
    }
    return v;
}

void DictMap::clear() noexcept {
    entries_.clear();
    index_.clear();
}

std::vector<DictMap::Entry> DictMap::take_entries() noexcept {
    index_.clear();
    return std::exchange(entries_, {});
}

void DictMap::rebuild_index() {
    // At least four slots per entry leave room to grow before the next rebuild. For 20 entries the
    // target is 80, so the capacity doubles from 16 to 128.
    std::size_t cap = 16;
    while (cap < entries_.size() * 4) cap *= 2;
    index_.assign(cap, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_insert(i);
}

void DictMap::index_insert(std::size_t entry) {
    std::size_t mask = index_.size() - 1;
    std::size_t slot = key_hash(entries_[entry].first.view()) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(entry + 1);
}

Dict::Dict(DictMap map) : map_(morla_utils::make_arc<DictMap>(std::move(map))) {}

const DictMap& Dict::map() const noexcept { return map_ ? *map_ : empty_map(); }

DictMap& Dict::map_mut() {
    if (!map_) map_ = morla_utils::make_arc<DictMap>();
    return map_.make_mut();
}

std::optional<Value> Dict::remove(std::string_view key) {
    // Looking first keeps a missing key from creating a map or copying a shared one in map_mut.
    if (!contains(key)) return std::nullopt;
    return map_mut().remove(key);
}

namespace {
Value holder(const Dict& d) { return Value::from_dict(d); }
}  // namespace

bool dict_eq(const Dict& a, const Dict& b) {
    if (a.size() != b.size()) return false;
    if (a.ptr_eq(b)) return true;
    // With equal sizes and unique keys, finding each key of one side in the other is enough. The
    // order of the entries does not count.
    return shared_walk::equal_once(a, b, &a.map(), &b.map(), holder, [&] {
        for (const auto& [key, value] : a) {
            const Value* other = b.get(key.view());
            if (!other || !values_equal(value, *other)) return false;
        }
        return true;
    });
}

void dict_hash(const Dict& d, morla_utils::Hasher& h) {
    h.write_usize(d.size());
    shared_walk::hash_once(
        shared_walk::HashKind::Structural, d, &d.map(), [&] { return holder(d); },
        [&](morla_utils::Hasher& out) {
            // A sum of per-entry hashes: equal dictionaries in another order
            // hash equally.
            unsigned __int128 sum = 0;
            for (const auto& entry : d) {
                // By the entry, not a binding: clang 14 cannot capture those.
                const Value& value = entry.second;
                sum += dict_entry_share(entry.first.view(), [&](morla_utils::Hasher& eh) { value_hash(value, eh); });
            }
            out.write_hash(morla_utils::Hash128::from_u128(sum));
        },
        h);
}

// Hashes a dictionary from its size and the ready sum of its entry shares. The size and sum follow
// the order used in dict_hash, so the two must change together.
void dict_value_hash(std::size_t size, unsigned __int128 shares, morla_utils::Hasher& h) {
    h.write_variant(kind_index(ValueKind::Dict));
    h.write_usize(size);
    // As hash_once feeds a buffer that is not shared.
    morla_utils::Hasher sub;
    sub.write_hash(morla_utils::Hash128::from_u128(shares));
    h.write_hash(sub.finish128());
}

// Keys of the left side keep their places and take the right side's values: (a: 1, b: 2) joined
// with (b: 3, c: 4) gives (a: 1, b: 3, c: 4). The right side's entries are moved out if nobody
// else holds its map, and copied otherwise.
Dict dict_join(Dict lhs, Dict rhs) {
    if (lhs.empty()) return rhs;
    if (rhs.empty()) return lhs;
    DictMap& map = lhs.map_mut();
    if (rhs.is_unique()) {
        for (auto& [key, value] : rhs.map_mut().take_entries()) map.insert(std::move(key), std::move(value));
    } else {
        for (const auto& [key, value] : rhs) map.insert(key, value);
    }
    return lhs;
}

}  // namespace morla_library::foundations::dict
