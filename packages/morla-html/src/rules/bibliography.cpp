// Bibliographies, citation groups and the display elements of citation
// styles.
#include "morla_library/model/bibliography/bibliography.hpp"

#include "common.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/bibliography/works.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/space.hpp"

namespace morla_html::rules {

namespace lib = morla_library;
namespace bib = lib::model::bibliography;

// Gathers the references that belong to this bibliography, turns them into list items one by one,
// and puts the list under the optional title in a section. An error from loading the works or from
// locating the bibliography is returned before any HTML is built.
SourceResult<Content> bibliography_rule(const Content& elem, engine::Engine& engine,
                                        const StyleChain& styles) {
    const auto here = elem.location();
    // The location is what picks this bibliography's references out of all the works, so its
    // absence is a programming error and panics instead of yielding a diagnostic.
    if (!here) morla_utils::panic("a shown bibliography has no location");
    MORLA_TRY_ASSIGN(morla_utils::Arc<bib::Works> works, bib::bibliography_works_cached(engine, elem.span()));
    MORLA_TRY_ASSIGN(bib::ReferenceList refs, bib::locate_bibliography(*works, *here, elem.span()));
    const std::optional<Content> title = bib::bibliography_title_heading(elem, styles);
    morla_utils::CowVec<Content> items;
    items.reserve(refs.items.size());
    for (const bib::BibliographyReference& ref : refs.items) {
        Content body = ref.body;
        // A reference with prefix "[1]" and body "Doe" becomes the "[1]" span, a space and then
        // "Doe". Without a prefix the item holds the body alone.
        if (ref.prefix) {
            Content prefix = *ref.prefix;
            // Only a prefix that is itself a direct link leads back to a citation; a plain label
            // must not claim the backlink role.
            if (prefix.is<lib::model::link::DirectLinkElem>())
                prefix = with_role(std::move(prefix), "doc-backlink");
            HtmlElem wrapper = elem_of(tag::span, std::move(prefix));
            with_attr(wrapper, attr::class_, CompactStr("prefix"));
            body = fnd::content::content_sequence_of_three(finish_element(std::move(wrapper), elem.span()),
                                                           lib::text::space_content(), std::move(body));
        }
        Content item = finish_element(elem_of(tag::li, std::move(body)), elem.span());
        // The list item carries the reference's location, so whatever resolves that location
        // arrives at the whole entry and not at its prefix.
        item.set_location(ref.location);
        items.push_back(std::move(item));
    }
    HtmlElem list = elem_of(tag::ul, fnd::content::content_sequence(std::move(items)));
    // Any label is already in the prefix span, so a bullet beside it would be a second marker.
    list.css.push_str("list-style-type", "none");
    HtmlElem section =
        elem_of(tag::section, fnd::content::content_concat(title ? *title : Content::empty(),
                                                           finish_element(std::move(list), elem.span())));
    with_attr(section, attr::role, CompactStr("doc-bibliography"));
    // The class is only a hook: no indent is set here, so the look depends on a stylesheet.
    if (refs.hanging_indent) with_attr(section, attr::class_, CompactStr("hanging-indent"));
    return in_block(finish_element(std::move(section), elem.span()));
}

// The library renders the citation text; this rule only adds the role and keeps the result inline,
// without a block.
SourceResult<Content> cite_group_rule(const Content& elem, engine::Engine& engine, const StyleChain&) {
    MORLA_TRY_ASSIGN(Content cited, bib::cite_group_rendered_citation(elem, engine));
    return with_role(std::move(cited), "doc-biblioref");
}

SourceResult<Content> csl_light_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    HtmlElem light = elem_of(tag::span, elem.as<bib::CslLightElem>().body);
    with_attr(light, attr::class_, CompactStr("light"));
    return finish_element(std::move(light));
}

// Unlike the light variant, which is a span that stays in the line, this is a div and has to be
// wrapped as a block.
SourceResult<Content> csl_indent_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    HtmlElem indent = elem_of(tag::div, elem.as<bib::CslIndentElem>().body);
    with_attr(indent, attr::class_, CompactStr("indent"));
    return in_block(finish_element(std::move(indent), elem.span()));
}

}  // namespace morla_html::rules
