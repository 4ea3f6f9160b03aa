// Works generation: assignment of citations to bibliographies, one
// processor run per bibliography, and the conversion of its output.
#include "model/bibliography/works.hpp"

#include <map>
#include <string>
#include <utility>

#include "introspection/memo_engine.hpp"
#include "model/bibliography/display_content.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/link.hpp"
#include "platform_csl/processor.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::model::bibliography {

namespace csl = platform_csl;
namespace fnd = foundations;
using diag::Diagnostic;
using diag::DiagnosticList;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// A run of citations in one group that share a bibliography; it becomes one citation request and
// one rendered citation. Its pointers lead into the elements given to works_generate, so it must
// not outlive that call. It holds at least one citation.
struct Subgroup {
    const WorksGroup* group = nullptr;
    CslStyle style;
    std::vector<const WorksCitation*> citations;
};

// Indices instead of a pointer, because later groups append to the same subgroup vector and may
// move its elements.
struct Address {
    std::size_t bibliography = 0;
    std::size_t subgroup = 0;
};

// What to show for one group, in reading order: subgroups to render and plain content kept between
// them. A single error replaces the whole group's output.
struct GroupPlan {
    const WorksGroup* group = nullptr;
    std::vector<std::variant<Address, Content>> pieces;
    DiagnosticList errors;
};

// What one bibliography's processor run gave back.
struct BibliographyRun {
    // Rendered citations are found by position: the k-th subgroup here belongs to the k-th
    // rendered citation.
    std::vector<Subgroup> subgroups;
    // After the processor loop exactly one of these two is set, so code that reads `rendered` has
    // to rule out `failure` first.
    std::optional<csl::Rendered> rendered;
    std::optional<CompactStr> failure;
};

std::string key_text(fnd::Label key) { return std::string(morla_utils::pico::pico_resolve(key).view()); }

Diagnostic error_at(Span span, std::string_view message) {
    return Diagnostic::error(span, CompactStr(message));
}

// Builds the processor's item for a citation. The entry must exist, which holds because a
// bibliography is assigned only after it was asked for the key.
csl::CitationItem item_of(const WorksCitation& c, const Bibliography& bib) {
    const csl::Entry* entry = bib.get(c.key);
    if (entry == nullptr) morla_utils::panic("an assigned citation lacks its entry");
    std::optional<csl::CustomLocator> locator;
    // The processor gets a number for the supplement, half of its hash, so equal supplements give
    // equal locators. The content itself is supplied when the output is converted.
    if (c.supplement) locator = csl::CustomLocator{fnd::content::content_field_hash(*c.supplement).lo};
    // Without a form the item is marked hidden, the same way works_generate marks entries pulled
    // in by `full`.
    if (!c.form) return csl::CitationItem(entry, locator, true, csl::Purpose::none);
    switch (*c.form) {
        case cite::CiteForm::Normal:
            return csl::CitationItem(entry, locator);
        case cite::CiteForm::Prose:
            return csl::CitationItem(entry, locator, false, csl::Purpose::prose);
        case cite::CiteForm::Full:
            return csl::CitationItem(entry, locator, false, csl::Purpose::full);
        case cite::CiteForm::Author:
            return csl::CitationItem(entry, locator, false, csl::Purpose::author_only);
        case cite::CiteForm::Year:
            return csl::CitationItem(entry, locator, false, csl::Purpose::year_only);
    }
    return csl::CitationItem(entry, locator);
}

// Whether the subgroup moves into a footnote: the style must be of the note class, and no citation
// may ask for a form other than normal. Normal plus hidden qualifies; normal plus prose keeps the
// whole subgroup in the running text.
bool shows_in_note(const Subgroup& s) {
    if (s.style.style().info.style_class != csl::StyleClass::note) return false;
    for (const WorksCitation* c : s.citations) {
        if (c->form && *c->form != cite::CiteForm::Normal) return false;
    }
    return true;
}

