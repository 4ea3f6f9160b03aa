#pragma once
// What frames hold: groups, text runs, shapes, images, links and tags.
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
#include "morla_library/layout/frame.hpp"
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

// ---- items ----------------------------------------------------------------------------

struct GroupParent {
    introspection::location::Location location;
    std::uint8_t flag = 0;
    friend bool operator==(const GroupParent&, const GroupParent&) = default;
};

// What few groups have: a transform other than the identity, a clip, a
// label, a parent. Kept apart so that a frame's entries stay small.
struct GroupExtra {
    Transform transform;
    std::optional<visualize::Curve> clip;
    std::optional<foundations::Label> label;
    std::optional<GroupParent> parent;
};

struct GroupItem {
    Frame frame;

    explicit GroupItem(Frame f) noexcept : frame(std::move(f)) {}

    const Transform& transform() const noexcept { return extra_ ? extra_->transform : kIdentity; }
    const std::optional<visualize::Curve>& clip() const noexcept;
    const std::optional<foundations::Label>& label() const noexcept;
    const std::optional<GroupParent>& parent() const noexcept;
    // The rare parts for changing, made this group's own first.
    GroupExtra& extra_mut();

private:
    static constexpr Transform kIdentity{};
    morla_utils::Arc<GroupExtra> extra_;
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

// An item of a frame. Text runs and shapes are large, so they are held by a
// shared, copy-on-write handle; `get_if` answers with the item either way.
struct FrameItem {
    template <class T>
    static constexpr bool kBoxed = std::is_same_v<T, TextItem> || std::is_same_v<T, ShapeItem>;
    template <class T>
    using Stored = std::conditional_t<kBoxed<T>, morla_utils::Arc<T>, T>;

    std::variant<GroupItem, morla_utils::Arc<TextItem>, morla_utils::Arc<ShapeItem>, ImageItem, LinkItem,
                 introspection::tag::Tag>
        v;

    template <class T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, FrameItem>, int> = 0>
    FrameItem(T&& item) : v(stored(std::forward<T>(item))) {}
    template <class T, class... A>
    requires(!kBoxed<T>) explicit FrameItem(std::in_place_type_t<T> t, A&&... args)
        : v(t, std::forward<A>(args)...) {}
    template <class T, class... A>
    requires(kBoxed<T>) explicit FrameItem(std::in_place_type_t<T>, A&&... args)
        : v(std::in_place_type<morla_utils::Arc<T>>, morla_utils::make_arc<T>(std::forward<A>(args)...)) {}
    FrameItem(const FrameItem&) = default;
    FrameItem(FrameItem&&) noexcept = default;
    FrameItem& operator=(const FrameItem&) = default;
    FrameItem& operator=(FrameItem&&) noexcept = default;

    template <class T>
    const T* get_if() const noexcept {
        if constexpr (kBoxed<T>) {
            const auto* a = std::get_if<morla_utils::Arc<T>>(&v);
            return a ? a->get() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }
    // The item for changing; a shared text run or shape is copied first.
    template <class T>
    T* get_if() {
        if constexpr (kBoxed<T>) {
            auto* a = std::get_if<morla_utils::Arc<T>>(&v);
            return a ? &a->make_mut() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }
    void hash_into(morla_utils::Hasher& h) const;

private:
    template <class T>
    static decltype(auto) stored(T&& item) {
        using D = std::decay_t<T>;
        if constexpr (kBoxed<D>) {
            return morla_utils::make_arc<D>(std::forward<T>(item));
        } else {
            return std::forward<T>(item);
        }
    }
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

const std::vector<FrameEntry>& frame_no_entries() noexcept;
inline const std::vector<FrameEntry>& Frame::entries() const noexcept {
    return items_ ? items_->entries : frame_no_entries();
}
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
