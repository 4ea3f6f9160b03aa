// Footnotes: their declarations, numbering, references to other footnotes,
// and what their markers and entries show.
#include "morla_library/model/footnote.hpp"

#include <unordered_set>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"
#include "morla_library/visualize/line.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::model::footnote {

namespace fnd = foundations;
using fnd::content::Location;
using morla_utils::err;

// The argument is either content or a label. A label makes this footnote a reference to another
// one, and content becomes the text of the note itself. A failed cast returns its own error
// unchanged.
diag::HintedResult<FootnoteBody> FootnoteBodyCast::cast(fnd::Value&& v) {
    MORLA_TRY_ASSIGN(auto body, args::ContentOrLabelCast::cast(std::move(v)));
    if (const Label* l = std::get_if<Label>(&body)) return FootnoteBody(*l);
    return FootnoteBody(std::get<Content>(std::move(body)));
}

// Content that is already a footnote passes through as it is, so its own numbering and body
// survive. Other content is wrapped as the body of a new footnote. A note that comes out of this
// cast is thus a FootnoteElem, which footnote_entry_realize relies on when it reads the note.
diag::HintedResult<Content> FootnoteNoteCast::cast(fnd::Value&& v) {
    MORLA_TRY_ASSIGN(Content c, args::ContentCast::cast(std::move(v)));
    if (c.is<FootnoteElem>()) return c;
    FootnoteElem note;
    note.body = FootnoteBody(std::move(c));
    return fnd::content::content_new(std::move(note));
}

Content default_footnote_separator() {
    // Built on the first call and kept; later calls return copies of the same content. The
    // initialisation of a local static runs once even when several threads arrive together.
    static const Content kSeparator = [] {
        visualize::LineElem line;
        // Three tenths of the relative base, with a stroke that scales with the text: 0.05em is
        // 0.5pt at 10pt text.
        line.length = layout::Rel::from_ratio(layout::Ratio(0.3));
        visualize::Stroke stroke;
        stroke.thickness = layout::Length::from_em(layout::Em(0.05));
        line.stroke = std::move(stroke);
        return foundations::content::content_new(std::move(line));
    }();
    return kSeparator;
}

numbering::Numbering default_footnote_numbering() { return numbering::numbering_arabic(); }

// Markers and entries both display this counter's key, so the two numbers of one footnote agree.
// The selector matches all footnotes, references included; footnote_update is what keeps
// references from stepping it.
introspection::counter::Counter footnote_counter() {
    return introspection::counter::Counter{introspection::counter::CounterKey::selector(
        fnd::selector::Selector::elem(fnd::content::element_of<FootnoteElem>()))};
}

fnd::Str footnote_alt_text(const fnd::styles::StyleChain& styles, std::string_view number) {
    const text::Locale locale = text::locale_from_styles(styles);
    std::string out(text::localized_term(locale.lang, locale.region, "footnote"));
    out += ' ';
    out += number;
    return fnd::Str(out);
}

// Follows references until it meets a footnote with content and returns that one's location. Fails
// when a label lookup fails, when the target is not a footnote, or when the references never reach
// content. A footnote with content answers in the first round without a query.
diag::StrResult<Location> footnote_declaration_location(const Content& footnote, engine::Engine& engine) {
    // Followed with a visited set: references that point at each other
    // have no footnote with content.
    Content current = footnote;
    std::unordered_set<morla_utils::Hash128> seen;
    for (;;) {
        // Holds in later rounds too, because a target is checked to be a footnote before it
        // becomes current.
        const FootnoteElem& f = current.as<FootnoteElem>();
        const std::optional<Location> own = current.location();
        // A location is demanded only of the footnote that is returned. A reference without one
        // can still be followed; it just takes no part in the self and cycle checks.
        if (f.body.content()) {
            if (!own) morla_utils::panic("a shown footnote has no location");
            return *own;
        }
        const Label label = *f.body.reference();
        diag::StrResult<Content> found = introspection::ask(engine.introspector).query_label(label);
        // Recorded before the result is looked at, so a lookup that fails leaves its introspection
        // in the sink as well.
        engine::sink_push_introspection(
            engine.sink,
            morla_utils::make_arc<introspection::query::QueryLabelIntrospection>(label, footnote.span()));
        if (found.is_err()) return err(std::move(found).error());
        Content target = std::move(found).value();
        if (!target.is<FootnoteElem>()) return err(fnd::Str("referenced element should be a footnote"));
        const std::optional<Location> at = target.location();
        // Has to come before the insertion below. Otherwise a footnote naming itself would be
        // found in the set and reported as a cycle instead.
        if (own && at && *own == *at) return err(fnd::Str("footnote cannot reference itself"));
        // With A pointing to B and B to A, the first round stores A and moves on to B; the second
        // stores B and finds A already present. A loop that leaves out the start is caught the
        // same way, one step after it closes.
        if (own) seen.insert(own->hash());
        if (at && seen.count(at->hash())) return err(fnd::Str("footnote references form a cycle"));
        current = std::move(target);
    }
}

