// Links lead somewhere and say where; references, footnote marks and outline
// entries are links to what they name.
#include "references.hpp"

#include <string>
#include <utility>

#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/smartquote.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"
#include "rules/blocks.hpp"

namespace morla_layout::rules {

namespace lib = morla_library;
namespace fc = lib::foundations::content;
namespace el = lib::foundations::element;
namespace link = lib::model::link;
namespace outline = lib::model::outline;
namespace footnote = lib::model::footnote;
using lib::layout::Em;
using lib::layout::Length;

namespace {

// A marker tag that keeps its body's span.
Content spanned_marker_tag(Content body, lib::pdf::PdfMarkerKind kind) {
    // The span is read before the body is moved into the tag; read afterwards it would come from a
    // moved-from value.
    const morla_syntax::Span span = body.span();
    return marker_tag(std::move(body), kind).spanned(span);
}

// Horizontal spacing relative to the font size: 0.05 em at a 10pt font is 0.5pt. The weak flag is
// stored as given, so none leaves the field unset.
Content h_em(double em, std::optional<bool> weak) {
    lib::layout::spacing::HElem h;
    h.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(Length::from_em(Em(em))));
    h.weak = weak;
    return fc::content_new(std::move(h));
}

// The counterpart of h_em for a length the caller already has. It leaves the weak field unset.
Content h_length(Length amount) {
    lib::layout::spacing::HElem h;
    h.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(amount));
    return fc::content_new(std::move(h));
}

// Appends the plain text of the content. A lone text (a number, a title, a
// page number) is its own plain text: a text element holds no content in its
// fields, so the walk would find nothing more.
void append_plain_text(const Content& c, std::string& out) {
    // The size check keeps this shortcut from appending more than kMaxPlainTextBytes in one call;
    // a longer text takes the general walk below instead.
    if (const auto* t = c.to_packed<lib::text::TextElem>(); t && t->text.size() <= fc::kMaxPlainTextBytes) {
        out += t->text.view();
        return;
    }
    fc::content_traverse(c, out);
}

}  // namespace

// The width a prefix takes when laid out alone, read off its one shaped run
// when that run is all the layout would make of it: plain left-to-right
// text of visible ASCII without quotes (no breaks, no bidirectional runs,
// no smart quotes, no edge adjustments) and no show rule that could change
// it. Otherwise none, and the prefix is laid out to measure it.
std::optional<lib::layout::Abs> plain_prefix_width(const Content& prefix, Engine& engine,
                                                   const StyleChain& styles, lib::layout::Dir dir) {
    // Content that is not directly a text element, such as a sequence or styled content, gives
    // null here and has to be measured by a real layout.
    const auto* t = prefix.to_packed<lib::text::TextElem>();
    if (!t || prefix.label()) return std::nullopt;
    const std::string_view s = t->text.view();
    if (s.empty()) return std::nullopt;
    // Bytes outside ASCII are refused whether char is signed or not: as negative values they fall
    // under the first test, as values above 127 under the second. So "1.2" passes, while "1 a"
    // stops at its space.
    for (const char c : s)
        if (c <= ' ' || c > '~' || c == '"' || c == '\'') return std::nullopt;
    // The shaping call below is fixed to left-to-right, so any other direction has to leave before
    // it.
    if (dir != lib::layout::Dir::Ltr || lib::foundations::styles::style_chain_has_recipes(styles))
        return std::nullopt;
    using lib::text::TextElem;
    // Language and region come from the same styles as the text, because shaping can pick
    // different glyphs by language and the width must match what the layout would set.
    const inline_layout::ShapedWidth shaped = inline_layout::shaped_width(
        engine, s, styles, lib::layout::Dir::Ltr, el::get_from_styles<TextElem, TextElem::kLang>(styles),
        el::get_from_styles<TextElem, TextElem::kRegion>(styles));
    // Text no font shows is warned about by the layout.
    if (shaped.glyphs == 0) return std::nullopt;
    // A line is never narrower than nothing, however far tracking pulls.
    const double w = shaped.width;
    // Written as a test for w > 0 so that a negative width, say -1.5, and a NaN both become 0.
    return lib::layout::Abs::raw(w > 0 ? w : 0.0);
}