bool all_hidden(const Subgroup& s) {
    for (const WorksCitation* c : s.citations) {
        if (c->form) return false;
    }
    return true;
}

// The first span attached to source, used for errors about the subgroup as a whole; a detached one
// if there is none.
Span context_span(const Subgroup& s) {
    for (const WorksCitation* c : s.citations) {
        if (!c->span.is_detached()) return c->span;
    }
    return Span();
}

}  // namespace

// Computes the content of citation groups and reference lists together, keyed by location hash.
// Elements must be in document order, because untargeted citations pick a bibliography by
// position. The steps build on each other: assignment fills the subgroups, the processor runs need
// those, the links need the runs' items, and the content needs the links. Problems are stored as
// the result of the affected element, so the others still come out.
morla_utils::Arc<Works> works_generate(engine::Engine& engine, const std::vector<WorksElement>& elements) {
    std::vector<const WorksBibliography*> bibs;
    for (const WorksElement& e : elements) {
        if (const auto* b = std::get_if<WorksBibliography>(&e)) bibs.push_back(b);
    }

    // Targets: the first bibliography whose selector matches keeps the element.
    std::unordered_map<morla_utils::Hash128, std::size_t> targets;
    for (std::size_t i = 0; i < bibs.size(); ++i) {
        if (!bibs[i]->target) continue;
        const auto found = introspection::ask(engine.introspector).query(*bibs[i]->target);
        for (const Content& c : found) {
            if (auto loc = c.location()) targets.try_emplace(loc->hash(), i);
        }
    }

    // Assignment and subgroups.
    std::vector<BibliographyRun> runs(bibs.size());
    std::vector<GroupPlan> plans;
    // Number of bibliographies before the current group, and so also the index of the next one
    // after it.
    std::size_t passed = 0;
    for (const WorksElement& e : elements) {
        if (std::holds_alternative<WorksBibliography>(e)) {
            ++passed;
            continue;
        }
        const WorksGroup& group = std::get<WorksGroup>(e);
        GroupPlan plan;
        plan.group = &group;
        // Set and cleared together with `open`. While it is set, `last_assigned` is set too, which
        // the dereference below relies on.
        std::optional<std::size_t> open_bib;
        std::optional<Subgroup> open;
        std::optional<std::size_t> last_assigned;  // child index
        // Hands the open subgroup to its bibliography and records where it landed; the index is
        // read after the push. It does nothing when no subgroup is open, so the final call also
        // suits a group without assigned citations.
        const auto close = [&] {
            if (!open_bib) return;
            runs[*open_bib].subgroups.push_back(std::move(*open));
            open.reset();
            plan.pieces.emplace_back(Address{*open_bib, runs[*open_bib].subgroups.size() - 1});
            open_bib.reset();
        };
        for (std::size_t ci = 0; ci < group.children.size(); ++ci) {
            const auto* c = std::get_if<WorksCitation>(&group.children[ci]);
            // Other content is passed over here and picked up later only if it stands between two
            // subgroups. Content inside one subgroup, before the first or after the last, does not
            // reach the output.
            if (c == nullptr) continue;
            std::optional<std::size_t> assigned;
            // A target match is binding: if that bibliography lacks the key, the citation is an
            // error and no other bibliography is tried.
            if (auto t = targets.find(c->location.hash()); t != targets.end()) {
                if (bibs[t->second]->bibliography->contains(c->key)) {
                    assigned = t->second;
                } else {
                    Diagnostic d = error_at(c->span, diag::concat({"key `", key_text(c->key),
                                                                   "` does not exist in the bibliography"}));
                    diag::diagnostic_push_spanned_hint(d, bibs[t->second]->span,
                                                       "the citation was assigned to this bibliography");
                    plan.errors.push_back(std::move(d));
                    continue;
                }
            }
            const auto takes = [&](std::size_t i) {
                return !bibs[i]->target && bibs[i]->bibliography->contains(c->key);
            };
            // Searches forward from the group first, then backwards from the nearest. With
            // untargeted bibliographies A, B, C and a group after A, `passed` is 1 and the order
            // is B, C, A.
            for (std::size_t i = passed; !assigned && i < bibs.size(); ++i) {
                if (takes(i)) assigned = i;
            }
            for (std::size_t i = passed; !assigned && i > 0; --i) {
                if (takes(i - 1)) assigned = i - 1;
            }
            if (!assigned) {
                if (bibs.empty()) {
                    plan.errors.push_back(error_at(c->span, "the document does not contain a bibliography"));
                    continue;
                }
                // An untargeted bibliography with the key would have taken the citation already,
                // so a holder found here must have a target, and that target did not match.
                const WorksBibliography* holder = nullptr;
                for (const WorksBibliography* b : bibs) {
                    if (b->bibliography->contains(c->key)) {
                        holder = b;
                        break;
                    }
                }
                if (holder != nullptr) {
                    Diagnostic d = error_at(c->span, "citation is not covered by any bibliography");
                    diag::diagnostic_push_spanned_hint(
                        d, holder->span,
                        diag::concat({"a bibliography containing the key `", key_text(c->key),
                                      "` exists, but its `target` excludes this citation"}));
                    plan.errors.push_back(std::move(d));
                } else {
                    plan.errors.push_back(error_at(
                        c->span, diag::concat({"citation key `", key_text(c->key), "` is not present in ",
                                               bibs.size() == 1 ? "the" : "any", " bibliography"})));
                }
                continue;
            }
            // A change of bibliography splits the group. For a (from A), a space, b (from A),
            // "and", c (from B), the pieces are the subgroup {a, b}, then "and", then {c}. The
            // space is left out, as a and b are rendered as one citation.
            if (open_bib && *open_bib != *assigned) {
                close();
                for (std::size_t k = *last_assigned + 1; k < ci; ++k) {
                    if (const auto* kept = std::get_if<Content>(&group.children[k]))
                        plan.pieces.emplace_back(*kept);
                }
            }
            // Without a style of its own, the first citation falls back to the bibliography's.
            // Styles on later citations of the same subgroup are not consulted.
            if (!open_bib) {
                open_bib = assigned;
                // The first citation decides the style.
                open = Subgroup{&group, c->style ? *c->style : bibs[*assigned]->style.derived, {}};
            }
            open->citations.push_back(c);
            last_assigned = ci;
        }
        close();
        plans.push_back(std::move(plan));
    }

    // One processor run per bibliography.
    std::map<std::string, std::uint32_t> named_counters;
    // Bibliographies in the automatic group share this count, those in a named group share one per
    // name, and those in no group start from 0.
    std::uint32_t auto_counter = 0;
    const csl::LocaleFiles& locales = csl::builtin_locales();
    for (std::size_t i = 0; i < bibs.size(); ++i) {
        const WorksBibliography& b = *bibs[i];
        BibliographyRun& run = runs[i];
        std::uint32_t* counter = nullptr;
        if (b.group == WorksBibliography::Group::Auto) counter = &auto_counter;
        if (b.group == WorksBibliography::Group::Named) counter = &named_counters[b.group_name];
        csl::Driver driver(counter ? *counter : 0);
        // Subgroups go in first and in order, which keeps their positions equal to those of the
        // rendered citations; the extra requests for `full` come after and shift nothing.
        for (const Subgroup& s : run.subgroups) {
            csl::CitationRequest request;
            request.items.reserve(s.citations.size());
            for (const WorksCitation* c : s.citations) request.items.push_back(item_of(*c, *b.bibliography));
            request.style = &s.style.style();
            request.locale = s.citations.front()->locale;
            request.locale_files = &locales;
            driver.citation(std::move(request));
        }
        // One hidden citation per entry puts uncited works before the processor as well.
        if (b.full) {
            for (const auto& [key, entry] : b.bibliography->entries()) {
                csl::CitationRequest request;
                request.items.push_back(csl::CitationItem(&entry, std::nullopt, true));
                request.style = &b.style.derived.style();
                request.locale = b.locale;
                request.locale_files = &locales;
                driver.citation(std::move(request));
            }
        }
        auto rendered = driver.finish(csl::BibliographyRequest{&b.style.derived.style(), b.locale, &locales});
        if (rendered.is_err()) {
            run.failure = CompactStr(rendered.error());
            continue;
        }
        run.rendered = std::move(rendered).value();
        // The shared count advances only if a number is displayed, in the list or in a citation; a
        // list without numbers uses none up. With the counter at 3 and four numbered items, the
        // next bibliography of the group starts at 7.
        if (counter != nullptr && run.rendered->bibliography) {
            bool numbered = false;
            for (const csl::RenderedItem& item : run.rendered->bibliography->items) {
                if (csl::display_has_citation_number(item.body) ||
                    (item.first_field && csl::display_has_citation_number({*item.first_field}))) {
                    numbered = true;
                    break;
                }
            }
            // Looks at the citations only when the list showed no number, and stops at the
            // subgroup count to leave out the hidden requests added for `full`.
            for (std::size_t k = 0; !numbered && k < run.subgroups.size(); ++k) {
                numbered = csl::display_has_citation_number(run.rendered->citations[k]);
            }
            if (numbered) *counter += static_cast<std::uint32_t>(run.rendered->bibliography->items.size());
        }
    }

    // Links between citations and references.
    std::map<std::pair<std::size_t, std::string>, Location> link_map;
    for (std::size_t i = 0; i < bibs.size(); ++i) {
        if (!runs[i].rendered || !runs[i].rendered->bibliography) continue;
        const auto& items = runs[i].rendered->bibliography->items;
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The bibliography's index is part of the key because two bibliographies may hold the
            // same entry key. The variant k + 1 has to match the one given to the reference below,
            // or links would miss it.
            link_map.try_emplace({i, items[k].key},
                                 introspection::locator::location_variant(bibs[i]->location, k + 1));
        }
    }

    auto works = morla_utils::make_arc<Works>();
    Works& out = *works;

    // Reference lists.
    for (std::size_t i = 0; i < bibs.size(); ++i) {
        const WorksBibliography& b = *bibs[i];
        const BibliographyRun& run = runs[i];
        const auto fail = [&](std::string_view message) {
            out.references.insert_or_assign(
                b.location.hash(),
                diag::SourceResult<ReferenceList>(err(DiagnosticList{error_at(b.span, message)})));
        };
        if (run.failure) {
            fail(run.failure->view());
            continue;
        }
        // A run can lack a reference list and still have rendered citations, so only the list
        // becomes an error; those citations then get no links.
        if (!run.rendered->bibliography) {
            fail(csl_not_for_bibliographies(b.style.source).view());
            continue;
        }
        // Maps an entry to the first group that cites it: subgroups were appended in document
        // order, and try_emplace keeps the earliest.
        std::unordered_map<std::string, Location> first_citation;
        for (const Subgroup& s : run.subgroups) {
            for (const WorksCitation* c : s.citations)
                first_citation.try_emplace(key_text(c->key), s.group->location);
        }
        const CslConvertContext ctx{engine, b.span, {}, {}};
        ReferenceList list;
        list.hanging_indent = run.rendered->bibliography->hanging_indent;
        std::optional<CompactStr> failure;
        const auto& items = run.rendered->bibliography->items;
        for (std::size_t k = 0; k < items.size() && !failure; ++k) {
            std::optional<Content> prefix;
            if (items[k].first_field) {
                auto first = csl_node_to_content(ctx, *items[k].first_field, nullptr, false);
                if (first.is_err()) {
                    failure = first.error();
                    break;
                }
                prefix = std::move(first).value();
            }
            auto body = csl_node_children_to_content(ctx, items[k].body, &prefix, false);
            if (body.is_err()) {
                failure = body.error();
                break;
            }
            // Links the prefix back to the citing group. Entries listed only because of `full`
            // have no such group and keep a plain prefix.
            if (prefix) {
                if (auto cited = first_citation.find(items[k].key); cited != first_citation.end()) {
                    // Read before the call, since that call moves the prefix away and the order of
                    // its arguments is not fixed.
                    auto alt = fnd::content::content_plain_text(*prefix);
                    prefix = link::direct_link_new(cited->second, std::move(*prefix),
                                                   fnd::Str(std::move(alt)), {});
                }
            }
            list.items.push_back(
                BibliographyReference{introspection::locator::location_variant(b.location, k + 1),
                                      std::move(body).value(), std::move(prefix)});
        }
        if (failure) {
            fail(failure->view());
            continue;
        }
        out.references.insert_or_assign(b.location.hash(),
                                        diag::SourceResult<ReferenceList>(std::move(list)));
    }

    // Group content.
    for (GroupPlan& plan : plans) {
        const auto key = plan.group->location.hash();
        // The diagnostics gathered for the group are reported together, and none of its valid
        // citations is shown.
        if (!plan.errors.empty()) {
            out.citations.insert_or_assign(key, diag::SourceResult<Content>(err(std::move(plan.errors))));
            continue;
        }
        morla_utils::CowVec<Content> parts;
        std::optional<DiagnosticList> failed;
        for (auto& piece : plan.pieces) {
            if (auto* kept = std::get_if<Content>(&piece)) {
                parts.push_back(*kept);
                continue;
            }
            const Address a = std::get<Address>(piece);
            const BibliographyRun& run = runs[a.bibliography];
            const Subgroup& s = run.subgroups[a.subgroup];
            const Span span = context_span(s);
            // Comes before the failure test, so a fully hidden subgroup stays empty even if its
            // bibliography's run failed.
            if (all_hidden(s)) {
                parts.push_back(Content::empty());
                continue;
            }
            if (run.failure) {
                failed = DiagnosticList{error_at(span, run.failure->view())};
                break;
            }
            // Both lists run parallel to the subgroup's citations, which is also the order of the
            // request's items; a missing supplement or link still takes its place as an empty
            // entry.
            std::vector<std::optional<Content>> supplements;
            std::vector<std::optional<Location>> links;
            for (const WorksCitation* c : s.citations) {
                supplements.push_back(c->supplement);
                auto link = link_map.find({a.bibliography, key_text(c->key)});
                links.push_back(link == link_map.end() ? std::nullopt
                                                       : std::optional<Location>(link->second));
            }
            const CslConvertContext ctx{engine, span, supplements, links};
            auto content =
                csl_node_children_to_content(ctx, run.rendered->citations[a.subgroup], nullptr, true);
            if (content.is_err()) {
                failed = DiagnosticList{error_at(span, content.error().view())};
                break;
            }
            Content shown = std::move(content).value();
            if (shows_in_note(s)) {
                footnote::FootnoteElem note;
                note.body = std::move(shown);
                shown = fnd::content::content_new(std::move(note));
            }
            parts.push_back(std::move(shown));
        }
        if (failed) {
            out.citations.insert_or_assign(key, diag::SourceResult<Content>(err(std::move(*failed))));
        } else {
            out.citations.insert_or_assign(
                key, diag::SourceResult<Content>(fnd::content::content_sequence(std::move(parts))));
        }
    }
    return works;
}

