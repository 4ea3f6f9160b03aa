// The convergence analysis and the pieces every report shares.
#include "morla_library/introspection/convergence.hpp"

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/hash_table.hpp"

namespace morla_library::introspection::convergence {

using morla_utils::CompactStr;
using morla_utils::Hash128;
using morla_utils::Hasher;
namespace sel = foundations::selector;

// Warnings are gathered in a local sink first, because the leading warning states how many follow:
// three gathered warnings give a list of four. If no record objects, the list is empty and there
// is no leading warning either.
diag::DiagnosticList analyze_introspections(engine::Engine& engine,
                                            std::span<const Introspector* const> history,
                                            std::span<const morla_utils::Arc<diag::Introspection>> records) {
    MORLA_TIMING_SCOPE("analyze introspections");
    diag::Sink sink;
    for (const morla_utils::Arc<diag::Introspection>& record : records) {
        if (std::optional<diag::Diagnostic> warning = record->check(engine, history))
            diag::push_warning_once(sink, std::move(*warning));
    }
    diag::DiagnosticList details = diag::sink_into_warnings(std::move(sink));
    diag::DiagnosticList out;
    if (details.empty()) return out;
    out.push_back(not_converged_warning(details.size()));
    for (const diag::Diagnostic& d : details) out.push_back(d);
    return out;
}

namespace {

// What a counter record asks: its kind, counter and place.
struct CounterQuestion {
    // The identity of the record type, so that an "at" question and a "final" question about the
    // same counter and place stay different.
    Hash128 kind;
    // Borrowed from the record, so a question must not be kept longer than the record it came
    // from.
    const counter::CounterKey* key;
    Location location;
    friend bool operator==(const CounterQuestion& a, const CounterQuestion& b) {
        // The cheap comparisons run first, and the keys are compared in depth only if they are
        // different objects.
        return a.kind == b.kind && a.location == b.location && (a.key == b.key || *a.key == *b.key);
    }
};

template <class K>
CounterQuestion counter_question_as(const diag::Introspection& record) {
    // The cast is unchecked: the caller must already have matched the record's type id with K.
    const K& r = static_cast<const K&>(record);
    return CounterQuestion{K::kind_id(), &r.key(), r.location};
}

// The question of a counter record, or none for the other kinds.
std::optional<CounterQuestion> counter_question(const diag::Introspection& record) {
    // The statics are computed on the first call only, as this function runs for every record.
    static const Hash128 at = counter::CounterAtIntrospection::kind_id();
    static const Hash128 both = counter::CounterBothIntrospection::kind_id();
    static const Hash128 final = counter::CounterFinalIntrospection::kind_id();
    const Hash128 kind = record.type_id();
    if (kind == at) return counter_question_as<counter::CounterAtIntrospection>(record);
    if (kind == both) return counter_question_as<counter::CounterBothIntrospection>(record);
    if (kind == final) return counter_question_as<counter::CounterFinalIntrospection>(record);
    return std::nullopt;
}

}  // namespace

// Treats the two introspectors as a history of two runs and asks each record whether its answer
// differs between them. The first warning ends the search with false; no records at all means
// settled.
bool records_settle(engine::Engine& engine, std::span<const morla_utils::Arc<diag::Introspection>> records,
                    const Introspector& read, const Introspector& next) {
    const Introspector* const pair[2] = {&read, &next};
    // Not used again by name, so what matters is its lifetime, which has to span the whole loop.
    const counter::CounterCheckRound round;
    // By place, the first counter record there that answered alike (the
    // records stay alive meanwhile). A place mostly has one question; a
    // second one there is asked each time.
    morla_utils::HashTable<const diag::Introspection*> settled;
    for (const morla_utils::Arc<diag::Introspection>& record : records) {
        const std::optional<CounterQuestion> question = counter_question(*record);
        // Records of other kinds get a zero hash that is never looked up or stored, since both
        // uses below require a question.
        const Hash128 place = question ? question->location.hash() : Hash128{};
        const diag::Introspection* const* seen = question ? settled.find(place) : nullptr;
        // The table is keyed by place alone, so the full question must be compared before a record
        // may be skipped.
        if (seen && counter_question(**seen) == question) continue;
        if (record->check(engine, pair)) return false;
        // Stored only after the check has passed, and only the first question of a place. If one
        // place asks A, B, A, then A is checked and stored, B is checked but not stored, and the
        // second A is skipped.
        if (question && !seen) settled.try_emplace(place, record.get());
    }
    return true;
}

// With no details the first hint is dropped; one detail reads "see 1 additional warning" and two
// read "see 2 additional warnings".
diag::Diagnostic not_converged_warning(std::size_t details) {
    diag::Diagnostic d = diag::Diagnostic::warning(morla_syntax::Span(), CompactStr(kNotConverged));
    if (details > 0) {
        diag::diagnostic_push_hint(d, diag::concat({"see ", std::to_string(details), " additional warning",
                                                    details == 1 ? "" : "s", " for more details"}));
    }
    diag::diagnostic_push_hint(d, diag::concat({"see ", kConvergenceHelp, " for help"}));
    return d;
}

// Shares the routines, world and route of the given engine but replaces the introspector and sink.
// Questions asked through the result are answered by the given introspector, and its warnings land
// in scratch, not in the sink of the original engine.
engine::Engine check_engine(const engine::Engine& like, const Introspector& introspector,
                            diag::Sink& scratch) {
    engine::Engine run;
    run.routines = like.routines;
    run.world = like.world;
    run.route = like.route;
    run.introspector = engine::TrackedIntrospector(introspector);
    run.sink = engine::TrackedSink(scratch);
    return run;
}

// The counts written before the diagnostics and before the hints keep neighbouring texts from
// being regrouped into the same input. Of each hint only its text counts.
void hash_diagnostics(Hasher& h, const diag::DiagnosticList& errors) {
    h.write_usize(errors.size());
    for (const diag::Diagnostic& d : errors) {
        h.write_u64(d.span.span.raw());
        h.write_u64(d.span.companion);
        h.write_str(d.message.view());
        h.write_usize(d.hints.size());
        for (const diag::Hint& hint : d.hints) h.write_str(hint.text.view());
    }
}

// The leading flag separates a value from a failure. A failure counts as an answer too, so a query
// that keeps failing with the same errors is stable.
Hash128 value_answer_hash(const diag::SourceResult<foundations::Value>& answer) {
    Hasher h;
    h.write_bool(answer.is_ok());
    if (answer.is_ok()) {
        foundations::value_hash(answer.value(), h);
    } else {
        hash_diagnostics(h, answer.error());
    }
    return h.finish128();
}

// Only the last two answers are compared, so earlier changes don't matter: A, B, B is unchanged,
// while A, A, B is not. Fewer than two answers count as unchanged.
bool values_unchanged(std::span<const diag::SourceResult<foundations::Value>> answers) {
    const std::size_t n = answers.size();
    return n < 2 || value_answer_hash(answers[n - 2]) == value_answer_hash(answers[n - 1]);
}

bool lists_unchanged(std::span<const introspector::ContentList> answers) {
    const std::size_t n = answers.size();
    return n < 2 || answers[n - 2].hash128() == answers[n - 1].hash128();
}

// Three runs are labelled "run 1", "run 2" and "final"; a lone run is "final".
std::string run_label(std::size_t i, std::size_t n) {
    return i + 1 == n ? std::string("final") : "run " + std::to_string(i + 1);
}

std::string observed_hint(std::string_view noun, std::span<const std::string> texts) {
    std::string out = "the following ";
    out += noun;
    out += " were observed:";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += "\n- ";
        out += run_label(i, texts.size());
        out += ": ";
        out += texts[i];
    }
    return out;
}

