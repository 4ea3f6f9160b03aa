// Elements that wrap their body in one HTML element, and those that pass
// their body on.
#include "common.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/model/title.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"

namespace morla_html::rules {

namespace lib = morla_library;

namespace {

// Only the body is carried over; the other fields of `elem` play no part in the result. `E` must
// be the element's real type, since it goes straight to `as<E>()` without a test.
template <class E>
Content wrap(const Content& elem, PicoStr tag) {
    return finish_element(elem_of(tag, elem.as<E>().body));
}

// Serves effects that the rules express in CSS instead of a tag. The body goes into a `span` with
// a single declaration, so an underline becomes a span with `text-decoration` set to `underline`.
template <class E>
Content wrap_styled(const Content& elem, std::string_view property, std::string_view value) {
    HtmlElem e = elem_of(tag::span, elem.as<E>().body);
    // The declaration has to be in place before the element is handed over to `finish_element` by
    // move.
    e.css.push_str(property, value);
    return finish_element(std::move(e));
}

}  // namespace

SourceResult<Content> par_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::model::par::ParElem>(elem, tag::p);
}
SourceResult<Content> strong_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::model::strong::StrongElem>(elem, tag::strong);
}
SourceResult<Content> emph_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::model::emph::EmphElem>(elem, tag::em);
}
SourceResult<Content> sub_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::text::SubElem>(elem, tag::sub);
}
SourceResult<Content> super_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::text::SuperElem>(elem, tag::sup);
}
SourceResult<Content> strike_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::text::deco::StrikeElem>(elem, tag::s);
}
SourceResult<Content> highlight_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap<lib::text::HighlightElem>(elem, tag::mark);
}
SourceResult<Content> underline_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap_styled<lib::text::deco::UnderlineElem>(elem, "text-decoration", "underline");
}
SourceResult<Content> overline_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return wrap_styled<lib::text::deco::OverlineElem>(elem, "text-decoration", "overline");
}
SourceResult<Content> smallcaps_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    const auto& e = elem.as<lib::text::SmallcapsElem>();
    // `all` is looked up through the style chain, so the result can depend on the styles in force
    // and not only on the element. True gives `all-small-caps`, which turns capitals into small
    // capitals too; false gives `small-caps`, which leaves capitals alone.
    const bool all = fnd::element::get_resolved<&lib::text::SmallcapsElem::all>(e, styles);
    return wrap_styled<lib::text::SmallcapsElem>(elem, "font-variant-caps",
                                                 all ? "all-small-caps" : "small-caps");
}

SourceResult<Content> divider_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    // A divider has no body to carry, so the element is built from its tag alone. Like the heading
    // in `title_rule`, it gets the source span and goes through `in_block`.
    return in_block(finish_element(elem_with_tag(tag::hr), elem.span()));
}

SourceResult<Content> title_rule(const Content& elem, engine::Engine&, const StyleChain& styles) {
    auto body = lib::model::title::title_resolved_body(elem.as<lib::model::title::TitleElem>(), styles);
    // Working out the body can fail; then no heading is made and the error is returned with the
    // span of the title element.
    if (body.is_err())
        return morla_utils::err(diag::error_at_span_list_lib(elem.span(), std::move(body).error()));
    return in_block(finish_element(elem_of(tag::h1, std::move(body).value()), elem.span()));
}

SourceResult<Content> cell_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    // No element is created for the cell here; the caller gets the bare body.
    return elem.as<lib::model::table::TableCell>().body;
}
SourceResult<Content> line_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return elem.as<lib::text::RawLine>().body;
}
SourceResult<Content> frame_paged_rule(const Content& elem, engine::Engine&, const StyleChain&) {
    return elem.as<FrameElem>().body;
}

}  // namespace morla_html::rules