namespace {

// The stored entry, or the error of an element that kept moving.
template <class T>
diag::SourceResult<T> stored_entry(
    const std::unordered_map<morla_utils::Hash128, diag::SourceResult<T>>& table, Location location,
    Span span, std::string_view what) {
    // A hit may itself hold an error stored by works_generate. A miss means the element was not
    // among those the works were built from.
    auto found = table.find(location.hash());
    if (found != table.end()) return found->second;
    Diagnostic d = error_at(span, diag::concat({what, " could not be located"}));
    diag::diagnostic_push_hint(d, diag::concat({"this ", what, " is not stably present in the document"}));
    diag::diagnostic_push_hint(d, "this can be caused by measurement or introspection");
    return err(DiagnosticList{std::move(d)});
}

}  // namespace

diag::SourceResult<ReferenceList> locate_bibliography(const Works& works, Location location, Span span) {
    return stored_entry(works.references, location, span, "bibliography");
}

diag::SourceResult<Content> bibliography_locate_check(const Works& works, Location location, Span span) {
    return stored_entry(works.citations, location, span, "citation");
}

}  // namespace morla_library::model::bibliography

// ---- the request of the show rules ----------------------------------------------------

namespace morla_library::model::bibliography {

namespace {

using introspection::introspector::Introspector;

// For example, `de` and `AT` give `de-AT`; without a region the language stands alone.
std::string locale_code(const text::lang::Lang& lang, const std::optional<text::lang::Region>& region) {
    std::string code(lang.as_str());
    if (region) {
        code += '-';
        code += region->as_str();
    }
    return code;
}

WorksCitation citation_of(const Content& c) {
    const auto& e = c.as<cite::CiteElem>();
    WorksCitation out;
    out.key = e.key;
    if (e.supplement) out.supplement = *e.supplement;
    // An unset form means normal, while a form set to none stays empty and makes the citation
    // hidden.
    out.form = e.form ? *e.form : std::optional<cite::CiteForm>(cite::CiteForm::Normal);
    if (e.style && !e.style->is_auto()) out.style = e.style->get().derived;
    out.locale = locale_code(e.lang.value_or(text::lang::Lang::english()),
                             e.region ? *e.region : std::optional<text::lang::Region>());
    if (auto l = c.location()) out.location = *l;
    out.span = c.span();
    return out;
}

WorksBibliography bibliography_of_content(const Content& c) {
    const auto& e = c.as<BibliographyElem>();
    WorksBibliography out{c.location().value_or(Location()), c.span(), e.sources.derived,
                          e.style ? *e.style : default_csl_style()};
    if (e.target && !e.target->is_auto()) out.target = e.target->get();
    // Three cases: unset or automatic leaves the initial value, none gives the bibliography a
    // count of its own, and a name shares the count with others of that name.
    if (e.group) {
        if (!*e.group) {
            out.group = WorksBibliography::Group::None;
        } else if (!(*e.group)->is_auto()) {
            out.group = WorksBibliography::Group::Named;
            out.group_name = std::string((*e.group)->get().view());
        }
    }
    out.full = e.full.value_or(false);
    out.locale = locale_code(e.lang.value_or(text::lang::Lang::english()),
                             e.region ? *e.region : std::optional<text::lang::Region>());
    return out;
}

// Children that are not citations are kept as content, so works_generate can restore what stands
// between two subgroups.
WorksGroup group_of(const Content& c) {
    WorksGroup out;
    if (auto l = c.location()) out.location = *l;
    out.span = c.span();
    for (const Content& child : c.as<cite::CiteGroup>().children) {
        if (child.is<cite::CiteElem>()) {
            out.children.emplace_back(citation_of(child));
        } else {
            out.children.emplace_back(child);
        }
    }
    return out;
}

// Asks for both kinds in one query, so that they arrive in one sequence; the positional assignment
// needs them interleaved. The convergence check reuses it and so observes the same elements.
const fnd::selector::Selector& works_selector() {
    static const fnd::selector::Selector selector = [] {
        morla_utils::CowVec<fnd::selector::Selector> members;
        members.push_back(fnd::selector::Selector::elem(fnd::content::element_of<BibliographyElem>()));
        members.push_back(fnd::selector::Selector::elem(fnd::content::element_of<cite::CiteGroup>()));
        return fnd::selector::Selector::or_of(std::move(members)).value();
    }();
    return selector;
}

std::vector<WorksElement> works_elements(const introspection::introspector::ContentList& found) {
    std::vector<WorksElement> out;
    out.reserve(found.size());
    for (const Content& c : found) {
        if (c.is<cite::CiteGroup>()) {
            out.emplace_back(group_of(c));
        } else if (c.is<BibliographyElem>()) {
            out.emplace_back(bibliography_of_content(c));
        }
    }
    return out;
}

// Re-asks the query of the works of each pass: citations and bibliographies
// that kept moving explain an unsettled document.
class BibliographyIntrospection final : public diag::Introspection {
public:
    explicit BibliographyIntrospection(Span span) noexcept : span(span) {}
    // Within this kind the span alone tells two records apart; `equals` and `hash` must go on
    // using the same data.
    const Span span;

