// Document colours to writer colours, and the mix of two colours that the
// gradient stops use.
#include <cmath>

#include "paint.hpp"

namespace morla_pdf {

using vz::Color;
using vz::ColorSpace;

// Scales 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 and so 128. The negated comparison
// also catches NaN, which becomes 0; values out of range are clamped before the cast, which would
// be undefined for them.
std::uint8_t color_byte(double fraction) {
    double v = std::round(fraction * 255.0);
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(v);
}

// Returns the colour and its alpha separately. Gray keeps its own device space, CMYK has no alpha
// here and counts as opaque, and every other space goes through RGB.
std::pair<platform_pdf::DeviceColor, std::uint8_t> process_color_to_writer(const Color& color) {
    switch (color.space()) {
        case ColorSpace::D65Gray: {
            auto c = vz::color_components_vec4(vz::color_to_luma(color));
            return {platform_pdf::Gray{color_byte(c[0])}, color_byte(c[3])};
        }
        case ColorSpace::Cmyk: {
            const Color cmyk = vz::color_to_cmyk(color);
            const auto& c = cmyk.components();
            return {
                platform_pdf::Cmyk{color_byte(c[0]), color_byte(c[1]), color_byte(c[2]), color_byte(c[3])},
                255};
        }
        default: {
            const Color rgba = vz::color_to_rgba(color);
            const auto& c = rgba.components();
            return {platform_pdf::Rgb{color_byte(c[0]), color_byte(c[1]), color_byte(c[2])},
                    color_byte(c[3])};
        }
    }
}

std::pair<platform_pdf::Color, std::uint8_t> solid_to_writer(const Color& color) {
    if (!color.is_spot()) {
        auto [device, alpha] = process_color_to_writer(color);
        // The visit widens the narrower device variant to the writer's general colour type.
        return {std::visit([](auto d) -> platform_pdf::Color { return d; }, device), alpha};
    }
    const vz::SpotColorant& colorant = *color.colorant();
    platform_pdf::Separation sep;
    switch (colorant.kind) {
        case vz::ColorantName::All:
            sep.colorant = platform_pdf::Separation::Colorant::All;
            break;
        case vz::ColorantName::Custom:
            sep.colorant = platform_pdf::Separation::Colorant::Named;
            sep.name = std::string(colorant.name.view());
            break;
        case vz::ColorantName::None:
            sep.colorant = platform_pdf::Separation::Colorant::None;
            break;
    }
    // Only the fallback's colour is used; its alpha is dropped, and a spot colour is always
    // returned with 255.
    sep.fallback = process_color_to_writer(colorant.fallback).first;
    sep.tint = color_byte(color.tint().get());
    return {sep, 255};
}

namespace {

bool hue_based(ColorSpace s) {
    return s == ColorSpace::Oklch || s == ColorSpace::Hsl || s == ColorSpace::Hsv;
}

}  // namespace

// Mixes two colours by weight in the given space. Both are converted first, so a conversion error
// is reported before a bad sum of weights.
morla_library::diag::HintedResult<Color> pdf_paint_color_convert(const Color& c0, double w0, const Color& c1,
                                                                 double w1,
                                                                 const vz::SpotOrProcessSpace& space) {
    const float fw0 = static_cast<float>(w0), fw1 = static_cast<float>(w1);
    const float total = fw0 + fw1;
    auto a = vz::color_to_space(c0, space);
    if (a.is_err()) return morla_utils::err(std::move(a).error());
    auto b = vz::color_to_space(c1, space);
    if (b.is_err()) return morla_utils::err(std::move(b).error());
    // Written as a negation so that a NaN sum is refused along with zero and negative ones;
    // everything below divides by it.
    if (!(total > 0))
        return morla_utils::err(morla_library::diag::HintedString("sum of weights must be positive"));
    if (space.is_spot()) {
        auto tint_of = [](const Color& c) { return static_cast<float>(c.tint().get()); };
        float t = (tint_of(a.value()) * fw0 + tint_of(b.value()) * fw1) / total;
        // Infinite weights can make the quotient NaN, which std::clamp would let through, so it is
        // replaced first.
        if (t != t) t = 0;
        t = std::clamp(t, 0.0f, 1.0f);
        return Color::spot(*space.spot(), morla_library::layout::Ratio(t));
    }
    const ColorSpace ps = space.process();
    auto ca = vz::color_components_vec4(a.value());
    auto cb = vz::color_components_vec4(b.value());
    std::array<float, 4> m{};
    // With weights 1 and 3, components 0.2 and 0.6 give (0.2 + 1.8) / 4 = 0.5. Alpha, in slot 3,
    // is mixed the same way.
    for (int i = 0; i < 4; ++i) m[i] = (ca[i] * fw0 + cb[i] * fw1) / total;
    // Hue is an angle, so its plain average is replaced by one along the shorter arc. Hues 330 and
    // 10 differ by 320, so 10 becomes 370 and equal weights give 350, where the plain average
    // would be 170.
    if (hue_based(ps)) {
        int h = ps == ColorSpace::Oklch ? 2 : 0;
        float h0 = ca[h], h1 = cb[h];
        if (std::fabs(h0 - h1) > 180) {
            if (h0 < h1)
                h0 += 360;
            else
                h1 += 360;
        }
        m[h] = (h0 * fw0 + h1 * fw1) / total;
    }
    // The four-slot form holds gray in slot 0 and alpha in slot 3, while a gray colour is built
    // with alpha second.
    if (ps == ColorSpace::D65Gray) return Color::in_space(ps, {m[0], m[3], 0, 0});
    return Color::in_space(ps, m);
}

}  // namespace morla_pdf
