#pragma once
// Points, rectangles, affine transforms and paths in points (32-bit floats).
// Surfaces keep the orientation of laid-out frames: origin at the top left,
// y growing downwards.
#include <cstdint>
#include <optional>
#include <vector>

namespace platform_pdf {

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Left, top, right and bottom edges.
struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The affine map (x, y) -> (sx x + kx y + tx, ky x + sy y + ty).
struct Transform {
    float sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;

    static Transform translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Transform scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }
    bool is_identity() const { return sx == 1 && ky == 0 && kx == 0 && sy == 1 && tx == 0 && ty == 0; }
    // This transform applied after `inner`.
    Transform pre_concat(const Transform& inner) const;
    Point apply(Point p) const { return {sx * p.x + kx * p.y + tx, ky * p.x + sy * p.y + ty}; }
    friend bool operator==(const Transform&, const Transform&) = default;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };

// An immutable path: move, line, cubic and close segments.
class Path {
public:
    enum class Verb : uint8_t { Move, Line, Cubic, Close };
    const std::vector<Verb>& verbs() const { return verbs_; }
    const std::vector<Point>& points() const { return points_; }
    Rect bounds() const { return bounds_; }

private:
    friend class PathBuilder;
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    Rect bounds_;
};

class PathBuilder {
public:
    void move_to(float x, float y);
    void line_to(float x, float y);
    void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();
    // A closed rectangle sub-path from (x, y) with the given size.
    void push_rect(float x, float y, float w, float h);
    // Room for this many more verbs and points.
    void reserve(std::size_t verbs, std::size_t points) {
        path_.verbs_.reserve(path_.verbs_.size() + verbs);
        path_.points_.reserve(path_.points_.size() + points);
    }
    // The path, or none when it has no drawing segment or a point that is
    // not finite.
    std::optional<Path> finish();

private:
    Path path_;
    bool open_ = false;
    bool finite_ = true;
};

}  // namespace platform_pdf
