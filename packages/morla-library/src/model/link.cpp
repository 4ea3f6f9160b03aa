// The link element: destinations, their casts and value forms.
#include "morla_library/model/link.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"
#include "morla_utils/panic.hpp"

// Models links from the argument a caller passes to the text shown for them. A value is cast to a
// target, which is a label or a concrete destination: a URL, a page position or a location. Labels
// are resolved to locations through the introspector, and each such lookup is also recorded in the
// engine's sink. Markers carry the destination as a style, direct links hold a location, and
// descriptions are put together from localised words, supplements and numbers.
MORLA_DEFINE_ELEMENT(morla_library::model::link::LinkElem)

namespace morla_library::model::link {

namespace fnd = foundations;
namespace cast = fnd::cast;
namespace ty = fnd::ty;
using fnd::ValueKind;
using morla_utils::err;

namespace {

bool is_location(const Value& v) noexcept {
    return introspection::location::location_from_value(v).has_value();
}

cast::AcceptedTypes dest_accepted() {
    return cast::accepted_types_of({&ty::kStrType, &ty::kDictType, &ty::kLocationType});
}

// The URL without the scheme its body text leaves out.
std::string_view strip_scheme(std::string_view url) noexcept {
    // Both tests need the full prefix in lower case, and `> 6` means at least the seven characters
    // of the prefix. A URL that is just the prefix gives an empty view. The result points into the
    // argument, so it must not outlive it.
    if (url.size() > 6 && url.substr(0, 7) == "mailto:") return url.substr(7);
    if (url.size() >= 4 && url.substr(0, 4) == "tel:") return url.substr(4);
    return url;
}

Value length_value(layout::Abs a) { return Value::from_length(layout::Length::from_abs(a)); }

}  // namespace

// Accepts lengths from 1 up to and including kMaxUrlLen. The cast comes first, so a value that is
// not a string fails with the cast's own error.
HintedResult<Str> url_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str url, fnd::args::StrCast::cast(std::move(v)));
    if (url.empty()) return err(diag::HintedString(Str("URL must not be empty")));
    if (url.size() > kMaxUrlLen) return err(diag::HintedString(Str("URL is too long")));
    return url;
}

// The kind of the value picks the destination: strings and symbols give a URL, dictionaries a
// position. The value is moved only inside a branch that returns, so it is still whole for the
// location test and the error at the end.
HintedResult<LinkDest> link_dest_from_value(Value v) {
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str url, url_from_value(std::move(v)));
        return LinkDest(std::move(url));
    }
    if (v.is(ValueKind::Dict)) {
        MORLA_TRY_ASSIGN(PagedPosition pos, fnd::elem_casts::position_from_value(std::move(v)));
        return LinkDest(pos);
    }
    if (std::optional<Location> loc = introspection::location::location_from_value(v)) return LinkDest(*loc);
    return err(cast::expected_found_error(dest_accepted(), v));
}

// Adds labels to what link_dest_from_value takes. The kinds are tested here first so that a wrong
// one gets an error listing what a target accepts, not just what a destination accepts.
HintedResult<LinkTarget> link_target_from_value(Value v) {
    if (v.is(ValueKind::Label)) return LinkTarget(v.as_label());
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Dict) || is_location(v)) {
        MORLA_TRY_ASSIGN(LinkDest dest, link_dest_from_value(std::move(v)));
        return LinkTarget(std::move(dest));
    }
    return err(cast::expected_found_error(fnd::args::LinkTargetCast::input(), v));
}

// Gives each kind of destination its value form. A position becomes a dictionary with `page`, `x`
// and `y`, the last two as absolute lengths. The final line relies on a destination that is
// neither URL nor position being a location.
Value link_dest_to_value(const LinkDest& dest) {
    if (const Str* url = dest.url()) return Value::from_str(*url);
    if (const PagedPosition* p = dest.position()) {
        fnd::Dict d;
        d.insert(Str("page"), Value::from_int(static_cast<std::int64_t>(p->page)));
        d.insert(Str("x"), length_value(p->point.x));
        d.insert(Str("y"), length_value(p->point.y));
        return Value::from_dict(std::move(d));
    }
    return introspection::location::location_value(*dest.location());
}

Value link_target_to_value(const LinkTarget& target) {
    if (const Label* l = target.label()) return Value::from_label(*l);
    return link_dest_to_value(*target.dest());
}

// The text shown for a URL without a body: "tel:123" shows as "123", while a URL with another
// scheme stays whole.
Content url_body_text(std::string_view url) { return text::text_elem_from_str(Str(strip_scheme(url))); }

// The destination is taken before the body, as both are positional and the order decides which is
// which.
diag::SourceResult<Content> LinkElem::construct(engine::Engine&, fnd::args::Args& args) {
    LinkElem e;
    MORLA_TRY_ASSIGN(e.dest, fnd::args::expect_positional<fnd::args::LinkTargetCast>(args, "destination"));
    MORLA_TRY_ASSIGN(std::optional<Content> body,
                     fnd::args::take_first_positional<fnd::args::ContentCast>(args));
    if (body) {
        // A given body wins, even for a URL. Without one, a URL supplies its own text; a label,
        // position or location has none to offer, so the body is then reported as missing.
        e.body = std::move(*body);
    } else if (const LinkDest* d = e.dest.dest(); d && d->url()) {
        e.body = url_body_text(d->url()->view());
    } else {
        return err(diag::DiagnosticList{args.missing_argument("body")});
    }
    return fnd::content::content_new(std::move(e));
}

