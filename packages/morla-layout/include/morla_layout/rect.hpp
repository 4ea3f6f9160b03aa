#pragma once
// Rounded rectangles: the shapes that paint a box or block's background and
// border, the outline that clips its content, and the corner arcs both use.
#include <optional>
#include <vector>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/corners.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/shape.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/span.hpp"

namespace morla_layout {

using morla_library::layout::Abs;
using morla_library::layout::Corners;
using morla_library::layout::Point;
using morla_library::layout::Sides;
using morla_library::layout::Size;
using morla_library::visualize::Curve;
using morla_library::visualize::FixedStroke;
using morla_library::visualize::Paint;
using morla_library::visualize::shape::Shape;

// A ratio of a whole; 0 where the product is not finite.
Abs ratio_of(double ratio, Abs whole);

// A relative length with an absolute part, resolved against a whole.
struct RelAbs {
    double ratio = 0.0;
    Abs abs;
    Abs relative_to(Abs whole) const;
    bool is_zero() const { return ratio == 0.0 && abs.is_zero(); }
};

using StrokeSides = Sides<std::optional<FixedStroke>>;

// An element's relative lengths, corners and strokes made absolute against
// the chain's font size; unset sides and corners are zero or no stroke.
RelAbs rel_abs(const morla_library::layout::Rel& r,
               const morla_library::foundations::styles::StyleChain& styles);
Sides<RelAbs> resolve_sides(const Sides<morla_library::layout::RelSide>& s,
                            const morla_library::foundations::styles::StyleChain& styles);
Corners<RelAbs> resolve_corners(const morla_library::layout::RelCorners& c,
                                const morla_library::foundations::styles::StyleChain& styles);
// A stroke's unset parts come from the default stroke.
StrokeSides resolve_strokes(const morla_library::layout::StrokeSides& s,
                            const morla_library::foundations::styles::StyleChain& styles);
bool any_stroke(const StrokeSides& s);

// A Line (Move) to `start`, then the arc to `end` around `centre` as one cubic.
void curve_line_and_arc(Curve& curve, Point start, Point centre, Point end);
void curve_move_and_arc(Curve& curve, Point start, Point centre, Point end);

// The fill first, then one shape per stroke segment.
std::vector<Shape> styled_rect(Size size, const Corners<RelAbs>& radius, const std::optional<Paint>& fill,
                               const StrokeSides& strokes);
// Puts the background shapes in front of the frame's items, over the frame
// grown by the outset.
void fill_and_stroke(morla_library::layout::frame::Frame& frame, const std::optional<Paint>& fill,
                     const StrokeSides& strokes, const Sides<RelAbs>& outset, const Corners<RelAbs>& radius,
                     morla_syntax::Span span);
// The outline along the strokes' inner edge that clips a box's content.
Curve clip_rect(Size size, const Corners<RelAbs>& radius, const StrokeSides& strokes,
                const Sides<RelAbs>& outset);

bool optional_fixed_stroke_eq(const std::optional<FixedStroke>& a, const std::optional<FixedStroke>& b);

}  // namespace morla_layout
