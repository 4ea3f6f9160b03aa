/*
 * Declares four element records that hold their settings in optional data members, and gives each
 * a constexpr table, `kFields`, that ties a member to its name, its cast, its default and, for
 * some members, a fold. The two stroke folds come first because the tables below name their lambda
 * wrappers as template arguments. Rectangle and square share one set of members with per-side
 * strokes and corner radii; ellipse and circle share another with a single stroke for the whole
 * outline. Square and circle also accept a parameter that has no member of its own, so they
 * declare `construct` and `set_rule` to handle it. The finished types are handed to
 * `MORLA_DECLARE_ELEMENT` at the end.
 */
#pragma once
// The closed shapes with optional content: `rect` and `square`, `ellipse`
// and `circle`. A square's `size` and a circle's `radius` are only
// parameters: the construct and the set rule turn them into width and
// height.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/corners.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::visualize::shapes {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;
using foundations::smart::Smart;
using foundations::styles::Styles;
using layout::Rel;
using layout::RelCorners;
using layout::RelSides;
using layout::Sizing;
using layout::StrokeSides;
using OptionalPaint = std::optional<Paint>;
using SmartStrokeSides = Smart<StrokeSides>;
using SmartOptionalStroke = Smart<std::optional<Stroke>>;

// An auto on the newer side hides everything older; an older auto is passed
// over; otherwise side by side.
SmartStrokeSides fold_smart_stroke_sides(SmartStrokeSides inner, const SmartStrokeSides& outer);
// Auto or none on either side: the inner one wins; two strokes fold part by
// part.
SmartOptionalStroke fold_smart_optional_stroke(SmartOptionalStroke inner, const SmartOptionalStroke& outer);

// A forwarder without captures, so that its closure can be a template argument of `Settable`. The
// order of the parameters matters: `inner` is the newer value and is moved in, `outer` is the
// older one and is only read. With a newer auto over an older 2pt stroke the result is auto;
// swapped, the 2pt stroke would come back.
inline constexpr auto kFoldSmartStrokeSides = [](SmartStrokeSides inner, const SmartStrokeSides& outer) {
    return fold_smart_stroke_sides(std::move(inner), outer);
};
// Works on this namespace's `SmartOptionalStroke`, a `Smart` around an optional, and not on the
// nested optional that stroke.hpp gives the same name. An inner stroke that sets only a thickness
// of 2pt over an outer 1pt red one gives 2pt red; an inner none over the same outer stroke stays
// none.
inline constexpr auto kFoldSmartOptionalStroke = [](SmartOptionalStroke inner,
                                                    const SmartOptionalStroke& outer) {
    return fold_smart_optional_stroke(std::move(inner), outer);
};
// 5pt on every side.
RelSides default_shape_inset();

// In each member the outer optional is empty while nothing has been set, which is not the same as
// holding auto or none. Code that reads a member directly must test that outer level first; the
// default is written in `kFields`, not in a member initialiser.
struct RectElem {
    std::optional<Smart<Rel>> width;
    // `Sizing` has an auto of its own, so it is not wrapped in `Smart` as the width is. The two
    // sizes therefore need different casts and defaults in the table.
    std::optional<Sizing> height;
    // Three states: unset, set to no fill, and set to a paint. An explicit none must stay distinct
    // from unset, or it could not override a fill from an older style.
    std::optional<OptionalPaint> fill;
    // Auto and none must not be merged: auto depends on the fill (a 1pt black stroke only when no
    // fill is given), while none means no stroke either way.
    std::optional<SmartStrokeSides> stroke;
    std::optional<RelCorners> radius;
    // Defaults to 5pt per side, so left and right padding together take 10pt unless set otherwise.
    // The outset below starts from an empty `RelSides{}` instead.
    std::optional<RelSides> inset;
    std::optional<RelSides> outset;
    // The inner optional is the field's own none. An empty outer level means that no body was set,
    // an empty inner one that the body was set to none.
    std::optional<std::optional<Content>> body;

