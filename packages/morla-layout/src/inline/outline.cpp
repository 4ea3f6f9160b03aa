// Glyph outlines through HarfBuzz's draw callbacks, and exact crossings of
// lines and Bézier segments with a horizontal line.
#include "morla_layout/inline/outline.hpp"

#include <cmath>

#include <hb.h>

namespace morla_layout::inline_layout {

using morla_library::layout::Abs;

// Turns a glyph's outline into a list of move, line, curve and close items in layout units, and
// finds where such a list crosses a horizontal line. HarfBuzz calls back into the builder, which
// scales and flips each point before storing it. The crossing search walks the items in order,
// tracking the current point and the contour's start, and solves each curve for its parameter. The
// x values are appended unsorted and can repeat.
Point GlyphOutlineBuilder::convert(float x, float y) const noexcept {
    const auto s = [&](float v) {
        double r = static_cast<double>(v) / units_per_em;
        // NaN, as from 0 / 0 with a zero units_per_em, becomes 0. An infinite quotient passes
        // through here and is replaced by 0 below.
        if (r != r) r = 0;
        r *= size.to_raw();
        return r != r ? 0.0 : r;
    };
    const double sx = s(x), sy = s(y);
    const double px = x_offset.to_raw() + (std::isfinite(sx) ? sx : 0.0);
    // Font y grows upwards and layout y downwards, hence the sign: at 1000 units per em and a raw
    // size of 10, y = 700 becomes -7.
    const double py = std::isfinite(sy) ? -sy : -0.0;
    return Point{Abs::raw(px), Abs::raw(py)};
}

void GlyphOutlineBuilder::move_to(float x, float y) { items.emplace_back(OutlineMove{convert(x, y)}); }
void GlyphOutlineBuilder::line_to(float x, float y) { items.emplace_back(OutlineLine{convert(x, y)}); }
void GlyphOutlineBuilder::quad_to(float x1, float y1, float x, float y) {
    items.emplace_back(OutlineQuad{convert(x1, y1), convert(x, y)});
}
void GlyphOutlineBuilder::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    items.emplace_back(OutlineCubic{convert(x1, y1), convert(x2, y2), convert(x, y)});
}
void GlyphOutlineBuilder::close() { items.emplace_back(OutlineClose{}); }

