#pragma once
// Tag: the mark a frame carries where a located element starts or ends, so
// that introspection finds the element's place in the laid-out document.
#include <cstdint>
#include <string>

#include "morla_library/foundations/content.hpp"
#include "morla_library/introspection/location.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection::tag {

using location::Location;

struct Tag {
    enum class Kind : std::uint8_t { Start, End };
    Kind kind = Kind::Start;
    Location location;
    // A start tag's located element (empty when only its place is known).
    std::optional<foundations::content::Content> elem;
    // An end tag's element key, the one its location was derived from.
    morla_utils::Hash128 key{};
    // Introspection passes over a tag whose flag is clear.
    bool introspect = true;

    static Tag start(Location loc) noexcept { return {Kind::Start, loc, std::nullopt, {}, true}; }
    static Tag end(Location loc) noexcept { return {Kind::End, loc, std::nullopt, {}, true}; }
    static Tag start_of(foundations::content::Content e, Location loc) {
        return {Kind::Start, loc, std::move(e), {}, true};
    }
    static Tag end_of(Location loc, morla_utils::Hash128 k) noexcept {
        return {Kind::End, loc, std::nullopt, k, true};
    }

    friend bool operator==(const Tag& a, const Tag& b) noexcept {
        return a.kind == b.kind && a.location == b.location && a.key == b.key && a.introspect == b.introspect;
    }
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u8(static_cast<std::uint8_t>(kind));
        h.write_u64(location.hash().lo);
        h.write_u64(location.hash().hi);
        h.write_u64(key.lo);
        h.write_u64(key.hi);
        h.write_u8(introspect ? 1 : 0);
    }
};

// "Start(<hex>)" or "End(<hex>)".
std::string tag_debug(const Tag& tag);

}  // namespace morla_library::introspection::tag
