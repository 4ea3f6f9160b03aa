// Lists, enumerations and term lists: a list becomes a block around its
// layouter, a term list a padded stack of items whose first lines hang out
// by the hanging indent.
#include "rules/lists.hpp"

#include <cmath>

#include "lists/lists.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_utils/panic.hpp"
#include "rules/blocks.hpp"

namespace morla_layout::rules {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;
using lib::foundations::smart::Smart;
using lib::layout::Length;
using lib::model::par::ParElem;

namespace {

// A tight list sits at leading distance from the paragraph before it.
Content after_tight_spacing(const Smart<Length>& spacing, const StyleChain& styles, Content block) {
    const Length amount =
        spacing.is_custom() ? spacing.get() : el::get_from_styles<ParElem, ParElem::kLeading>(styles);
    return fc::content_concat(weak_attached_spacing(amount), std::move(block));
}

// Shared by bullet and numbered lists, which differ only in the element type, the two fields read
// here and the layouter. A wide list is returned as the bare block, and only a tight one gets the
// spacing in front.
template <class E, auto Tight, auto Spacing, auto F>
flow::SourceResult<Content> list_like(const Content& elem, const StyleChain& styles) {
    const auto& e = elem.as<E>();
    Content block = layouter_block<F>(elem).spanned(elem.span());
    if (!el::get_resolved<Tight>(e, styles)) return block;
    return after_tight_spacing(el::get_resolved<Spacing>(e, styles), styles, std::move(block));
}

}  // namespace

flow::SourceResult<Content> list_rule(const Content& elem, flow::Engine&, const StyleChain& styles) {
    using lib::model::list::ListElem;
    return list_like<ListElem, &ListElem::tight, &ListElem::spacing, &lists::layout_list>(elem, styles);
}

flow::SourceResult<Content> enum_rule(const Content& elem, flow::Engine&, const StyleChain& styles) {
    using lib::model::enum_::EnumElem;
    return list_like<EnumElem, &EnumElem::tight, &EnumElem::spacing, &lists::layout_enum>(elem, styles);
}

flow::SourceResult<Content> terms_rule(const Content& elem, flow::Engine&, const StyleChain& styles) {
    using lib::model::terms::TermItem;
    using lib::model::terms::TermsElem;
    const auto& e = elem.as<TermsElem>();
    const bool tight = el::get_resolved<&TermsElem::tight>(e, styles);
    const Content separator = el::get_resolved<&TermsElem::separator>(e, styles);
    const Length indent = el::get_resolved<&TermsElem::indent>(e, styles);
    const Length hanging = el::get_resolved<&TermsElem::hanging_indent>(e, styles);
    const Smart<Length> spacing = el::get_resolved<&TermsElem::spacing>(e, styles);
    // A given spacing wins. Otherwise the items of a tight list are a leading apart and those of a
    // wide list a paragraph spacing, so with 0.65em leading and 1.2em spacing the gutter is 0.65em
    // or 1.2em.
    const Length gutter = spacing.is_custom() ? spacing.get()
                          : tight             ? el::get_from_styles<ParElem, ParElem::kLeading>(styles)
                                              : el::get_from_styles<ParElem, ParElem::kSpacing>(styles);
    // Checked before the test for zero, which NaN would pass as a real indent and so carry on into
    // the spacing and the padding.
    if (std::isnan(hanging.abs.to_raw()) || std::isnan(hanging.em.get())) morla_utils::panic("float is NaN");
    std::optional<Content> unpad;
    // With no hanging indent there is nothing to pull back, and the items start without any
    // spacing.
    if (!hanging.abs.is_zero() || !hanging.em.is_zero()) {
        lib::layout::spacing::HElem h;
        // Undoes the hanging part of the padding set below. With an indent of 1em and a hanging
        // indent of 2em, the pad is 3em wide, the first line goes back by 2em and starts at 1em,
        // and later lines start at 3em.
        h.amount = lib::layout::Spacing::rel(
            lib::layout::Rel::from_length(Length{-hanging.abs, lib::layout::Em(-hanging.em.get())}));
        unpad = fc::content_new(std::move(h)).spanned(elem.span());
    }
    std::vector<lib::layout::StackChild> children;
    children.reserve(e.children.size());
    for (const Content& child : e.children) {
        const auto& item = child.as<TermItem>();
        morla_utils::CowVec<Content> seq;
        // Has to come before the term, since it is the start of the first line that moves.
        if (unpad) seq.push_back(*unpad);
        lib::model::strong::StrongElem strong;
        strong.body = item.term;
        seq.push_back(marker_tag(fc::content_new(std::move(strong)).spanned(item.term.span()),
                                 lib::pdf::PdfMarkerKind::TermsItemLabel)
                          .spanned(item.term.span()));
        // The separator is marked as an artifact, which in tagged PDF means decoration outside the
        // real content. The term and the whole item get markers of their own.
        seq.push_back(lib::pdf::artifact_of(separator, lib::foundations::cast::ArtifactKind::Other)
                          .spanned(separator.span()));
        seq.push_back(item.description);
        // The items of a wide list end with a paragraph break, while those of a tight list go
        // without.
        if (!tight) seq.push_back(shared_parbreak());
        Content body = fc::content_sequence(std::move(seq));
        // The sequence may have no span of its own. The marker then takes that of the item, so it
        // still points into the source.
        const morla_syntax::Span span = body.span().is_detached() ? child.span() : body.span();
        children.emplace_back(
            marker_tag(std::move(body), lib::pdf::PdfMarkerKind::TermsItemBody).spanned(span));
    }
    // Absolute and em parts are added separately, as an em is only known once the font size is.
    // For 5pt + 1em and 2em this gives 5pt + 3em.
    const lib::layout::Rel start{
        lib::layout::Ratio(),
        Length{indent.abs + hanging.abs, lib::layout::Em(indent.em.get() + hanging.em.get())}};
    lib::layout::pad::PadElem pad;
    // All four sides are set, not just the one that changes, so that padding from the styles
    // cannot slip in on the others.
    pad.left = pad.top = pad.right = pad.bottom = lib::layout::Rel();
    // Uses the same start of text that the negative spacing works against. On another side, first
    // lines would stick out and later lines would not be indented.
    switch (start_side(styles)) {
        case lib::layout::Side::Left:
            pad.left = start;
            break;
        case lib::layout::Side::Right:
            pad.right = start;
            break;
        case lib::layout::Side::Top:
            pad.top = start;
            break;
        case lib::layout::Side::Bottom:
            pad.bottom = start;
            break;
    }
    lib::layout::stack::StackElem stack;
    // The gutter lies between the items only. The distance to the paragraph before is added
    // separately at the end.
    stack.spacing =
        std::optional<lib::layout::Spacing>(lib::layout::Spacing::rel(lib::layout::Rel::from_length(gutter)));
    stack.children = std::move(children);
    pad.body = fc::content_new(std::move(stack)).spanned(elem.span());
    // The property is put around the whole padded stack, so everything inside the items can see
    // that it stands in a term list.
    Content realized = lib::foundations::styles::content_styled(
        fc::content_new(std::move(pad)).spanned(elem.span()), lib::model::terms::within_terms_property());
    // A wide list gets no attached spacing and is returned as it is.
    if (!tight) return realized;
    // Tight: the gutter is the spacing when given, else the leading.
    return fc::content_concat(weak_attached_spacing(gutter).spanned(elem.span()), std::move(realized));
}

}  // namespace morla_layout::rules