namespace {

GlyphOutlineBuilder& sink(void* p) { return *static_cast<GlyphOutlineBuilder*>(p); }

hb_draw_funcs_t* outline_funcs() {
    // Built once on first use and shared by all later calls, so it is never destroyed.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float x, float y, void*) {
                sink(b).move_to(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float x, float y, void*) {
                sink(b).line_to(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                sink(b).quad_to(cx, cy, x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
               float x, float y, void*) { sink(b).cubic_to(c1x, c1y, c2x, c2y, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f, [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, void*) { sink(b).close(); }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// Roots of a t^2 + b t + c in [0, 1].
void quadratic_roots(double a, double b, double c, std::vector<double>& ts) {
    constexpr double kTiny = 1e-12;
    // Too flat for the quadratic formula, which divides by a. If b is tiny too, no root is
    // reported, even for a curve lying on the line.
    if (std::abs(a) < kTiny) {
        if (std::abs(b) > kTiny) ts.push_back(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    const double sq = std::sqrt(disc);
    // The stable form.
    const double q = -0.5 * (b + (b < 0 ? -sq : sq));
    ts.push_back(q / a);
    if (q != 0) ts.push_back(c / q);
}

// Real roots of a t^3 + b t^2 + c t + d.
void cubic_roots(double a, double b, double c, double d, std::vector<double>& ts) {
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
    if (scale == 0) return;
    // Measured against the largest coefficient, so the test does not depend on the glyph's size.
    if (std::abs(a) < 1e-9 * scale) {
        quadratic_roots(b, c, d, ts);
        return;
    }
    const double A = b / a, B = c / a, C = d / a;
    const double Q = (A * A - 3 * B) / 9;
    const double R = (2 * A * A * A - 9 * A * B + 27 * C) / 54;
    const double Q3 = Q * Q * Q;
    // Three distinct real roots. Q is positive here, so both square roots below are valid; the
    // clamp keeps rounding from pushing acos out of its domain.
    if (R * R < Q3) {
        const double theta = std::acos(std::clamp(R / std::sqrt(Q3), -1.0, 1.0));
        const double m = -2 * std::sqrt(Q);
        ts.push_back(m * std::cos(theta / 3) - A / 3);
        ts.push_back(m * std::cos((theta + 2 * M_PI) / 3) - A / 3);
        ts.push_back(m * std::cos((theta - 2 * M_PI) / 3) - A / 3);
    } else {
        double u = -std::cbrt(std::abs(R) + std::sqrt(R * R - Q3));
        if (R < 0) u = -u;
        // u is 0 when R and Q are both 0, a triple root at -A / 3; the test avoids 0 / 0.
        const double v = u == 0 ? 0 : Q / u;
        ts.push_back(u + v - A / 3);
    }
}

}  // namespace

std::vector<OutlineItem> glyph_outline(const morla_library::text::font::Font& font, std::uint16_t glyph,
                                       Abs size, Abs x_offset) {
    GlyphOutlineBuilder b;
    b.units_per_em = font.units_per_em();
    b.size = size;
    b.x_offset = x_offset;
    // The callbacks run before this call returns, so a pointer to the local builder is enough.
    hb_font_get_glyph_shape(font.shaping_face(), glyph, outline_funcs(), &b);
    return std::move(b.items);
}

void outline_crossings(const std::vector<OutlineItem>& outline, double y, double x0, double x1,
                       std::vector<double>& out) {
    Point cur{}, start{};
    std::vector<double> ts;
    const auto keep = [&](double x) {
        if (x >= x0 && x <= x1) out.push_back(x);
    };
    for (const OutlineItem& item : outline) {
        if (const auto* m = std::get_if<OutlineMove>(&item)) {
            cur = start = m->point;
            continue;
        }
        Point p0 = cur;
        ts.clear();
        if (const auto* l = std::get_if<OutlineLine>(&item)) {
            cur = l->point;
        } else if (std::holds_alternative<OutlineClose>(item)) {
            cur = start;
        } else if (const auto* q = std::get_if<OutlineQuad>(&item)) {
            const double a0 = p0.y.to_raw() - y, a1 = q->control.y.to_raw() - y, a2 = q->end.y.to_raw() - y;
            // Bézier heights relative to y, rewritten as polynomial coefficients. Heights -1, 1,
            // -1 give -4, 4, -1: the curve touches the line at t = 0.5, and that root comes back
            // twice.
            quadratic_roots(a0 - 2 * a1 + a2, 2 * (a1 - a0), a0, ts);
            for (double t : ts) {
                // The solvers also return roots beyond the segment's ends, so they are dropped
                // here.
                if (t < 0 || t > 1) continue;
                const double s = 1 - t;
                keep(s * s * p0.x.to_raw() + 2 * s * t * q->control.x.to_raw() + t * t * q->end.x.to_raw());
            }
            cur = q->end;
            continue;
        } else if (const auto* c = std::get_if<OutlineCubic>(&item)) {
            const double a0 = p0.y.to_raw() - y, a1 = c->control_start.y.to_raw() - y,
                         a2 = c->control_end.y.to_raw() - y, a3 = c->end.y.to_raw() - y;
            cubic_roots(-a0 + 3 * a1 - 3 * a2 + a3, 3 * a0 - 6 * a1 + 3 * a2, -3 * a0 + 3 * a1, a0, ts);
            for (double t : ts) {
                if (t < 0 || t > 1) continue;
                const double s = 1 - t;
                keep(s * s * s * p0.x.to_raw() + 3 * s * s * t * c->control_start.x.to_raw() +
                     3 * s * t * t * c->control_end.x.to_raw() + t * t * t * c->end.x.to_raw());
            }
            cur = c->end;
            continue;
        }
        // A straight segment from p0 to cur.
        const double ya = p0.y.to_raw() - y, yb = cur.y.to_raw() - y;
        // A height of exactly 0 counts with the negative side, so a vertex on the line shared by
        // two rising segments counts once: -2 to 0 is no crossing, 0 to 3 is one. Horizontal
        // segments never cross, and ya - yb cannot be 0.
        if ((ya <= 0 && yb > 0) || (ya > 0 && yb <= 0)) {
            const double t = ya / (ya - yb);
            keep(p0.x.to_raw() + t * (cur.x.to_raw() - p0.x.to_raw()));
        }
    }
}

}  // namespace morla_layout::inline_layout
