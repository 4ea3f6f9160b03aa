/*
 * Measures parsing throughput on mixed formulas of 100 bytes and 16 KiB and on deeply nested
 * groups.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "kavrin_parser/parser.hpp"

namespace {

// Formulas as Markdown documents hold them, repeated to `size` bytes.
std::string formulas(std::size_t size) {
    const std::string piece =
        "x^2_3 + \\sum\\limits_{i=1}^n a_i \\over 2 \\quad \\hat(x) \\begin{cases} 1 & x>0 \\\\ 0 & "
        "\\text{else} \\end{cases} \\left\\{ \\frac12, \\sqrt{y} \\right\\} \\mathbb{R}' ";
    std::string out;
    while (out.size() < size) out += piece;
    return out;
}

void parse_bench(benchmark::State& state, const std::string& text) {
    // Built once outside the timed loop, so only parsing is measured.
    const kavrin_commands::CommandTable commands = kavrin_commands::default_commands();
    for (auto _ : state) benchmark::DoNotOptimize(kavrin_parser::parse(text, commands).root().id());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The generator overshoots to a whole piece, so the text is cut to size; at 100 bytes the cut
// falls inside `\end{cases}`.
void BM_Parse100Bytes(benchmark::State& state) { parse_bench(state, formulas(100).substr(0, 100)); }
BENCHMARK(BM_Parse100Bytes);

void BM_Parse16KiB(benchmark::State& state) { parse_bench(state, formulas(16 * 1024).substr(0, 16 * 1024)); }
BENCHMARK(BM_Parse16KiB)->Unit(benchmark::kMicrosecond);

void BM_ParseNestedGroups(benchmark::State& state) {
    // 8191 openers, one letter and 8191 closers make 16383 bytes, close to the 16 KiB case.
    parse_bench(state, std::string(8191, '{') + "x" + std::string(8191, '}'));
}
BENCHMARK(BM_ParseNestedGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
