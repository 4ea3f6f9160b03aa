// The referencing capability's identity and the supplement setting.
#include "morla_library/model/reference.hpp"

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/cite.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"

// Turns a reference to a label into a page number, a citation, a repeated footnote mark or a
// numbered link, depending on the form asked for and on what the label belongs to. Synthesis
// stores a citation and the element, if found, on the reference, and reports no failed lookup.
// Realization does its own lookup and turns failures into errors at the reference's span.
// Questions put to the introspector are also recorded in the engine's sink, including those that
// found nothing.
MORLA_DEFINE_ELEMENT(morla_library::model::reference::RefElem)

namespace morla_library::model::reference {

namespace fnd = foundations;
using morla_utils::err;

// Its address is the capability's identity, which lookups compare, so there must be exactly one
// such object.
const fnd::content::CapabilityTag Referenceable::kTag{"Referenceable"};

// A content supplement and a function supplement are unequal. The checks on b come before its
// pointers are dereferenced, and the last line may rely on a holding a function.
bool supplement_eq(const Supplement& a, const Supplement& b) {
    if (const Content* c = a.content()) return b.content() && fnd::content::content_equals(*c, *b.content());
    return b.func() && fnd::func::func_eq(*a.func(), *b.func());
}

Value supplement_to_value(const Supplement& s) {
    if (const Content* c = s.content()) return Value::from_content(*c);
    return Value::from_func(*s.func());
}

diag::SourceResult<Content> supplement_resolve(const Supplement& s, engine::Engine& engine, Content target) {
    // Fixed content ignores the target; a function supplement is resolved with the target handed
    // to it.
    if (const Content* c = s.content()) return *c;
    return fnd::content::content_or_func_resolve(Value::from_func(*s.func()), engine, std::move(target));
}

fnd::smart::Smart<std::optional<Supplement>> reference_effective_supplement(
    const RefElem& ref, const fnd::styles::StyleChain& styles) {
    // The result has three cases that build_result keeps apart: auto, an explicit none, and a
    // supplement that was given.
    return fnd::element::get_resolved<&RefElem::supplement>(ref, styles);
}

namespace {

using introspection::location::Location;

diag::StrResult<Content> lookup(const Content& ref, engine::Engine& engine) {
    const Label label = ref.as<RefElem>().target;
    diag::StrResult<Content> found = introspection::ask(engine.introspector).query_label(label);
    // Recorded whether or not the query succeeded, since a label that is missing now is also an
    // answer the result depends on.
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<introspection::query::QueryLabelIntrospection>(label, ref.span()));
    return found;
}

diag::DiagnosticList error_at(const Content& ref, std::string_view message, std::string_view hint = {}) {
    diag::HintedString h{fnd::Str(message)};
    if (!hint.empty()) h.push_hint(fnd::Str(hint));
    return diag::error_at_span_list_lib(ref.span(), std::move(h));
}

// The supplement, a no-break space and the number, linked to the element.
diag::SourceResult<Content> build_result(const Content& ref, engine::Engine& engine,
                                         const fnd::styles::StyleChain& styles,
                                         const introspection::counter::Counter& counter,
                                         const numbering::Numbering& numbering, Content default_supplement,
                                         const Content& elem) {
    const morla_syntax::Span span = ref.span();
    const std::optional<Location> loc = elem.location();
    // The location is needed both to read the counter and as the link's destination. A found
    // element without one breaks an internal rule, so this is a panic and not an error for the
    // user.
    if (!loc) morla_utils::panic("an element found by its label has no location");
    const numbering::Numbering trimmed = link::trimmed_numbering(numbering);
    // The counter is read at the element's location, not at the reference, so the number is the
    // one that holds where the element stands.
    MORLA_TRY_ASSIGN(Content number, introspection::counter::counter_display_numbered(
                                         counter.key, engine, *loc, styles, trimmed, span));
    const fnd::smart::Smart<std::optional<Supplement>> given =
        reference_effective_supplement(ref.as<RefElem>(), styles);
    Content supplement = Content::empty();
    // Auto takes the default passed in, an explicit none leaves the supplement empty, and a given
    // one is resolved against the referenced element.
    if (given.is_auto()) {
        supplement = std::move(default_supplement);
    } else if (const std::optional<Supplement>& s = given.get(); s) {
        MORLA_TRY_ASSIGN(supplement, supplement_resolve(*s, engine, elem));
    }
    // The alternative text has to be built before supplement and number are moved into the body
    // below.
    std::string alt(fnd::content::content_plain_text(supplement).view());
    alt += ' ';
    alt += fnd::content::content_plain_text(number).view();
    // An empty supplement is a sequence without children. The body is then the number alone, with
    // no leading space; otherwise "Section" and "2.1" are joined by a no-break space that keeps
    // them on one line.
    const auto* seq = supplement.to_packed<fnd::content::SequenceElem>();
    Content body = (seq && seq->children.empty())
                       ? std::move(number)
                       : fnd::content::content_concat(
                             fnd::content::content_concat(std::move(supplement),
                                                          text::text_elem_from_str(fnd::Str("\u00A0"))),
                             std::move(number));
    // Only a body without a position takes the reference's, so content that knows its own source
    // keeps it.
    if (body.span().is_detached()) body.set_span(span);
    return link::direct_link_new(*loc, std::move(body), fnd::Str(alt), span);
}

}  // namespace