// The marker adds nothing to what is shown: its body takes its place. The alternative text it
// carries is not read here.
RuleResult link_marker_rule(const Content& elem, Engine&, const StyleChain&) {
    return elem.as<link::LinkMarker>().body;
}

// Resolves the destination, derives the alternative text from it and wraps the body in a marker.
// The destination itself travels as a style property around the marker, so that whatever is laid
// out inside can find the link it belongs to.
RuleResult link_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    const auto& e = elem.as<link::LinkElem>();
    // Resolution comes first because the text below is derived from the resolved destination. A
    // failure of either step ends the rule with its diagnostics.
    MORLA_TRY_ASSIGN(link::LinkDest dest, link::link_resolve_destination(e.dest, engine, elem.span()));
    MORLA_TRY_ASSIGN(lib::foundations::Str text, link::link_paged_body(dest, engine, styles, elem.span()));
    link::LinkMarker marker;
    marker.body = e.body;
    marker.alt = std::move(text);
    // The destination is moved only here, after link_paged_body has read it. The marker takes the
    // link element's span so that it points back to the same source.
    return lib::foundations::styles::content_styled(fc::content_new(std::move(marker)).spanned(elem.span()),
                                                    link::link_current_property(std::move(dest)));
}

// The location is already known here, so unlike link_rule this has nothing to resolve and no
// failure to pass on.
RuleResult direct_link_rule(const Content& elem, Engine&, const StyleChain&) {
    const auto& e = elem.as<link::DirectLinkElem>();
    return link::link_marker_new(e.body, link::LinkDest(e.loc), e.alt);
}

RuleResult reference_show_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    return lib::model::reference::reference_realize(elem, engine, styles);
}

// Turns a footnote into its superscript number. The number's realization may fail, and that
// failure is passed on before anything is built.
RuleResult footnote_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(Content number, footnote::footnote_marker_realize(elem, engine, styles));
    lib::text::SuperElem sup;
    sup.body = std::move(number);
    Content mark = fc::content_new(std::move(sup)).spanned(elem.span());
    // The label tag encloses just the superscript; the hole stands before it, outside the tag. The
    // span is set on the mark beforehand, as the tag copies it from its body.
    return fc::content_concat(hole(), spanned_marker_tag(std::move(mark), lib::pdf::PdfMarkerKind::Label));
}

// Builds the entry as one sequence in reading order: indent, number, small gap, note text. The
// realization returns a pair whose first part is tagged as the label and whose second part is the
// text.
RuleResult footnote_entry_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(auto parts, footnote::footnote_entry_realize(elem, engine, styles));
    // The indent is looked up on the entry first and then in the styles, which also turn an em
    // length into an absolute one.
    const Length indent =
        el::get_resolved<&footnote::FootnoteEntry::indent>(elem.as<footnote::FootnoteEntry>(), styles);
    morla_utils::CowVec<Content> items;
    items.push_back(h_length(indent));
    items.push_back(spanned_marker_tag(std::move(parts.first), lib::pdf::PdfMarkerKind::Label));
    // The gap belongs to neither part and stays outside the label tag, so the tagged label holds
    // the number alone.
    items.push_back(h_em(0.05, true));
    items.push_back(std::move(parts.second));
    return fc::content_sequence(std::move(items));
}

// Joins the entries into one tagged body and puts the title, if there is one, in front of it. The
// title stays outside the OutlineBody tag.
RuleResult outline_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    const std::optional<Content> title = outline::outline_title_heading(elem, styles);
    MORLA_TRY_ASSIGN(std::vector<Content> entries, outline::outline_entries(elem, engine, styles));
    Content body = Content::empty();
    // A lone entry is used as it is, without a sequence around it. With no entries the body stays
    // empty but is still tagged below.
    if (entries.size() == 1) {
        body = std::move(entries.front());
    } else if (!entries.empty()) {
        // Move iterators take the entries out of the vector instead of copying them; the vector is
        // not used again.
        body = fc::content_sequence(morla_utils::CowVec<Content>(std::make_move_iterator(entries.begin()),
                                                                 std::make_move_iterator(entries.end())));
    }
    // Has to come before the tagging, because spanned_marker_tag takes the tag's span from the
    // body. Set later, the tag would carry the span of a single entry or of an empty body.
    body.set_span(elem.span());
    Content tagged = spanned_marker_tag(std::move(body), lib::pdf::PdfMarkerKind::OutlineBody);
    if (!title) return tagged;
    return fc::content_concat(*title, std::move(tagged));
}

