// Equality, hashing and the text of colours.
#include "morla_library/visualize/color.hpp"

#include <bit>
#include <string>

#include "morla_library/foundations/repr.hpp"

namespace morla_library::visualize {

bool color_eq(const Color& a, const Color& b) noexcept {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == ColorKind::Spot) {
        const SpotColorant* x = a.colorant();
        const SpotColorant* y = b.colorant();
        if (x != y && (x->name != y->name || !color_eq(x->fallback, y->fallback))) return false;
        return a.tint() == b.tint();
    }
    return a.space() == b.space() && a.components() == b.components();
}

void color_hash(const Color& c, morla_utils::Hasher& h) {
    h.write_u8(static_cast<std::uint8_t>(c.kind()));
    if (c.kind() == ColorKind::Spot) {
        h.write_str(c.colorant()->name.view());
        color_hash(c.colorant()->fallback, h);
        c.tint().hash_into(h);
        return;
    }
    h.write_u8(static_cast<std::uint8_t>(c.space()));
    for (float f : c.components()) h.write_u32(std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f));
}

namespace {

std::string_view space_constructor(ColorSpace s) {
    switch (s) {
        case ColorSpace::Oklab:
            return "oklab";
        case ColorSpace::Oklch:
            return "oklch";
        case ColorSpace::LinearRgb:
            return "color.linear-rgb";
        case ColorSpace::Srgb:
            return "rgb";
        case ColorSpace::Luma:
            return "luma";
        case ColorSpace::Cmyk:
            return "cmyk";
        case ColorSpace::Hsl:
            return "color.hsl";
        case ColorSpace::Hsv:
            return "color.hsv";
    }
    return "color";
}

std::size_t space_components(ColorSpace s) {
    switch (s) {
        case ColorSpace::Luma:
            return 2;
        case ColorSpace::Cmyk:
            return 4;
        default:
            return 4;
    }
}

}  // namespace

// A plain constructor call with the raw components; the colour layer gives
// each space its own form.
morla_utils::CompactStr color_repr(const Color& c) {
    namespace repr = foundations::repr;
    std::string out;
    if (c.kind() == ColorKind::Spot) {
        out = "spot(" + repr::string_repr(c.colorant()->name.view()) + ")(" +
              repr::format_float(c.tint().get() * 100.0, 2, false, "%") + ")";
        return morla_utils::CompactStr(out);
    }
    out += space_constructor(c.space());
    out += "(";
    std::size_t n = space_components(c.space());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += repr::format_float(c.components()[i], 2, false, "");
    }
    out += ")";
    return morla_utils::CompactStr(out);
}

}  // namespace morla_library::visualize
