/*
 * Declares four elements as plain data: a body, the parameters of a geometric change and a table
 * describing the fields. A settable member is a std::optional, so an unset value stays distinct
 * from a given one, and the default lambda of its entry supplies the last fallback. ScaleElem
 * differs from the other three: its factors may be a ratio or a length, which is why value and
 * hash conversions for ScaleAmount come first, and it declares its own construct and set_rule. The
 * three elements with a fixed point share one default origin, kCenterHorizon.
 */
#pragma once
// The transforms: `move`, `scale`, `skew` and `rotate` change their body
// after it is laid out.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/align_elem.hpp"

namespace morla_library::layout {
// One scale factor: a ratio (100% keeps the axis) or a length.
using ScaleAmount = foundations::cast::Scale;
}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
// Both functions test for Ratio and take whatever is left as Length. A third alternative in the
// variant would still compile here, then throw std::bad_variant_access at std::get.
template <>
struct FieldValue<layout::ScaleAmount> {
    // The kind survives the conversion: 150% comes out as a ratio value and 2cm as a length value.
    // Neither is turned into the other, since that would need the size of the body.
    static Value into_value(const layout::ScaleAmount& s) {
        if (const auto* r = std::get_if<layout::Ratio>(&s)) return Value::from_ratio(*r);
        return Value::from_length(std::get<layout::Length>(s));
    }
    static void hash(const layout::ScaleAmount& s, morla_utils::Hasher& h) {
        // The index goes in first, so a ratio and a length that feed the same bits still hash
        // differently. It is the position within the variant, so reordering the alternatives
        // changes the hashes.
        h.write_usize(s.index());
        if (const auto* r = std::get_if<layout::Ratio>(&s)) {
            r->hash_into(h);
        } else {
            std::get<layout::Length>(s).hash_into(h);
        }
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::transform {

// The farthest that content may reach, in points: the largest page a PDF
// holds, 14,400 units of at most 75,000 pt. It also bounds the factors of
// transforms, which would take even a point beyond it.
inline constexpr double kMaxExtentPt = 14400.0 * 75000.0;

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;
using foundations::smart::Smart;
using SmartScale = Smart<ScaleAmount>;

// Passed to Settable as a template argument, like the lambdas written in place, so it has to stay
// free of captures. The result names both axes, so falling back to it leaves neither one open.
inline constexpr auto kCenterHorizon = [] {
    return Alignment::both(HAlignment::Center, VAlignment::Horizon);
};

// Has neither origin nor reflow: a shift needs no fixed point, and there is no switch to make it
// count in layout.
struct MoveElem {
    // A Rel joins a ratio and a length, so 50% + 2pt is one displacement. Unset on both the
    // element and the styles ends at Rel(), which is zero for this axis.
    std::optional<Rel> dx;
    std::optional<Rel> dy;
    Content body = Content::empty();

    // The designators must follow the member order of ElementInfo, as C++20 demands; swapping two
    // of them does not compile.
    static constexpr el::ElementInfo kInfo{.name = "move",
                                           .title = "Move",
                                           .docs = "Moves content without affecting layout.",
                                           .source_path = "layout/transform",
                                           .type_name = "MoveElem"};
    // The entries take pointers to members, so those members must be declared above: the
    // initialiser of a static member sees only what precedes it in the class.
    static constexpr auto kFields = std::tuple{
        el::Settable<&MoveElem::dx, args::RelCast, [] { return Rel(); }>{
            "dx", "The horizontal displacement of the content."},
        el::Settable<&MoveElem::dy, args::RelCast, [] { return Rel(); }>{
            "dy", "The vertical displacement of the content."},
        el::Required<&MoveElem::body, args::ContentCast>{
            "body", "The content to move; containers are sized as if it were not moved."},
    };
};

struct ScaleElem {
    // Three layers: the optional is set or unset, Smart is auto or custom, and a custom amount is
    // a ratio or a length. Unset is not auto, because the default is a custom 100%. With scale(x:
    // 200%) and no styles, y therefore stays at 100%.
    std::optional<SmartScale> x;
    std::optional<SmartScale> y;
    std::optional<Alignment> origin;
    // Read the contained value, not the optional: an explicit false is engaged, so the bare
    // optional would pass as true in a condition.
    std::optional<bool> reflow;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "scale",
        .title = "Scale",
        .docs = "Scales content without affecting layout unless it reflows.",
        .source_path = "layout/transform",
        .type_name = "ScaleElem"};
    // The External entry for the factor names no member, so nothing in the struct stores it under
    // that name; x and y are the only factors kept.
    static constexpr auto kFields = std::tuple{
        el::External<args::SmartScaleCast>{"factor", "The scaling factor for both axes (positional)."},
        el::Settable<&ScaleElem::x, args::SmartScaleCast, [] { return SmartScale::custom(Ratio::one()); }>{
            "x", "The horizontal scaling factor; a negative one mirrors horizontally."},
        el::Settable<&ScaleElem::y, args::SmartScaleCast, [] { return SmartScale::custom(Ratio::one()); }>{
            "y", "The vertical scaling factor; a negative one mirrors vertically."},
        el::Settable<&ScaleElem::origin, args::AlignmentCast, kCenterHorizon, kFoldAlignment>{
            "origin", "The origin of the transformation, which stays fixed."},
        el::Settable<&ScaleElem::reflow, args::BoolCast, [] { return false; }>{
            "reflow", "Whether the scaling affects the layout."},
        el::Required<&ScaleElem::body, args::ContentCast>{"body", "The content to scale."},
    };

    // A call goes through construct and a set rule through set_rule. Both have to read the factor
    // alike, or the same arguments would mean different things in the two places.
    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine, args::Args& a);
};

// The two angles are independent and default to zero, which leaves the body unskewed. The origin
// matters only once one of them is not zero.
struct SkewElem {
    std::optional<Angle> ax;
    std::optional<Angle> ay;
    std::optional<Alignment> origin;
    std::optional<bool> reflow;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "skew",
                                           .title = "Skew",
                                           .docs = "Skews content horizontally and/or vertically.",
                                           .source_path = "layout/transform",
                                           .type_name = "SkewElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&SkewElem::ax, args::AngleCast, [] { return Angle(); }>{"ax",
                                                                             "The horizontal skewing angle."},
        el::Settable<&SkewElem::ay, args::AngleCast, [] { return Angle(); }>{"ay",
                                                                             "The vertical skewing angle."},
        el::Settable<&SkewElem::origin, args::AlignmentCast, kCenterHorizon, kFoldAlignment>{
            "origin", "The origin of the skew, which stays fixed."},
        el::Settable<&SkewElem::reflow, args::BoolCast, [] { return false; }>{
            "reflow", "Whether the skew affects the layout."},
        el::Required<&SkewElem::body, args::ContentCast>{"body", "The content to skew."},
    };
};

