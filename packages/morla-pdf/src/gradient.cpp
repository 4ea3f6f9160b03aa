// The stop lists of gradients. A viewer interpolates stops linearly in the
// output space while the document mixes in the gradient's own space, so
// extra stops go where the two would differ.
#include <bit>
#include <cmath>

#include "paint.hpp"

namespace morla_pdf {

using vz::Color;
using vz::ColorSpace;

// The offset is narrowed to float before the range check, so a double a hair above 1 that rounds
// to 1.0f still passes. The negated comparison also catches NaN, which would slip through a test
// for "less than 0 or greater than 1". Alpha arrives on a 0 to 255 scale and is stored as a
// fraction.
void push_stop(std::vector<platform_pdf::Stop>& stops, const Color& color, double offset) {
    float o = static_cast<float>(offset);
    if (!(o >= 0.0f && o <= 1.0f)) morla_utils::panic("gradient stop offset outside [0, 1]");
    auto [c, alpha] = solid_to_writer(color);
    stops.push_back(platform_pdf::Stop{std::move(c), o, alpha / 255.0f});
}

namespace {

double or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

Color mix_or_panic(const Color& a, double wa, const Color& b, double wb,
                   const vz::SpotOrProcessSpace& space) {
    auto r = pdf_paint_color_convert(a, wa, b, wb, space);
    if (r.is_err()) morla_utils::panic("gradient stop colours cannot be mixed");
    return std::move(r).value();
}

// Premultiplied sRGB of a colour, spot colours by their process equivalent.
std::array<float, 3> premultiplied(const Color& c) {
    const Color rgba = vz::color_to_rgba(vz::process_equivalent(c));
    const auto& k = rgba.components();
    return {k[0] * k[3], k[1] * k[3], k[2] * k[3]};
}

// Euclidean distance after premultiplying, so two fully transparent colours count as equal
// whatever their hue.
float distance(const Color& a, const Color& b) {
    auto p = premultiplied(a), q = premultiplied(b);
    float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Gradients in the other process spaces and in spot colours keep just their own stops.
bool refines(const vz::SpotOrProcessSpace& space) {
    if (space.is_spot()) return false;
    switch (space.process()) {
        case ColorSpace::Oklab:
        case ColorSpace::Oklch:
        case ColorSpace::Hsl:
        case ColorSpace::Hsv:
            return true;
        default:
            return false;
    }
}

// The right ends of all accepted segments but the last, by halving the
// pair's interval at most down to 64 segments.
void refine_pair(std::vector<platform_pdf::Stop>& out, const vz::Gradient& g, const vz::GradientStop& a,
                 const vz::GradientStop& b) {
    // Segment i of n, counted from 1, covers (i - 1)/n to i/n of the pair; `left` and `right` are
    // the colours at its ends. n is always a power of two.
    const vz::SpotOrProcessSpace srgb(ColorSpace::Srgb);
    const double t0 = a.offset.get();
    const double delta = b.offset.get() - t0;
    Color left = a.color;
    Color right = b.color;
    std::uint64_t i = 1, n = 1;
    for (;;) {
        double m = or_zero(t0 + (static_cast<double>(i) - 0.5) * delta / static_cast<double>(n));
        Color sample = vz::gradient_sample_at(g, m);
        // An even sRGB mix of the ends stands for what a viewer shows at the midpoint, to be held
        // against the gradient's true colour there.
        Color shown = mix_or_panic(left, 0.5, right, 0.5, srgb);
        float e = distance(sample, shown);
        if (n < 64 && e > 0.001f) {
            n *= 2;
            // Descends into the left half: segment 2 of 2 becomes segment 3 of 4, with `left`
            // unchanged.
            i = 2 * i - 1;
        } else {
            // The pair's own end is not pushed here, because the caller adds it as the next stop.
            if (i >= n) return;
            std::optional<std::pair<Color, double>> pending;
            double t_right = or_zero(t0 + static_cast<double>(i) * delta / static_cast<double>(n));
            pending.emplace(right, t_right);
            left = right;
            // Moves to the segment right of the accepted one, at the coarsest size that starts
            // there. After 2 of 4, z is 1 and the next is 2 of 2, the whole right half; after 1 of
            // 4 it is 2 of 4. As i < n here, n stays at least 2.
            int z = std::countr_zero(i);
            i = (i >> z) + 1;
            n >>= z;
            double t_next = or_zero(t0 + static_cast<double>(i) * delta / static_cast<double>(n));
            right = vz::gradient_sample_at(g, t_next);
            push_stop(out, pending->first, pending->second);
            continue;
        }
        // The left half's right end.
        right =
            vz::gradient_sample_at(g, or_zero(t0 + static_cast<double>(i) * delta / static_cast<double>(n)));
    }
}

}  // namespace

std::vector<platform_pdf::Stop> gradient_stops_to_writer(const vz::Gradient& g) {
    std::vector<platform_pdf::Stop> out;
    const auto& stops = g.stops();
    if (stops.empty()) return out;
    if (g.kind() != vz::GradientKind::Conic) {
        const bool refine = refines(g.space());
        for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
            push_stop(out, stops[k].color, stops[k].offset.get());
            // Stops sharing an offset form a hard edge with nothing between them to refine.
            if (refine && stops[k].offset.get() < stops[k + 1].offset.get())
                refine_pair(out, g, stops[k], stops[k + 1]);
        }
        push_stop(out, stops.back().color, stops.back().offset.get());
        return out;
    }
    push_stop(out, stops.front().color, stops.front().offset.get());
    const bool hue = !g.space().is_spot() &&
                     (g.space().process() == ColorSpace::Oklch || g.space().process() == ColorSpace::Hsl ||
                      g.space().process() == ColorSpace::Hsv);
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        const auto& c0 = stops[k].color;
        const auto& c1 = stops[k + 1].color;
        const double t0 = stops[k].offset.get(), t1 = stops[k + 1].offset.get();
        if (t0 == t1) {
            push_stop(out, c1, t1);
            continue;
        }
        // The longest step between stops: hue spaces get the finest, while equal colours need few.
        const double largest = vz::color_eq(c0, c1) ? 0.25 : hue ? 0.005 : 0.05;
        const double dt = std::min(t1 - t0, largest);
        double t = t0;
        while (t < t1) {
            // Clamping to t1 ends the loop exactly there. From 0 to 0.12 with a step of 0.05,
            // stops fall at 0.05, 0.10 and 0.12, the last with u = 1.
            double t_next = std::min(t + dt, t1);
            double u = (t_next - t0) / (t1 - t0);
            push_stop(out, mix_or_panic(c0, 1 - u, c1, u, g.space()), or_zero(t_next));
            t = t_next;
        }
        push_stop(out, c1, t1);
    }
    return out;
}

}  // namespace morla_pdf
