// Paged rules of the document title, figures and their captions, and quotes.
#include "rules/model.hpp"

#include <utility>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/title.hpp"
#include "morla_library/text/space.hpp"
#include "rules/blocks.hpp"

namespace morla_layout::rules {

namespace {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
using lib::layout::Em;
using lib::layout::Length;
using lib::layout::Rel;
using lib::layout::Spacing;

// Weak like the attached spacing shared by the lists, but it does not attach to the paragraph
// before it.
Content weak_v(Length amount, morla_syntax::Span span) {
    lib::layout::spacing::VElem v;
    v.amount = Spacing::rel(Rel::from_length(amount));
    v.weak = true;
    return fc::content_new(std::move(v)).spanned(span);
}

}  // namespace

SourceResult<Content> title_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::model::title::TitleElem;
    lib::diag::HintedResult<Content> body =
        lib::model::title::title_resolved_body(elem.as<TitleElem>(), styles);
    // Resolving the title can fail. The error is then reported at the title element's own span.
    if (body.is_err())
        return morla_utils::err(lib::diag::error_at_span_list_lib(elem.span(), std::move(body).error()));
    // The block gets a detached span, and only the content inside it can point to the source.
    return content_block(std::move(body).value()).spanned(morla_syntax::span::span_detached());
}

SourceResult<Content> figure_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::model::figure::FigureCaption;
    using lib::model::figure::FigureElem;
    const FigureElem& f = elem.as<FigureElem>();
    const morla_syntax::Span span = elem.span();
    Content realized = f.body;
    if (const std::optional<Content> caption = el::get_resolved<&FigureElem::caption>(f, styles)) {
        // The caption need not be a caption element. Where it is other content, it has no position
        // field to read, and the position comes from the styles for captions alone.
        const lib::layout::OuterVAlignment position =
            caption->is<FigureCaption>()
                ? el::get_resolved<&FigureCaption::position>(caption->as<FigureCaption>(), styles)
                : el::get_from_styles<FigureCaption, 0>(styles);
        const Content gap = weak_v(el::get_resolved<&FigureElem::gap>(f, styles), span);
        // The gap stays between the two in either order: caption, gap, body for a caption on top,
        // and body, gap, caption otherwise. Without a caption there is no gap either.
        realized = position == lib::layout::OuterVAlignment::Top
                       ? fc::content_sequence_of_three(*caption, gap, std::move(realized))
                       : fc::content_sequence_of_three(std::move(realized), gap, *caption);
    }
    // A figure always ends a paragraph.
    Content parbreak = lib::model::par::parbreak_content();
    // The break takes the figure's span only if it has none.
    if (parbreak.span().is_detached()) parbreak.set_span(span);
    realized = fc::content_concat(std::move(realized), std::move(parbreak));
    Content block = content_block(std::move(realized)).spanned(span);

    const auto placement = el::get_resolved<&FigureElem::placement>(f, styles);
    const auto scope = el::get_resolved<&FigureElem::place_scope>(f, styles);
    // No placement means that the figure stays in the flow. Auto is a different case: it does have
    // a placement, and so goes on to float below.
    if (!placement) {
        // The parent scope has a meaning only for floats, so it is refused with a hint rather than
        // silently ignored.
        if (scope == lib::foundations::enums::PlacementScope::Parent) {
            return morla_utils::err(lib::diag::error_at_span_list_lib(
                span,
                lib::diag::HintedString(
                    morla_utils::CompactStr("parent-scoped placement is only available for floating figures"),
                    {"you can enable floating placement with `figure(placement: auto, ..)`"})));
        }
        return block;
    }
    using lib::layout::place::PlaceElem;
    PlaceElem place;
    // Auto is passed on as auto. A given vertical alignment is joined with horizontal centering,
    // so top becomes center and top.
    place.alignment =
        placement->is_auto()
            ? lib::foundations::smart::Smart<lib::layout::Alignment>::auto_()
            : lib::foundations::smart::Smart<lib::layout::Alignment>::custom(
                  lib::layout::Alignment::both(lib::layout::HAlignment::Center, placement->get()));
    place.scope_ = scope;
    place.float_ = true;
    // The block with body, caption and paragraph break moves as one piece, so a caption cannot be
    // parted from its floating figure.
    place.body = std::move(block);
    return fc::content_new(std::move(place)).spanned(span);
}

SourceResult<Content> figure_caption_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    // Putting the caption together can fail, and the error is handed on without a block being
    // made.
    MORLA_TRY_ASSIGN(Content body, lib::model::figure::caption_assemble(elem, engine, styles));
    return content_block(std::move(body)).spanned(morla_syntax::span::span_detached());
}

SourceResult<Content> quote_rule(const Content& elem, Engine&, const StyleChain& styles) {
    using lib::model::quote::QuoteElem;
    const QuoteElem& q = elem.as<QuoteElem>();
    const bool block = el::get_resolved<&QuoteElem::block>(q, styles);
    const auto quotes = el::get_resolved<&QuoteElem::quotes>(q, styles);
    const auto attribution = el::get_resolved<&QuoteElem::attribution>(q, styles);
    Content realized = q.body;
    // On auto, inline quotes get quotation marks and block quotes do not. An explicit setting wins
    // in both cases, so true also puts marks around a block quote.
    if (quotes.is_auto() ? !block : quotes.get()) {
        // The holes end up inside the marks, one on each side of the body.
        realized =
            lib::model::quote::quoted_body(fc::content_sequence_of_three(hole(), q.body, hole()), styles);
    }
    if (block) {
        // The quoted text becomes a block of its own before the attribution is added, so the two
        // are separate blocks with the spacing between them.
        realized = content_block(std::move(realized)).spanned(elem.span());
        if (attribution) {
            lib::layout::spacing::VElem v;
            v.amount = Spacing::rel(Rel::from_length(Length::from_em(Em(0.9))));
            v.weak = true;
            realized = fc::content_concat(std::move(realized), fc::content_new(std::move(v)));
            // Aligned to the end of the line, which is the right in left-to-right text and the
            // left in right-to-left text.
            Content who = lib::foundations::styles::content_styled(
                lib::model::quote::attribution_content(*attribution, elem.span()),
                el::property<lib::layout::align::AlignElem, 0>(
                    lib::layout::Alignment::horizontal(lib::layout::HAlignment::End)));
            realized = fc::content_concat(
                std::move(realized),
                content_block(std::move(who)).spanned(morla_syntax::span::span_detached()));
        }
        // Every block quote is put into a pad, with or without an attribution. No side is set
        // here, so the amounts are left to the pad's defaults and the styles.
        lib::layout::pad::PadElem pad;
        pad.body = std::move(realized);
        return fc::content_new(std::move(pad));
    }
    // Only inline quotes get here, as the block branch has returned.
    if (attribution) {
        // An attribution given as a label becomes a citation after the quote, parted from it by a
        // space. Any other attribution adds nothing to an inline quote.
        if (const auto* label = std::get_if<1>(&*attribution)) {
            lib::model::cite::CiteElem cite;
            cite.key = *label;
            // The citation carries the span of the quote, since it has no place of its own in the
            // source.
            realized = fc::content_sequence_of_three(std::move(realized), lib::text::space_content(),
                                                     fc::content_new(std::move(cite)).spanned(elem.span()));
        }
    }
    return realized;
}

}  // namespace morla_layout::rules
