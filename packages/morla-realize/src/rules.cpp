// Document and page set rules: checked by mode and target, the document's
// record filled, page breaks asked for; and the page styles of a run.
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/layout/page.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/text/text.hpp"
#include "morla_realize/realize.hpp"
#include "state.hpp"

namespace morla_realize {

namespace detail {

namespace fnd = lib::foundations;
using fnd::content::element_of;
using fnd::content::ElementRecord;
using fnd::styles::StyleEntry;
using lib::model::document::DocumentElem;

// Gives the element an entry is about: a property's own element, or the one a recipe's selector
// names, filters or not. A recipe with another kind of selector, or none, and an entry that is
// neither property nor recipe give null, which callers must allow for.
const ElementRecord* entry_element(const StyleEntry& entry) noexcept {
    if (const fnd::styles::Property* p = entry.property()) return p->elem;
    if (const fnd::styles::Recipe* r = entry.recipe()) {
        const fnd::selector::Selector* sel = fnd::selector::selector_of_value(r->selector);
        if (const auto* e = sel ? sel->get_if<fnd::selector::ElemSelector>() : nullptr) return e->elem;
    }
    return nullptr;
}

namespace {

// The detached fallback is not reached from the rule checks below, as they ask only for entries
// already known to be a property or a recipe.
morla_syntax::Span entry_span(const StyleEntry& e) noexcept {
    if (const fnd::styles::Property* p = e.property()) return p->span;
    if (const fnd::styles::Recipe* r = e.recipe()) return r->span;
    return morla_syntax::Span();
}

// Entries that realisation marked outside were checked where they were met.
bool marked_outside(const StyleEntry& e) noexcept {
    if (const fnd::styles::Property* p = e.property()) return p->from_outside;
    if (const fnd::styles::Recipe* r = e.recipe()) return r->from_outside;
    return false;
}

// A chain that sets no target counts as paged, so page rules ask for breaks by default.
fnd::target::Target target_of(const StyleChain& chain) {
    const auto* t =
        fnd::styles::style_chain_get<fnd::target::Target>(chain, element_of<fnd::content::TargetElem>(), 0);
    return t ? *t : fnd::target::Target::Paged;
}

SourceResult<bool> fail(morla_syntax::Span span, const char* message) {
    return morla_utils::err(lib::diag::error_at_span_list(span, morla_utils::CompactStr(message)));
}

}  // namespace

// Returns whether a page break is needed, or the error of the first offending entry in list order.
// For a document root `s.mode.info` must be set, as it is written through unchecked.
SourceResult<bool> document_and_page_rules(RealizeState& s, const Styles& local, const StyleChain& outer) {
    const RealizationKind kind = s.kind();
    const ElementRecord* const document = &element_of<DocumentElem>();
    const ElementRecord* const text = &element_of<lib::text::TextElem>();
    const ElementRecord* const page = &element_of<lib::layout::PageElem>();
    bool pagebreak = false;
    bool document_done = false;
    bool locale_done = false;
    for (const StyleEntry& entry : local.entries()) {
        const ElementRecord* elem = entry_element(entry);
        // Most entries name none of the three.
        if ((elem != document && elem != text && elem != page) || marked_outside(entry)) continue;
        if (elem == document) {
            if (kind != RealizationKind::DocumentRoot && kind != RealizationKind::BundleRoot)
                return fail(entry_span(entry), "document set rules are not allowed inside of containers");
            // The kind is tested before this, so the flag skips only repeated work: the first
            // document entry already handles the whole list.
            if (document_done) continue;
            document_done = true;
            if (kind == RealizationKind::DocumentRoot) {
                // The chain has no parent, so only values set in `local` can reach the record, not
                // inherited ones.
                lib::model::document::document_info_from_styles(*s.mode.info, StyleChain(local, nullptr));
                // Scans the full list, since later document entries are skipped above. With a
                // title entry followed by a format entry, the title starts the scan and the error
                // carries the format entry's span.
                for (const StyleEntry& e : local.entries()) {
                    if (e.is_property_of(document, lib::model::document::kDocumentFormatField))
                        return fail(entry_span(e),
                                    "setting the document format is only supported in the bundle target");
                }
            }
        } else if (elem == text) {
            // Unlike document and page rules, text rules are legal everywhere; outside a document
            // root they just leave the record alone.
            if (kind != RealizationKind::DocumentRoot || locale_done) continue;
            locale_done = true;
            lib::model::document::document_info_locale_from_styles(*s.mode.info, StyleChain(local, nullptr));
        } else {
            if (kind == RealizationKind::BundleRoot) continue;
            if (kind != RealizationKind::DocumentRoot)
                return fail(entry_span(entry), "page configuration is not allowed inside of containers");
            // The target comes from the surrounding chain, so a target set in `local` itself has
            // no say here.
            switch (target_of(outer)) {
                case fnd::target::Target::Paged:
                    pagebreak = true;
                    // `apply_show_rules` puts the old value back after realising an element's
                    // outcome, so a change made in there does not outlast it.
                    s.outside = true;
                    break;
                case fnd::target::Target::Html:
                    lib::engine::engine_push_warning(
                        s.engine, lib::diag::Diagnostic::warning(
                                      entry_span(entry), "page set rule was ignored during HTML export"));
                    break;
                case fnd::target::Target::Bundle:
                    break;
            }
        }
    }
    return pagebreak;
}

}  // namespace detail

// Picks the styles a page run takes from what its pieces share, in their flattened order; entries
// that are neither property nor recipe are dropped.
morla_library::foundations::styles::Styles page_styles_of_run(
    std::span<const StyledPiece> pieces, const morla_library::foundations::styles::StyleChain& initial) {
    using namespace detail;
    std::vector<fnd::styles::ContentWithChain> run;
    run.reserve(pieces.size());
    for (const StyledPiece& p : pieces) run.push_back({p.content, p.styles});
    const auto trunk = fnd::styles::common_style_trunk(run);
    // Without a common trunk both lists come from `initial`, so the prefix below covers all of
    // `base`.
    const fnd::styles::Styles base = fnd::styles::style_chain_flatten(trunk ? **trunk : initial);
    const fnd::styles::Styles init = fnd::styles::style_chain_flatten(initial);
    // `n` is the length of the common prefix, not a count of equal entries: for initial A, B, C
    // and base A, X, C it is 1, and the last C counts as new.
    std::size_t n = 0;
    while (n < base.size() && n < init.size() &&
           fnd::styles::style_entry_hash(base.entries()[n]) ==
               fnd::styles::style_entry_hash(init.entries()[n]))
        ++n;
    fnd::styles::Styles out;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const StyleEntry& e = base.entries()[i];
        if (const fnd::styles::Property* p = e.property()) {
            // Inherited properties need only the outside mark; those past the prefix must also
            // stem from a set rule. With `n` 2, an outside property at index 2 without that origin
            // is left out.
            if (p->from_outside && (i < n || p->from_set_rule)) out.entries_mut().push_back(e);
        } else if (const fnd::styles::Recipe* r = e.recipe()) {
            // Recipes need no prefix test, so one added within the run is kept as well if marked
            // outside.
            if (r->from_outside) out.entries_mut().push_back(e);
        }
    }
    return out;
}

}  // namespace morla_realize
