// Resolving the spans of many errors to lines and columns, as a diagnostic
// printer does: one line of stray brackets, one error each.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "morla_syntax/lines.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/source.hpp"

namespace {

using namespace morla_syntax;

void BM_ResolveErrorsOnOneLine(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const Source s = source::source_new(path::PathId(3), std::string(count, ']'));
    const SyntaxErrors errors = node::node_errors(source::source_root(s));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const SyntaxError& e : errors.errors) {
            const auto range = source::source_precise_range(s, e.span);
            sum += lines::lines_byte_to_line_column(*source::source_lines(s), range->start)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

BENCHMARK(BM_ResolveErrorsOnOneLine)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