// Links can be located; a request for any other capability gives null.
const void* LinkElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    return id == &fnd::content::Locatable::kTag ? &kLocatable : nullptr;
}

}  // namespace morla_library::model::link

namespace morla_library::foundations::field_value {

// The variant number goes in first, so destinations of different kinds with equal contents still
// feed the hasher differently. Coordinates are written as raw numbers, so any change in them
// changes the input.
void FieldValue<model::link::LinkDest>::hash(const model::link::LinkDest& d, morla_utils::Hasher& h) {
    if (const Str* url = d.url()) {
        h.write_variant(0);
        h.write_str(url->view());
    } else if (const auto* p = d.position()) {
        h.write_variant(1);
        h.write_u64(p->page);
        h.write_f64(p->point.x.to_raw());
        h.write_f64(p->point.y.to_raw());
    } else {
        h.write_variant(2);
        h.write_hash(d.location()->hash());
    }
}

// A destination writes its own variant after this one: a URL target feeds 0, 0 and its text, and a
// label target 1 and its raw value.
void FieldValue<model::link::LinkTarget>::hash(const model::link::LinkTarget& t, morla_utils::Hasher& h) {
    if (const auto* l = t.label()) {
        h.write_variant(1);
        h.write_u64(l->raw());
    } else {
        h.write_variant(0);
        FieldValue<model::link::LinkDest>::hash(*t.dest(), h);
    }
}

}  // namespace morla_library::foundations::field_value

// ---- markers, resolution and descriptions ----------------------------------------------------

MORLA_DEFINE_ELEMENT(morla_library::model::link::LinkMarker)
MORLA_DEFINE_ELEMENT(morla_library::model::link::DirectLinkElem)

namespace morla_library::model::link {

namespace {

// The flag keeps a missing alternative text apart from an empty one.
void hash_alt(const std::optional<Str>& alt, morla_utils::Hasher& h) {
    h.write_usize(alt ? 1 : 0);
    if (alt) h.write_str(alt->view());
}

// The language and region come from the styles in force, so the same key can give different words
// in different parts of a document.
Str term(const fnd::styles::StyleChain& styles, std::string_view key) {
    const text::Locale locale = text::locale_from_styles(styles);
    return Str(text::localized_term(locale.lang, locale.region, key));
}

// Copies all three pieces into a new string, so callers may pass views of temporaries that last
// until the end of the call expression.
Str joined(std::string_view a, std::string_view sep, std::string_view b) {
    std::string out;
    out.reserve(a.size() + sep.size() + b.size());
    out.append(a).append(sep).append(b);
    return Str(out);
}

Str plain(const Content& c) { return Str(fnd::content::content_plain_text(c).view()); }

}  // namespace

// Sets the flag on a copy, because the numbering passed in belongs to the element that declared
// it. A numbering without a pattern has nothing to trim and comes back as it is.
numbering::Numbering trimmed_numbering(const numbering::Numbering& n) {
    if (const numbering::NumberingPattern* p = n.pattern()) {
        numbering::NumberingPattern copy = *p;
        copy.trimmed = true;
        return numbering::Numbering(std::move(copy));
    }
    return n;
}

// Refuses construction from arguments; link_marker_new is what builds markers here.
diag::SourceResult<Content> LinkMarker::construct(engine::Engine&, fnd::args::Args& args) {
    return fnd::element::construct_refused(args);
}
// Unlike LinkElem, a marker does not offer Locatable here, only Taggable.
const void* LinkMarker::capability(fnd::content::CapabilityId id) {
    return fnd::content::marker_capability<fnd::content::Taggable>(id);
}
void LinkMarker::hash_internal(morla_utils::Hasher& h) const { hash_alt(alt, h); }

// Refused as well: direct_link_new fills in the location this element needs.
diag::SourceResult<Content> DirectLinkElem::construct(engine::Engine&, fnd::args::Args& args) {
    return fnd::element::construct_refused(args);
}
// The location goes in with the alternative text, so two direct links with the same text but
// different targets differ in what they hash.
void DirectLinkElem::hash_internal(morla_utils::Hasher& h) const {
    h.write_hash(loc.hash());
    hash_alt(alt, h);
}

Content direct_link_new(Location loc, Content body, std::optional<Str> alt, morla_syntax::Span span) {
    DirectLinkElem e;
    e.body = std::move(body);
    e.loc = loc;
    e.alt = std::move(alt);
    return fnd::content::content_new(std::move(e)).spanned(span);
}

// Wraps a destination as a style for LinkElem's `current` field. The value is made as an optional,
// matching the type given to the property.
fnd::styles::Property link_current_property(LinkDest dest) {
    return fnd::styles::Property::make<std::optional<LinkDest>>(fnd::content::element_of<LinkElem>(),
                                                                LinkElem::kCurrent, std::move(dest));
}

Content link_marker_new(Content body, LinkDest dest, std::optional<Str> alt) {
    // Read before the body is moved into the marker, which then takes over the body's span.
    const morla_syntax::Span span = body.span();
    LinkMarker m;
    m.body = std::move(body);
    m.alt = std::move(alt);
    Content marker = fnd::content::content_new(std::move(m)).spanned(span);
    // The destination travels as a style around the marker, not as one of its fields, so content
    // inside can read it from its style chain.
    return fnd::styles::content_styled(std::move(marker), link_current_property(std::move(dest)));
}

// A concrete destination is returned at once, without a query. A label is looked up and becomes
// the location of the element found, and a failed lookup is reported at the given span.
diag::SourceResult<LinkDest> link_resolve_destination(const LinkTarget& target, engine::Engine& engine,
                                                      morla_syntax::Span span) {
    if (const LinkDest* d = target.dest()) return *d;
    const Label label = *target.label();
    diag::StrResult<Content> found = introspection::ask(engine.introspector).query_label(label);
    // Recorded before the result is checked, so the sink also learns of a lookup that failed.
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::QueryLabelIntrospection>(label, span));
    if (found.is_err()) return err(diag::error_at_span_list(span, std::move(found).error()));
    const std::optional<Location> loc = found.value().location();
    // An element returned by a label query is expected to have a location, so a missing one is a
    // broken invariant and not a user error.
    if (!loc) morla_utils::panic("an element found by its label has no location");
    return LinkDest(*loc);
}

