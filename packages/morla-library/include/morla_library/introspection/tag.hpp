#pragma once
// Tag: the mark a frame carries where a located element starts or ends, so
// that introspection finds the element's place in the laid-out document.
// Realisation writes both: the start tag holds the element itself, the end
// tag its location and its key (the element's hash when it was prepared).
#include <cstdint>
#include <optional>
#include <string>

#include "morla_library/foundations/content.hpp"
#include "morla_library/introspection/location.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection::tag {

using location::Location;

// `findable`: the element can be queried (located, labelled or already
// placed); `tagged`: it takes part in accessibility tagging.
struct TagMarks {
    bool findable = true;
    bool tagged = false;
    friend bool operator==(const TagMarks&, const TagMarks&) = default;
};

// Frames and realisation hold a great many: 56 bytes (an allocation of 64
// with its count), the small fields last.
struct Tag {
    enum class Kind : std::uint8_t { Start, End };
    Location location;
    // End tags: the element's key.
    morla_utils::Hash128 key{};
    // Start tags written by realisation: the located element.
    foundations::content::MaybeContent elem;
    Kind kind = Kind::Start;
    TagMarks marks;

    static Tag start(Location loc) noexcept { return of(Kind::Start, loc); }
    static Tag end(Location loc) noexcept { return of(Kind::End, loc); }
    // The start tag of a located element (its location is the element's).
    static Tag start_of(foundations::content::Content elem, TagMarks marks);
    static Tag end_of(Location loc, morla_utils::Hash128 key, TagMarks marks) noexcept {
        Tag t = of(Kind::End, loc);
        t.key = key;
        t.marks = marks;
        return t;
    }

    static Tag of(Kind kind, Location loc) noexcept {
        Tag t;
        t.kind = kind;
        t.location = loc;
        return t;
    }

    friend bool operator==(const Tag& a, const Tag& b) noexcept {
        return a.kind == b.kind && a.location == b.location && a.key == b.key && a.marks == b.marks;
    }
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u8(static_cast<std::uint8_t>(kind));
        h.write_u64(location.hash().lo);
        h.write_u64(location.hash().hi);
        h.write_hash(key);
        h.write_bool(marks.findable);
        h.write_bool(marks.tagged);
    }
};
static_assert(sizeof(Tag) == 56);

// "Start(<hex>)" or "End(<hex>)".
std::string tag_debug(const Tag& tag);

}  // namespace morla_library::introspection::tag
