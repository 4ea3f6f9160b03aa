// Bounding boxes of paths and of their strokes.
#include "platform_geometry/path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace platform_geometry {

namespace {

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double f) { return {a.x * f, a.y * f}; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
double norm(Pt a) { return std::hypot(a.x, a.y); }

class Box {
public:
    void add(Pt p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        if (empty_) {
            r_ = {p.x, p.y, p.x, p.y};
            empty_ = false;
            return;
        }
        r_.x0 = std::min(r_.x0, p.x);
        r_.y0 = std::min(r_.y0, p.y);
        r_.x1 = std::max(r_.x1, p.x);
        r_.y1 = std::max(r_.y1, p.y);
    }
    Rect rect() const { return empty_ ? Rect{} : r_; }

private:
    Rect r_{};
    bool empty_ = true;
};

Pt cubic_at(Pt p0, Pt p1, Pt p2, Pt p3, double t) {
    const double u = 1.0 - t;
    return p0 * (u * u * u) + p1 * (3.0 * u * u * t) + p2 * (3.0 * u * t * t) + p3 * (t * t * t);
}

// The parameters in (0, 1) where one coordinate of the cubic is extreme.
void cubic_extrema(double a, double b, double c, double d, double out[2], int& n) {
    // Derivative / 3: (b - a)(1-t)^2 + 2(c - b)(1-t)t + (d - c)t^2 = A t^2 + B t + C.
    const double A = (b - a) - 2.0 * (c - b) + (d - c);
    const double B = 2.0 * ((c - b) - (b - a));
    const double C = b - a;
    n = 0;
    auto push = [&](double t) {
        if (t > 0.0 && t < 1.0) out[n++] = t;
    };
    if (std::abs(A) < 1e-12) {
        if (std::abs(B) > 1e-12) push(-C / B);
        return;
    }
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0) return;
    const double s = std::sqrt(disc);
    push((-B + s) / (2.0 * A));
    push((-B - s) / (2.0 * A));
}

void add_cubic(Box& box, Pt p0, Pt p1, Pt p2, Pt p3) {
    box.add(p0);
    box.add(p3);
    double ts[2];
    int n = 0;
    cubic_extrema(p0.x, p1.x, p2.x, p3.x, ts, n);
    for (int i = 0; i < n; ++i) box.add(cubic_at(p0, p1, p2, p3, ts[i]));
    cubic_extrema(p0.y, p1.y, p2.y, p3.y, ts, n);
    for (int i = 0; i < n; ++i) box.add(cubic_at(p0, p1, p2, p3, ts[i]));
}

// ---- flattening ---------------------------------------------------------------------------------

// A point of a flattened subpath; `corner` marks where two segments of the
// path meet (joins apply there), as opposed to points inside a curve.
struct Vertex {
    Pt p;
    bool corner = true;
};

struct Polyline {
    std::vector<Vertex> pts;
    bool closed = false;
};

constexpr int kMaxDepth = 18;

// Subdivides until the control points lie within `tol` of the chord and the
// curve turns little, so that the offsets of the pieces follow the offset of
// the curve closely.
void flatten_cubic(Pt p0, Pt p1, Pt p2, Pt p3, double tol, int depth, std::vector<Vertex>& out) {
    const Pt chord = p3 - p0;
    const double len = norm(chord);
    double dev;
    if (len < 1e-12) {
        dev = std::max(norm(p1 - p0), norm(p2 - p0));
    } else {
        dev = std::max(std::abs(cross(p1 - p0, chord)), std::abs(cross(p2 - p0, chord))) / len;
    }
    const double turn = len < 1e-12 ? 0.0 : dev / len;
    if (depth >= kMaxDepth || (dev <= tol && turn <= 0.01)) {
        out.push_back({p3, false});
        return;
    }
    const Pt a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
    const Pt d = (a + b) * 0.5, e = (b + c) * 0.5;
    const Pt m = (d + e) * 0.5;
    flatten_cubic(p0, a, d, m, tol, depth + 1, out);
    flatten_cubic(m, e, c, p3, tol, depth + 1, out);
}