// Reads the page counter at the location and shows it in that page's own numbering, or in arabic
// when the page has none. The result is the localised word for "page" and the number, separated by
// a space.
diag::SourceResult<Str> link_page_reference(Location loc, engine::Engine& engine,
                                            const fnd::styles::StyleChain& styles, morla_syntax::Span span) {
    const numbering::Numbering* page_numbering = introspection::ask(engine.introspector).page_numbering(loc);
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::PageNumberingIntrospection>(loc, span));
    const numbering::Numbering& n = page_numbering ? *page_numbering : numbering::numbering_arabic();
    MORLA_TRY_ASSIGN(Content number,
                     introspection::counter::counter_display_numbered(
                         introspection::counter::CounterKey::page(), engine, loc, styles, n, span));
    return joined(term(styles, "page").view(), " ", plain(number).view());
}

// Describes a destination in words. URLs and positions need no query; a location is described by
// the element there if that can be referenced, and otherwise by its page.
diag::SourceResult<Str> link_paged_body(const LinkDest& dest, engine::Engine& engine,
                                        const fnd::styles::StyleChain& styles, morla_syntax::Span span) {
    if (const Str* url = dest.url()) {
        const std::string_view u = url->view();
        // The scheme is replaced by a localised word: "tel:123" becomes the word for "telephone",
        // a space and "123". Other URLs are returned in full.
        if (u.size() > 6 && u.substr(0, 7) == "mailto:")
            return joined(term(styles, "email").view(), " ", u.substr(7));
        if (u.size() >= 4 && u.substr(0, 4) == "tel:")
            return joined(term(styles, "telephone").view(), " ", u.substr(4));
        return *url;
    }
    if (const PagedPosition* p = dest.position()) {
        // Uses the stored page number as it is, without the page's numbering, unlike
        // link_page_reference.
        return joined(term(styles, "page").view(), " ", std::to_string(p->page));
    }
    const Location loc = *dest.location();
    const fnd::selector::Selector sel = fnd::selector::Selector::location(loc);
    // Finding no element here is not an error; the description then falls back to the page.
    const std::optional<Content> elem = introspection::ask(engine.introspector).query_first(sel);
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::QueryFirstIntrospection>(sel, span));
    if (elem) {
        if (const auto* r = elem->elem().capability_of<reference::Referenceable>()) {
            const introspection::counter::Counter counter = r->counter(*elem);
            // Taken as plain text up front because both results below start with it.
            const Str supplement = plain(r->supplement(*elem));
            // With a numbering, the element's counter is displayed at this location through a
            // trimmed copy: a supplement "Section" and a number 2.1 give "Section 2.1".
            if (const numbering::Numbering* n = r->numbering(*elem)) {
                const numbering::Numbering trimmed = trimmed_numbering(*n);
                MORLA_TRY_ASSIGN(Content numbers, introspection::counter::counter_display_numbered(
                                                      counter.key, engine, loc, styles, trimmed, span));
                return joined(supplement.view(), " ", plain(numbers).view());
            }
            // Without a numbering there is no number to show, so the page stands in for it, after
            // a comma: "Section, page 3" for an English document.
            MORLA_TRY_ASSIGN(Str page, link_page_reference(loc, engine, styles, span));
            return joined(supplement.view(), ", ", page.view());
        }
    }
    // Reached when nothing was found at the location or when the element there can't be
    // referenced.
    return link_page_reference(loc, engine, styles, span);
}

}  // namespace morla_library::model::link
