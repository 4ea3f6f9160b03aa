/*
 * Composes affine transforms, gathers path segments into a checked path with bounds, tells whether
 * a paint covers fully, and writes a path as PDF path operators. The builder keeps verbs and
 * points in two parallel lists, and `finish` hands both over and leaves the builder empty for the
 * next path. `write_path_ops` walks the verbs and takes from the points as many as each verb
 * needs, so the two lists must stay in step.
 */
#include "platform_pdf/geometry.hpp"

#include <algorithm>
#include <cmath>

#include "platform_pdf/paint.hpp"
#include "stream.hpp"

namespace platform_pdf {

// The result applies `in` first and then this transform: a scale by 2 given a translation of 5 in
// x yields tx = 2 * 5 = 10.
Transform Transform::pre_concat(const Transform& in) const {
    return {
        sx * in.sx + kx * in.ky, ky * in.sx + sy * in.ky,      sx * in.kx + kx * in.sy,
        ky * in.kx + sy * in.sy, sx * in.tx + kx * in.ty + tx, ky * in.tx + sy * in.ty + ty,
    };
}

namespace {

// The first point replaces the rectangle, so its initial value never counts towards the bounds.
void widen(Rect& r, bool& any, float x, float y) {
    if (!any) {
        r = {x, y, x, y};
        any = true;
        return;
    }
    r.x0 = std::min(r.x0, x);
    r.y0 = std::min(r.y0, y);
    r.x1 = std::max(r.x1, x);
    r.y1 = std::max(r.y1, y);
}

}  // namespace

void PathBuilder::move_to(float x, float y) {
    // Once false this stays false until `finish`, so one infinite or NaN coordinate rejects the
    // whole path.
    finite_ = finite_ && std::isfinite(x) && std::isfinite(y);
    path_.verbs_.push_back(Path::Verb::Move);
    path_.points_.push_back({x, y});
    open_ = true;
}

void PathBuilder::line_to(float x, float y) {
    // A segment with no open subpath, also after `close`, starts from the origin.
    if (!open_) move_to(0, 0);
    finite_ = finite_ && std::isfinite(x) && std::isfinite(y);
    path_.verbs_.push_back(Path::Verb::Line);
    path_.points_.push_back({x, y});
}

void PathBuilder::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    if (!open_) move_to(0, 0);
    finite_ = finite_ && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
              std::isfinite(x) && std::isfinite(y);
    path_.verbs_.push_back(Path::Verb::Cubic);
    path_.points_.push_back({x1, y1});
    path_.points_.push_back({x2, y2});
    path_.points_.push_back({x, y});
}

void PathBuilder::close() {
    if (!open_) return;
    path_.verbs_.push_back(Path::Verb::Close);
    open_ = false;
}

void PathBuilder::push_rect(float x, float y, float w, float h) {
    move_to(x, y);
    line_to(x + w, y);
    line_to(x + w, y + h);
    line_to(x, y + h);
    close();
}

// Gives nothing when no line or curve was added, or when a coordinate was not finite; either way
// the builder can be used again.
std::optional<Path> PathBuilder::finish() {
    bool draws = false;
    for (auto v : path_.verbs_) {
        if (v == Path::Verb::Line || v == Path::Verb::Cubic) draws = true;
    }
    if (!draws || !finite_) {
        path_ = Path();
        open_ = false;
        finite_ = true;
        return std::nullopt;
    }
    bool any = false;
    // Control points count too, so the bounds of a curve may be larger than the curve itself.
    for (auto p : path_.points_) widen(path_.bounds_, any, p.x, p.y);
    Path out = std::move(path_);
    path_ = Path();
    open_ = false;
    return out;
}

bool paint_is_opaque(const Paint& paint, float opacity) {
    if (opacity < 1) return false;
    auto stops_opaque = [](const std::vector<Stop>& stops) {
        // An empty list of stops counts as opaque.
        return std::all_of(stops.begin(), stops.end(), [](const Stop& s) { return s.opacity >= 1; });
    };
    if (std::holds_alternative<Color>(paint)) return true;
    if (auto* g = std::get_if<LinearGradient>(&paint)) return stops_opaque(g->stops);
    if (auto* g = std::get_if<RadialGradient>(&paint)) return stops_opaque(g->stops);
    if (auto* g = std::get_if<SweepGradient>(&paint)) return stops_opaque(g->stops);
    return false;
}

}  // namespace platform_pdf

namespace platform_pdf::detail {

void write_path_ops(std::string& out, const Path& path, float scale, Limits* limits) {
    const auto& pts = path.points();
    std::size_t i = 0;
    // Each segment's numbers and operator gather here and go out at once.
    char buf[6 * (kRealRoom + 1) + 4];
    char* p = buf;
    auto point = [&](std::size_t k) {
        for (float v : {pts[k].x * scale, pts[k].y * scale}) {
            // Only raises the flag; the number is still written.
            if (limits && limits->strict && std::isfinite(v) && std::fabs(v) > Limits::kMaxReal)
                limits->real_too_large = true;
            p = put_real(p, v);
            *p++ = ' ';
        }
    };
    auto op = [&](char c) {
        *p++ = c;
        *p++ = '\n';
        out.append(buf, static_cast<std::size_t>(p - buf));
        p = buf;
    };
    // Moves and lines take one point, cubics three, closes none.
    for (auto v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                point(i++);
                op('m');
                break;
            case Path::Verb::Line:
                point(i++);
                op('l');
                break;
            case Path::Verb::Cubic:
                point(i);
                point(i + 1);
                point(i + 2);
                i += 3;
                op('c');
                break;
            case Path::Verb::Close:
                op('h');
                break;
        }
    }
}

}  // namespace platform_pdf::detail
