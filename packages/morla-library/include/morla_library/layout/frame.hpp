#pragma once
// Frames: finished layout, a size with positioned items. A frame's items
// live in one shared block; copying a frame copies a handle, and a change
// to a block that others hold first copies it (nested frames stay shared).
// The items themselves are declared in frame_item.hpp, so that what a
// frame holds (paints, shapes, images) may itself hold frames.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize::curve {
struct Curve;
}

namespace morla_library::layout::frame {

// ---- transforms -------------------------------------------------------------------

// An affine map: rows (sx, kx, tx) and (ky, sy, ty) acting on (x, y, 1).
struct Transform {
    Ratio sx = Ratio::one();
    Ratio ky;
    Ratio kx;
    Ratio sy = Ratio::one();
    Abs tx;
    Abs ty;

    static constexpr Transform identity() noexcept { return {}; }
    static Transform translate(Abs x, Abs y) noexcept { return {Ratio::one(), {}, {}, Ratio::one(), x, y}; }
    static Transform scale(Ratio x, Ratio y) noexcept { return {x, {}, {}, y, {}, {}}; }
    bool is_identity() const noexcept { return *this == Transform(); }

    friend bool operator==(const Transform&, const Transform&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// The transform that applies `b` first and then `a` (the product a x b).
Transform transform_pre_concat(const Transform& a, const Transform& b) noexcept;

// ---- frames -------------------------------------------------------------------------

// A soft frame may dissolve into its parent; a hard one stays a group.
enum class FrameKind : std::uint8_t { Soft = 0, Hard = 1 };

struct ItemBlock;
struct FrameEntry;
struct FrameItem;
struct RepeatItem;

// A frame's entries for changing, with the parts of a vector's interface
// that building frames uses: its block is a header with the entries after
// it, one allocation, so that growing moves the block and this list (the
// frame's own handle) follows it. Reached only through
// `Frame::items_make_mut`, which makes the block the frame's own first.
// Defined in frame_item.hpp.
class EntryList {
public:
    using value_type = FrameEntry;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = FrameEntry&;
    using const_reference = const FrameEntry&;
    using iterator = FrameEntry*;
    using const_iterator = const FrameEntry*;

    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    // The list's entries become those of `entries`.
    EntryList& operator=(std::vector<FrameEntry>&& entries);

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    std::size_t capacity() const noexcept;
    FrameEntry* data() noexcept;
    const FrameEntry* data() const noexcept;
    iterator begin() noexcept { return data(); }
    iterator end() noexcept;
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept;
    FrameEntry& operator[](std::size_t i) noexcept;
    const FrameEntry& operator[](std::size_t i) const noexcept;
    FrameEntry& front() noexcept { return *data(); }
    FrameEntry& back() noexcept;
    operator std::span<const FrameEntry>() const noexcept;

    // Room for `n` entries in all, made once.
    void reserve(std::size_t n);
    // The block cut to exactly the entries it holds.
    void shrink_to_fit();
    void clear() noexcept;
    template <class... A>
    FrameEntry& emplace_back(A&&... args);
    void push_back(const FrameEntry& e);
    void push_back(FrameEntry&& e);
    void pop_back() noexcept;
    // The entries of [first, last), which is not of this list, before `at`.
    template <class It>
    iterator insert(const_iterator at, It first, It last);
    iterator erase(const_iterator first, const_iterator last);
    iterator erase(const_iterator at);
    template <class It>
    void assign(It first, It last);

private:
    friend class Frame;
    EntryList() noexcept = default;
    explicit EntryList(ItemBlock* block) noexcept : block_(block) {}
    // The block moved to one with room for `n` entries (at least the size).
    void move_to(std::size_t n);
    // Room for one more, twice the entries or more when full.
    void grow();

    ItemBlock* block_ = nullptr;
};

class Frame {
public:
    // An empty soft frame; the size must be finite.
    static Frame soft(Size size);
    static Frame hard(Size size);
    // An empty soft frame of no size.
    Frame() : Frame(Size{}, FrameKind::Soft) {}

    Frame(const Frame& o) noexcept;
    Frame(Frame&& o) noexcept
        : size_(o.size_),
          baseline_(o.baseline_),
          has_baseline_(o.has_baseline_),
          kind_(o.kind_),
          items_(std::exchange(o.items_.block_, nullptr)) {}
    Frame& operator=(const Frame& o) noexcept;
    Frame& operator=(Frame&& o) noexcept;
    ~Frame();

    Size size() const noexcept { return size_; }
    Abs width() const noexcept { return size_.x; }
    Abs height() const noexcept { return size_.y; }
    void set_size(Size size) noexcept { size_ = size; }
    FrameKind kind() const noexcept { return kind_; }
    void set_kind(FrameKind kind) noexcept { kind_ = kind; }
    std::optional<Abs> baseline() const noexcept {
        return has_baseline_ ? std::optional<Abs>(baseline_) : std::nullopt;
    }
    void set_baseline(std::optional<Abs> baseline) noexcept {
        has_baseline_ = baseline.has_value();
        baseline_ = baseline.value_or(Abs());
    }

    // What the block holds, while it does.
    std::span<const FrameEntry> entries() const noexcept;
    std::size_t size_entries() const noexcept;
    // The entries the block has room for.
    std::size_t entries_capacity() const noexcept { return items_.capacity(); }
    bool is_empty() const noexcept { return size_entries() == 0; }
    // Whether both frames hold one block.
    bool shares_items(const Frame& o) const noexcept {
        return items_.block_ && items_.block_ == o.items_.block_;
    }
    // Whether the entries, groups included, hold a tag or a link; known
    // once per change, so that walks looking for them skip the rest.
    bool holds_tags_or_links() const;
    // The hash of the entries, computed once per change.
    morla_utils::Hash128 items_hash() const;
    // The whole frame's hash: size, baseline, kind and entries.
    morla_utils::Hash128 hash128() const;

    // Copy-on-write access to the entries; the cached hash is reset.
    EntryList& items_make_mut();

    // Gives back the room the entries grew into and do not use, when the
    // block is this frame's own: for a frame that is finished and kept.
    void shrink_to_fit();

    void push_item(Point pos, FrameItem item);
    // Inlines a soft child that is small (at most five entries) or goes
    // into an empty frame; anything else becomes one group.
    void push_child(Point pos, const Frame& child);
    void push_child(Point pos, Frame&& child);
    // As push_child of the same child at each position in turn, with the
    // room for all of them made once.
    void push_copies(const Frame& child, std::span<const Point> positions);
    // The same as push_copies of `item.piece` at `item.positions()` into
    // an empty frame, held as the one item; pushes them one by one where
    // that does not hold (a frame not empty, a piece with tags or links,
    // few entries).
    void push_repeat(RepeatItem item);
    // Whether a repeat item may be among the entries.
    bool holds_repeats() const noexcept;
    // The entries, each repeat item counted as its copies.
    std::size_t expanded_entries() const noexcept;
    // Each repeat item among the entries replaced by its copies.
    void expand_repeats();
    void prepend_items(std::vector<FrameEntry> entries);
    // The child's entries, offset by `pos`, inserted at entry index `layer`.
    void inline_child(std::size_t layer, Point pos, const Frame& child);
    void inline_child(std::size_t layer, Point pos, Frame&& child);
    void translate(Point offset);
    // Keeps only the tags, also inside groups, and the size.
    void hide();
    // Gives the frame `target` and places the content at `align` within it
    // (per axis 0 start, 1 center, 2 end); returns the offset applied.
    Point resize_aligned(Size target, Axes<std::uint8_t> align);

    // The content as one group at (0, 0) with the given part set; the first
    // three do nothing for a frame without entries.
    void wrap_with_parent(introspection::location::Location location, std::uint8_t flag);
    void clip_to_curve(visualize::curve::Curve curve);
    void wrap_in_group(foundations::Label label);
    void wrap_with_transform(const Transform& transform);

private:
    Frame(Size size, FrameKind kind);
    template <class F>
    void wrap(F&& set);
    EntryList& items_make_mut_shared();
    bool inlines(const Frame& child) const noexcept;
    template <bool Owned>
    void inline_from(std::size_t layer, Point pos, std::conditional_t<Owned, Frame&, const Frame&> child);

    Size size_;
    // The baseline and its flag beside the kind, not an optional: a frame
    // stays 40 bytes.
    Abs baseline_;
    bool has_baseline_ = false;
    FrameKind kind_ = FrameKind::Soft;
    EntryList items_;
};

}  // namespace morla_library::layout::frame
