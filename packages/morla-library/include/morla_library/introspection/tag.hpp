#pragma once
// Tag: the mark a frame carries where a located element starts or ends, so
// that introspection finds the element's place in the laid-out document.
// Realisation writes both: the start tag holds the element itself, the end
// tag its location and its key (the element's hash when it was prepared).
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_utils/arc.hpp"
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

// Frames and realisation hold a great many, each in an allocation of its
// own: 40 bytes with its count, whose 4 bytes share a word with the marks
// and the kind. A start tag holds its element and an end tag its key, in
// the same room.
class Tag : public morla_utils::SmallRefCounted {
public:
    enum class Kind : std::uint8_t { Start, End };

    // Beside the count, ahead of the location.
    TagMarks marks;

private:
    Kind kind_;

public:
    Location location;

    Tag() noexcept : kind_(Kind::Start) { new (&elem_) foundations::content::MaybeContent(); }
    // A copy has a count of its own (`SmallRefCounted`).
    Tag(const Tag& o) noexcept : SmallRefCounted(), marks(o.marks), kind_(o.kind_), location(o.location) {
        if (kind_ == Kind::Start) {
            new (&elem_) foundations::content::MaybeContent(o.elem_);
        } else {
            key_ = o.key_;
        }
    }
    Tag(Tag&& o) noexcept : SmallRefCounted(), marks(o.marks), kind_(o.kind_), location(o.location) {
        if (kind_ == Kind::Start) {
            new (&elem_) foundations::content::MaybeContent(std::move(o.elem_));
        } else {
            key_ = o.key_;
        }
    }
    Tag& operator=(const Tag& o) noexcept {
        if (this != &o) {
            Tag copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    // The count stays: only the tag's fields change.
    Tag& operator=(Tag&& o) noexcept {
        if (this != &o) {
            if (kind_ == Kind::Start) elem_.~MaybeContent();
            marks = o.marks;
            kind_ = o.kind_;
            location = o.location;
            if (kind_ == Kind::Start) {
                new (&elem_) foundations::content::MaybeContent(std::move(o.elem_));
            } else {
                key_ = o.key_;
            }
        }
        return *this;
    }
    ~Tag() {
        if (kind_ == Kind::Start) elem_.~MaybeContent();
    }

    static Tag start(Location loc) noexcept { return of(Kind::Start, loc); }
    static Tag end(Location loc) noexcept { return of(Kind::End, loc); }
    // The start tag of a located element (its location is the element's).
    static Tag start_of(foundations::content::Content elem, TagMarks marks);
    // The start tag at `loc` of an element that need not carry it: one
    // shared with the place it came from, so that no located copy of it
    // stays with the page. Whoever hands the element out locates it.
    static Tag start_at(foundations::content::Content elem, Location loc, TagMarks marks) {
        Tag t = of(Kind::Start, loc);
        t.elem_ = std::move(elem);
        t.marks = marks;
        return t;
    }
    static Tag end_of(Location loc, morla_utils::Hash128 key, TagMarks marks) noexcept {
        Tag t = of(Kind::End, loc);
        t.key_ = key;
        t.marks = marks;
        return t;
    }

    static Tag of(Kind kind, Location loc) noexcept {
        Tag t;
        if (kind == Kind::End) {
            t.elem_.~MaybeContent();
            t.key_ = morla_utils::Hash128{};
            t.kind_ = Kind::End;
        }
        t.location = loc;
        return t;
    }

    Kind kind() const noexcept { return kind_; }
    // Start tags written by realisation: the element (located, unless
    // the tag was made by `start_at`); none in an end tag.
    const foundations::content::MaybeContent& elem() const noexcept {
        return kind_ == Kind::Start ? elem_ : no_elem();
    }
    // End tags: the element's key; zero in a start tag.
    morla_utils::Hash128 key() const noexcept { return kind_ == Kind::End ? key_ : morla_utils::Hash128{}; }

    friend bool operator==(const Tag& a, const Tag& b) noexcept {
        return a.kind_ == b.kind_ && a.location == b.location && a.key() == b.key() && a.marks == b.marks;
    }
    void hash_into(morla_utils::Hasher& h) const {
        h.write_u8(static_cast<std::uint8_t>(kind_));
        h.write_u64(location.hash().lo);
        h.write_u64(location.hash().hi);
        h.write_hash(key());
        h.write_bool(marks.findable);
        h.write_bool(marks.tagged);
    }

private:
    static const foundations::content::MaybeContent& no_elem() noexcept {
        static const foundations::content::MaybeContent none;
        return none;
    }

    union {
        foundations::content::MaybeContent elem_;
        morla_utils::Hash128 key_;
    };
};
static_assert(sizeof(Tag) == 40);

// "Start(<hex>)" or "End(<hex>)".
std::string tag_debug(const Tag& tag);

}  // namespace morla_library::introspection::tag
