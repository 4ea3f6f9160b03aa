#pragma once
// Walks over values that share structure. `a = (a, a)` sixty times is a
// value of sixty buffers that a plain walk visits 2^60 times. Within the
// outermost guarded walk on a thread (NestingGuard), once it has met many
// shared buffers, the hashes remember the hash of each shared buffer and the
// equality the pairs of shared buffers it found equal, so that each is walked
// once. The memory holds the buffers, so no address is reused while it
// lives; it ends with the outermost walk.
#include <cstdint>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::shared_walk {

enum class HashKind : std::uint8_t { Structural, Identity };

// What a walk found for a shared buffer, in the walk under way.
const morla_utils::Hash128* known_hash(HashKind kind, const void* buffer) noexcept;
void remember_hash(HashKind kind, const void* buffer, const Value& holder, morla_utils::Hash128 hash);
bool known_equal(const void* a, const void* b) noexcept;
void remember_equal(const void* a, const void* b, const Value& a_holder, const Value& b_holder);

// Small arrays of scalars (points, pairs, colours' components) are hashed in
// place rather than as a hash of their own: they cannot unfold, and most
// arrays are like them. Whether an array is one depends on its items only,
// never on its sharing, so equal arrays hash alike.
inline bool hashes_in_place(const Array& a) noexcept {
    constexpr std::uint32_t kScalars =
        Value::kPlainKinds | kind_bit(ValueKind::Str) | kind_bit(ValueKind::Relative);
    if (a.size() > 8) return false;
    for (const Value& v : a) {
        if (!v.in_mask(kScalars)) return false;
    }
    return true;
}

// Strings and bytes from this size on are hashed as a hash of their own (by
// their size alone, so equal ones alike): a long text that many items hold
// is then hashed once per walk.
inline constexpr std::size_t kLongLeafBytes = 1024;

// How much of a walk one visit of a handle's buffer is.
template <class Handle>
std::size_t walk_weight(const Handle& handle) noexcept {
    if constexpr (requires { handle.size(); }) {
        return handle.size() + 1;
    } else {
        return 1;
    }
}

// The hash of one buffer's items, fed by `feed` into a hasher of its own and
// written into `h` as one hash. A shared buffer is fed once per walk.
// `Handle` is an Array, a Dict or any handle with is_unique(); `buffer`
// identifies its items and `holder` makes a value that keeps them.
template <class Handle, class Holder, class Feed>
void hash_once(HashKind kind, const Handle& handle, const void* buffer, Holder&& holder, Feed&& feed,
               morla_utils::Hasher& h) {
    const bool shared = !handle.is_unique() && NestingGuard::remembers_shared(walk_weight(handle));
    if (shared) {
        if (const morla_utils::Hash128* known = known_hash(kind, buffer)) {
            h.write_hash(*known);
            return;
        }
    }
    morla_utils::Hasher sub;
    feed(sub);
    const morla_utils::Hash128 hash = sub.finish128();
    if (shared) remember_hash(kind, buffer, holder(), hash);
    h.write_hash(hash);
}

// Whether two buffers are equal by `equal`, asked once per walk for a pair
// of shared buffers found equal.
template <class Handle, class Holder, class Equal>
bool equal_once(const Handle& a, const Handle& b, const void* a_buffer, const void* b_buffer, Holder&& holder,
                Equal&& equal) {
    const bool shared = !a.is_unique() && !b.is_unique() && NestingGuard::remembers_shared(walk_weight(a));
    if (shared && known_equal(a_buffer, b_buffer)) return true;
    if (!equal()) return false;
    if (shared) remember_equal(a_buffer, b_buffer, holder(a), holder(b));
    return true;
}

}  // namespace morla_library::foundations::shared_walk
