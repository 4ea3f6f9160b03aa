/*
 * Describes a highlight as settings for a rectangle behind text: its fill, border, vertical ends,
 * sideways extent and corner rounding. `HighlightElem` stores what was given, `kFields` supplies
 * the casts and defaults, and `highlight_show` turns the result into a decoration on the body's
 * text style. No box is measured here.
 */
#pragma once
// The highlight element: a background (and optionally a border) behind
// text. When shown it becomes its body with one highlight decoration.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/corners.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/records.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::text {

using diag::HintedResult;
using foundations::content::Content;
namespace el = foundations::element;

using layout::StrokeSides;

// The default fill: a translucent yellow, built once.
const visualize::Paint& highlight_default_fill();

// An empty outer optional means that the setting was not given on this element. `body` alone is
// required, so it has no such state.
struct HighlightElem {
    // The two optionals say different things: an empty outer one leads to the default yellow,
    // while a filled outer one with an empty inner one means no fill at all. Flattening them would
    // turn `none` back into yellow.
    std::optional<std::optional<visualize::Paint>> fill;
    std::optional<StrokeSides> stroke;
    std::optional<TopEdge> top_edge;
    std::optional<BottomEdge> bottom_edge;
    // Signed: a negative value makes the background narrower than the text instead of wider.
    std::optional<layout::Length> extent;
    std::optional<layout::RelCorners> radius;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "highlight",
        .title = "Highlight",
        .docs =
            "Highlights text with a background color.\n\n# Example\n```example\nThis is "
            "#highlight[important].\n```",
        .source_path = "text/highlight",
        .type_name = "HighlightElem"};
    // `stroke` and `radius` pass a fold function, so nested settings are combined; the other
    // settings pass only a cast and a default. The default edges are the ascender and the
    // descender, which come from the font and not from the letters, so "ace" and "fly" get
    // backgrounds of the same height.
    static constexpr auto kFields = std::tuple{
        el::Settable<&HighlightElem::fill, foundations::args::OptionalPaintCast,
                     [] { return std::optional<visualize::Paint>(highlight_default_fill()); }>{
            "fill", "The color to highlight the text with."},
        el::Settable<&HighlightElem::stroke, foundations::args::StrokeSidesCast, [] { return StrokeSides(); },
                     &layout::fold_stroke_sides>{"stroke", "The highlight's border color."},
        el::Settable<&HighlightElem::top_edge, foundations::args::TopEdgeCast,
                     [] { return TopEdge(foundations::cast::TopEdgeMetric::Ascender); }>{
            "top-edge", "The top end of the background rectangle."},
        el::Settable<&HighlightElem::bottom_edge, foundations::args::BottomEdgeCast,
                     [] { return BottomEdge(foundations::enums::BottomEdgeMetric::Descender); }>{
            "bottom-edge", "The bottom end of the background rectangle."},
        el::Settable<&HighlightElem::extent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "extent",
            "The amount by which to extend the background to the sides beyond (or\nwithin if negative) the "
            "content."},
        el::Settable<&HighlightElem::radius, foundations::args::RadiusCast,
                     [] { return layout::RelCorners(); }, &layout::rel_corners_fold>{
            "radius", "How much to round the highlight's corners."},
        el::Required<&HighlightElem::body, foundations::args::ContentCast>{
            "body", "The content that should be highlighted."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// The paged show rule: the body styled with one highlight decoration.
diag::SourceResult<Content> highlight_show(const Content& elem, engine::Engine& engine,
                                           const foundations::styles::StyleChain& styles);

}  // namespace morla_library::text

// Has to follow the closed namespace, hence the full name.
MORLA_DECLARE_ELEMENT(morla_library::text::HighlightElem)