struct RotateElem {
    std::optional<Angle> angle;
    // Which point stays in place decides where the body ends up: a half turn about the center
    // keeps it on its spot, while one about a corner puts it on the other side of that corner.
    std::optional<Alignment> origin;
    std::optional<bool> reflow;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "rotate",
        .title = "Rotate",
        .docs = "Rotates content without affecting layout unless it reflows.",
        .source_path = "layout/transform",
        .type_name = "RotateElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&RotateElem::angle, args::AngleCast, [] { return Angle(); }>{
            "angle", "The amount of rotation.", true},
        el::Settable<&RotateElem::origin, args::AlignmentCast, kCenterHorizon, kFoldAlignment>{
            "origin", "The origin of the rotation, which stays fixed."},
        el::Settable<&RotateElem::reflow, args::BoolCast, [] { return false; }>{
            "reflow", "Whether the rotation affects the layout."},
        el::Required<&RotateElem::body, args::ContentCast>{"body", "The content to rotate."},
    };
};

}  // namespace morla_library::layout::transform

// Names are written in full because these lines stand outside every namespace. An element added
// above needs its own line here.
MORLA_DECLARE_ELEMENT(morla_library::layout::transform::MoveElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::transform::ScaleElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::transform::SkewElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::transform::RotateElem)
