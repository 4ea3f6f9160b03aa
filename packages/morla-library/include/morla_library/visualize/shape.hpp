#pragma once
// Shape: a drawn outline as frames store it, with its fill and its resolved
// stroke. Lines and rectangles are stored as curves.
#include <optional>
#include <string>
#include <vector>

#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::visualize::shape {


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
using shape::Shape;
}  // namespace morla_library::visualize
