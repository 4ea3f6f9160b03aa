// The convergence analysis and the pieces every report shares.
#include "morla_library/introspection/convergence.hpp"

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_timing/timing.hpp"

namespace morla_library::introspection::convergence {

using morla_utils::CompactStr;
using morla_utils::Hash128;
using morla_utils::Hasher;
namespace sel = foundations::selector;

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

diag::Diagnostic not_converged_warning(std::size_t details) {
    diag::Diagnostic d = diag::Diagnostic::warning(morla_syntax::Span(), CompactStr(kNotConverged));
    if (details > 0) {
        diag::diagnostic_push_hint(d, diag::concat({"see ", std::to_string(details), " additional warning",
                                                    details == 1 ? "" : "s", " for more details"}));
    }
    diag::diagnostic_push_hint(d, diag::concat({"see ", kConvergenceHelp, " for help"}));
    return d;
}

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

bool values_unchanged(std::span<const diag::SourceResult<foundations::Value>> answers) {
    const std::size_t n = answers.size();
    return n < 2 || value_answer_hash(answers[n - 2]) == value_answer_hash(answers[n - 1]);
}

bool lists_unchanged(std::span<const introspector::ContentList> answers) {
    const std::size_t n = answers.size();
    return n < 2 || answers[n - 2].hash128() == answers[n - 1].hash128();
}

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
    out += '`';
    return out;
}

}  // namespace morla_library::introspection::convergence
