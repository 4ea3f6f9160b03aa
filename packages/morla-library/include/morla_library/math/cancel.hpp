/*
 * Describes the cancel line as one element whose settable fields hold the line's length, direction
 * and stroke, and gives its angle-or-function type the conversions that fields need. Nothing is
 * computed here: an angle function is only stored, and length and thickness stay relative until
 * layout knows the box and the font size. Unset fields resolve through the styles to the default
 * lambdas, with the stroke folded part by part instead of replaced whole.
 */
#pragma once
// Cancel lines: a diagonal line, or a cross of two, over part of an equation.
#include <optional>
#include <tuple>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::math::cancel {

using foundations::cast::AngleOrFunc;
using foundations::content::Content;
using foundations::smart::Smart;
using layout::Rel;
namespace el = foundations::element;

struct CancelElem {
    Content body = Content::empty();
    // Measured against the diagonal of the body's box, not its width, so for a box of 30pt by
    // 40pt, 100% is 50pt.
    std::optional<Rel> length;
    std::optional<bool> inverted;
    // When this resolves to true, the value of inverted no longer matters, as both diagonals are
    // drawn.
    std::optional<bool> cross;
    // Auto keeps the rising diagonal; a function is called by layout.
    std::optional<Smart<AngleOrFunc>> angle;
    std::optional<visualize::Stroke> stroke;

    static constexpr el::ElementInfo kInfo{
        .name = "cancel",
        .title = "Cancel",
        .docs =
            "Displays a diagonal line over a part of an equation.\n\nThis is commonly used to show the "
            "elimination of a term.\n\n```example\n>>> #set page(width: 140pt)\nHere, we can simplify:\n"
            "$ (a dot b dot cancel(x)) /\n    cancel(x) $\n```",
        .source_path = "math/cancel",
        .type_name = "CancelElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CancelElem::body, foundations::args::ContentCast>{
            "body", "The content over which the line should be placed."},
        el::Settable<&CancelElem::length, foundations::args::RelCast,
                     [] {
                         // The extra 0.3em lets the line stick out past the corners: at a font
                         // size of 10pt, a 50pt diagonal gives a line of 50pt + 3pt = 53pt.
                         return Rel{layout::Ratio::one(), layout::Length::from_em(layout::Em(0.3))};
                     }>{
            "length",
            "The length of the line, relative to the length of the diagonal spanning the whole element "
            "being \"cancelled\". A value of `{100%}` would then have the line span precisely the "
            "element's diagonal."},
        el::Settable<&CancelElem::inverted, foundations::args::BoolCast, [] { return false; }>{
            "inverted",
            "Whether the cancel line should be inverted (flipped along the y-axis). For the default angle "
            "setting, inverted means the cancel line points to the top left instead of top right."},
        el::Settable<&CancelElem::cross, foundations::args::BoolCast, [] { return false; }>{
            "cross",
            "Whether two opposing cancel lines should be drawn, forming a cross over the element. "
            "Overrides `inverted`."},
        el::Settable<&CancelElem::angle, foundations::args::SmartAngleOrFuncCast,
                     [] { return Smart<AngleOrFunc>::auto_(); }>{
            "angle",
            "How much to rotate the cancel line.\n\n- If given an angle, the line is rotated by that angle "
            "clockwise with respect to the y-axis.\n- If `{auto}`, the line assumes the default angle; that "
            "is, along the rising diagonal of the content box.\n- If given a function "
            "`{angle => angle}`, the line is rotated, with respect to the y-axis, by the angle returned by "
            "that function. The function receives the default angle as its input."},
        // Folds: what a stroke leaves unset comes from older ones, then from
        // the default's thickness of 0.05em.
        el::Settable<&CancelElem::stroke, foundations::args::StrokeCast,
                     [] {
                         // Only the thickness is assigned; the other parts keep their
                         // default-constructed state. At a font size of 10pt, 0.05em comes to
                         // 0.5pt.
                         visualize::Stroke s;
                         s.thickness = layout::Length::from_em(layout::Em(0.05));
                         return s;
                     },
                     &visualize::stroke_fold>{
            "stroke", "How to stroke the cancel line.\n\nSee the stroke type for the forms a stroke takes."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

}  // namespace morla_library::math::cancel

namespace morla_library::foundations::field_value {
// An explicit specialization has to be declared before the first use that would instantiate it, so
// keep it ahead of the element declaration below.
template <>
struct FieldValue<cast::AngleOrFunc> {
    // A function is handed on as a function value and is not called, so reading the field back
    // gives what was set and not a resulting angle.
    static Value into_value(const cast::AngleOrFunc& v) {
        if (const auto* a = std::get_if<layout::Angle>(&v)) return Value::from_angle(*a);
        return Value::from_func(std::get<func::Func>(v));
    }
    static bool equals(const cast::AngleOrFunc& a, const cast::AngleOrFunc& b) {
        // Comparing the kinds first guards the std::get calls below, which throw when the two
        // sides hold different alternatives. An angle of 45deg thus never equals a function, even
        // one that returns 45deg.
        if (a.index() != b.index()) return false;
        if (const auto* x = std::get_if<layout::Angle>(&a)) return *x == std::get<layout::Angle>(b);
        // Both sides are known to hold functions at this point; what makes two of them equal is
        // left to func_eq.
        return func::func_eq(std::get<func::Func>(a), std::get<func::Func>(b));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::cancel::CancelElem)