namespace {

// The result refers to one of the two arguments. A caller that passes a temporary as the fallback
// must copy the result in the same expression, as footnote_entry_realize does.
const numbering::Numbering& own_numbering(const FootnoteElem& f, const numbering::Numbering& fallback) {
    return f.numbering ? *f.numbering : fallback;
}

}  // namespace

// The declaration is resolved first and the counter is read there, so a reference shows the number
// of the footnote it leads to. A message from the resolution gets the span of this marker's
// footnote.
diag::SourceResult<Content> footnote_marker_realize(const Content& footnote, engine::Engine& engine,
                                                    const fnd::styles::StyleChain& styles) {
    MORLA_TRY_ASSIGN(
        Location declaration,
        diag::message_result_at(footnote_declaration_location(footnote, engine), footnote.span()));
    // Resolved from this footnote and its styles, not from the declaration, so a reference can
    // show the same count in another numbering.
    const numbering::Numbering numbering =
        fnd::element::get_resolved<&FootnoteElem::numbering>(footnote.as<FootnoteElem>(), styles);
    MORLA_TRY_ASSIGN(Content number,
                     introspection::counter::counter_display_numbered(
                         footnote_counter().key, engine, declaration, styles, numbering, footnote.span()));
    // Must be taken before the number is moved into the link below.
    const fnd::Str text(fnd::content::content_plain_text(number).view());
    // The marker links to variant 1 of the declaration's location, while the entry links back to
    // the plain location. The alternative text carries the localised word as well as the number.
    return link::direct_link_new(introspection::locator::location_variant(declaration, 1), std::move(number),
                                 footnote_alt_text(styles, text.view()), footnote.span());
}

// Returns the prefix and the body apart: a superscript number that links to the note's location,
// and the note's content.
diag::SourceResult<std::pair<Content, Content>> footnote_entry_realize(
    const Content& entry, engine::Engine& engine, const fnd::styles::StyleChain& styles) {
    const Content& note = entry.as<FootnoteEntry>().note;
    const FootnoteElem& f = note.as<FootnoteElem>();
    const std::optional<Location> loc = note.location();
    // The counter can't be read without a place to read it at. This is reported as an error with a
    // hint, where footnote_declaration_location panics.
    if (!loc) {
        return err(diag::error_at_span_list_lib(
            entry.span(), diag::HintedString(fnd::Str("footnote entry must have a location"),
                                             {"try using a query or a show rule to customize the footnote "
                                              "instead"})));
    }
    // Takes the numbering stored on the note, or arabic if that field is unset; the style chain is
    // not asked for it here.
    const numbering::Numbering numbering = own_numbering(f, default_footnote_numbering());
    MORLA_TRY_ASSIGN(Content number,
                     introspection::counter::counter_display_numbered(footnote_counter().key, engine, *loc,
                                                                      styles, numbering, entry.span()));
    const fnd::Str text(fnd::content::content_plain_text(number).view());
    text::SuperElem sup;
    sup.body = link::direct_link_new(*loc, std::move(number), text, entry.span());
    Content prefix = fnd::content::content_new(std::move(sup)).spanned(entry.span());
    // A reference footnote handed to an entry by hand has nothing to show.
    Content body = f.body.content() ? *f.body.content() : Content::empty();
    return std::pair<Content, Content>(std::move(prefix), std::move(body));
}

namespace {

// Returning no update leaves the count alone: a footnote, a reference to it and a second footnote
// count as 1, 1 and 2.
std::optional<introspection::counter::CounterUpdate> footnote_update(const Content& c) {
    if (c.as<FootnoteElem>().body.reference()) return std::nullopt;
    return introspection::counter::CounterUpdate::step(1);
}

// Both arguments are ignored, so entries share the same defaults. The text size is relative:
// 0.85em gives 8.5pt where the surrounding text is 10pt.
fnd::styles::Styles entry_style_defaults(const Content&, const fnd::styles::StyleChain&) {
    fnd::styles::Styles out;
    out.push(fnd::element::property<par::ParElem, 0>(layout::Length::from_em(layout::Em(0.5))));
    text::text_set_size_property(out, layout::Length::from_em(layout::Em(0.85)));
    return out;
}

}  // namespace

// Capabilities are found by the address of their tag. The returned pointer refers to a static, so
// callers may keep it.
const void* FootnoteElem::capability(fnd::content::CapabilityId id) noexcept {
    static const introspection::counter::Count kCount{&footnote_update};
    if (id == &introspection::counter::Count::kTag) return &kCount;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

// Nests the entry's element function under the name in its own record, so that name is not
// repeated here.
fnd::scope::Scope FootnoteElem::scope() {
    fnd::scope::Scope s;
    const fnd::content::ElementRecord& entry = fnd::content::element_of<FootnoteEntry>();
    s.define_func(entry.name, fnd::func::Func::element(entry));
    return s;
}

// Offers no counter capability, so laying out an entry does not step the footnote count a second
// time.
const void* FootnoteEntry::capability(fnd::content::CapabilityId id) noexcept {
    static const fnd::content::ShowSettable kShowSet{&entry_style_defaults};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

}  // namespace morla_library::model::footnote

MORLA_DEFINE_ELEMENT(morla_library::model::footnote::FootnoteElem)
MORLA_DEFINE_ELEMENT(morla_library::model::footnote::FootnoteEntry)