// Gathers prefix, body and page of an entry, spells them out as alternative text, lays them into a
// line and a block, and links the whole block to the entry's location. The text must be finished
// before the three parts are moved into the line and the block.
RuleResult outline_entry_rule(const Content& elem, Engine& engine, const StyleChain& styles) {
    const auto& e = elem.as<outline::OutlineEntry>();
    const morla_syntax::Span span = elem.span();
    // The context holds a pointer to the caller's styles, so it must not outlive this call.
    const lib::foundations::context::Context context(std::nullopt, &styles);
    MORLA_TRY_ASSIGN(std::optional<Content> prefix, outline::outline_entry_prefix(e, engine, context, span));
    // This lookup reports a bare message without a place in the source, so the entry's span is
    // attached to it here.
    MORLA_TRY_ASSIGN(Content body, lib::diag::message_result_at(outline::outline_entry_body(e), span));
    MORLA_TRY_ASSIGN(Content page, outline::outline_entry_page(e, engine, context, span));

    // "1 “Introduction” Page 4", in the language's quotation marks.
    const lib::text::Locale locale = lib::text::locale_from_styles(styles);
    // Taken from the styles, so the marks follow the language and quote settings in force at the
    // entry.
    const lib::text::smartquote::QuoteMarks quotes = lib::text::smartquote::quotes_from_styles(styles);
    std::string alt;
    if (prefix) append_plain_text(*prefix, alt);
    alt += ' ';
    alt += quotes.double_open;
    append_plain_text(body, alt);
    alt += quotes.double_close;
    alt += ' ';
    // The thread's last language's word: entries come in runs of one.
    thread_local std::optional<std::pair<lib::text::Locale, std::string_view>> page_word;
    // The term is looked up again only when the locale differs from the cached one. The cache
    // keeps a view and no copy, so it relies on the term's characters outliving the thread's use
    // of them.
    if (!page_word || !(page_word->first == locale))
        page_word.emplace(locale, lib::text::localized_term(locale.lang, locale.region, "page"));
    alt += page_word->second;
    alt += ' ';
    append_plain_text(page, alt);

    // Consumes body and page; both are moved from after this line, and the alternative text above
    // has already read them.
    MORLA_TRY_ASSIGN(Content inner, outline::entry_line(e, context, span, std::move(body), std::move(page)));
    Content block = Content::empty();
    // An entry for an equation gets no indentation: prefix and line are simply joined in a block.
    // Other entries go through outline_entry_indented, with a gap of half an em.
    if (e.element.is<lib::math::equation::EquationElem>()) {
        lib::layout::container::BlockElem b;
        b.body = std::optional<lib::layout::BlockBody>(
            fc::content_concat(prefix ? std::move(*prefix) : Content::empty(), std::move(inner)));
        block = fc::content_new(std::move(b)).spanned(span);
    } else {
        // Worked out before the prefix is moved into the call below. None means that there is no
        // prefix or that its width must be found by laying it out.
        const std::optional<lib::layout::Abs> width =
            prefix ? plain_prefix_width(*prefix, engine, styles, lib::layout::text_dir_from_styles(styles))
                   : std::nullopt;
        MORLA_TRY_ASSIGN(block,
                         outline::outline_entry_indented(e, engine, context, span, std::move(prefix),
                                                         std::move(inner), Length::from_em(Em(0.5)), width));
    }
    // An element without a usable location yields an error with hints; it is given the entry's
    // span and ends the rule.
    MORLA_TRY_ASSIGN(lib::foundations::content::Location location,
                     lib::diag::hinted_at_span(outline::outline_entry_location(e), span));
    // The link encloses the finished block, so prefix, filler and page number all lead to the
    // element, and the alternative text describes them together.
    return link::link_marker_new(std::move(block), link::LinkDest(location), lib::foundations::Str(alt));
}

}  // namespace morla_layout::rules
