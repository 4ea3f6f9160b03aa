// Lists, headings, figures, captions, quotes, links, references and raw
// text as HTML elements.
#include <string>

#include "common.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/space.hpp"

namespace morla_html::rules {

namespace lib = morla_library;
namespace el = fnd::element;
using morla_utils::CowVec;

namespace {

// An item's body, with a paragraph break after it in a loose list.
Content item_body(Content body, bool tight) {
    // A tight list returns the body unchanged, so the looseness of a list shows only in this
    // trailing break.
    if (!tight) fnd::content::content_push_in_place(body, lib::model::par::parbreak_content());
    return body;
}

// The tag is a parameter so that list items, terms and descriptions share one way of being built.
// The span passed in is what ties the element to its place in the source.
Content item(PicoStr tag, Content body, morla_syntax::Span span) {
    return finish_element(elem_of(tag, std::move(body)), span);
}

}  // namespace

// Tightness is read once from the list and applied to every item, so the items of one list cannot
// differ in it. Each li keeps the span of its own child, while the ul takes the span of the whole
// list.
SourceResult<Content> list_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::model::list::ListElem;
    const auto& e = elem.as<ListElem>();
    const bool tight = el::get_resolved<&ListElem::tight>(e, styles);
    CowVec<Content> items;
    items.reserve(e.children.size());
    for (const Content& child : e.children) {
        const auto& it = child.as<lib::model::list::ListItem>();
        items.push_back(item(tag::li, item_body(it.body, tight), child.span()));
    }
    return in_block(
        finish_element(elem_of(tag::ul, fnd::content::content_sequence(std::move(items))), elem.span()));
}

SourceResult<Content> enum_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::model::enum_::EnumElem;
    using lib::model::enum_::EnumItem;
    const auto& e = elem.as<EnumElem>();
    const bool tight = el::get_resolved<&EnumElem::tight>(e, styles);
    // The list element is created without a body because its attributes depend on resolved fields.
    // The items are put in at the end, just before it is finished.
    HtmlElem list = elem_with_tag(tag::ol);
    // HTML treats this as a boolean attribute whose mere presence turns it on. It is therefore
    // left out when false instead of being written with a false value.
    if (el::get_resolved<&EnumElem::reversed>(e, styles))
        with_attr(list, attr::reversed, CompactStr("reversed"));
    // An automatic start writes nothing and leaves the first number to the browser: 1, or the item
    // count in a reversed list.
    const auto start = el::get_resolved<&EnumElem::start>(e, styles);
    if (!start.is_auto()) with_attr(list, attr::start, decimal(start.get()));
    CowVec<Content> items;
    items.reserve(e.children.size());
    for (const Content& child : e.children) {
        const auto& it = child.as<EnumItem>();
        HtmlElem li = elem_of(tag::li, item_body(it.body, tight));
        // Only an explicit number becomes a value attribute, and the browser counts on from it.
        // With start 3 and item numbers auto, 7, auto, just the second li gets a value, and the
        // list shows 3, 7, 8.
        const auto number = el::get_resolved<&EnumItem::number>(it, styles);
        if (!number.is_auto()) with_attr(li, attr::value, decimal(number.get()));
        items.push_back(finish_element(std::move(li), child.span()));
    }
    list.body = HtmlBody(fnd::content::content_sequence(std::move(items)));
    return in_block(finish_element(std::move(list), elem.span()));
}

// Terms and descriptions become alternating dt and dd siblings in one dl, with no wrapper around a
// pair. Looseness affects the description alone, and each half carries its own span.
SourceResult<Content> terms_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::model::terms::TermsElem;
    const auto& e = elem.as<TermsElem>();
    const bool tight = el::get_resolved<&TermsElem::tight>(e, styles);
    CowVec<Content> items;
    // Every child adds exactly two entries, one dt and one dd.
    items.reserve(2 * e.children.size());
    for (const Content& child : e.children) {
        const auto& it = child.as<lib::model::terms::TermItem>();
        items.push_back(item(tag::dt, it.term, it.term.span()));
        items.push_back(item(tag::dd, item_body(it.description, tight), it.description.span()));
    }
    return in_block(
        finish_element(elem_of(tag::dl, fnd::content::content_sequence(std::move(items))), elem.span()));
}