std::vector<Polyline> flatten(std::span<const PathEl> path, double tol) {
    std::vector<Polyline> subs;
    Pt start{}, cur{};
    bool open = false;
    auto begin_if_needed = [&] {
        if (!open) {
            subs.push_back({{{cur, true}}, false});
            open = true;
        }
    };
    for (const PathEl& el : path) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                open = false;
                start = cur = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                begin_if_needed();
                subs.back().pts.push_back({el.p[0], true});
                cur = el.p[0];
                break;
            case PathEl::Kind::CubicTo: {
                begin_if_needed();
                std::vector<Vertex>& pts = subs.back().pts;
                flatten_cubic(cur, el.p[0], el.p[1], el.p[2], tol, 0, pts);
                pts.back().corner = true;
                cur = el.p[2];
                break;
            }
            case PathEl::Kind::ClosePath:
                if (open) {
                    subs.back().closed = true;
                    open = false;
                }
                cur = start;
                break;
        }
    }
    return subs;
}

// ---- dashing ------------------------------------------------------------------------------------

// Cuts the polylines into the pieces the dash pattern keeps on; pieces are
// open. Without a usable pattern the input comes back whole.
std::vector<Polyline> apply_dash(std::vector<Polyline> subs, const StrokeStyle& style) {
    double total = 0.0;
    for (double d : style.dash) {
        if (!(d >= 0.0) || !std::isfinite(d)) return subs;
        total += d;
    }
    if (style.dash.empty() || !(total > 0.0)) return subs;
    std::vector<double> pattern = style.dash;
    if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), style.dash.begin(), style.dash.end());

    // A pattern far finer than the path would cut it into more pieces than
    // anyone can see; past this many the stroke counts as solid, whose box
    // holds the dashed one.
    constexpr std::size_t kMaxSteps = 1'000'000;
    std::size_t steps = 0;
    std::vector<Polyline> out;
    for (const Polyline& sub : subs) {
        std::vector<Vertex> pts = sub.pts;
        if (sub.closed && pts.size() > 1) pts.push_back({pts.front().p, true});
        // Where in the pattern the subpath starts.
        double phase = std::fmod(style.dash_offset, total);
        if (phase < 0.0) phase += total;
        std::size_t idx = 0;
        while (phase >= pattern[idx]) {
            phase -= pattern[idx];
            idx = (idx + 1) % pattern.size();
        }
        double left = pattern[idx] - phase;  // of the current dash or gap
        bool on = idx % 2 == 0;
        Polyline piece;
        if (on && !pts.empty()) piece.pts.push_back(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i) {
            Pt a = pts[i - 1].p;
            const Pt b = pts[i].p;
            double seg = norm(b - a);
            while (seg > left) {
                if (++steps > kMaxSteps) return subs;
                const Pt m = a + (b - a) * (left / seg);
                if (on) {
                    piece.pts.push_back({m, true});
                    out.push_back(std::move(piece));
                    piece = Polyline{};
                } else {
                    piece.pts.push_back({m, true});
                }
                seg -= left;
                a = m;
                idx = (idx + 1) % pattern.size();
                left = pattern[idx];
                on = !on;
            }
            left -= seg;
            if (on) piece.pts.push_back(pts[i]);
        }
        if (on && !piece.pts.empty()) out.push_back(std::move(piece));
    }
    return out;
}

// ---- the stroke's ink ---------------------------------------------------------------------------

// The axis-extreme points of the arc of radius r about c from direction a0
// to a1, counter-clockwise, with its end points.
void add_arc(Box& box, Pt c, double r, double a0, double a1) {
    while (a1 < a0) a1 += 2.0 * std::numbers::pi;
    box.add(c + Pt{std::cos(a0), std::sin(a0)} * r);
    box.add(c + Pt{std::cos(a1), std::sin(a1)} * r);
    for (int k = -4; k <= 8; ++k) {
        const double a = k * std::numbers::pi / 2.0;
        if (a > a0 && a < a1) box.add(c + Pt{std::cos(a), std::sin(a)} * r);
    }
}

void add_cap(Box& box, Pt p, Pt dir, double h, Cap cap, bool at_start) {
    const Pt n{-dir.y, dir.x};
    const Pt out = at_start ? dir * -1.0 : dir;
    switch (cap) {
        case Cap::Butt:
            break;
        case Cap::Square:
            box.add(p + n * h + out * h);
            box.add(p - n * h + out * h);
            break;
        case Cap::Round: {
            const double a = std::atan2(out.y, out.x);
            add_arc(box, p, h, a - std::numbers::pi / 2.0, a + std::numbers::pi / 2.0);
            break;
        }
    }
}