    // `type_name` repeats the struct's name as plain text, so the compiler will not notice when a
    // rename leaves it behind.
    static constexpr el::ElementInfo kInfo{.name = "rect",
                                           .title = "Rectangle",
                                           .docs = "A rectangle with optional content.",
                                           .source_path = "visualize/shape",
                                           .type_name = "RectElem"};
    // The table has to stay below the data members: the class is still incomplete here, and
    // `&RectElem::width` can only name a member already declared. The cast and the default of an
    // entry must fit the type inside that member's outer optional. Stroke, radius, inset and
    // outset also name a fold, so that partial settings from nested styles can combine; width,
    // height, fill and body name none.
    static constexpr auto kFields = std::tuple{
        el::Settable<&RectElem::width, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "width", "The rectangle's width, relative to its parent container."},
        el::Settable<&RectElem::height, args::SizingCast, [] { return Sizing::auto_(); }>{
            "height", "The rectangle's height, relative to its parent container."},
        el::Settable<&RectElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "How to fill the rectangle.\n\nWhen setting a fill, the default stroke disappears."},
        el::Settable<&RectElem::stroke, args::SmartStrokeSidesCast, [] { return SmartStrokeSides::auto_(); },
                     kFoldSmartStrokeSides>{
            "stroke",
            "How to stroke the rectangle: `{none}` for no stroke, `{auto}` for a 1pt black stroke when no "
            "fill is given, any stroke, or a dictionary with a stroke per side."},
        el::Settable<&RectElem::radius, args::RadiusCast, [] { return RelCorners{}; },
                     layout::container::kFoldCorners>{
            "radius",
            "How much to round the rectangle's corners, relative to half the smaller of its width and "
            "height."},
        el::Settable<&RectElem::inset, args::RelSidesCast, default_shape_inset,
                     layout::container::kFoldRelSides>{"inset", "How much to pad the rectangle's content."},
        el::Settable<&RectElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     layout::container::kFoldRelSides>{
            "outset", "How much to expand the rectangle's size without affecting the layout."},
        el::Settable<&RectElem::body, args::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "body",
            "The content to place into the rectangle.\n\nWithout content, the rectangle takes a size of at "
            "most 45pt by 30pt.",
            true},
    };
};

// Has the same members as the rectangle. Nothing in the type forces width and height to be equal,
// so the 1-1 ratio is not an invariant that a reader of these fields can rely on.
struct SquareElem {
    // Width and height are the only stored size. There is no `size` member to read back.
    std::optional<Smart<Rel>> width;
    std::optional<Sizing> height;
    std::optional<OptionalPaint> fill;
    std::optional<SmartStrokeSides> stroke;
    std::optional<RelCorners> radius;
    std::optional<RelSides> inset;
    std::optional<RelSides> outset;
    std::optional<std::optional<Content>> body;

    static constexpr el::ElementInfo kInfo{.name = "square",
                                           .title = "Square",
                                           .docs = "A square with optional content.",
                                           .source_path = "visualize/shape",
                                           .type_name = "SquareElem"};
    // The `External` entry has a cast but no member pointer, default or fold: it describes `size`
    // as a parameter and stores nothing. It takes a plain length or auto, whereas `width` also
    // takes a value relative to the container.
    static constexpr auto kFields = std::tuple{
        el::External<args::SmartLengthCast>{
            "size", "The square's side length. This is mutually exclusive with `width` and `height`."},
        el::Settable<&SquareElem::width, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "width",
            "The square's width. This is mutually exclusive with `size` and `height`.\n\nIn contrast to "
            "`size`, this can be relative to the parent container's width."},
        el::Settable<&SquareElem::height, args::SizingCast, [] { return Sizing::auto_(); }>{
            "height",
            "The square's height. This is mutually exclusive with `size` and `width`.\n\nIn contrast to "
            "`size`, this can be relative to the parent container's height."},
        el::Settable<&SquareElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "How to fill the square.\n\nWhen setting a fill, the default stroke disappears."},
        el::Settable<&SquareElem::stroke, args::SmartStrokeSidesCast,
                     [] { return SmartStrokeSides::auto_(); }, kFoldSmartStrokeSides>{
            "stroke", "How to stroke the square."},
        el::Settable<&SquareElem::radius, args::RadiusCast, [] { return RelCorners{}; },
                     layout::container::kFoldCorners>{"radius", "How much to round the square's corners."},
        el::Settable<&SquareElem::inset, args::RelSidesCast, default_shape_inset,
                     layout::container::kFoldRelSides>{"inset", "How much to pad the square's content."},
        el::Settable<&SquareElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     layout::container::kFoldRelSides>{
            "outset", "How much to expand the square's size without affecting the layout."},
        el::Settable<&SquareElem::body, args::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "body",
            "The content to place into the square. The square expands to fit this content, keeping the 1-1 "
            "aspect ratio.\n\nWithout content, the square takes a size of at most 30pt.",
            true},
    };

    // A size of 20pt has to reach the element as a width and a height of 20pt, since no field
    // could carry it further. The result type lets bad arguments be reported as a diagnostic
    // instead of content.
    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    // Produces styles and not an element, so the conversion of `size` is needed here as well as in
    // `construct`. Keep the two in step, or `size` would mean different things in a set rule and
    // in a call.
    static diag::SourceResult<Styles> set_rule(engine::Engine& engine, args::Args& a);
};

// Has no corner radius, and a single stroke in place of one per side, because its outline has
// neither corners nor sides.
struct EllipseElem {
    std::optional<Smart<Rel>> width;
    std::optional<Sizing> height;
    std::optional<OptionalPaint> fill;
    // Four states in all: unset, auto, none and a stroke. Only the last two are told apart by the
    // innermost optional.
    std::optional<SmartOptionalStroke> stroke;
    std::optional<RelSides> inset;
    std::optional<RelSides> outset;
    std::optional<std::optional<Content>> body;