SourceResult<Content> heading_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    using lib::model::heading::HeadingElem;
    const auto& e = elem.as<HeadingElem>();
    Content body = e.body;
    // A failure while working out the number leaves the rule here with that error. An unnumbered
    // heading yields no value, and its body stays as it is.
    MORLA_TRY_ASSIGN(std::optional<Content> number,
                     lib::model::heading::heading_number_display(elem, engine, styles));
    if (number) {
        // The number goes inside the heading element, split from the text by a space, so number
        // 1.2 and body Scope read as "1.2 Scope".
        body = fnd::content::content_concat(
            fnd::content::content_concat(std::move(*number), lib::text::space_content()), std::move(body));
    }
    // HTML ranks are one deeper than document levels: level 1 becomes h2 and level 5 becomes h6,
    // so h1 is not produced here. The table index is level - 1, which relies on the level being at
    // least 1.
    const std::uint64_t level = lib::model::heading::heading_effective_level(e, styles);
    static constexpr PicoStr kTags[] = {pico_intern_static("h2"), pico_intern_static("h3"),
                                        pico_intern_static("h4"), pico_intern_static("h5"),
                                        pico_intern_static("h6")};
    HtmlElem out;
    if (level <= 5) {
        out = elem_of(kTags[level - 1], std::move(body));
    } else {
        // From level 6 on there is no matching HTML tag. The rank keeps the same shift by one, so
        // level 6 gives a div with aria-level 7.
        const std::string rank = std::to_string(level + 1);
        diag::Diagnostic warning = diag::Diagnostic::warning(
            elem.span(), CompactStr("heading of level " + std::to_string(level) +
                                    " was transformed to <div role=\"heading\" aria-level=\"" + rank +
                                    "\">, which is not supported by all assistive technology"));
        warning = diag::diagnostic_with_hint(std::move(warning),
                                             "HTML only supports <h1> to <h6>, not <h" + rank + ">");
        warning = diag::diagnostic_with_hint(
            std::move(warning),
            "you may want to restructure your document so that it doesn't contain deep headings");
        // The warning goes to the engine instead of being returned as an error, so a deep heading
        // does not stop the export.
        engine::engine_push_warning(engine, std::move(warning));
        out = elem_of(tag::div, std::move(body));
        // The role and aria-level together give the plain div the meaning that a heading tag would
        // carry by itself.
        with_attr(out, attr::role, CompactStr("heading"));
        with_attr(out, attr::aria_level, CompactStr(rank));
    }
    return in_block(finish_element(std::move(out), elem.span()));
}

SourceResult<Content> figure_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::model::figure::FigureCaption;
    using lib::model::figure::FigureElem;
    const auto& e = elem.as<FigureElem>();
    Content result = e.body;
    const std::optional<Content> caption = el::get_resolved<&FigureElem::caption>(e, styles);
    if (caption) {
        // The position is resolved on the caption element, not on the figure. Top puts the caption
        // before the body, and any other value puts it after. The caption is inserted as an
        // element and gets its figcaption from caption_rule.
        const auto position =
            el::get_resolved<&FigureCaption::position>(caption->as<FigureCaption>(), styles);
        result = position == lib::layout::OuterVAlignment::Top
                     ? fnd::content::content_concat(*caption, std::move(result))
                     : fnd::content::content_concat(std::move(result), *caption);
    }
    // The break is added after the caption has been placed, so it ends the figure's content
    // whichever side the caption is on.
    fnd::content::content_add_assign(result, lib::model::par::parbreak_content().spanned(elem.span()));
    return in_block(finish_element(elem_of(tag::figure, std::move(result)), elem.span()));
}

SourceResult<Content> caption_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    // The library assembles the complete caption text, and its errors are passed on. This rule
    // adds only the HTML element around it.
    MORLA_TRY_ASSIGN(Content text, lib::model::figure::caption_assemble(elem, engine, styles));
    return in_block(finish_element(elem_of(tag::figcaption, std::move(text)), elem.span()));
}

