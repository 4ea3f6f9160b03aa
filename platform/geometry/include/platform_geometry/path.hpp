#pragma once
// 2-D path geometry: the tight bounding box of a path (Bézier segments
// bounded at their extrema, not at their control points) and the bounding
// box of the ink a stroke of the path lays down, with joins, caps and dashes.
#include <cstdint>
#include <span>
#include <vector>

namespace platform_geometry {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

struct PathEl {
    enum class Kind : std::uint8_t { MoveTo, LineTo, CubicTo, ClosePath };
    Kind kind = Kind::MoveTo;
    // MoveTo and LineTo use p[0]; CubicTo the two control points and the end.
    Pt p[3]{};

    static PathEl move_to(Pt a) { return {Kind::MoveTo, {a, {}, {}}}; }
    static PathEl line_to(Pt a) { return {Kind::LineTo, {a, {}, {}}}; }
    static PathEl cubic_to(Pt c1, Pt c2, Pt e) { return {Kind::CubicTo, {c1, c2, e}}; }
    static PathEl close() { return {Kind::ClosePath, {}}; }
};

struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

enum class Join : std::uint8_t { Miter, Round, Bevel };
enum class Cap : std::uint8_t { Butt, Round, Square };

struct StrokeStyle {
    double width = 1.0;
    Join join = Join::Miter;
    Cap start_cap = Cap::Butt;
    Cap end_cap = Cap::Butt;
    double miter_limit = 4.0;
    // Alternating on and off lengths; empty for a solid stroke.
    std::vector<double> dash;
    double dash_offset = 0.0;
};

// The union of the boxes of the drawn segments; a close counts as the line
// back to its subpath's start. (0, 0, 0, 0) when nothing is drawn.
Rect path_bbox(std::span<const PathEl> path);

// The box of the area a stroke of the path covers, curves followed to
// within `tolerance`. (0, 0, 0, 0) when the stroke covers nothing.
Rect stroke_bbox(std::span<const PathEl> path, const StrokeStyle& style, double tolerance);

}  // namespace platform_geometry
