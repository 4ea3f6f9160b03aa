/*
 * Times a fresh build of the default table, and separately one lookup by name in the shared table,
 * which is fetched before the timed loop starts.
 */
#include <benchmark/benchmark.h>

#include "kavrin_commands/command_table.hpp"

namespace {

void BM_LoadDefaultCommands(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kavrin_commands::load_default_commands());
}
BENCHMARK(BM_LoadDefaultCommands)->Unit(benchmark::kMicrosecond);

void BM_Lookup(benchmark::State& state) {
    auto commands = kavrin_commands::default_commands();
    for (auto _ : state) benchmark::DoNotOptimize(commands.lookup("operatorname*"));
}
BENCHMARK(BM_Lookup);

}  // namespace
