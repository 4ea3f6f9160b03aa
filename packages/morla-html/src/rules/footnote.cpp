// Footnotes as endnotes: a linked number in the text, and a list of the
// notes at the end of the document, each linking back.
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/footnote.hpp"

#include "common.hpp"
#include "morla_html/footnotes.hpp"
#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/text/shift.hpp"

MORLA_DEFINE_ELEMENT(morla_html::FootnoteMarker)
MORLA_DEFINE_ELEMENT(morla_html::FootnoteContainer)

namespace morla_html {

namespace lib = morla_library;
using lib::foundations::content::Content;

// Refuses construction through arguments. footnote_rule makes its markers directly with
// content_new, which does not pass through here.
lib::diag::SourceResult<Content> FootnoteMarker::construct(lib::engine::Engine&,
                                                           lib::foundations::args::Args& a) {
    return lib::foundations::element::construct_refused(a);
}

lib::diag::SourceResult<Content> FootnoteContainer::construct(lib::engine::Engine&,
                                                              lib::foundations::args::Args& a) {
    return lib::foundations::element::construct_refused(a);
}

// Declares the container locatable. footnote_container_rule depends on this, because it panics
// when its element has no location.
const void* FootnoteContainer::capability(lib::foundations::content::CapabilityId id) noexcept {
    return lib::foundations::content::marker_capability<lib::foundations::content::Locatable>(id);
}

// Computed on the first call and kept. The id tells this kind of introspection from others, and
// both equals and hash build on it.
morla_utils::Hash128 DocumentIntrospection::kind_id() {
    static const morla_utils::Hash128 id =
        lib::introspection::introspection::introspection_type_id("DocumentIntrospection");
    return id;
}

void DocumentIntrospection::debug(std::string& out) const {
    lib::introspection::introspection::debug_located(out, "DocumentIntrospection", location, span);
}

// Puts the same question to each introspector in the history and compares the last two answers.
// With answers A, B, B the document has settled and nothing is reported; with A, B, A it has not,
// and a diagnostic lists all three.
std::optional<lib::diag::Diagnostic> DocumentIntrospection::check(
    lib::engine::Engine&,
    std::span<const lib::introspection::introspector::Introspector* const> history) const {
    std::vector<std::optional<Location>> answers;
    answers.reserve(history.size());
    for (const auto* i : history) answers.push_back(i->document(location));
    const std::size_t n = answers.size();
    // The size test must come first: with fewer than two answers, n - 2 would wrap around and
    // index out of range.
    if (n < 2 || answers[n - 2] == answers[n - 1]) return std::nullopt;
    // One text per answer, in the order of the history, with "none" where the location was in no
    // document.
    std::vector<std::string> texts;
    for (const auto& a : answers) {
        std::string t = "none";
        if (a) {
            t.clear();
            lib::introspection::introspection::append_location(t, *a);
        }
        texts.push_back(std::move(t));
    }
    namespace cv = lib::introspection::convergence;
    // The history cannot be empty here, since at least two answers were collected, so back() is
    // valid.
    return cv::located_report(span, "containing document did not stabilize",
                              cv::reported_element(*history.back(), location), "documents", texts);
}

// The kind is compared before the cast, as other may be a different type of introspection
// altogether.
bool DocumentIntrospection::equals(const lib::diag::Introspection& other) const {
    if (other.type_id() != kind_id()) return false;
    const auto& o = static_cast<const DocumentIntrospection&>(other);
    return o.location == location && o.span.raw() == span.raw();
}

// Covers just the fields that equals compares, so equal introspections have equal hashes. A field
// added to one must be added to the other.
morla_utils::Hash128 DocumentIntrospection::hash() const {
    morla_utils::Hasher h;
    h.write_hash(kind_id());
    h.write_hash(location.hash());
    h.write_u64(span.raw());
    return h.finish128();
}

}  // namespace morla_html

