#pragma once
// Dict: the language's dictionary, a shared copy-on-write map from strings
// to values that keeps insertion order. Small maps are searched in order;
// from kIndexFrom entries on a hash index makes lookups constant-time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::dict {

class DictMap {
public:
    using Entry = std::pair<Str, Value>;
    static constexpr std::size_t kIndexFrom = 9;

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    const Entry* begin() const noexcept { return entries_.data(); }
    const Entry* end() const noexcept { return entries_.data() + entries_.size(); }

    std::optional<std::size_t> find(std::string_view key) const noexcept;
    const Value* get(std::string_view key) const noexcept;
    Value* get_mut(std::string_view key) noexcept;
    bool contains(std::string_view key) const noexcept { return find(key).has_value(); }
    // Insert-or-replace: an existing key keeps its position.
    void insert(Str key, Value value);
    // Removes the entry; the others keep their order.
    std::optional<Value> remove(std::string_view key);
    void reserve(std::size_t n) { entries_.reserve(n); }
    void clear() noexcept;
    // The value of entry i for changing (keys cannot change in place).
    Value& value_at_mut(std::size_t i) noexcept { return entries_[i].second; }
    // Moves every entry out, leaving the map empty.
    std::vector<Entry> take_entries() noexcept;

private:
    void rebuild_index();
    void index_insert(std::size_t entry);

    std::vector<Entry> entries_;
    // Open addressing; 0 is empty, otherwise the entry's position + 1.
    std::vector<std::uint32_t> index_;
};

class Dict {
public:
    // The empty dictionary allocates nothing.
    Dict() noexcept = default;
    explicit Dict(DictMap map);

    std::size_t size() const noexcept { return map_ ? map_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const DictMap& map() const noexcept;
    // The map for changing, copied first when shared.
    DictMap& map_mut();
    const DictMap::Entry* begin() const noexcept { return map().begin(); }
    const DictMap::Entry* end() const noexcept { return map().end(); }

    const Value* get(std::string_view key) const noexcept { return map_ ? map_->get(key) : nullptr; }
    bool contains(std::string_view key) const noexcept { return get(key) != nullptr; }
    void insert(Str key, Value value) { map_mut().insert(std::move(key), std::move(value)); }
    std::optional<Value> remove(std::string_view key);

    bool is_unique() const noexcept { return !map_ || map_.is_unique(); }
    bool ptr_eq(const Dict& o) const noexcept { return map_.ptr_eq(o.map_); }

private:
    morla_utils::Arc<DictMap> map_;
};

static_assert(sizeof(Dict) == 8 && alignof(Dict) <= 8);

// Inserts the entry; an existing key keeps its position and takes the value.
inline void dict_map_insert(DictMap& map, Str key, Value value) {
    map.insert(std::move(key), std::move(value));
}

// Same number of entries and every key of the left found on the right with
// an equal value (values_equal); order does not matter.
bool dict_eq(const Dict& a, const Dict& b);
// Independent of the order, like the equality.
void dict_hash(const Dict& d, morla_utils::Hasher& h);
// An entry's share of its dictionary's hash (`feed` writes the value as
// value_hash does).
template <class Feed>
unsigned __int128 dict_entry_share(std::string_view key, Feed&& feed) {
    morla_utils::Hasher eh;
    eh.write_str(key);
    feed(eh);
    return eh.finish128().to_u128();
}
// What value_hash feeds for a dictionary that one value holds, of `size`
// entries whose shares add up to `shares`: a field that hashes as the
// dictionary it converts to need not build it.
void dict_value_hash(std::size_t size, unsigned __int128 shares, morla_utils::Hasher& h);
// The join: each entry of the right inserted into the left in order.
Dict dict_join(Dict lhs, Dict rhs);

}  // namespace morla_library::foundations::dict