void add_join(Box& box, Pt p, Pt d0, Pt d1, double h, const StrokeStyle& style) {
    const double turn = cross(d0, d1);
    if (std::abs(turn) < 1e-12 && dot(d0, d1) > 0.0) return;  // straight on
    // The outer side is left of the path for a right turn and vice versa.
    const double side = turn > 0.0 ? -1.0 : 1.0;
    const Pt n0 = Pt{-d0.y, d0.x} * side;
    const Pt n1 = Pt{-d1.y, d1.x} * side;
    switch (style.join) {
        case Join::Bevel:
            break;
        case Join::Round: {
            double a0 = std::atan2(n0.y, n0.x);
            double a1 = std::atan2(n1.y, n1.x);
            if (side > 0.0) std::swap(a0, a1);
            add_arc(box, p, h, a0, a1);
            break;
        }
        case Join::Miter: {
            const double cos_theta = std::clamp(dot(d0, d1), -1.0, 1.0);
            const double half = std::acos(-cos_theta) / 2.0;  // half the angle between the segments
            const double s = std::sin(half);
            if (s < 1e-12 || 1.0 / s > style.miter_limit) break;
            const Pt bis = n0 + n1;
            const double bl = norm(bis);
            if (bl < 1e-12) break;
            box.add(p + bis * (h / s / bl));
            break;
        }
    }
}

void add_piece(Box& box, const Polyline& piece, double h, const StrokeStyle& style) {
    // Drop repeated points: they have no direction.
    std::vector<Vertex> pts;
    for (const Vertex& v : piece.pts) {
        if (!pts.empty() && norm(v.p - pts.back().p) < 1e-12) {
            pts.back().corner = pts.back().corner || v.corner;
            continue;
        }
        pts.push_back(v);
    }
    const bool closed = piece.closed && pts.size() > 2;
    if (closed && norm(pts.front().p - pts.back().p) < 1e-12) pts.pop_back();
    if (pts.size() == 1) {
        // A lone point: round caps give a dot, square ones a square.
        const Pt p = pts.front().p;
        if (style.start_cap == Cap::Round || style.end_cap == Cap::Round) {
            add_arc(box, p, h, 0.0, 2.0 * std::numbers::pi);
        } else if (style.start_cap == Cap::Square || style.end_cap == Cap::Square) {
            box.add(p + Pt{h, h});
            box.add(p - Pt{h, h});
        }
        return;
    }
    const std::size_t n = pts.size();
    const std::size_t segs = closed ? n : n - 1;
    auto dir = [&](std::size_t i) {
        const Pt d = pts[(i + 1) % n].p - pts[i].p;
        return d * (1.0 / norm(d));
    };
    for (std::size_t i = 0; i < segs; ++i) {
        const Pt a = pts[i].p, b = pts[(i + 1) % n].p;
        const Pt d = dir(i);
        const Pt nrm{-d.y * h, d.x * h};
        box.add(a + nrm);
        box.add(a - nrm);
        box.add(b + nrm);
        box.add(b - nrm);
    }
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        if (!pts[i].corner) continue;
        add_join(box, pts[i].p, dir((i + n - 1) % n), dir(i), h, style);
    }
    if (!closed) {
        add_cap(box, pts.front().p, dir(0), h, style.start_cap, true);
        add_cap(box, pts.back().p, dir(n - 2), h, style.end_cap, false);
    }
}

}  // namespace

Rect path_bbox(std::span<const PathEl> path) {
    Box box;
    Pt start{}, cur{};
    for (const PathEl& el : path) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                start = cur = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                box.add(cur);
                box.add(el.p[0]);
                cur = el.p[0];
                break;
            case PathEl::Kind::CubicTo:
                add_cubic(box, cur, el.p[0], el.p[1], el.p[2]);
                cur = el.p[2];
                break;
            case PathEl::Kind::ClosePath:
                box.add(cur);
                box.add(start);
                cur = start;
                break;
        }
    }
    return box.rect();
}

Rect stroke_bbox(std::span<const PathEl> path, const StrokeStyle& style, double tolerance) {
    const double h = std::abs(style.width) / 2.0;
    const double tol = tolerance > 0.0 ? tolerance : 0.01;
    std::vector<Polyline> pieces = apply_dash(flatten(path, tol), style);
    Box box;
    for (const Polyline& piece : pieces) add_piece(box, piece, h, style);
    return box.rect();
}

}  // namespace platform_geometry