    static morla_utils::Hash128 kind_id() {
        static const morla_utils::Hash128 id =
            introspection::introspection::introspection_type_id("BibliographyIntrospection");
        return id;
    }
    void debug(std::string& out) const override {
        out += "BibliographyIntrospection { span: ";
        introspection::introspection::append_span(out, span);
        out += " }";
    }
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    std::optional<Diagnostic> check(engine::Engine&,
                                    std::span<const Introspector* const> history) const override {
        std::vector<introspection::introspector::ContentList> answers;
        answers.reserve(history.size());
        for (const Introspector* i : history) answers.push_back(i->query(works_selector()));
        if (introspection::convergence::lists_unchanged(answers)) return std::nullopt;
        return Diagnostic::warning(span, "citations and bibliographies did not stabilize");
    }
    bool equals(const diag::Introspection& other) const override {
        const auto* o = introspection::introspection::same_kind<BibliographyIntrospection>(other);
        return o != nullptr && o->span.raw() == span.raw();
    }
    morla_utils::Hash128 hash() const override {
        morla_utils::Hasher h;
        h.write_hash(kind_id());
        h.write_u64(span.raw());
        return h.finish128();
    }
};

}  // namespace

// Gives the works for the elements now found, memoised by a hash of those elements. The query and
// its record stay outside the memoised part, so they take place on a cache hit too.
diag::SourceResult<morla_utils::Arc<Works>> bibliography_works_cached(engine::Engine& engine, Span span) {
    const introspection::introspector::ContentList found =
        introspection::ask(engine.introspector).query(works_selector());
    engine.sink->push_introspection(morla_utils::make_arc<BibliographyIntrospection>(span));
    morla_utils::Hasher h;
    // Whole elements: their locations key the works.
    for (const Content& c : found) fnd::content::content_hash(c, h);
    static platform_memo::Memo<morla_utils::Arc<Works>>& memo =
        *new platform_memo::Memo<morla_utils::Arc<Works>>("bibliography works");
    // The converted elements live in a temporary that lasts until works_generate returns. That is
    // enough, as the pointers into it stay within that call.
    return introspection::detail::memo_with_engine(memo, h.finish128(), engine, [&](engine::Engine& inner) {
        return works_generate(inner, works_elements(found));
    });
}

// Gives the content of a shown group: it fetches the shared works and picks the entry by the
// group's location, which must therefore be set.
diag::SourceResult<Content> cite_group_rendered_citation(const Content& group, engine::Engine& engine) {
    const auto location = group.location();
    if (!location) morla_utils::panic("a shown citation group has no location");
    MORLA_TRY_ASSIGN(morla_utils::Arc<Works> works, bibliography_works_cached(engine, group.span()));
    return bibliography_locate_check(*works, *location, group.span());
}

}  // namespace morla_library::model::bibliography