namespace morla_html::rules {

namespace {

// Built on the first call and handed out by reference after that. Being weak and of zero width, it
// lets the number sit tight against the word before it.
const Content& zero_space() {
    static const Content kSpace = [] {
        lib::layout::spacing::HElem h;
        h.amount = lib::layout::Spacing();
        h.weak = true;
        return fnd::content::content_new(std::move(h));
    }();
    return kSpace;
}

}  // namespace

// The library makes the linked number; this rule raises it, and gives the role to the superscript
// as a whole.
SourceResult<Content> footnote_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(Content link, lib::model::footnote::footnote_marker_realize(elem, engine, styles));
    lib::text::SuperElem sup;
    sup.body = std::move(link);
    Content mark = with_role(fnd::content::content_new(std::move(sup)), "doc-noteref").spanned(elem.span());
    // The marker follows the number and carries the footnote's span, so it stays in the content at
    // this spot although its own rule shows nothing.
    Content marker = fnd::content::content_new(FootnoteMarker{}).spanned(elem.span());
    return fnd::content::content_sequence_of_three(zero_space(), std::move(mark), std::move(marker));
}

SourceResult<Content> footnote_marker_rule(const Content&, engine::Engine&, const StyleChain&) {
    return Content::empty();
}

// Finds the document around the container, queries the footnotes in it, and builds one list item
// per note. Both lookups are also recorded in the sink, so that a later check can tell whether
// their answers have stabilized.
SourceResult<Content> footnote_container_rule(const Content& elem, engine::Engine& engine,
                                              const StyleChain&) {
    const auto here = elem.location();
    if (!here) morla_utils::panic("a shown footnote container has no location");
    const std::optional<Location> document = morla_library::introspection::ask(engine.introspector).document(*here);
    // Must name the same location as the lookup above, otherwise the check would test a different
    // question.
    engine::sink_push_introspection(engine.sink,
                                    morla_utils::make_arc<DocumentIntrospection>(*here, elem.span()));
    fnd::selector::Selector selector =
        fnd::selector::Selector::elem(fnd::content::element_of<lib::model::footnote::FootnoteElem>());
    // With two documents that each have a container, each lists its own notes only. If the
    // container is in no document, the selector stays as it is and matches all footnotes.
    if (document) {
        auto within = fnd::selector::Selector::within(std::move(selector),
                                                      fnd::selector::Selector::location(*document));
        if (within.is_err()) morla_utils::panic("a footnote selector is too deep");
        selector = std::move(within).value();
    }
    const lib::introspection::introspector::ContentList notes = morla_library::introspection::ask(engine.introspector).query(selector);
    // Recorded after the narrowing, so the selector being checked is the one that was queried.
    engine::sink_push_introspection(
        engine.sink,
        morla_utils::make_arc<lib::introspection::query::QueryIntrospection>(selector, elem.span()));
    morla_utils::CowVec<Content> items;
    items.reserve(notes.size());
    for (const Content& note : notes) {
        // A footnote that refers to another one has no text of its own. If the third of three
        // footnotes reuses the first, the list has two items.
        if (note.as<lib::model::footnote::FootnoteElem>().body.reference()) continue;
        const auto at = note.location();
        if (!at) morla_utils::panic("a queried footnote has no location");
        lib::model::footnote::FootnoteEntry entry;
        entry.note = note;
        HtmlElem li = elem_of(tag::li, fnd::content::content_new(std::move(entry)).spanned(note.span()));
        li.parent = *at;
        Content item = finish_element(std::move(li), note.span());
        // The note's own location already belongs to the footnote in the text. The item gets a
        // variant derived from it, so the two stay distinct and the result is the same on each
        // pass.
        item.set_location(lib::introspection::locator::location_variant(*at, 1));
        items.push_back(std::move(item));
    }
    // Tested after the loop and not on the query result, since all notes found may have been
    // references. No empty section is produced.
    if (items.empty()) return Content::empty();
    HtmlElem list = elem_of(tag::ol, fnd::content::content_sequence(std::move(items)));
    // The number is part of each entry's prefix, so the list's own numbering would show it twice.
    list.css.push_str("list-style-type", "none");
    HtmlElem section = elem_of(tag::section, finish_element(std::move(list)));
    with_attr(section, attr::role, CompactStr("doc-endnotes"));
    return in_block(finish_element(std::move(section), elem.span()));
}

// The library returns the linked number and the note's text as a pair. Only the number links back,
// so only it gets the role.
SourceResult<Content> footnote_entry_rule(const Content& elem, engine::Engine& engine,
                                          const StyleChain& styles) {
    MORLA_TRY_ASSIGN(auto parts, lib::model::footnote::footnote_entry_realize(elem, engine, styles));
    Content prefix = with_role(std::move(parts.first), "doc-backlink").spanned(elem.span());
    return fnd::content::content_concat(std::move(prefix), std::move(parts.second));
}

}  // namespace morla_html::rules