// If no element is found the name stays empty, and a detached span leaves created unset, which
// makes located_report skip its hint about the origin.
ReportedElement reported_element(const Introspector& last, Location location) {
    ReportedElement out;
    // Asked directly: the report's own question is not a read of the document.
    if (std::optional<foundations::content::Content> elem =
            last.query_first(sel::Selector::location(location))) {
        out.name = std::string(elem->elem().name);
        if (!elem->span().is_detached()) out.created = elem->span();
    }
    return out;
}

diag::Diagnostic located_report(Span span, std::string_view message, const ReportedElement& elem,
                                std::string_view noun, std::span<const std::string> texts) {
    diag::Diagnostic d = diag::Diagnostic::warning(span, CompactStr(message));
    if (elem.created)
        diag::diagnostic_push_spanned_hint(d, *elem.created, diag::concat({elem.name, " was created here"}));
    diag::diagnostic_push_hint(d, CompactStr(observed_hint(noun, texts)));
    return d;
}

// With the noun "elements", an element selector for heading gives "heading elements", or "matching
// heading elements" if it has filters. Other selectors put the noun first and quote the label or
// the selector after it.
std::string query_subject(const sel::Selector& selector, std::string_view noun) {
    std::string out;
    if (const auto* e = selector.get_if<sel::ElemSelector>()) {
        if (e->has_filters) out += "matching ";
        out += e->elem->name;
        out += ' ';
        out += noun;
        return out;
    }
    out += noun;
    if (const auto* l = selector.get_if<sel::LabelSelector>()) {
        out += " labelled `";
        out += foundations::repr::label_repr(l->label);
    } else {
        out += " matching `";
        out += sel::selector_repr(selector).view();
    }
    // Closes the quote opened in either branch above; the element form has already returned.
    out += '`';
    return out;
}

}  // namespace morla_library::introspection::convergence
