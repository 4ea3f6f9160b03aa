#pragma once
// Location: the identity realisation gives a located element, a 128-bit
// hash. Stable within one compile's iterations; never stored across runs.
#include <cstdint>
#include <optional>

#include "morla_utils/hash.hpp"

namespace morla_library::introspection::location {

class Location {
public:
    constexpr Location() noexcept = default;
    constexpr explicit Location(morla_utils::Hash128 hash) noexcept : hash_(hash) {}

    constexpr morla_utils::Hash128 hash() const noexcept { return hash_; }
    friend constexpr bool operator==(const Location&, const Location&) noexcept = default;
    template <class H>
    void hash_into(H& h) const noexcept {
        h.write_hash(hash_);
    }

private:
    morla_utils::Hash128 hash_{};
};

static_assert(sizeof(Location) == 16);

}  // namespace morla_library::introspection::location

namespace morla_library::foundations {
class Value;
}

namespace morla_library::introspection::location {

// The language's `location` value holding it.
foundations::Value location_value(Location loc);
// The location a `location` value holds, or none for other values.
std::optional<Location> location_from_value(const foundations::Value& v);

}  // namespace morla_library::introspection::location