SourceResult<Content> quote_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::model::quote::QuoteElem;
    const auto& e = elem.as<QuoteElem>();
    const bool block = el::get_resolved<&QuoteElem::block>(e, styles);
    Content body = e.body;
    const auto quotes = el::get_resolved<&QuoteElem::quotes>(e, styles);
    // Left on auto, the marks depend on the form: an inline quote gets them and a block quote does
    // not. An explicit setting wins either way, so a block quote with quotes set to true is marked
    // too.
    if (quotes.is_auto() ? !block : quotes.get())
        body = lib::model::quote::quoted_body(std::move(body), styles);
    const auto attribution = el::get_resolved<&QuoteElem::attribution>(e, styles);
    if (block) {
        HtmlElem quote = elem_of(tag::blockquote, std::move(body));
        if (attribution) {
            // The cite attribute takes a URL, so it is set only when the attribution is content
            // that is itself a link to one. A label, plain text or a link to a place in the
            // document sets nothing here.
            if (const Content* c = std::get_if<Content>(&*attribution)) {
                if (const auto* link = c->to_packed<lib::model::link::LinkElem>()) {
                    const lib::model::link::LinkDest* dest = link->dest.dest();
                    if (dest && dest->url()) with_attr(quote, attr::cite, *dest->url());
                }
            }
        }
        Content result = in_block(finish_element(std::move(quote), elem.span()));
        // The attribution follows the blockquote as a sibling, not as part of the quoted content,
        // and a paragraph break closes it.
        if (attribution) {
            fnd::content::content_add_assign(
                result, lib::model::quote::attribution_content(*attribution, elem.span()));
            fnd::content::content_add_assign(result, lib::model::par::parbreak_content());
        }
        return result;
    }
    // An inline quote shows its attribution only if that is a label, which becomes a citation
    // after a space. Attribution given as content adds nothing in this form.
    if (attribution) {
        if (const fnd::Label* label = std::get_if<fnd::Label>(&*attribution)) {
            lib::model::cite::CiteElem cite;
            cite.key = *label;
            fnd::content::content_add_assign(body, lib::text::space_content());
            fnd::content::content_add_assign(body,
                                             fnd::content::content_new(std::move(cite)).spanned(elem.span()));
        }
    }
    // The inline form has no HTML element of its own; its body flows into the surrounding text.
    return body;
}

SourceResult<Content> link_rule(const Content& elem, engine::Engine& engine, const StyleChain&) {
    using lib::model::link::LinkElem;
    const auto& e = elem.as<LinkElem>();
    // The target is resolved to a URL, a position or a location before the anchor is built. The
    // branches below test for them in that order.
    MORLA_TRY_ASSIGN(lib::model::link::LinkDest dest,
                     lib::model::link::link_resolve_destination(e.dest, engine, elem.span()));
    HtmlElem a = elem_of(tag::a, e.body);
    if (const auto* url = dest.url()) {
        with_attr(a, attr::href, *url);
    } else if (dest.position()) {
        // A position has no counterpart in the exported HTML, so the anchor stays without an href.
        // The link's body is still shown.
        engine::engine_push_warning(
            engine, diag::Diagnostic::warning(elem.span(),
                                              CompactStr("positional link was ignored during HTML export")));
    } else if (const auto* target = dest.location()) {
        // The href is worked out from both ends, the link's own location and its target, so a link
        // that has no location yet cannot be handled here.
        const auto here = elem.location();
        if (!here) morla_utils::panic("a shown link has no location");
        MORLA_TRY_ASSIGN(CompactStr href, link_target_href(engine, *here, *target, elem.span()));
        with_attr(a, attr::href, std::move(href));
    }
    return finish_element(std::move(a));
}

// Wraps the location in an ordinary link element instead of making an anchor, so link_rule stays
// the one place that works out the href.
SourceResult<Content> direct_link_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    const auto& e = elem.as<lib::model::link::DirectLinkElem>();
    lib::model::link::LinkElem link;
    link.dest = lib::model::link::LinkTarget(lib::model::link::LinkDest(e.loc));
    link.body = e.body;
    return fnd::content::content_new(std::move(link));
}

SourceResult<Content> ref_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    return lib::model::reference::reference_realize(elem, engine, styles);
}

SourceResult<Content> raw_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    using lib::text::RawElem;
    const auto& e = elem.as<RawElem>();
    CowVec<Content> items;
    // Without lines the code element is left with an empty sequence.
    if (e.lines) {
        items.reserve(2 * e.lines->size());
        const Content br = lib::text::linebreak_content();
        bool first = true;
        for (const Content& line : *e.lines) {
            // Breaks go between lines and not after the last one, so three lines give five items:
            // line, break, line, break, line.
            if (!first) items.push_back(br);
            first = false;
            items.push_back(line);
        }
    }
    HtmlElem code = elem_of(tag::code, fnd::content::content_sequence(std::move(items)));
    // The language is recorded on the code element, so inline and block raw text both carry it.
    if (const std::optional<fnd::Str> lang = el::get_resolved<&RawElem::lang>(e, styles))
        with_attr(code, attr::data_lang, *lang);
    Content inner = finish_element(std::move(code), elem.span());
    // Inline raw text ends here as a bare code element. The block form puts that same element
    // inside a pre.
    if (!el::get_resolved<&RawElem::block>(e, styles)) return inner;
    return in_block(finish_element(elem_of(tag::pre, std::move(inner)), elem.span()));
}

}  // namespace morla_html::rules
