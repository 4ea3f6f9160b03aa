#pragma once
// Alignment: horizontal only, vertical only, or both (one component of
// each). Carried in values as a Dynamic.
#include <cstdint>
#include <optional>
#include <string_view>

#include "morla_library/foundations/value/dynamic.hpp"

namespace morla_library::foundations {
class Value;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::layout {

enum class HAlignment : std::uint8_t { Start, Left, Center, Right, End };
enum class VAlignment : std::uint8_t { Top, Horizon, Bottom };

class Alignment {
public:
    enum class Shape : std::uint8_t { H, V, Both };

    static constexpr Alignment horizontal(HAlignment h) noexcept { return Alignment(Shape::H, h, {}); }
    static constexpr Alignment vertical(VAlignment v) noexcept { return Alignment(Shape::V, {}, v); }
    static constexpr Alignment both(HAlignment h, VAlignment v) noexcept {
        return Alignment(Shape::Both, h, v);
    }

    constexpr Shape shape() const noexcept { return shape_; }
    constexpr std::optional<HAlignment> x() const noexcept {
        return shape_ == Shape::V ? std::nullopt : std::optional<HAlignment>(h_);
    }
    constexpr std::optional<VAlignment> y() const noexcept {
        return shape_ == Shape::H ? std::nullopt : std::optional<VAlignment>(v_);
    }

    friend constexpr bool operator==(const Alignment& a, const Alignment& b) noexcept {
        return a.shape_ == b.shape_ && a.x() == b.x() && a.y() == b.y();
    }
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_u8(static_cast<std::uint8_t>(shape_));
        h.write_u8(static_cast<std::uint8_t>(h_));
        h.write_u8(static_cast<std::uint8_t>(v_));
    }

private:
    constexpr Alignment(Shape s, HAlignment h, VAlignment v) noexcept : shape_(s), h_(h), v_(v) {}
    Shape shape_;
    HAlignment h_;
    VAlignment v_;
};

std::string_view h_alignment_name(HAlignment h) noexcept;  // "start", "left", ...
std::string_view v_alignment_name(VAlignment v) noexcept;  // "top", "horizon", "bottom"

// The alignment a value holds, or null for other values.
const Alignment* alignment_of_value(const foundations::Value& v) noexcept;

// Each present component mirrored (start and end, left and right, top and
// bottom swap; center and horizon stay).
constexpr Alignment alignment_inv(const Alignment& a) noexcept {
    const auto h = [](HAlignment x) { return static_cast<HAlignment>(4 - static_cast<int>(x)); };
    const auto v = [](VAlignment y) { return static_cast<VAlignment>(2 - static_cast<int>(y)); };
    switch (a.shape()) {
        case Alignment::Shape::H:
            return Alignment::horizontal(h(*a.x()));
        case Alignment::Shape::V:
            return Alignment::vertical(v(*a.y()));
        case Alignment::Shape::Both:
            break;
    }
    return Alignment::both(h(*a.x()), v(*a.y()));
}

// A set rule's alignment over an older one: a one-component newer value
// keeps the older value's other component.
constexpr Alignment alignment_fold(const Alignment& newer, const Alignment& older) noexcept {
    if (newer.shape() == Alignment::Shape::H && older.y()) return Alignment::both(*newer.x(), *older.y());
    if (newer.shape() == Alignment::Shape::V && older.x()) return Alignment::both(*older.x(), *newer.y());
    return newer;
}

// Binds the one-component alignments: `start`, `left`, `center`, `right`,
// `end`, then `top`, `horizon`, `bottom`. The global scope and the type's
// scope both hold them.
void define_alignment_values(foundations::scope::Scope& s);

// The eight alignments, then `axis` and `inv`.
foundations::scope::Scope alignment_scope();

}  // namespace morla_library::layout

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<layout::Alignment> {
    static constexpr std::string_view kTypeName = "morla_library::layout::Alignment";
    static const ty::TypeRecord& type();
    // "left", "top", "left + top"
    static morla_utils::CompactStr repr(const layout::Alignment& a);
};
}  // namespace morla_library::foundations::dynamic
