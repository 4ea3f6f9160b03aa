// The compile loop.
#include "morla/compile.hpp"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morla_library/introspection/convergence.hpp"
#include "morla_library/introspection/first_pass.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
namespace convergence = morla_library::introspection::convergence;
namespace first_pass = morla_library::introspection::first_pass;
using IntrospectorRef = std::shared_ptr<const Introspector>;

namespace {

constexpr std::string_view kPassScopes[kMaxPasses] = {"iter (1)", "iter (2)", "iter (3)", "iter (4)",
                                                      "iter (5)"};

// Whether the pass read what the new introspector would answer alike: every
// recorded read hashes as before, and every read the pass left in its sink
// gives the same answer of the new introspector as of the one it read. The
// second test catches a read that went around the tracked handle.
bool settled(engine::Engine& bundle, const platform_memo::Recorder<Introspector>& reads,
             const diag::Sink& pass_sink, const Introspector& read, const Introspector& next) {
    MORLA_TIMING_SCOPE("check stabilized");
    if (!reads.validate(next)) return false;
    return convergence::records_settle(bundle, pass_sink.introspections(), read, next);
}

// Moves the pass's sink into the compilation's, pushes the warnings, and
// fails when errors were delayed.
diag::SourceResult<std::size_t> finish(diag::Sink& sink, diag::Sink&& pass_sink,
                                       const diag::DiagnosticList& warnings, std::size_t passes) {
    diag::sink_extend(sink, std::move(pass_sink));
    for (const diag::Diagnostic& w : warnings) diag::push_warning_once(sink, w);
    diag::DiagnosticList delayed = diag::sink_take_delayed(sink);
    if (delayed.empty()) return passes;
    // An element laid out more than once (a block that moves on, each pass)
    // delays its error each time: each is reported once.
    diag::DiagnosticList errors;
    std::unordered_set<morla_utils::Hash128> seen;
    for (const diag::Diagnostic& e : delayed)
        if (seen.insert(diag::warning_key(e)).second) errors.push_back(e);
    return morla_utils::err(std::move(errors));
}

// The passes, the first offered `lookahead` where one is given. None where
// the passes that began with the lookahead failed or did not settle: those
// documents are made as they were before there was one, from the empty
// introspector, so that what they give and report stays as it was.
std::optional<diag::SourceResult<std::size_t>> run_passes(engine::Engine& bundle, diag::Sink& sink,
                                                          const LayoutStep& layout, const LayoutStep* replay,
                                                          first_pass::Lookahead* lookahead) {
    // What each pass read: the empty introspector (or the lookahead), then
    // each pass's own.
    std::vector<IntrospectorRef> history;
    history.reserve(kMaxPasses + 1);
    history.emplace_back(lookahead != nullptr ? &lookahead->first_read()
                                              : &morla_library::introspection::introspector::empty_introspector(),
                         [](const Introspector*) {});
    bool ahead = false;
    // The cache entries each pass uses are marked; in a process that
    // compiles once, what the next pass leaves unused goes, and what it
    // cannot use under its new introspector goes as it starts.
    platform_memo::Passes passes;
    for (std::size_t pass = 1; pass <= kMaxPasses; ++pass) {
        MORLA_TIMING_SCOPE(kPassScopes[pass - 1]);
        // This pass reads the last introspector; the one before it serves
        // only the warnings, which can make it again.
        if (replay != nullptr && pass >= 3) history[pass - 2].reset();
        // The lookahead holds the first realisation's elements; no warning
        // asks it again (its passes, unsettled, are made anew).
        if (ahead && pass == 2) history[0].reset();
        passes.begin(*history.back());
        diag::Sink pass_sink;
        platform_memo::Recorder<Introspector> reads;
        engine::Engine e = bundle;
        e.introspector = reads.attach(engine::TrackedIntrospector(*history.back()));
        e.sink = engine::TrackedSink(pass_sink);
        const bool offered = pass == 1 && lookahead != nullptr && !ahead;
        diag::SourceResult<IntrospectorRef> made = [&] {
            const first_pass::Offer offer(offered ? lookahead : nullptr);
            return layout(e);
        }();
        if (offered && lookahead->given()) {
            // Given up before anything was laid out: made again, reading
            // what realisation found.
            passes.end();
            history[0] = lookahead->take();
            ahead = true;
            pass = 0;
            continue;
        }
        if (made.is_err()) {
            if (ahead) return std::nullopt;
            return morla_utils::err(std::move(made).error());
        }
        IntrospectorRef next = std::move(made).value();
        if (!next) morla_utils::panic("a layout pass gave no introspector");
        const bool done = settled(bundle, reads, pass_sink, *history.back(), *next);
        passes.end();
        history.push_back(std::move(next));
        if (done) return finish(sink, std::move(pass_sink), {}, pass);
        if (pass < kMaxPasses) continue;
        if (ahead) return std::nullopt;

        // The passes let go are laid out again, each against the one before,
        // as they were: a pass gives what it gave the first time.
        for (std::size_t i = 1; i < history.size(); ++i) {
            if (history[i]) continue;
            passes.begin(*history[i - 1]);
            diag::Sink scratch;
            engine::Engine e = bundle;
            e.introspector = engine::TrackedIntrospector(*history[i - 1]);
            e.sink = engine::TrackedSink(scratch);
            diag::SourceResult<IntrospectorRef> again = (*replay)(e);
            passes.end();
            if (again.is_err()) return morla_utils::err(std::move(again).error());
            history[i] = std::move(again).value();
            if (!history[i]) morla_utils::panic("a layout pass gave no introspector");
        }
        std::vector<const Introspector*> runs;
        for (const IntrospectorRef& i : history) runs.push_back(i.get());
        diag::DiagnosticList warnings =
            convergence::analyze_introspections(bundle, runs, pass_sink.introspections());
        // Unsettled without a read to blame still says so.
        if (warnings.empty()) warnings.push_back(convergence::not_converged_warning(0));
        return finish(sink, std::move(pass_sink), warnings, pass);
    }
    return kMaxPasses;
}

}  // namespace

diag::SourceResult<std::size_t> compile_loop(const engine::Engine& base, diag::Sink& sink,
                                             const LayoutStep& layout, const LayoutStep* replay) {
    engine::Engine bundle;
    bundle.routines = base.routines;
    bundle.world = base.world;
    bundle.route = base.route;
    first_pass::Lookahead lookahead;
    if (auto made = run_passes(bundle, sink, layout, replay, &lookahead)) return std::move(*made);
    return std::move(*run_passes(bundle, sink, layout, replay, nullptr));
}

}  // namespace morla
