#pragma once
// Color: a colour in one of the colour spaces (up to four 32-bit components)
// or a spot colour (a shared colorant and a tint). Inside a Value the kind
// and the space travel in the tag word's side bytes and the 16 bytes of
// components (or colorant and tint) in the payload.
#include <array>
#include <cstdint>
#include <utility>

#include "morla_library/diag.hpp"
#include "morla_library/layout/units.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}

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

    // The body of the method `desaturate`: a spot colour fails with "cannot
    // desaturate spot color" at `span`; any other is desaturated by
    // `color_desaturate`, whose error is placed there too.
    static diag::SourceResult<Color> desaturate_impl(const Color& self, double factor,
                                                     morla_syntax::Span span);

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

// ---- conversions ------------------------------------------------------------
// Of process colours (kind Space), in 32-bit floats. Components are fractions;
// hues are degrees, kept as computed (not wrapped). A luma colour holds
// (lightness, alpha), CMYK its four inks and no alpha, every other space
// three components and alpha.

using Triple = std::array<float, 3>;

// The sRGB transfer curve, gamma to linear and back.
float srgb_to_linear(float x) noexcept;
float linear_to_srgb(float x) noexcept;
// Oklab from gamma-encoded sRGB, from a grey on the sRGB curve, and back.
Triple srgb_to_oklab(float r, float g, float b) noexcept;
Triple luma_to_oklab(float y) noexcept;
Triple oklab_to_srgb(float l, float a, float b) noexcept;
// The sector formulas; the hue is reduced modulo 360 degrees first.
Triple hsl_to_rgb(float h, float s, float l) noexcept;
Triple hsv_to_rgb(float h, float s, float v) noexcept;
// Colour managed through the built-in CMYK profile, one 8-bit pixel:
// (red, green, blue, 1), each channel a multiple of 1/255.
std::array<float, 4> cmyk_to_srgb(float c, float m, float y, float k);

// Into one space; converting into the colour's own space returns it as it is.
Color color_to_luma(const Color& c);
Color color_to_oklab(const Color& c);
Color color_to_oklch(const Color& c);
Color color_to_rgba(const Color& c);
Color color_to_linear_rgb(const Color& c);
Color color_to_hsl(const Color& c);
Color color_to_hsv(const Color& c);
Color color_to_cmyk(const Color& c);
Color process_color_to_space(const Color& c, ColorSpace space);

// Saturation moved by `factor` (towards 1 for a positive saturate factor,
// towards 0 for a positive desaturate factor) in HSV, or in place for HSL and
// HSV; the result is in the colour's own space. A luma colour is refused.
diag::HintedResult<Color> color_saturate(const Color& c, double factor);
diag::HintedResult<Color> color_desaturate(const Color& c, double factor);
// `color_saturate` behind the refusal of spot colours, at `span`.
diag::SourceResult<Color> color_saturate_guarded(const Color& self, double factor, morla_syntax::Span span);

// ---- the colour type's scope -------------------------------------------------

// `Color::saturate`, `Color::desaturate`.
extern const foundations::native::NativeFuncRecord kColorSaturate, kColorDesaturate;
// The methods of the colour type, for its type record.
foundations::scope::Scope color_scope();

// Same kind; in a space: the same space and equal components; spot: the same
// colorant (name and fallback) and an equal tint.
bool color_eq(const Color& a, const Color& b) noexcept;
void color_hash(const Color& c, morla_utils::Hasher& h);
// The language text of a colour.
morla_utils::CompactStr color_repr(const Color& c);

}  // namespace morla_library::visualize
