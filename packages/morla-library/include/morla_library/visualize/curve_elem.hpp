#pragma once
// The curve element and its five segment elements (`curve.move`, `.line`,
// `.quad`, `.cubic`, `.close`), the polygon element with `polygon.regular`,
// and the walk that turns a curve's components into the outline it draws.
#include <optional>
#include <tuple>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/visualize/curve.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_library/visualize/rect.hpp"

namespace morla_library::foundations::args {
// One component of a curve: a segment element, as content. Anything that is
// not content fails naming content; other content is "expecting a curve
// element".
struct CurveComponentCast {
    using Output = content::Content;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content
};
// A point, none or auto (a quadratic control point): "array, none, or auto".
using SmartOptionalPointCast = SmartCast<OptionalCast<PointCast>>;
// A point, auto or none (a cubic's first control point): "array, auto, or none".
using OptionalSmartPointCast = OptionalCast<SmartCast<PointCast>>;
}  // namespace morla_library::foundations::args

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<enums::FillRule> {
    static Value into_value(enums::FillRule r) { return Value::from_str(enums::enum_name(r)); }
    static void hash(enums::FillRule r, morla_utils::Hasher& h) { h.write_u8(static_cast<std::uint8_t>(r)); }
};
template <>
struct FieldValue<enums::CurveCloseMode> {
    static Value into_value(enums::CurveCloseMode m) { return Value::from_str(enums::enum_name(m)); }
    static void hash(enums::CurveCloseMode m, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(m));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::visualize::curves {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::Value;
using foundations::content::Content;
using foundations::enums::CurveCloseMode;
using foundations::enums::FillRule;
using foundations::smart::Smart;
using foundations::styles::StyleChain;
using shapes::OptionalPaint;
using shapes::SmartOptionalStroke;
using PointChoice = std::optional<RelPoint>;

struct CurveMove {
    RelPoint start;
    std::optional<bool> relative;

    static constexpr el::ElementInfo kInfo{.name = "move",
                                           .title = "Curve Move",
                                           .docs = "Starts a new curve component.",
                                           .source_path = "visualize/curve",
                                           .type_name = "CurveMove"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CurveMove::start, args::PointCast>{"start",
                                                         "The starting point for the new component."},
        el::Settable<&CurveMove::relative, args::BoolCast, [] { return false; }>{
            "relative", "Whether the coordinates are relative to the previous point."},
    };
};

struct CurveLine {
    RelPoint end;
    std::optional<bool> relative;

    static constexpr el::ElementInfo kInfo{
        .name = "line",
        .title = "Curve Line",
        .docs = "Adds a straight line from the current point to a following one.",
        .source_path = "visualize/curve",
        .type_name = "CurveLine"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CurveLine::end, args::PointCast>{"end", "The point at which the line shall end."},
        el::Settable<&CurveLine::relative, args::BoolCast, [] { return false; }>{
            "relative", "Whether the coordinates are relative to the previous point."},
    };
};

struct CurveQuad {
    Smart<PointChoice> control;
    RelPoint end;
    std::optional<bool> relative;

    static constexpr el::ElementInfo kInfo{
        .name = "quad",
        .title = "Curve Quadratic Segment",
        .docs =
            "Adds a quadratic Bézier curve segment from the last point to `end`, using\n`control` as the "
            "control point.",
        .source_path = "visualize/curve",
        .type_name = "CurveQuad"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CurveQuad::control, args::SmartOptionalPointCast>{
            "control",
            "The control point of the quadratic Bézier curve.\n\nIf set to `{auto}`, it is mirrored from the "
            "preceding segment; if set to `{none}`, the segment is straight."},
        el::Required<&CurveQuad::end, args::PointCast>{"end", "The point at which the segment shall end."},
        el::Settable<&CurveQuad::relative, args::BoolCast, [] { return false; }>{
            "relative", "Whether the `control` and `end` coordinates are relative to the previous\npoint."},
    };
};

struct CurveCubic {
    std::optional<Smart<RelPoint>> control_start;
    PointChoice control_end;
    RelPoint end;
    std::optional<bool> relative;

    static constexpr el::ElementInfo kInfo{
        .name = "cubic",
        .title = "Curve Cubic Segment",
        .docs =
            "Adds a cubic Bézier curve segment from the last point to `end`, using\n`control-start` and "
            "`control-end` as the control points.",
        .source_path = "visualize/curve",
        .type_name = "CurveCubic"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CurveCubic::control_start, args::OptionalSmartPointCast>{
            "control-start",
            "The control point going out from the start of the curve segment.\n\nIf set to `{auto}`, it is "
            "mirrored from the preceding segment; if set to `{none}`, the curve has no start control point."},
        el::Required<&CurveCubic::control_end, args::OptionalPointCast>{
            "control-end",
            "The control point going into the end point of the curve segment.\n\nIf set to `{none}`, the "
            "curve has no end control point, or equivalently,\nthe control point defaults to the curve's end "
            "point."},
        el::Required<&CurveCubic::end, args::PointCast>{"end",
                                                        "The point at which the curve segment shall end."},
        el::Settable<&CurveCubic::relative, args::BoolCast, [] { return false; }>{
            "relative",
            "Whether the `control-start`, `control-end`, and `end` coordinates are\nrelative to the previous "
            "point."},
    };
};

struct CurveClose {
    std::optional<CurveCloseMode> mode;

    static constexpr el::ElementInfo kInfo{
        .name = "close",
        .title = "Curve Close",
        .docs =
            "Closes the curve by adding a segment from the last point to the start of the\ncurve (or the "
            "last preceding `curve.move` point).",
        .source_path = "visualize/curve",
        .type_name = "CurveClose"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&CurveClose::mode, args::CurveCloseModeCast, [] { return CurveCloseMode::Smooth; }>{
            "mode", "How to close the curve."},
    };
};

struct CurveElem {
    std::optional<OptionalPaint> fill;
    std::optional<FillRule> fill_rule;
    std::optional<SmartOptionalStroke> stroke;
    std::vector<Content> components;

    static constexpr el::ElementInfo kInfo{
        .name = "curve",
        .title = "Curve",
        .docs =
            "A curve consisting of movements, lines, and Bézier segments.\n\nBézier curve control points "
            "can be skipped by passing `{none}` or\nautomatically mirrored from the preceding segment by "
            "passing `{auto}`.",
        .source_path = "visualize/curve",
        .type_name = "CurveElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&CurveElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill",
            "How to fill the curve.\n\nWhen setting a fill, the default stroke disappears. To create a "
            "curve\n"
            "with both fill and stroke, you have to configure both."},
        el::Settable<&CurveElem::fill_rule, args::FillRuleCast, [] { return FillRule::NonZero; }>{
            "fill-rule", "The drawing rule used to fill the curve."},
        el::Settable<&CurveElem::stroke, args::SmartOptionalStrokeCast,
                     [] { return SmartOptionalStroke::auto_(); }, shapes::kFoldSmartOptionalStroke>{
            "stroke",
            "How to stroke the curve.\n\nCan be set to `{none}` to disable the stroke or to `{auto}` for a "
            "stroke\nof `{1pt}` black if and only if no fill is given."},
        el::Required<&CurveElem::components, args::CurveComponentCast>{
            "components",
            "The components of the curve, in the form of moves, line and Bézier\nsegment, and closes.", true,
            true},
    };

    // The five segment element functions.
    static foundations::scope::Scope scope();
};

struct PolygonElem {
    std::optional<OptionalPaint> fill;
    std::optional<FillRule> fill_rule;
    std::optional<SmartOptionalStroke> stroke;
    std::vector<RelPoint> vertices;

