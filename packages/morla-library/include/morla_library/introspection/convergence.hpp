#pragma once
// Convergence analysis: after a fifth layout pass that did not settle, every
// read the pass recorded is asked again of the six introspectors of the
// compilation (what passes 1 to 5 read, then what a sixth would read), and
// each read whose last two answers differ explains itself in a warning,
// headed by one warning about the whole document.
//
// Also the pieces the reports share: the settled tests, the list of observed
// answers, the element a report is about, and the words for a query's
// subject.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::selector {
class Selector;
}

namespace morla_library::introspection::convergence {

using introspector::Introspector;
using location::Location;
using morla_syntax::Span;

// The address of the documentation site; help pages lie below it.
inline constexpr std::string_view kDocsAddress = "https://dorvex.app/docs";
inline constexpr std::string_view kConvergenceHelp = "https://dorvex.app/docs/help/convergence";
inline constexpr std::string_view kStateConvergenceHelp = "https://dorvex.app/docs/help/state-convergence";

inline constexpr std::string_view kNotConverged = "document did not converge within five attempts";

// The warnings about the reads of the fifth pass that did not settle, headed
// by "document did not converge within five attempts"; empty when every
// read settled. Never fails: errors of the re-asked reads are answers.
diag::DiagnosticList analyze_introspections(engine::Engine& engine,
                                            std::span<const Introspector* const> history,
                                            std::span<const morla_utils::Arc<diag::Introspection>> records);

// Whether every record of a pass answers alike of the introspector the pass
// read (`read`) and of the one it made (`next`): the test a pass settles by,
// after its tracked reads. A counter read is asked once for its kind,
// counter and place: a heading and its outline entry read the same there,
// and a read's span decides no answer.
bool records_settle(engine::Engine& engine, std::span<const morla_utils::Arc<diag::Introspection>> records,
                    const Introspector& read, const Introspector& next);

// The head warning. With `details` > 0 it points to that many further
// warnings; with none it only points to the help page (a document can stay
// unsettled without any read to blame).
diag::Diagnostic not_converged_warning(std::size_t details);

// The engine a check recomputes one answer with: the routines, world and
// route of `like`, the introspector asked, and a scratch sink whose output
// is dropped.
engine::Engine check_engine(const engine::Engine& like, const Introspector& introspector,
                            diag::Sink& scratch);

// An error answer: each diagnostic's place, message and hints.
void hash_diagnostics(morla_utils::Hasher& h, const diag::DiagnosticList& errors);
morla_utils::Hash128 value_answer_hash(const diag::SourceResult<foundations::Value>& answer);
// Whether the fifth and sixth answers hash equal.
bool values_unchanged(std::span<const diag::SourceResult<foundations::Value>> answers);
bool lists_unchanged(std::span<const introspector::ContentList> answers);

// "run 1" to "run 5", then "final".
std::string run_label(std::size_t i, std::size_t n);
// "the following {noun} were observed:" and a line "- {label}: {text}" per
// answer.
std::string observed_hint(std::string_view noun, std::span<const std::string> texts);

// What a report about a location names: the type of the element the last
// introspector has there ("element" when none) and, when known, where it was
// created.
struct ReportedElement {
    std::string name = "element";
    std::optional<Span> created;
};
ReportedElement reported_element(const Introspector& last, Location location);
// A located report: the warning at `span`, then "{name} was created here"
// when known, then the observed answers.
diag::Diagnostic located_report(Span span, std::string_view message, const ReportedElement& elem,
                                std::string_view noun, std::span<const std::string> texts);

// The words for what a query looks for: "heading elements", "matching
// heading elements", "elements labelled `<a>`", "elements matching `..`".
std::string query_subject(const foundations::selector::Selector& selector, std::string_view noun);

}  // namespace morla_library::introspection::convergence
