#pragma once
// What shapes and text are filled and stroked with: colours with 8-bit
// components, gradients with stop lists and tiling patterns.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform_pdf/geometry.hpp"

namespace platform_pdf {

struct Gray {
    uint8_t v = 0;
    friend bool operator==(const Gray&, const Gray&) = default;
};
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Cmyk {
    uint8_t c = 0, m = 0, y = 0, k = 0;
    friend bool operator==(const Cmyk&, const Cmyk&) = default;
};
using DeviceColor = std::variant<Gray, Rgb, Cmyk>;

// A spot colour: a tint of one colorant, with the device colour that stands
// for full tint where the colorant is not available.
struct Separation {
    enum class Colorant : uint8_t { All, Named, None };
    Colorant colorant = Colorant::Named;
    std::string name;  // for Named
    DeviceColor fallback;
    uint8_t tint = 255;
    friend bool operator==(const Separation&, const Separation&) = default;
};

using Color = std::variant<Gray, Rgb, Cmyk, Separation>;

struct Stop {
    Color color;
    float offset = 0;   // in [0, 1], never decreasing along a list
    float opacity = 1;  // in [0, 1]
    friend bool operator==(const Stop&, const Stop&) = default;
};

// Gradient coordinates are in the space that `transform` maps onto the space
// of the shape being painted. The end colours continue beyond the ends.
struct LinearGradient {
    float x1 = 0, y1 = 0, x2 = 1, y2 = 0;
    Transform transform;
    std::vector<Stop> stops;
    bool anti_alias = false;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// From the focal circle (fx, fy, fr) to the end circle (cx, cy, cr).
struct RadialGradient {
    float fx = 0.5f, fy = 0.5f, fr = 0, cx = 0.5f, cy = 0.5f, cr = 0.5f;
    Transform transform;
    std::vector<Stop> stops;
    bool anti_alias = false;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Colours swept around (cx, cy) from `start_angle` to `end_angle`, in
// degrees, clockwise on the y-down surface.
struct SweepGradient {
    float cx = 0, cy = 0, start_angle = 0, end_angle = 360;
    Transform transform;
    std::vector<Stop> stops;
    bool anti_alias = false;
    friend bool operator==(const SweepGradient&, const SweepGradient&) = default;
};

// A finished content stream of the document that made it (see
// `Document::start_stream`).
struct ContentStream {
    uint32_t id = 0;
    const void* owner = nullptr;
    friend bool operator==(const ContentStream&, const ContentStream&) = default;
};

// `content` repeated every `width` x `height` points; a step that is not
// positive and finite paints nothing.
struct TilingPattern {
    ContentStream content;
    Transform transform;
    float width = 0, height = 0;
    friend bool operator==(const TilingPattern&, const TilingPattern&) = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient, SweepGradient, TilingPattern>;

struct Fill {
    Paint paint = Color(Gray{0});
    FillRule rule = FillRule::NonZero;
    float opacity = 1;
};

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct Dash {
    std::vector<float> array;
    float phase = 0;
};

struct Stroke {
    Paint paint = Color(Gray{0});
    float width = 1;
    float miter_limit = 4;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    float opacity = 1;
    std::optional<Dash> dash;
};

// Whether a paint covers fully where it paints: a colour, or a gradient
// whose every stop is opaque (tilings count as not opaque).
bool paint_is_opaque(const Paint& paint, float opacity);

}  // namespace platform_pdf
