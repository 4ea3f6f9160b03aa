#pragma once
// Color: a colour in one of the colour spaces (up to four 32-bit components)
// or a spot colour (a shared colorant and a tint). Inside a Value the kind
// and the space travel in the tag word's side bytes and the 16 bytes of
// components (or colorant and tint) in the payload.
#include <array>
#include <cstdint>
#include <utility>

#include "morla_library/layout/units.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::visualize {

enum class ColorKind : std::uint8_t { Space = 0, Spot = 1 };

// The space codes; their order is the colour module's.
enum class ColorSpace : std::uint8_t {
    Oklab = 0,
    Oklch = 1,
    LinearRgb = 2,
    Srgb = 3,
    Luma = 4,
    Cmyk = 5,
    Hsl = 6,
    Hsv = 7,
};

struct SpotColorant;

class Color {
public:
    Color() noexcept = default;  // black in luma, opaque
    Color(const Color& o) noexcept;
    Color(Color&& o) noexcept;
    ~Color();
    Color& operator=(const Color& o) noexcept;
    Color& operator=(Color&& o) noexcept;

    static Color in_space(ColorSpace space, std::array<float, 4> components) noexcept {
        Color c;
        c.space_ = space;
        c.components_ = components;
        return c;
    }
    // Shares the colorant.
    static Color spot(const SpotColorant& colorant, layout::Ratio tint) noexcept;

    ColorKind kind() const noexcept { return kind_; }
    ColorSpace space() const noexcept { return space_; }
    const std::array<float, 4>& components() const noexcept { return components_; }
    // Null unless a spot colour.
    const SpotColorant* colorant() const noexcept { return colorant_; }
    layout::Ratio tint() const noexcept { return tint_; }

private:
    ColorKind kind_ = ColorKind::Space;
    ColorSpace space_ = ColorSpace::Luma;
    std::array<float, 4> components_{0.0f, 1.0f, 0.0f, 0.0f};  // luma, alpha
    const SpotColorant* colorant_ = nullptr;
    layout::Ratio tint_;
};

struct SpotColorant : morla_utils::RefCounted {
    morla_utils::CompactStr name;
    Color fallback;
};

inline Color::Color(const Color& o) noexcept
    : kind_(o.kind_), space_(o.space_), components_(o.components_), colorant_(o.colorant_), tint_(o.tint_) {
    if (colorant_) colorant_->arc_retain();
}
inline Color::Color(Color&& o) noexcept
    : kind_(o.kind_), space_(o.space_), components_(o.components_), colorant_(o.colorant_), tint_(o.tint_) {
    o.colorant_ = nullptr;
    o.kind_ = ColorKind::Space;
}
inline Color::~Color() {
    if (colorant_ && colorant_->arc_release()) delete colorant_;
}
inline Color& Color::operator=(const Color& o) noexcept {
    Color tmp(o);
    *this = std::move(tmp);
    return *this;
}
inline Color& Color::operator=(Color&& o) noexcept {
    if (this != &o) {
        if (colorant_ && colorant_->arc_release()) delete colorant_;
        kind_ = o.kind_;
        space_ = o.space_;
        components_ = o.components_;
        colorant_ = o.colorant_;
        tint_ = o.tint_;
        o.colorant_ = nullptr;
        o.kind_ = ColorKind::Space;
    }
    return *this;
}
inline Color Color::spot(const SpotColorant& colorant, layout::Ratio tint) noexcept {
    Color c;
    c.kind_ = ColorKind::Spot;
    colorant.arc_retain();
    c.colorant_ = &colorant;
    c.tint_ = tint;
    return c;
}

// Same kind; in a space: the same space and equal components; spot: the same
// colorant (name and fallback) and an equal tint.
bool color_eq(const Color& a, const Color& b) noexcept;
void color_hash(const Color& c, morla_utils::Hasher& h);
// The language text of a colour.
morla_utils::CompactStr color_repr(const Color& c);

}  // namespace morla_library::visualize