    static constexpr el::ElementInfo kInfo{.name = "ellipse",
                                           .title = "Ellipse",
                                           .docs = "An ellipse with optional content.",
                                           .source_path = "visualize/shape",
                                           .type_name = "EllipseElem"};
    // The stroke entry uses the cast and the fold for a whole outline. The per-side versions in
    // the rectangle's table do not fit this member's type.
    static constexpr auto kFields = std::tuple{
        el::Settable<&EllipseElem::width, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "width", "The ellipse's width, relative to its parent container."},
        el::Settable<&EllipseElem::height, args::SizingCast, [] { return Sizing::auto_(); }>{
            "height", "The ellipse's height, relative to its parent container."},
        el::Settable<&EllipseElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "How to fill the ellipse.\n\nWhen setting a fill, the default stroke disappears."},
        el::Settable<&EllipseElem::stroke, args::SmartOptionalStrokeCast,
                     [] { return SmartOptionalStroke::auto_(); }, kFoldSmartOptionalStroke>{
            "stroke", "How to stroke the ellipse."},
        el::Settable<&EllipseElem::inset, args::RelSidesCast, default_shape_inset,
                     layout::container::kFoldRelSides>{"inset", "How much to pad the ellipse's content."},
        el::Settable<&EllipseElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     layout::container::kFoldRelSides>{
            "outset", "How much to expand the ellipse's size without affecting the layout."},
        el::Settable<&EllipseElem::body, args::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "body", "The content to place into the ellipse.", true},
    };
};

// Mirrors the ellipse's members. As with the square, equal sides are not enforced by the type.
struct CircleElem {
    std::optional<Smart<Rel>> width;
    std::optional<Sizing> height;
    std::optional<OptionalPaint> fill;
    std::optional<SmartOptionalStroke> stroke;
    std::optional<RelSides> inset;
    std::optional<RelSides> outset;
    std::optional<std::optional<Content>> body;

    static constexpr el::ElementInfo kInfo{.name = "circle",
                                           .title = "Circle",
                                           .docs = "A circle with optional content.",
                                           .source_path = "visualize/shape",
                                           .type_name = "CircleElem"};
    // `radius` here is the size of the circle and is not stored, unlike the `radius` of a
    // rectangle or square, which is a real member and rounds the corners.
    static constexpr auto kFields = std::tuple{
        el::External<args::SmartLengthCast>{
            "radius", "The circle's radius. This is mutually exclusive with `width` and `height`."},
        el::Settable<&CircleElem::width, args::SmartRelCast, [] { return Smart<Rel>::auto_(); }>{
            "width", "The circle's width. This is mutually exclusive with `radius` and `height`."},
        el::Settable<&CircleElem::height, args::SizingCast, [] { return Sizing::auto_(); }>{
            "height", "The circle's height. This is mutually exclusive with `radius` and `width`."},
        el::Settable<&CircleElem::fill, args::OptionalPaintCast, [] { return OptionalPaint(); }>{
            "fill", "How to fill the circle.\n\nWhen setting a fill, the default stroke disappears."},
        el::Settable<&CircleElem::stroke, args::SmartOptionalStrokeCast,
                     [] { return SmartOptionalStroke::auto_(); }, kFoldSmartOptionalStroke>{
            "stroke", "How to stroke the circle."},
        el::Settable<&CircleElem::inset, args::RelSidesCast, default_shape_inset,
                     layout::container::kFoldRelSides>{"inset", "How much to pad the circle's content."},
        el::Settable<&CircleElem::outset, args::RelSidesCast, [] { return RelSides{}; },
                     layout::container::kFoldRelSides>{
            "outset", "How much to expand the circle's size without affecting the layout."},
        el::Settable<&CircleElem::body, args::OptionalContentCast, [] { return std::optional<Content>(); }>{
            "body",
            "The content to place into the circle. The circle expands to fit this content, keeping "
            "the 1-1 aspect ratio.",
            true},
    };

    // A radius is half a side: 10pt stands for a width and a height of 20pt. Copying the square's
    // handling of `size` without the doubling would draw the circle at half its size.
    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& a);
    // Needs the same doubling as `construct`, because the styles it returns can only address width
    // and height.
    static diag::SourceResult<Styles> set_rule(engine::Engine& engine, args::Args& a);
};

}  // namespace morla_library::visualize::shapes

// These stand outside the namespace, after the types are complete, and so spell out the full
// names. An element added to this header needs its own line here.
MORLA_DECLARE_ELEMENT(morla_library::visualize::shapes::RectElem)
MORLA_DECLARE_ELEMENT(morla_library::visualize::shapes::SquareElem)
MORLA_DECLARE_ELEMENT(morla_library::visualize::shapes::EllipseElem)
MORLA_DECLARE_ELEMENT(morla_library::visualize::shapes::CircleElem)
