// The table of the HTML target's rules and the routines the HTML package
// supplies.
#include "common.hpp"
#include "morla_html/css/encode.hpp"
#include "morla_html/dom/names.hpp"
#include "morla_html/footnotes.hpp"
#include "morla_html/rules.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/bibliography/csl_elems.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/model/title.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smallcaps.hpp"
#include "morla_library/visualize/image_elem.hpp"

namespace morla_html {

namespace lib = morla_library;
using lib::foundations::target::Target;

// The math tag is accepted by name before categories are looked at. For other tags the category
// must lie from 1 to 4, both ends included, so 0 and 5 are refused.
bool is_listed_tag(PicoStr tag) {
    if (tag == rules::tag::math) return true;
    const std::uint8_t category = tag_category(tag);
    return category >= 1 && category <= 4;
}

// A line break element is the one tag that gives true here.
bool is_space_ending_tag(PicoStr tag) { return tag == rules::tag::br; }

// The result has three cases. No value means the content is not an HTML element in the MathML
// category, an empty Value means it is one without a body, and otherwise the body is returned as
// content.
std::optional<lib::foundations::Value> listed_elem_body(const Content& content, const StyleChain& styles) {
    const auto* e = content.to_packed<HtmlElem>();
    if (!e || tag_category(e->tag.name) != kCategoryMathml) return std::nullopt;
    const std::optional<HtmlBody> body = body_resolved(*e, styles);
    // Two layers can be empty: the field may not be set at all, or it may be set to a body that
    // holds nothing. Both count as having no body, and the second dereference below needs both
    // checks.
    if (!body || !*body) return lib::foundations::Value();
    return lib::foundations::Value::from_content(**body);
}

// A free function in front of the static constructor, which does all the argument handling and
// reports the errors.
lib::diag::SourceResult<Content> elem_construct(lib::engine::Engine& engine,
                                                lib::foundations::args::Args& args) {
    return HtmlElem::construct(engine, args);
}

// The colour is written as CSS text and set as a property on a span around the content. The span
// takes over the content's source position, so messages about it still point at the coloured text.
Content color_wrap(const Content& content, lib::visualize::Color color) {
    CompactStr text;
    css::write_color(text, color);
    HtmlElem span = rules::elem_of(rules::tag::span, content);
    span.css.push("color", std::move(text));
    return finish_element(std::move(span), content.span());
}

// Builds the scope that becomes the html module. The two element types come first and are callable
// through their own constructors, followed by one function for each record of the typed element
// table.
lib::foundations::module::Module html_module() {
    lib::foundations::scope::Scope s(lib::foundations::scope::Category::Html);
    s.define_func("elem",
                  lib::foundations::func::Func::element(lib::foundations::content::element_of<HtmlElem>()));
    s.define_func("frame",
                  lib::foundations::func::Func::element(lib::foundations::content::element_of<FrameElem>()));
    // Names come from the records themselves, so a function added to that table appears in the
    // module without a change here.
    for (const lib::foundations::native::NativeFuncRecord& f : typed::typed_element_funcs())
        s.define_func(f.name, lib::foundations::func::Func::native(f));
    return lib::foundations::module::module_from_scope("html", std::move(s));
}

}  // namespace morla_html

namespace morla_html::rules {

namespace {

// The element type is given as the template argument and turned into its runtime descriptor here.
// The target defaults to HTML, so a registration names one only when it differs.
template <class E>
void add(lib::native_rules::NativeRuleMap& map, lib::native_rules::NativeRuleFn rule,
         Target target = Target::Html) {
    lib::native_rules::native_rule_add(map, fnd::content::element_of<E>(), target, rule);
}

}  // namespace

// Every element type is listed once, with one rule for one target. Several rules return other
// elements instead of finished HTML and count on those being registered as well, so removing a
// line can affect more than its own element.
void register_html_rules(lib::native_rules::NativeRuleMap& map) {
    namespace m = lib::model;
    add<m::par::ParElem>(map, &par_rule);
    add<m::strong::StrongElem>(map, &strong_rule);
    add<m::emph::EmphElem>(map, &emph_rule);
    add<m::list::ListElem>(map, &list_rule);
    add<m::enum_::EnumElem>(map, &enum_rule);
    add<m::terms::TermsElem>(map, &terms_rule);
    add<m::link::LinkElem>(map, &link_rule);
    // This rule yields a LinkElem, so it depends on the link rule registered just above.
    add<m::link::DirectLinkElem>(map, &direct_link_rule);
    add<m::divider::DividerElem>(map, &divider_rule);
    add<m::title::TitleElem>(map, &title_rule);
    add<m::heading::HeadingElem>(map, &heading_rule);
    add<m::figure::FigureElem>(map, &figure_rule);
    // The figure rule inserts the caption as an element, and this entry is what gives it a
    // figcaption.
    add<m::figure::FigureCaption>(map, &caption_rule);
    add<m::quote::QuoteElem>(map, &quote_rule);
    add<m::footnote::FootnoteElem>(map, &footnote_rule);
    add<FootnoteMarker>(map, &footnote_marker_rule);
    add<FootnoteContainer>(map, &footnote_container_rule);
    add<m::footnote::FootnoteEntry>(map, &footnote_entry_rule);
    add<m::outline::OutlineElem>(map, &outline_rule);
    // The outline rule leaves its entries as elements inside the lists. They pass through this
    // rule and then, as links, through the link rule.
    add<m::outline::OutlineEntry>(map, &outline_entry_rule);
    add<m::reference::RefElem>(map, &ref_rule);
    add<m::cite::CiteGroup>(map, &cite_group_rule);
    add<m::bibliography::BibliographyElem>(map, &bibliography_rule);
    add<m::bibliography::CslLightElem>(map, &csl_light_rule);
    add<m::bibliography::CslIndentElem>(map, &csl_indent_rule);
    add<m::table::TableElem>(map, &table_rule);
    // The table rule puts the cell element inside the td or th it has built, so this rule supplies
    // what appears within that tag and not the tag itself.
    add<m::table::TableCell>(map, &cell_rule);
    add<lib::text::SubElem>(map, &sub_rule);
    add<lib::text::SuperElem>(map, &super_rule);
    add<lib::text::deco::UnderlineElem>(map, &underline_rule);
    add<lib::text::deco::OverlineElem>(map, &overline_rule);
    add<lib::text::deco::StrikeElem>(map, &strike_rule);
    add<lib::text::HighlightElem>(map, &highlight_rule);
    add<lib::text::SmallcapsElem>(map, &smallcaps_rule);
    add<lib::text::RawElem>(map, &raw_rule);
    // The raw rule places the lines in its code element unchanged, and each is shown through this
    // rule.
    add<lib::text::RawLine>(map, &line_rule);
    add<lib::visualize::image::ImageElem>(map, &image_rule);
    add<lib::math::equation::EquationElem>(map, &equation_rule);
    // The single registration here for the paged target: it covers a frame's content when it is
    // laid out as pages, not its form in HTML.
    add<FrameElem>(map, &frame_paged_rule, Target::Paged);
}

}  // namespace morla_html::rules
