/*
 * Turns engine values into the PDF writer's types: transforms, bounding boxes, paths, link
 * destinations, byte blobs and font names, and builds the error lists for failures without a
 * source position. Lengths arrive in raw units, 127 to the point, and leave as floats in points.
 * curve_to_path appends to a builder its caller owns, while transform_path fills and finishes one
 * of its own. Nothing here keeps state between calls.
 */
#include "util.hpp"

#include <algorithm>
#include <cmath>

#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/text/font/model.hpp"

namespace morla_pdf {

namespace {
// The test comes after the narrowing, so a double that is finite but too large for a float, such
// as 1e300, also becomes 0.
float finite_or_zero(double v) {
    float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}
}  // namespace

// The order is sx, ky, kx, sy: ky, the part of x that goes into y, comes before kx. Swapping the
// two would turn rotations the other way. The four factors have no unit and are only narrowed; the
// offsets are converted to points.
platform_pdf::Transform writer_transform(const Transform& t) {
    return {static_cast<float>(t.sx.get()),
            static_cast<float>(t.ky.get()),
            static_cast<float>(t.kx.get()),
            static_cast<float>(t.sy.get()),
            to_pt(t.tx),
            to_pt(t.ty)};
}

// Maps all four corners, since a rotation or skew can make any of them the extreme one. A box of 2
// by 1 pt under sx = 0, ky = 1, kx = -1, sy = 0 gives the corners (0, 0), (0, 2), (-1, 0) and (-1,
// 2), so the bounds are -1, 0, 0, 2.
platform_pdf::Rect transformed_bounds(const Transform& t, Size size) {
    const double w = size.x.to_raw(), h = size.y.to_raw();
    const double xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    // The bounds start inside out, so the first corner replaces all four. Corners are finite by
    // the time they are compared, so no infinity is left in the result.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x = t.sx.get() * xs[i] + t.kx.get() * ys[i] + t.tx.to_raw();
        double y = t.ky.get() * xs[i] + t.sy.get() * ys[i] + t.ty.to_raw();
        float px = finite_or_zero(x / 127.0), py = finite_or_zero(y / 127.0);
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
    }
    return {x0, y0, x1, y1};
}

// The list holds one error with one hint, at an empty span; `file` and `line` name the place in
// the exporter, not in the document.
DiagnosticList internal_error(std::string_view message, const char* file, int line) {
    std::string text = "internal error: ";
    text += message;
    text += " (occurred at ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += ')';
    auto d = morla_library::diag::Diagnostic::error(morla_syntax::Span(), morla_utils::CompactStr(text));
    morla_library::diag::diagnostic_push_hint(d, morla_utils::CompactStr("please report this as a bug"));
    return morla_library::diag::diagnostic_list_of(std::move(d));
}

DiagnosticList error_detached(std::string_view message) {
    return morla_library::diag::error_at_span_list(morla_syntax::Span(), morla_utils::CompactStr(message));
}

void curve_to_path(const morla_library::visualize::Curve& curve, platform_pdf::PathBuilder& builder) {
    using namespace morla_library::visualize::curve;
    // Each item is one verb and at most three points (one more of each for
    // a sub-path that starts without a move).
    builder.reserve(curve.items.size() + 1, 3 * curve.items.size() + 1);
    for (const CurveItem& item : curve.items) {
        if (const auto* m = std::get_if<Move>(&item)) {
            builder.move_to(to_pt(m->point.x), to_pt(m->point.y));
        } else if (const auto* l = std::get_if<Line>(&item)) {
            builder.line_to(to_pt(l->point.x), to_pt(l->point.y));
        } else if (const auto* c = std::get_if<Cubic>(&item)) {
            builder.cubic_to(to_pt(c->control_start.x), to_pt(c->control_start.y), to_pt(c->control_end.x),
                             to_pt(c->control_end.y), to_pt(c->end.x), to_pt(c->end.y));
        } else {
            // Whatever is not a move, line or cubic closes the sub-path, so a new kind of curve
            // item needs a branch of its own above.
            builder.close();
        }
    }
}

std::optional<platform_pdf::Path> transform_path(const platform_pdf::Path& path,
                                                 const platform_pdf::Transform& t) {
    using Verb = platform_pdf::Path::Verb;
    platform_pdf::PathBuilder b;
    const auto& pts = path.points();
    // Verbs and points are separate lists, and `k` is the next unread point: a move or line takes
    // one, a cubic three, a close none. Move, Cubic, Close reads point 0, then 1 to 3, and ends
    // with k = 4.
    std::size_t k = 0;
    for (Verb v : path.verbs()) {
        switch (v) {
            case Verb::Move: {
                auto p = t.apply(pts[k++]);
                b.move_to(p.x, p.y);
                break;
            }
            case Verb::Line: {
                auto p = t.apply(pts[k++]);
                b.line_to(p.x, p.y);
                break;
            }
            case Verb::Cubic: {
                auto p1 = t.apply(pts[k]), p2 = t.apply(pts[k + 1]), p3 = t.apply(pts[k + 2]);
                k += 3;
                b.cubic_to(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
                break;
            }
            case Verb::Close:
                b.close();
                break;
        }
    }
    return b.finish();
}

// Positions count pages from 1 and the map's keys from 0, so page 3 looks up key 2. A y of 25 pt
// is 3175 raw; less 1270 (10 pt) it is 1905, or 15 pt. A y of 4 pt would go negative and becomes
// 0.
std::optional<platform_pdf::Destination> xyz_destination_for_position(const ExportedPageMap& map,
                                                                      const Position& position) {
    // Page 0 counts as page 1.
    auto it = map.find(static_cast<std::size_t>(position.page == 0 ? 0 : position.page - 1));
    if (it == map.end()) return std::nullopt;
    double y = position.point.y.to_raw() - 1270.0;
    if (!(y > 0)) y = 0;  // NaN too
    return platform_pdf::Destination{it->second, finite_or_zero(position.point.x.to_raw() / 127.0),
                                     static_cast<float>(y / 127.0)};
}

namespace {
class BytesBlob final : public platform_pdf::Blob {
public:
    explicit BytesBlob(morla_library::foundations::bytes::Bytes bytes) : bytes_(std::move(bytes)) {}
    // The span points into `bytes_`, so it is valid only as long as the blob lives.
    std::span<const uint8_t> bytes() const override { return bytes_.as_slice(); }

private:
    morla_library::foundations::bytes::Bytes bytes_;
};
}  // namespace

morla_utils::Arc<platform_pdf::Blob> bytes_blob(morla_library::foundations::bytes::Bytes bytes) {
    return morla_utils::make_arc<BytesBlob>(std::move(bytes));
}

std::string font_display_name(const morla_library::text::font::Font* font) {
    if (!font) return "a font";
    return "font `" + morla_library::foundations::repr::string_repr(font->info().family) + "`";
}

}  // namespace morla_pdf
