#pragma once
// Tag: the mark a frame carries where a located element starts or ends, so
// that introspection finds the element's place in the laid-out document.
#include <cstdint>
#include <string>

#include "morla_library/introspection/location.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection::tag {

using location::Location;

struct Tag {
    enum class Kind : std::uint8_t { Start, End };
    Kind kind = Kind::Start;
    Location location;

    static Tag start(Location loc) noexcept { return {Kind::Start, loc}; }
    static Tag end(Location loc) noexcept { return {Kind::End, loc}; }

    friend bool operator==(const Tag&, const Tag&) = default;
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u8(static_cast<std::uint8_t>(kind));
        h.write_u64(location.hash().lo);
        h.write_u64(location.hash().hi);
    }
};

// "Start(<hex>)" or "End(<hex>)".
std::string tag_debug(const Tag& tag);

}  // namespace morla_library::introspection::tag
