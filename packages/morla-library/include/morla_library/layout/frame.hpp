#pragma once
// Frames: finished layout, a size with positioned items. A frame's items
// live in one shared block; copying a frame copies a handle, and a change
// to a block that others hold first copies it (nested frames stay shared).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "morla_library/foundations/enums.hpp"
#include "morla_library/foundations/label.hpp"
#include "morla_library/introspection/location.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/layout/geometry.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/image.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::layout::frame {

// One positioned glyph of a text item.
struct Glyph {
    std::uint16_t id = 0;
    Em x_advance;
    Em x_offset;
    Em y_advance;
    Em y_offset;
    // The glyph's cluster in the item's text, in bytes.
    std::pair<std::uint16_t, std::uint16_t> range{0, 0};
    // The source span and the byte offset within it.
    std::pair<morla_syntax::Span, std::uint16_t> span{morla_syntax::Span(), 0};

    friend bool operator==(const Glyph&, const Glyph&) = default;
    void hash_into(morla_utils::Hasher& h) const;
};

// A run of shaped glyphs in one font at one size.
struct TextItem {
    text::font::Font font;
    Abs size;
    visualize::Paint fill;
    std::optional<visualize::FixedStroke> stroke;
    text::lang::Lang lang;
    std::optional<foundations::enums::Region> region;
    // The source text that the glyphs cover.
    morla_utils::CompactStr text;
    std::vector<Glyph> glyphs;

    void hash_into(morla_utils::Hasher& h) const;
};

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

class Frame {
public:
    // An empty soft frame; the size must be finite.
    static Frame soft(Size size);
    static Frame hard(Size size);

    Frame(const Frame& o) noexcept;
    Frame(Frame&& o) noexcept : size_(o.size_), baseline_(o.baseline_), kind_(o.kind_), items_(o.items_) {
        o.items_ = nullptr;
    }
    Frame& operator=(const Frame& o) noexcept;
    Frame& operator=(Frame&& o) noexcept;
    ~Frame();

    Size size() const noexcept { return size_; }
    Abs width() const noexcept { return size_.x; }
    Abs height() const noexcept { return size_.y; }
    void set_size(Size size) noexcept { size_ = size; }
    FrameKind kind() const noexcept { return kind_; }
    void set_kind(FrameKind kind) noexcept { kind_ = kind; }
    std::optional<Abs> baseline() const noexcept { return baseline_; }
    void set_baseline(std::optional<Abs> baseline) noexcept { baseline_ = baseline; }

    const std::vector<FrameEntry>& entries() const noexcept;
    std::size_t size_entries() const noexcept;
    bool is_empty() const noexcept { return size_entries() == 0; }
    // Whether both frames hold one block.
    bool shares_items(const Frame& o) const noexcept { return items_ == o.items_; }
    // The hash of the entries, computed once per change.
    morla_utils::Hash128 items_hash() const;

    // Copy-on-write access to the entries; the cached hash is reset.
    std::vector<FrameEntry>& items_make_mut();

    void push_item(Point pos, FrameItem item);
    // Inlines a soft child that is small (at most five entries) or goes
    // into an empty frame; anything else becomes one group.
    void push_child(Point pos, const Frame& child);
    void push_child(Point pos, Frame&& child);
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
    void clip_to_curve(visualize::Curve curve);
    void wrap_in_group(foundations::Label label);
    void wrap_with_transform(const Transform& transform);

private:
    Frame(Size size, FrameKind kind);
    template <class F>
    void wrap(F&& set);
    std::vector<FrameEntry>& items_make_mut_shared();
    bool inlines(const Frame& child) const noexcept;
    template <bool Owned>
    void inline_from(std::size_t layer, Point pos, std::conditional_t<Owned, Frame&, const Frame&> child);

    Size size_;
    std::optional<Abs> baseline_;
    FrameKind kind_ = FrameKind::Soft;
    ItemBlock* items_ = nullptr;
};

// ---- items ----------------------------------------------------------------------------

struct GroupParent {
    introspection::location::Location location;
    std::uint8_t flag = 0;
    friend bool operator==(const GroupParent&, const GroupParent&) = default;
};

struct GroupItem {
    Frame frame;
    Transform transform;
    std::optional<visualize::Curve> clip;
    std::optional<foundations::Label> label;
    std::optional<GroupParent> parent;

    explicit GroupItem(Frame f) noexcept : frame(std::move(f)) {}
};

struct ShapeItem {
    visualize::Shape shape;
    morla_syntax::Span span;
};

struct ImageItem {
    visualize::image::Image image;
    Size size;
    morla_syntax::Span span;
};

struct LinkItem {
    model::link::LinkDest dest;
    Size size;
};

struct FrameItem {
    std::variant<GroupItem, TextItem, ShapeItem, ImageItem, LinkItem, introspection::tag::Tag> v;

    template <class T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, FrameItem>, int> = 0>
    FrameItem(T&& item) : v(std::forward<T>(item)) {}
    template <class T, class... A>
    explicit FrameItem(std::in_place_type_t<T> t, A&&... args) : v(t, std::forward<A>(args)...) {}
    FrameItem(const FrameItem&) = default;
    FrameItem(FrameItem&&) noexcept = default;
    FrameItem& operator=(const FrameItem&) = default;
    FrameItem& operator=(FrameItem&&) noexcept = default;

    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v);
    }
    template <class T>
    T* get_if() noexcept {
        return std::get_if<T>(&v);
    }
    void hash_into(morla_utils::Hasher& h) const;
};

struct FrameEntry {
    Point pos;
    FrameItem item;

    FrameEntry(Point p, FrameItem&& i) noexcept : pos(p), item(std::move(i)) {}
    FrameEntry(Point p, const FrameItem& i) : pos(p), item(i) {}
    // Builds the item in place.
    template <class T, class... A>
    FrameEntry(Point p, std::in_place_type_t<T> t, A&&... args) : pos(p), item(t, std::forward<A>(args)...) {}
};

// The shared block of a frame's entries.
struct ItemBlock : morla_utils::RefCounted {
    morla_utils::LazyHash128 hash;
    std::vector<FrameEntry> entries;
};

inline const std::vector<FrameEntry>& Frame::entries() const noexcept { return items_->entries; }
inline std::size_t Frame::size_entries() const noexcept { return items_ ? items_->entries.size() : 0; }
inline std::vector<FrameEntry>& Frame::items_make_mut() {
    if (items_ && items_->arc_is_unique()) {
        items_->hash.reset();
        return items_->entries;
    }
    return items_make_mut_shared();
}

// The developer form: "Frame [..]" with each item's own form, groups as
// "Group " and their frame's form.
std::string frame_debug(const Frame& frame);

}  // namespace morla_library::layout::frame