    static constexpr el::ElementInfo kInfo{
        .name = "polygon",
        .title = "Polygon",
        .docs =
            "A closed polygon.\n\nThe polygon is defined by its corner points and is closed automatically.",
        .source_path = "visualize/polygon",
        .type_name = "PolygonElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&PolygonElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill",
            "How to fill the polygon.\n\nWhen setting a fill, the default stroke disappears. To create a\n"
            "rectangle with both fill and stroke, you have to configure both."},
        el::Settable<&PolygonElem::fill_rule, args::FillRuleCast, [] { return FillRule::NonZero; }>{
            "fill-rule", "The drawing rule used to fill the polygon."},
        el::Settable<&PolygonElem::stroke, args::SmartOptionalStrokeCast,
                     [] { return SmartOptionalStroke::auto_(); }, shapes::kFoldSmartOptionalStroke>{
            "stroke",
            "How to stroke the polygon.\n\nCan be set to `{none}` to disable the stroke or to `{auto}` for a "
            "stroke\nof `{1pt}` black if and only if no fill is given."},
        el::Required<&PolygonElem::vertices, args::PointCast>{
            "vertices",
            "The vertices of the polygon. Each point is specified as an array of two\nrelative lengths.",
            true, true},
    };

    // `regular`.
    static foundations::scope::Scope scope();
};

// The most vertices `polygon.regular` makes (it allocates one point each).
inline constexpr std::int64_t kMaxRegularVertices = 1 << 20;

using layout::Point;
using layout::Size;

// What a curve is drawn in: the region whose size ratios refer to, and the
// font size that em lengths refer to.
struct CurveFrame {
    layout::Size region;
    layout::Abs font_size;
};

// A curve under construction: the outline so far, the largest x and y its
// drawn geometry and move points reach, and the points that smooth
// segments and closes continue from.
struct CurveBuildState {
    Curve items;
    Size extent;
    Point start;
    // The first control point of the subpath mirrored about its start.
    Point start_mirror;
    Point current;
    // The last control point mirrored about the current point.
    Point last_mirror;
    bool open = false;
    bool move_pending = true;
};

// Appends one cubic segment from the current point, opening the subpath
// first when a move is pending, and widens the extent to the segment's
// maxima (its extremes, not its control points).
void curve_cubic_to(CurveBuildState& state, Point control1, Point control2, Point end);

// The outline of a curve's components with its extent; `relative` and
// `mode` are read with the chain.
CurveBuildState curve_from_components(const std::vector<Content>& components, const StyleChain& chain,
                                      const CurveFrame& frame);
// The outline of a polygon: a move to the first vertex, a line to each
// following one and a close. Empty for no vertices.
Curve curve_from_vertices(const std::vector<RelPoint>& vertices, const CurveFrame& frame);

}  // namespace morla_library::visualize::curves

MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveMove)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveLine)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveQuad)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveCubic)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveClose)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::CurveElem)
MORLA_DECLARE_ELEMENT(morla_library::visualize::curves::PolygonElem)
