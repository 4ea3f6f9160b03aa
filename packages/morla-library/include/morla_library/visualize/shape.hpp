#pragma once
// Shape: a drawn outline as frames store it, with its fill and its resolved
// stroke. Lines and rectangles are stored as curves.
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/enums.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::visualize::shape {

// A stroke with every part resolved, as drawing needs it.
struct FixedStroke {
    Paint paint = Color();
    layout::Abs thickness = layout::Abs::pt(1.0);
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    // Dash lengths and the phase; empty means solid.
    std::vector<layout::Abs> dash;
    layout::Abs dash_phase;
    layout::Scalar miter_limit = layout::Scalar(4.0);

    void hash_into(morla_utils::Hasher& h) const;
};

struct Shape {
    Curve geometry;
    std::optional<Paint> fill;
    foundations::enums::FillRule fill_rule = foundations::enums::FillRule::NonZero;
    std::optional<FixedStroke> stroke;

    void hash_into(morla_utils::Hasher& h) const;
};

// The hash of an outline (of a shape, or of a group's clip).
void curve_hash(const Curve& curve, morla_utils::Hasher& h);

// "Shape(<n> items)".
std::string shape_debug(const Shape& shape);

}  // namespace morla_library::visualize::shape

namespace morla_library::visualize {
using shape::FixedStroke;
using shape::Shape;
}  // namespace morla_library::visualize
