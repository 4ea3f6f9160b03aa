#pragma once
// Tag: the mark a frame carries where a located element starts or ends, so
// that introspection finds the element's place in the laid-out document.
// Realisation writes both: the start tag holds the element itself, the end
// tag its key (the element's hash when it was prepared).
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>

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
// own: 32 bytes with its count, whose 4 bytes share a word with the marks
// and the kind. A start tag holds its element, whose location is the tag's
// (a tag at another location, `start_at`, holds that in a cell of its own,
// or, where the element outlives every tag, `start_at_kept`, beside its
// address); an end tag its key and a handle of its start tag, which gives the
// location for both: the frames and pieces that hold an end tag hold its
// start tag too, so the handle keeps nothing longer.
class Tag : public morla_utils::SmallRefCounted {
public:
    enum class Kind : std::uint8_t { Start, End };

    // Beside the count.
    TagMarks marks;

private:
    Kind kind_;
    // A start tag made by `start_at_kept`: `kept_`, not `start_`.
    bool elem_kept_ = false;

public:
    Tag() noexcept : kind_(Kind::Start) { new (&start_) Opening(); }
    // A copy has a count of its own (`SmallRefCounted`).
    Tag(const Tag& o) noexcept : SmallRefCounted(), marks(o.marks), kind_(o.kind_), elem_kept_(o.elem_kept_) {
        if (elem_kept_) {
            new (&kept_) Kept(o.kept_);
        } else if (kind_ == Kind::Start) {
            new (&start_) Opening(o.start_);
        } else {
            end_ = o.end_;
            if (end_.start) end_.start->arc_retain();
        }
    }
    // An end tag moved from keeps no start tag (its location reads as none).
    Tag(Tag&& o) noexcept : SmallRefCounted(), marks(o.marks), kind_(o.kind_), elem_kept_(o.elem_kept_) {
        if (elem_kept_) {
            new (&kept_) Kept(o.kept_);
        } else if (kind_ == Kind::Start) {
            new (&start_) Opening(std::move(o.start_));
        } else {
            end_ = std::exchange(o.end_, Closing{});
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
            drop();
            marks = o.marks;
            kind_ = o.kind_;
            elem_kept_ = o.elem_kept_;
            if (elem_kept_) {
                new (&kept_) Kept(o.kept_);
            } else if (kind_ == Kind::Start) {
                new (&start_) Opening(std::move(o.start_));
            } else {
                end_ = std::exchange(o.end_, Closing{});
            }
        }
        return *this;
    }
    // Out of line: inlined where frames drop their items, it would crowd
    // out the other kinds' destructors there.
    ~Tag();

    // A start tag at `loc` with no element.
    static Tag start(Location loc) { return start_at(foundations::content::MaybeContent(), loc, {}); }
    // The start tag of a located element (its location is the element's).
    static Tag start_of(foundations::content::Content elem, TagMarks marks) noexcept {
        Tag t;
        t.start_.elem = std::move(elem);
        t.marks = marks;
        return t;
    }
    // The start tag at `loc` of an element that need not carry it: one
    // shared with the place it came from, so that no located copy of it
    // stays with the page. Whoever hands the element out locates it.
    static Tag start_at(foundations::content::MaybeContent elem, Location loc, TagMarks marks) {
        Tag t;
        t.start_.elem = std::move(elem);
        t.start_.at = morla_utils::make_arc<Location>(loc);
        t.marks = marks;
        return t;
    }
    // `start_at` for an element that outlives every tag (one of a few made
    // once, that many tags share): held by its address, the location beside
    // it, so that the tag is one allocation, not two.
    static Tag start_at_kept(const foundations::content::MaybeContent& elem, Location loc, TagMarks marks) {
        Tag t;
        t.start_.~Opening();  // nothing held yet
        t.elem_kept_ = true;
        new (&t.kept_) Kept{&elem, loc};
        t.marks = marks;
        return t;
    }
    // The end tag of the element whose start tag `start` is (not null), its
    // marks and location that tag's; `key` is the element's as it came.
    static Tag end_of(morla_utils::Arc<Tag> start, morla_utils::Hash128 key) {
        if (!start || start->kind() != Kind::Start) no_start_tag();
        Tag t;
        t.start_.~Opening();  // nothing held yet
        t.kind_ = Kind::End;
        t.marks = start->marks;
        new (&t.end_) Closing{key, start.release()};
        return t;
    }
    // An end tag whose start tag is not at hand: a start tag of its own at
    // `loc` gives the location, two allocations more than `end_of`.
    static Tag end_at(Location loc, morla_utils::Hash128 key, TagMarks marks);
    static Tag end(Location loc) { return end_at(loc, {}, {}); }

