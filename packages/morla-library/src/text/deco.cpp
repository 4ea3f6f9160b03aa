// The underline, overline and strike elements.
#include "morla_library/text/deco.hpp"

#include <cmath>

#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::text::deco::UnderlineElem)
MORLA_DEFINE_ELEMENT(morla_library::text::deco::OverlineElem)
MORLA_DEFINE_ELEMENT(morla_library::text::deco::StrikeElem)

namespace morla_library::text::deco {

namespace fc = foundations::content;

// Two custom strokes are merged, with the inner one passed first. In the other cases the inner
// value is returned as it is, so an inner auto stays auto even under a custom outer stroke.
SmartStroke smart_stroke_fold(SmartStroke inner, const SmartStroke& outer) {
    if (inner.is_custom() && outer.is_custom()) {
        return SmartStroke::custom(visualize::stroke_fold(std::move(inner.get()), outer.get()));
    }
    return inner;
}

namespace {
// Shared by all three elements, so they answer the same capability ids.
const void* deco_capability(fc::CapabilityId id) {
    return fc::marker_capability<fc::Locatable, fc::Taggable>(id);
}
}  // namespace

const void* UnderlineElem::capability(fc::CapabilityId id) { return deco_capability(id); }
const void* OverlineElem::capability(fc::CapabilityId id) { return deco_capability(id); }
const void* StrikeElem::capability(fc::CapabilityId id) { return deco_capability(id); }

}  // namespace morla_library::text::deco

namespace morla_library::text::deco {

namespace {

namespace fc = foundations::content;
using foundations::styles::StyleChain;

template <class E>
struct LineParts {
    // Stays default-constructed when the element's stroke is auto.
    visualize::Stroke stroke;
    // Empty means auto, which is not the same as an explicit offset of zero.
    std::optional<layout::Abs> offset;
    layout::Abs extent;
    bool background = false;
};

// The settings every line element shares, resolved at the effective size.
template <class E>
LineParts<E> line_parts(const E& e, const StyleChain& styles) {
    namespace el = foundations::element;
    // The size is read once, so em lengths in the stroke, the offset and the extent all refer to
    // the same font size.
    const layout::Abs size = effective_font_size(styles);
    LineParts<E> out;
    const SmartStroke stroke = el::get_resolved<&E::stroke>(e, styles);
    if (stroke.is_custom()) out.stroke = stroke_resolve_lengths(stroke.get(), size);
    const SmartLength offset = el::get_resolved<&E::offset>(e, styles);
    if (offset.is_custom()) out.offset = length_resolve_at(offset.get(), size);
    out.extent = length_resolve_at(el::get_resolved<&E::extent>(e, styles), size);
    out.background = el::get_resolved<&E::background>(e, styles);
    return out;
}

// Infinities and NaN both become zero.
double finite_or_zero(double x) noexcept { return std::isfinite(x) ? x : 0.0; }

}  // namespace

// Joins the decoration lists of all style levels into one. Each list visited later is put in front
// of what was gathered, so visits in the order C, B, A give A, B, C, with the order inside each
// list kept.
Decorations decorations_from_styles(const StyleChain& chain) {
    Decorations acc;
    bool first = true;
    foundations::styles::style_chain_each<Decorations>(chain, fc::element_of<TextElem>(),
                                                       TextElem::kDecorations, [&](const Decorations& older) {
                                                           if (first) {
                                                               acc = older;
                                                               first = false;
                                                           } else {
                                                               Decorations joined = older;
                                                               joined.append(acc);
                                                               acc = std::move(joined);
                                                           }
                                                           return true;
                                                       });
    return acc;
}

// The decoration is set as a list of one. Nested calls still add up, because
// decorations_from_styles joins the lists of all levels.
Content apply_text_decoration(Content body, Decoration decoration) {
    Decorations one;
    one.push_back(std::move(decoration));
    return foundations::styles::content_styled(std::move(body), text_decorations_property(std::move(one)));
}

// Turns a length with an em part into an absolute one: 0.5 em plus 2 pt at a size of 12 pt gives 8
// pt. If the em product is not finite, as with infinity times zero, only the absolute part counts.
// A NaN sum becomes zero.
layout::Abs length_resolve_at(const layout::Length& length, layout::Abs size) noexcept {
    const double product = finite_or_zero(length.em.get() * size.to_raw());
    const double sum = length.abs.to_raw() + product;
    return layout::Abs::raw(std::isnan(sum) ? 0.0 : sum);
}

// The stroke is taken by value, so the caller's copy keeps its em lengths. A thickness that is not
// set stays unset.
visualize::Stroke stroke_resolve_lengths(visualize::Stroke stroke, layout::Abs size) {
    if (stroke.thickness)
        *stroke.thickness = layout::Length::from_abs(length_resolve_at(*stroke.thickness, size));
    // The dash has two levels, not set and set to no pattern; both pass through untouched, and
    // only a real pattern has lengths to resolve.
    if (stroke.dash && stroke.dash->has_value()) {
        visualize::DashPattern& d = **stroke.dash;
        for (visualize::DashItem& item : d.array) {
            // Items marked as dots keep their length field as it is.
            if (!item.is_dot) item.length = layout::Length::from_abs(length_resolve_at(item.length, size));
        }
        d.phase = layout::Length::from_abs(length_resolve_at(d.phase, size));
    }
    return stroke;
}

namespace {
// Underline and overline: the shared parts and `evade`.
template <class E, class Line>
Content evading_line_show(const Content& elem, const StyleChain& styles) {
    const auto& e = elem.as<E>();
    LineParts<E> p = line_parts(e, styles);
    const bool evade = foundations::element::get_resolved<&E::evade>(e, styles);
    // The line is filled by position, so both line types must declare stroke, offset, evade and
    // background in this order.
    return apply_text_decoration(
        e.body, Decoration{Line{std::move(p.stroke), p.offset, evade, p.background}, p.extent});
}
}  // namespace

diag::SourceResult<Content> underline_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    return evading_line_show<UnderlineElem, UnderlineLine>(elem, styles);
}

diag::SourceResult<Content> overline_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    return evading_line_show<OverlineElem, OverlineLine>(elem, styles);
}

diag::SourceResult<Content> strike_show(const Content& elem, engine::Engine&, const StyleChain& styles) {
    const auto& e = elem.as<StrikeElem>();
    LineParts<StrikeElem> p = line_parts(e, styles);
    // A strikethrough has no evade setting, so its line takes three values where the other two
    // take four.
    return apply_text_decoration(
        e.body, Decoration{StrikethroughLine{std::move(p.stroke), p.offset, p.background}, p.extent});
}

}  // namespace morla_library::text::deco
