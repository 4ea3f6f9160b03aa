// One layout pass of a document whose outline lists 500 numbered headings
// on three levels with automatic indentation, against the introspector of
// the converged compile. "One pass" is one call of the document layout (all
// pages, the headings themselves and the outline on them) as the compile
// loop makes it; the compile's evaluation and the loop's convergence check
// are outside it. Two kinds: the warm pass finds the memoised work of the
// passes before it (as the compile loop's later passes do), so it costs
// the check that every recorded read answers as before; the cold pass
// (suffix Cold) has every cache dropped first, so every text is shaped and
// laid out anew (as in the first pass of a compile). The same headings
// without the outline give the outline's share; the cold pass on one thread
// (suffix OneThread) gives the work that the pool otherwise shares.
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;
using Introspector = lib::introspection::introspector::Introspector;

using morla_test::FontWorld;

std::string outline_document(int headings, const char* outline) {
    std::string s =
        "#set text(font: \"Source Serif 4\", size: 10pt)\n#set page(numbering: \"1\")\n"
        "#set heading(numbering: \"1.1.\")\n";
    s += outline;
    for (int i = 0; i < headings; ++i)
        s += std::string(1 + i % 3, '=') + " Heading " + std::to_string(i) + "\n";
    return s;
}

// `cold`: the memoised layout of earlier passes is dropped first, so text
// is shaped anew (as in the first pass of a compile).
void outline_pass(benchmark::State& state, const char* outline, bool cold, std::size_t threads = 0) {
    morla_layout::set_layout_threads(threads);
    struct Restore {
        ~Restore() { morla_layout::set_layout_threads(0); }
    } restore;
    const FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(outline_document(500, outline));
    lib::diag::Sink sink;
    const auto content = morla::evaluate_document(world, source, sink);
    if (!content.is_ok()) {
        state.SkipWithError("the document does not evaluate");
        return;
    }
    // Converge once; the benchmark repeats the last pass.
    std::shared_ptr<const Introspector> settled;
    const morla::LayoutStep step =
        [&](lib::engine::Engine& e) -> lib::diag::SourceResult<std::shared_ptr<const Introspector>> {
        MORLA_TRY_ASSIGN(auto laid, morla_layout::layout_document(e, content.value(),
                                                                  lib::foundations::styles::StyleChain()));
        settled = laid.introspector;
        return laid.introspector;
    };
    if (!morla::run_compile_loop(world, sink, step).is_ok()) {
        state.SkipWithError("the document does not compile");
        return;
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform_memo::evict(0);
            state.ResumeTiming();
        }
        lib::diag::Sink pass_sink;
        lib::engine::Engine e;
        e.routines = &morla::system_routines();
        e.world = world;
        e.introspector = settled.get();
        e.sink = &pass_sink;
        auto laid = morla_layout::layout_document(e, content.value(), lib::foundations::styles::StyleChain());
        benchmark::DoNotOptimize(laid);
    }
}
void BM_OutlinePassOf500Headings(benchmark::State& state) { outline_pass(state, "#outline()\n", false); }
BENCHMARK(BM_OutlinePassOf500Headings)->Unit(benchmark::kMillisecond);
void BM_OutlinePassOf500HeadingsCold(benchmark::State& state) { outline_pass(state, "#outline()\n", true); }
BENCHMARK(BM_OutlinePassOf500HeadingsCold)->Unit(benchmark::kMillisecond);
void BM_OutlinePassOf500HeadingsColdOneThread(benchmark::State& state) {
    outline_pass(state, "#outline()\n", true, 1);
}
BENCHMARK(BM_OutlinePassOf500HeadingsColdOneThread)->Unit(benchmark::kMillisecond);
// The same headings without the outline, for comparison.
void BM_HeadingsPassWithoutOutline(benchmark::State& state) { outline_pass(state, "", false); }
BENCHMARK(BM_HeadingsPassWithoutOutline)->Unit(benchmark::kMillisecond);
void BM_HeadingsPassWithoutOutlineCold(benchmark::State& state) { outline_pass(state, "", true); }
BENCHMARK(BM_HeadingsPassWithoutOutlineCold)->Unit(benchmark::kMillisecond);

}  // namespace