    Kind kind() const noexcept { return kind_; }
    // The element's location (none for a start tag of an element without
    // one, and for an end tag moved from).
    Location location() const noexcept {
        if (kind_ == Kind::Start) return start_location();
        // A start tag (`end_of` checks it), unless written over in place.
        const Tag* start = end_.start;
        return start && start->kind_ == Kind::Start ? start->start_location() : Location();
    }
    // Whether the location is held in a cell of its own (`start_at`).
    bool location_apart() const noexcept { return kind_ == Kind::Start && !elem_kept_ && start_.at; }
    // Start tags written by realisation: the element (located, unless
    // the tag was made by `start_at` or `start_at_kept`); none in an end
    // tag.
    const foundations::content::MaybeContent& elem() const noexcept {
        if (kind_ != Kind::Start) return no_elem();
        return elem_kept_ ? *kept_.elem : start_.elem;
    }
    // End tags: the element's key; zero in a start tag.
    morla_utils::Hash128 key() const noexcept {
        return kind_ == Kind::End ? end_.key : morla_utils::Hash128{};
    }

    friend bool operator==(const Tag& a, const Tag& b) noexcept {
        return a.kind_ == b.kind_ && a.location() == b.location() && a.key() == b.key() && a.marks == b.marks;
    }
    void hash_into(morla_utils::Hasher& h) const {
        const Location loc = location();
        h.write_u8(static_cast<std::uint8_t>(kind_));
        h.write_u64(loc.hash().lo);
        h.write_u64(loc.hash().hi);
        h.write_hash(key());
        h.write_bool(marks.findable);
        h.write_bool(marks.tagged);
    }

private:
    static const foundations::content::MaybeContent& no_elem() noexcept {
        static const foundations::content::MaybeContent none;
        return none;
    }
    [[noreturn]] static void no_start_tag();
    // Frees a start tag whose last handle an end tag gave back.
    static void free_start(const Tag* start) noexcept;
    void drop() noexcept {
        if (elem_kept_) {
            elem_kept_ = false;
        } else if (kind_ == Kind::Start) {
            start_.~Opening();
        } else if (end_.start && end_.start->arc_release()) {
            free_start(end_.start);
        }
    }

    struct Opening {
        foundations::content::MaybeContent elem;
        // Set only where the location is not the element's.
        morla_utils::Arc<Location> at;

        Location location() const noexcept {
            if (at) return *at;
            return elem ? elem->location().value_or(Location()) : Location();
        }
    };
    struct Kept {
        const foundations::content::MaybeContent* elem;
        Location at;
    };
    Location start_location() const noexcept { return elem_kept_ ? kept_.at : start_.location(); }
    // The start tag's count is this tag's to give back; a raw pointer, as a
    // handle of the class in its own definition cannot tell its count.
    struct Closing {
        morla_utils::Hash128 key;
        const Tag* start = nullptr;
    };
    union {
        Opening start_;
        Closing end_;
        Kept kept_;
    };
};
static_assert(sizeof(Tag) == 32);

// "Start(<hex>)" or "End(<hex>)".
std::string tag_debug(const Tag& tag);

}  // namespace morla_library::introspection::tag
