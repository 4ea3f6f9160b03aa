// The highlight element.
#include "morla_library/text/highlight.hpp"

#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"

// Turns a highlight element into its body with a text decoration applied. highlight_show reads the
// fields through the style chain, resolves border sides, corner radii and extent against the
// effective font size, and hands the result to deco::apply_text_decoration. The helpers above it
// settle one side or one corner at a time.
MORLA_DEFINE_ELEMENT(morla_library::text::HighlightElem)

namespace morla_library::text {

namespace {

namespace fc = foundations::content;
namespace ty = foundations::ty;
using foundations::Value;
using foundations::styles::StyleChain;

// Every auto part filled: the default border is a black line of 1pt, butt
// caps, miter joins, no dash and a miter limit of 4.
visualize::Stroke border_resolve(visualize::Stroke s, layout::Abs size) {
    // Lengths given by the user are resolved first; the default thickness set below is already
    // absolute and needs no such step.
    s = deco::stroke_resolve_lengths(std::move(s), size);
    if (!s.paint) s.paint = visualize::Paint(visualize::Color());
    if (!s.thickness) s.thickness = layout::Length::from_abs(layout::Abs::pt(1.0));
    if (!s.cap) s.cap = visualize::LineCap::Butt;
    if (!s.join) s.join = visualize::LineJoin::Miter;
    // Stores a value that holds no pattern, which differs from leaving the part unset.
    if (!s.dash) s.dash = std::optional<visualize::DashPattern>();
    if (!s.miter_limit) s.miter_limit = layout::Scalar(4.0);
    return s;
}

std::optional<visualize::Stroke> side_resolve(const layout::SharedStrokeSide& side, layout::Abs size) {
    // Absence has two levels, the side itself and what it holds. Either gives no stroke, so the
    // defaults never conjure a border nobody asked for.
    if (!side || !*side) return std::nullopt;
    return border_resolve((*side)->get(), size);
}

layout::Rel corner_resolve(const std::optional<layout::Rel>& r, layout::Abs size) {
    if (!r) return layout::Rel();
    // The font size settles the absolute part alone; the relative part passes through unchanged.
    return layout::Rel{r->rel, layout::Length::from_abs(deco::length_resolve_at(r->abs, size))};
}

}  // namespace

const visualize::Paint& highlight_default_fill() {
    // Allocated once and never freed, so the returned reference stays valid even during program
    // exit.
    static const visualize::Paint* const kFill = new visualize::Paint(visualize::Color::in_space(
        visualize::ColorSpace::Srgb, {1.0f, 253.0f / 255.0f, 17.0f / 255.0f, 161.0f / 255.0f}));
    return *kFill;
}

const void* HighlightElem::capability(fc::CapabilityId id) {
    return fc::marker_capability<fc::Locatable, fc::Taggable>(id);
}

diag::SourceResult<Content> highlight_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    namespace el = foundations::element;
    const auto& e = elem.as<HighlightElem>();
    const layout::Abs size = effective_font_size(styles);
    const StrokeSides stroke = el::get_resolved<&HighlightElem::stroke>(e, styles);
    const layout::RelCorners radius = el::get_resolved<&HighlightElem::radius>(e, styles);
    // The braces are positional: sides run left, top, right, bottom, and corners clockwise from
    // the top left.
    HighlightLine line{
        el::get_resolved<&HighlightElem::fill>(e, styles),
        {side_resolve(stroke.left, size), side_resolve(stroke.top, size), side_resolve(stroke.right, size),
         side_resolve(stroke.bottom, size)},
        el::get_resolved<&HighlightElem::top_edge>(e, styles),
        el::get_resolved<&HighlightElem::bottom_edge>(e, styles),
        {corner_resolve(radius.top_left, size), corner_resolve(radius.top_right, size),
         corner_resolve(radius.bottom_right, size), corner_resolve(radius.bottom_left, size)},
    };
    const layout::Abs extent =
        deco::length_resolve_at(el::get_resolved<&HighlightElem::extent>(e, styles), size);
    return deco::apply_text_decoration(e.body, Decoration{std::move(line), extent});
}

}  // namespace morla_library::text
