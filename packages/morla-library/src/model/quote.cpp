// The quote element and its built-in styles.
#include "morla_library/model/quote.hpp"

#include "morla_library/layout/container.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/text/smartquote.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"

// Wraps quoted content in quotation marks that alternate between double and single with nesting,
// builds the attribution, and supplies the default spacing of block quotes. No counter holds the
// nesting depth: each quoted body is styled with a depth of one, and a quote inside it adds up the
// depths found on its style chain. The spacing is returned as a set of styles and applies to block
// quotes alone.
MORLA_DEFINE_ELEMENT(morla_library::model::quote::QuoteElem)

namespace morla_library::foundations::field_value {
Value FieldValue<model::quote::QuoteDepth>::into_value(model::quote::QuoteDepth d) {
    return Value::from_int(static_cast<std::int64_t>(d.value));
}
void FieldValue<model::quote::QuoteDepth>::hash(model::quote::QuoteDepth d, morla_utils::Hasher& h) {
    h.write_u64(d.value);
}
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::quote {

namespace fnd = foundations;
using layout::Em;
using layout::Length;
using layout::Rel;
using layout::Spacing;

Content quoted_body(Content body, const fnd::styles::StyleChain& chain) {
    const text::smartquote::QuoteMarks marks = text::smartquote::quotes_from_styles(chain);
    std::uint64_t depth = 0;
    // Visits the depth entries on the chain and sums them. Returning true keeps the walk going;
    // stopping early would count too few enclosing quotes.
    fnd::styles::style_chain_each<QuoteDepth>(chain, fnd::content::element_of<QuoteElem>(), kQuoteDepthField,
                                              [&](QuoteDepth d) {
                                                  depth += d.value;
                                                  return true;
                                              });
    // Outermost quotes have depth 0 and get double marks, those inside them depth 1 and single
    // marks, and at depth 2 the marks are double again.
    const bool single = depth % 2 == 1;
    Content open = text::text_elem_from_str(fnd::Str(single ? marks.single_open : marks.double_open));
    Content close = text::text_elem_from_str(fnd::Str(single ? marks.single_close : marks.double_close));
    Content seq = fnd::content::content_sequence_of_three(std::move(open), std::move(body), std::move(close));
    // This entry is what a nested quote will count. Without it every level would see depth 0 and
    // use double marks.
    return fnd::styles::content_styled(
        std::move(seq), fnd::styles::Property::make<QuoteDepth>(fnd::content::element_of<QuoteElem>(),
                                                                kQuoteDepthField, QuoteDepth{1}));
}

Content attribution_content(const QuoteElem::Attribution& attribution, morla_syntax::Span span) {
    Content who = Content::empty();
    // An attribution is either ready content, used as it stands, or a label, which becomes the key
    // of a new citation placed at the given span.
    if (const Content* c = std::get_if<Content>(&attribution)) {
        who = *c;
    } else {
        cite::CiteElem cite;
        cite.key = std::get<1>(attribution);
        who = fnd::content::content_new(std::move(cite)).spanned(span);
    }
    return fnd::content::content_sequence_of_three(text::text_elem_from_str(fnd::Str("\u2014")),
                                                   text::space_content(), std::move(who));
}

fnd::styles::Styles quote_show_set(const Content& elem, const fnd::styles::StyleChain& chain) {
    // Resolved through the chain, so a block setting made by a style counts as well as one on the
    // element. Inline quotes get no styles.
    if (!el::get_resolved<&QuoteElem::block>(elem.as<QuoteElem>(), chain)) return {};
    using layout::container::BlockElem;
    using layout::pad::PadElem;
    // The distances are in em and so scale with the text size: at 10pt the padding is 10pt on each
    // side, with 24pt above and 18pt below.
    auto em = [](double v) { return Rel::from_length(Length::from_em(Em(v))); };
    fnd::styles::Styles out;
    out.push(el::property<PadElem, el::field_index_of<PadElem, &PadElem::left>()>(em(1.0)));
    out.push(el::property<PadElem, el::field_index_of<PadElem, &PadElem::right>()>(em(1.0)));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::above>()>(
        Smart<Spacing>::custom(Spacing::rel(em(2.4)))));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::below>()>(
        Smart<Spacing>::custom(Spacing::rel(em(1.8)))));
    return out;
}

const void* QuoteElem::capability(fnd::content::CapabilityId id) noexcept {
    // Asked for by tag, this record hands out quote_show_set; the other tags fall through to the
    // plain markers.
    static constexpr fnd::content::ShowSettable kShowSet{&quote_show_set};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

}  // namespace morla_library::model::quote
