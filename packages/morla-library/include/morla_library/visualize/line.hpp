/*
 * Describes a line by a start point plus either an end point or a length and an angle, and lists
 * how a document sets each of them. An end point takes precedence, and length and angle count only
 * while end is none. The header also teaches the field machinery to handle a pair of coordinates,
 * which the start and end fields rely on.
 */
#pragma once
// The line element: a straight line from a start point to an end point, or
// from the start point by a length in a direction.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::foundations::field_value {
// A point as an array of its two coordinates.
template <class T>
struct FieldValue<layout::Axes<T>> {
    // Converts each coordinate through FieldValue<T>, so T needs a conversion of its own. The
    // order is x then y: a point (50%, 2pt) becomes the array (50%, 2pt).
    static Value into_value(const layout::Axes<T>& a) {
        morla_utils::CowVec<Value> items;
        items.reserve(2);
        items.push_back(FieldValue<T>::into_value(a.x));
        items.push_back(FieldValue<T>::into_value(a.y));
        return Value::from_array(std::move(items));
    }
    static bool equals(const layout::Axes<T>& a, const layout::Axes<T>& b) {
        return field_eq(a.x, b.x) && field_eq(a.y, b.y);
    }
    // Writes x before y, so (1pt, 2pt) and (2pt, 1pt) feed the hasher differently. No count is
    // written, since there are always two parts.
    static void hash(const layout::Axes<T>& a, morla_utils::Hasher& h) {
        field_hash(a.x, h);
        field_hash(a.y, h);
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::visualize {

using foundations::Value;
using foundations::content::Content;
using RelPoint = layout::Axes<layout::Rel>;
namespace el = foundations::element;

// Nothing here rules out setting end together with length or angle. All are stored as given, and
// whoever lays the line out has to apply the precedence.
struct LineElem {
    std::optional<RelPoint> start;
    // Outer: whether set; inner: none or the end point.
    std::optional<std::optional<RelPoint>> end;
    std::optional<layout::Rel> length;
    std::optional<layout::Angle> angle;
    // May be only partly specified, which is why its kFields entry, alone among the five, names a
    // fold function.
    std::optional<Stroke> stroke;

    static constexpr el::ElementInfo kInfo{
        .name = "line",
        .title = "Line",
        .docs =
            "A line from one point to another.\n\n# Example\n```example\n#set page(height: 100pt)\n\n"
            "#line(length: 100%)\n#line(end: (50%, 50%))\n#line(\n  length: 4cm,\n  stroke: 2pt + "
            "maroon,\n)\n```",
        .source_path = "visualize/line",
        .type_name = "LineElem"};
    // Each default applies where a field is unset. A bare `line()` thus has a default-constructed
    // start, no end point, a length of 30pt and a default-constructed angle, so it is drawn by
    // length and angle.
    static constexpr auto kFields = std::tuple{
        el::Settable<&LineElem::start, foundations::args::PointCast, [] { return RelPoint{}; }>{
            "start", "The start point of the line.\n\nMust be an array of exactly two relative lengths."},
        el::Settable<&LineElem::end, foundations::args::OptionalPointCast,
                     [] { return std::optional<RelPoint>(); }>{"end", "The point where the line ends."},
        el::Settable<&LineElem::length, foundations::args::RelCast,
                     [] {
                         // An absolute 30pt wrapped first as a Length and then as a Rel, the type
                         // the field stores. It has no share relative to the container, so the
                         // default line does not grow with the page.
                         return layout::Rel::from_length(layout::Length::from_abs(layout::Abs::pt(30.0)));
                     }>{"length", "The line's length. This is only respected if `end` is `{none}`."},
        el::Settable<&LineElem::angle, foundations::args::AngleCast, [] { return layout::Angle(); }>{
            "angle",
            "The angle at which the line points away from the origin. This is only\nrespected if `end` is "
            "`{none}`."},
        el::Settable<&LineElem::stroke, foundations::args::StrokeCast, [] { return Stroke{}; }, &stroke_fold>{
            "stroke",
            "How to stroke the line.\n\nSee the stroke type for the forms a stroke takes.\n\n```example\n"
            "#set line(length: 100%)\n#stack(\n  spacing: 1em,\n  line(stroke: 2pt + red),\n  line(stroke: "
            "(paint: "
            "blue, thickness: 4pt, cap: \"round\")),\n)\n```"},
    };
};

// Sets the line's stroke, replacing one set before, and returns the line.
Content line_with_stroke(Content line, Stroke stroke);

}  // namespace morla_library::visualize

MORLA_DECLARE_ELEMENT(morla_library::visualize::LineElem)