diag::SourceResult<Content> reference_realize(const Content& ref, engine::Engine& engine,
                                              const fnd::styles::StyleChain& styles) {
    const RefElem& r = ref.as<RefElem>();
    // A failure is held back here, not returned, because the label may still be a bibliography key
    // that no element carries.
    diag::StrResult<Content> found = lookup(ref, engine);
    const RefForm form = fnd::element::get_resolved<&RefElem::form>(r, styles);
    // The page form is settled before the bibliography is consulted. It needs a real element, so a
    // label that is just a bibliography key fails here.
    if (form == RefForm::Page) {
        if (found.is_err()) return err(diag::error_at_span_list(ref.span(), std::move(found).error()));
        const Content& elem = found.value();
        const std::optional<Location> loc = elem.location();
        if (!loc) morla_utils::panic("an element found by its label has no location");
        const numbering::Numbering* page_numbering =
            introspection::ask(engine.introspector).page_numbering(*loc);
        engine::sink_push_introspection(
            engine.sink,
            morla_utils::make_arc<introspection::query::PageNumberingIntrospection>(*loc, ref.span()));
        if (!page_numbering) {
            return err(error_at(ref, "cannot reference without page numbering",
                                "you can enable page numbering with `#set page(numbering: \"1\")`"));
        }
        const Content* page_supplement = introspection::ask(engine.introspector).page_supplement(*loc);
        engine::sink_push_introspection(
            engine.sink,
            morla_utils::make_arc<introspection::query::PageSupplementIntrospection>(*loc, ref.span()));
        // Uses the page counter with the page's own numbering. Without a page supplement the
        // default is empty, and the result is the bare number unless the reference sets a
        // supplement.
        return build_result(ref, engine, styles,
                            introspection::counter::Counter{introspection::counter::CounterKey::page()},
                            *page_numbering, page_supplement ? *page_supplement : Content::empty(), elem);
    }
    // A bibliography key is a citation, unless an element carries it too; a
    // label that occurs several times does not matter then.
    if (bibliography::bibliography_has_key(engine, r.target, ref.span())) {
        if (found.is_ok()) {
            return err(error_at(ref,
                                diag::concat({"label `", fnd::repr::label_repr(r.target),
                                              "` occurs both in the document and a bibliography"})
                                    .view(),
                                diag::concat({"change either the ", found.value().elem().name,
                                              "'s label or the bibliography key to resolve the ambiguity"})
                                    .view()));
        }
        Content citation = cite::cite_from_reference(ref, styles);
        // Errors and links for the citation can then point to the reference in the source.
        if (citation.span().is_detached()) citation.set_span(ref.span());
        return citation;
    }
    // No bibliography entry matched, so the failed lookup is now final.
    if (found.is_err()) return err(diag::error_at_span_list(ref.span(), std::move(found).error()));
    const Content& elem = found.value();
    // Referring to a footnote makes a new footnote whose body is the label instead of text. The
    // numbering is copied from the original so that both marks follow the same pattern.
    if (elem.is<footnote::FootnoteElem>()) {
        footnote::FootnoteElem note;
        note.body = footnote::FootnoteBody(r.target);
        note.numbering = elem.as<footnote::FootnoteElem>().numbering;
        return fnd::content::content_new(std::move(note)).spanned(ref.span());
    }
    const std::string_view name = elem.elem().name;
    if (const Referenceable* refable = elem.elem().capability_of<Referenceable>()) {
        // Null means that the element could be referenced but has no numbering at present, which
        // gets its own error with a hint on how to turn it on.
        const numbering::Numbering* n = refable->numbering(elem);
        if (!n) {
            // Equations live in the math module, so the suggested rule has to read `#set
            // math.equation(numbering: "1.")` to work when pasted.
            const std::string_view set_name =
                elem.is<math::equation::EquationElem>() ? "math.equation" : name;
            return err(error_at(ref, diag::concat({"cannot reference ", name, " without numbering"}).view(),
                                diag::concat({"you can enable ", name, " numbering with `#set ", set_name,
                                              "(numbering: \"1.\")`"})
                                    .view()));
        }
        return build_result(ref, engine, styles, refable->counter(elem), *n, refable->supplement(elem), elem);
    }
    // Reached by elements that cannot be referenced themselves but may stand in a figure, which
    // can. Tables carry this marker, see TableFamily::elem_capability.
    if (elem.elem().capability_of<fnd::content::FigureBodyKind>()) {
        return err(error_at(
            ref,
            diag::concat({"cannot reference ", name, " directly, try putting it into a figure"}).view()));
    }
    return err(error_at(ref, diag::concat({"cannot reference ", name}).view()));
}

diag::SourceResult<void> reference_synthesize(Content& ref, engine::Engine& engine,
                                              const fnd::styles::StyleChain& styles) {
    Content citation = cite::cite_from_reference(ref, styles);
    std::optional<Content> element;
    // A bibliography key leaves the element empty without a lookup. A failed lookup leaves it
    // empty too, and reference_realize is where that becomes an error.
    if (!bibliography::bibliography_has_key(engine, ref.as<RefElem>().target, ref.span())) {
        diag::StrResult<Content> found = lookup(ref, engine);
        if (found.is_ok()) element = std::move(found).value();
    }
    // The fields are written last, after the citation and the lookup have read the reference. Both
    // are assigned each time, so a repeated run replaces old results.
    RefElem& r = ref.as_mut<RefElem>();
    r.citation = std::optional<Content>(std::move(citation));
    r.element = std::move(element);
    return {};
}

const void* RefElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Synthesizable kSynthesizable{&reference_synthesize};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

}  // namespace morla_library::model::reference
