/*
 * Times load_default_spec, and separately one lookup in a spec fetched before the loop;
 * DoNotOptimize keeps the compiler from discarding the unused results.
 */
#include <benchmark/benchmark.h>

#include "kavrin_spec/command_spec.hpp"

namespace {

void BM_LoadDefaultSpec(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kavrin_spec::load_default_spec());
}
BENCHMARK(BM_LoadDefaultSpec)->Unit(benchmark::kMicrosecond);

void BM_Lookup(benchmark::State& state) {
    auto spec = kavrin_spec::default_spec();
    for (auto _ : state) benchmark::DoNotOptimize(spec.lookup("operatorname*"));
}
BENCHMARK(BM_Lookup);

}  // namespace
