#pragma once
// Curve: the outline of a drawn shape or of a clip, as an ordered list of
// path items. A curve may hold several subpaths; each builder here starts
// its subpath with a move.
#include <variant>
#include <vector>

#include "morla_library/foundations/geometry/geometry.hpp"

namespace morla_library::visualize {
struct FixedStroke;
}

namespace morla_library::visualize::curve {

using layout::Point;
using layout::Size;

// Starts a new subpath at `point`.
struct Move {
    Point point;
    friend constexpr bool operator==(const Move&, const Move&) noexcept = default;
};
// A straight segment from the current point to `point`.
struct Line {
    Point point;
    friend constexpr bool operator==(const Line&, const Line&) noexcept = default;
};
// A cubic Bézier segment from the current point.
struct Cubic {
    Point control_start;
    Point control_end;
    Point end;
    friend constexpr bool operator==(const Cubic&, const Cubic&) noexcept = default;
};
// A straight segment back to the subpath's start, closing it.
struct Close {
    friend constexpr bool operator==(const Close&, const Close&) noexcept = default;
};

using CurveItem = std::variant<Move, Line, Cubic, Close>;

// A bounding rectangle: the smaller corner and the larger one.
struct BoundingBox {
    Point min;
    Point max;
    friend constexpr bool operator==(const BoundingBox&, const BoundingBox&) noexcept = default;
};

struct Curve {
    std::vector<CurveItem> items;

    // The outline of the box from (0, 0) to `size`, clockwise on the page:
    // four sharp corners and a close.
    static Curve rect(Size size);
    // One straight segment from `start` to `end`.
    static Curve line(Point start, Point end);
    // The ellipse inscribed in that box as four cubic arcs, starting at the
    // left end of the horizontal axis and passing the top first. Closed in
    // geometry only: the last arc ends on the start and no close follows.
    static Curve ellipse(Size size);

    // Moves every point by the offset; closes stay as they are.
    void translate(Point offset);
    // Tight around the segments (Bézier segments at their extrema); with a
    // stroke, around the ink it lays down. NaN coordinates become 0.
    BoundingBox bbox(const FixedStroke* stroke = nullptr) const;

    friend bool operator==(const Curve&, const Curve&) = default;
};

}  // namespace morla_library::visualize::curve

namespace morla_library::visualize {
using curve::Curve;
using curve::CurveItem;
}  // namespace morla_library::visualize
