#pragma once
// Color: a process colour in one of the eight colour spaces (up to four
// 32-bit components) or a spot colour (a shared colorant and a tint). Inside
// a Value the kind and the space travel in the tag word's side bytes and the
// 16 bytes of components (or colorant and tint) in the payload.
//
// Functions live in the inline namespace `color`, so that both
// `visualize::color_to_rgba` and `visualize::color::color_to_rgba` name them.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::foundations::module {
class Module;
}

namespace morla_library::visualize {

enum class ColorKind : std::uint8_t { Process = 0, Spot = 1 };

// The process colour spaces, in their order. Each space has one variant of
// process colour; `Luma` names the variant of `D65Gray`.
enum class ColorSpace : std::uint8_t {
    Oklab = 0,
    Oklch = 1,
    Srgb = 2,
    D65Gray = 3,
    LinearRgb = 4,
    Hsl = 5,
    Hsv = 6,
    Cmyk = 7,
    Luma = D65Gray,
};

inline constexpr std::size_t kColorSpaceCount = 8;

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
    bool is_spot() const noexcept { return kind_ == ColorKind::Spot; }
    // The space of a process colour.
    ColorSpace space() const noexcept { return space_; }
    const std::array<float, 4>& components() const noexcept { return components_; }
    // Null unless a spot colour.
    const SpotColorant* colorant() const noexcept { return colorant_; }
    // A shared handle on the colorant of a spot colour.
    morla_utils::Arc<SpotColorant> colorant_ref() const noexcept;
    layout::Ratio tint() const noexcept { return tint_; }

    // The body of the method `desaturate`: a spot colour fails with "cannot
    // desaturate spot color" at `span`; any other is desaturated by
    // `color_desaturate`, whose error is placed there too.
    static diag::SourceResult<Color> desaturate_impl(const Color& self, double factor,
                                                     morla_syntax::Span span);

private:
    ColorKind kind_ = ColorKind::Process;
    ColorSpace space_ = ColorSpace::D65Gray;
    std::array<float, 4> components_{0.0f, 1.0f, 0.0f, 0.0f};  // luma, alpha
    const SpotColorant* colorant_ = nullptr;
    layout::Ratio tint_;
};

// Which colorant a spot colour asks for: every plate, one named ink, or none
// (cuts and varnishes).
enum class ColorantName : std::uint8_t { All = 0, Custom = 1, None = 2 };

// A named ink with the process colour that stands in for it. Immutable once
// made; shared by the spot colours and values that use it.
struct SpotColorant : morla_utils::RefCounted {
    ColorantName kind = ColorantName::None;
    morla_utils::CompactStr name;  // the text of a custom name
    Color fallback;                // a process colour

    SpotColorant() = default;
    SpotColorant(ColorantName k, morla_utils::CompactStr n, Color f)
        : kind(k), name(std::move(n)), fallback(std::move(f)) {}
};

using ColorantRef = morla_utils::Arc<SpotColorant>;
ColorantRef make_colorant(ColorantName kind, morla_utils::CompactStr name, Color fallback);

inline ColorantRef Color::colorant_ref() const noexcept {
    if (!colorant_) return ColorantRef();
    colorant_->arc_retain();
    return ColorantRef::adopt(const_cast<SpotColorant*>(colorant_));
}

