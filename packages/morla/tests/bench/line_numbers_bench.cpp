// Line numbering through the whole compile: a document of 5,000 lines, from
// source to pages, with every line numbered and without, from cold memoised
// state. The lines make 625 paragraphs of 100 words (eight lines each on A4
// pages), or (suffix Short) 5,000 paragraphs of one line, where the numbers
// weigh the most.
// The counter "passes" is the number of passes of the compile loop.
#include <string>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/layout.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;
using Introspector = lib::introspection::introspector::Introspector;

std::string lines_document(bool short_paragraphs, bool numbered) {
    std::string s = "#set text(font: \"Source Serif 4\", size: 10pt)\n";
    if (numbered) s += "#set par.line(numbering: \"1\")\n";
    if (short_paragraphs) {
        for (int i = 0; i < 5000; ++i) s += "Line " + std::to_string(i) + " of the document.\n\n";
    } else {
        for (int i = 0; i < 625; ++i) s += "#lorem(100)\n\n";
    }
    return s;
}

void compile_lines(benchmark::State& state, bool short_paragraphs, bool numbered) {
    const morla_test::FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(lines_document(short_paragraphs, numbered));
    std::size_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform_memo::evict(0);
        state.ResumeTiming();
        lib::diag::Sink sink;
        const auto content = morla::evaluate_document(world, source, sink);
        if (!content.is_ok()) {
            state.SkipWithError("the document does not evaluate");
            return;
        }
        const morla::LayoutStep step =
            [&](lib::engine::Engine& e) -> lib::diag::SourceResult<std::shared_ptr<const Introspector>> {
            MORLA_TRY_ASSIGN(auto laid, morla_layout::layout_document(
                                            e, content.value(), lib::foundations::styles::StyleChain()));
            return laid.introspector;
        };
        auto done = morla::run_compile_loop(world, sink, step);
        if (!done.is_ok()) {
            state.SkipWithError("the document does not compile");
            return;
        }
        passes = done.value();
    }
    state.counters["passes"] = static_cast<double>(passes);
}

void BM_Compile5000Lines(benchmark::State& state) { compile_lines(state, false, false); }
BENCHMARK(BM_Compile5000Lines)->Unit(benchmark::kMillisecond);
void BM_Compile5000NumberedLines(benchmark::State& state) { compile_lines(state, false, true); }
BENCHMARK(BM_Compile5000NumberedLines)->Unit(benchmark::kMillisecond);
void BM_Compile5000LinesShort(benchmark::State& state) { compile_lines(state, true, false); }
BENCHMARK(BM_Compile5000LinesShort)->Unit(benchmark::kMillisecond);
void BM_Compile5000NumberedLinesShort(benchmark::State& state) { compile_lines(state, true, true); }
BENCHMARK(BM_Compile5000NumberedLinesShort)->Unit(benchmark::kMillisecond);

}  // namespace