inline Color::Color(const Color& o) noexcept
    : kind_(o.kind_), space_(o.space_), components_(o.components_), colorant_(o.colorant_), tint_(o.tint_) {
    if (colorant_) colorant_->arc_retain();
}
inline Color::Color(Color&& o) noexcept
    : kind_(o.kind_), space_(o.space_), components_(o.components_), colorant_(o.colorant_), tint_(o.tint_) {
    o.colorant_ = nullptr;
    o.kind_ = ColorKind::Process;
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
        o.kind_ = ColorKind::Process;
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

// A mixing or conversion target: a process space or a spot colorant.
class SpotOrProcessSpace {
public:
    SpotOrProcessSpace() noexcept = default;  // Oklab
    SpotOrProcessSpace(ColorSpace space) noexcept : process_(space) {}
    SpotOrProcessSpace(ColorantRef colorant) noexcept : spot_(std::move(colorant)) {}

    bool is_spot() const noexcept { return static_cast<bool>(spot_); }
    ColorSpace process() const noexcept { return process_; }
    // Null unless a spot colorant.
    const SpotColorant* spot() const noexcept { return spot_.get(); }
    const ColorantRef& spot_ref() const noexcept { return spot_; }

private:
    ColorSpace process_ = ColorSpace::Oklab;
    ColorantRef spot_;
};

inline namespace color {

using Triple = std::array<float, 3>;
using Quad = std::array<float, 4>;

// ---- conversion formulas (32-bit floats, nothing clamped) ---------------------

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

// ---- conversions of process colours ---------------------------------------------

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

// The four stored components with hues wrapped into [0, 360); a luma colour
// as (l, l, l, alpha).
Quad color_components_vec4(const Color& c) noexcept;
// A hue reduced into [0, 360) as the component vector does.
float wrap_hue(float h) noexcept;
// A hue reduced into [0, 360) for text and components; NaN gives 0.
double hue_for_display(float h) noexcept;
// The process colour a spot colour stands for: its fallback lightened by
// 1 - tint. A process colour is returned as it is.
Color process_equivalent(const Color& c);

// ---- per-space adjustments -------------------------------------------------------

Color color_lighten(const Color& c, double factor);
Color color_darken(const Color& c, double factor);
// Saturation moved by `factor` in HSV (in place for HSL and HSV); the result
// is in the colour's own space. A luma colour is refused.
diag::HintedResult<Color> color_saturate(const Color& c, double factor);
diag::HintedResult<Color> color_desaturate(const Color& c, double factor);
// `color_saturate` behind the refusal of spot colours, at `span`.
diag::SourceResult<Color> color_saturate_guarded(const Color& self, double factor, morla_syntax::Span span);
// The complement in `space`, returned in the colour's own space.
Color color_negate_process(const Color& c, ColorSpace space);

// ---- spot colours and conversion into a space -------------------------------------

// Into a process space or a colorant's space; a message and hints on failure.
diag::HintedResult<Color> color_to_space(const Color& c, const SpotOrProcessSpace& space);
// The colorant with a tint in [0, 1].
diag::HintedResult<Color> spot_color_with_tint(const ColorantRef& colorant, double tint);
// Same name kind, same custom text, equal fallbacks.
bool spot_colorant_eq(const SpotColorant& a, const SpotColorant& b) noexcept;
void spot_colorant_hash(const SpotColorant& c, morla_utils::Hasher& h);
morla_utils::CompactStr spot_colorant_repr(const SpotColorant& c);
// The name as the language writes it: "all", a quoted custom name, or none.
std::string colorant_name_repr(const SpotColorant& c);
bool color_space_eq(const SpotOrProcessSpace& a, const SpotOrProcessSpace& b) noexcept;
// sRGB with alpha for tagged-PDF attributes.
Quad color_for_tag_attr(const Color& c);

// ---- mixing, rotation, alpha -------------------------------------------------------

struct WeightedColor {
    Color color;
    double weight = 1.0;
};
// Weighted mean in `space` (absent: the colorant shared by all colours, else
// Oklab).
diag::HintedResult<Color> color_mix(const std::vector<WeightedColor>& colors,
                                    const std::optional<SpotOrProcessSpace>& space);
// The mix of two colours already in `space` with weights summing to one (the
// sampling of gradients).
Color color_mix_two(const Color& a, float wa, const Color& b, float wb, const SpotOrProcessSpace& space);
diag::HintedResult<Color> color_rotate_hue(const Color& c, double radians, ColorSpace space);
diag::HintedResult<Color> color_scale_alpha(const Color& c, double scale);
diag::HintedResult<Color> color_negate(const Color& c, const std::optional<SpotOrProcessSpace>& space);

// ---- equality, hashing, text ----------------------------------------------------------

// Process colours compare per space; spot colours compare colorant and tint.
bool color_eq(const Color& a, const Color& b) noexcept;
void color_hash(const Color& c, morla_utils::Hasher& h);
// The language text of a colour (`rgb("#ff4136")`, `luma(50%)`, ...).
morla_utils::CompactStr color_repr(const Color& c);
// "#rrggbb" or "#rrggbbaa".
std::string color_to_hex(const Color& c);
// One "#" is optional; 3, 4, 6 or 8 hexadecimal digits.
morla_utils::Result<Color, std::string_view> color_from_hex_str(std::string_view text);

// ---- casts --------------------------------------------------------------------------

// An integer 0..255 (divided by 255) or a ratio 0%..100%.
diag::HintedResult<double> rgb_component_from_value(foundations::Value v);
diag::HintedResult<double> ratio_component_from_value(foundations::Value v);
// An integer or float as it is, a ratio times 0.4.
diag::HintedResult<float> float_or_ratio_from_value(foundations::Value v);
// One of the eight constructor functions.
diag::HintedResult<ColorSpace> process_color_space_from_value(foundations::Value v);
// A constructor function or a spot colorant.
diag::HintedResult<SpotOrProcessSpace> color_space_from_value(foundations::Value v);
diag::HintedResult<WeightedColor> weighted_color_from_value(foundations::Value v);
diag::HintedResult<double> mix_weight_from_value(foundations::Value v);
diag::HintedResult<ColorantRef> spot_colorant_from_value(foundations::Value v);
// "all", another string or a symbol; the name kind and the text.
diag::HintedResult<std::pair<ColorantName, morla_utils::CompactStr>> spot_colorant_name_from_value(
    foundations::Value v);
diag::HintedResult<Color> process_color_from_value(foundations::Value v);

// The constructor function of a process space, as a value.
foundations::Value color_space_value(const SpotOrProcessSpace& space);

// ---- the colour type's scope -------------------------------------------------

// The eight constructors.
extern const foundations::native::NativeFuncRecord kColorLuma, kColorOklab, kColorOklch, kColorRgb,
    kColorLinearRgb, kColorCmyk, kColorHsl, kColorHsv;
// `Color::saturate`, `Color::desaturate`, `Color::mix`.
extern const foundations::native::NativeFuncRecord kColorSaturate, kColorDesaturate, kColorMix;
// `color.spot` and a colorant's `tint`.
extern const foundations::native::NativeFuncRecord kSpotColorantConstruct, kSpotColorantTint;
// The record of a space's constructor.
const foundations::native::NativeFuncRecord& color_space_constructor(ColorSpace space) noexcept;
// Binds the predefined colours: the greys `black`, `gray`, `silver`,
// `white`, then the RGB colours from `navy` to `lime`. The global scope and
// the colour type's scope both hold them.
void define_predefined_colors(foundations::scope::Scope& s);
// The predefined colours, the maps, then the constructors and methods of
// the colour type.
foundations::scope::Scope color_scope();
// The scope of the spot colorant type (`tint`).
foundations::scope::Scope spot_colorant_scope();
// The `map` module of the fifteen colour maps, built once.
const foundations::module::Module& color_maps();
foundations::module::Module define_color_maps();

}  // namespace color

}  // namespace morla_library::visualize

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<visualize::ColorantRef> {
    static constexpr std::string_view kTypeName = "morla_library::visualize::SpotColorant";
    static const ty::TypeRecord& type();
    static morla_utils::CompactStr repr(const visualize::ColorantRef& c) {
        return visualize::spot_colorant_repr(*c);
    }
    static std::string debug(const visualize::ColorantRef& c);
    static bool equals(const visualize::ColorantRef& a, const visualize::ColorantRef& b) {
        return a.ptr_eq(b) || visualize::spot_colorant_eq(*a, *b);
    }
    static void hash(const visualize::ColorantRef& c, morla_utils::Hasher& h) {
        visualize::spot_colorant_hash(*c, h);
    }
};
}  // namespace morla_library::foundations::dynamic
