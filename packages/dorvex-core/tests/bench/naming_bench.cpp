/*
 * Times batch naming, name sanitizing and natural-order sorting, each on input built before its
 * timed loop. The two batch cases get their size from Arg, so 10,000 arrives as state.range(0),
 * and DoNotOptimize keeps the compiler from dropping results nobody reads.
 */
#include <benchmark/benchmark.h>

#include "dorvex_core/naming.hpp"
#include "dorvex_core/naming/plan.hpp"
#include "dorvex_core/naming/sanitize.hpp"

namespace {

using namespace dorvex_core::naming;

// A batch whose files all have one name in one folder: every clash is
// resolved by counting on, 10,000 names in all.
void BM_PlanNamesEqual(benchmark::State& state) {
    const std::vector<plan::PlanSource> sources(
        static_cast<std::size_t>(state.range(0)),
        plan::PlanSource{"/home/ana/Documents/notes.md", {}, {}});
    for (auto _ : state) benchmark::DoNotOptimize(plan::plan_names(sources, false, std::nullopt));
}
BENCHMARK(BM_PlanNamesEqual)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One name in as many folders, saved into one common folder.
void BM_PlanNamesCommonFolder(benchmark::State& state) {
    std::vector<plan::PlanSource> sources;
    for (int i = 0; i < state.range(0); ++i)
        sources.push_back({"/in/" + std::to_string(i) + "/notes.md", {}, {}});
    const std::optional<std::string> out = "/out";
    for (auto _ : state) benchmark::DoNotOptimize(plan::plan_names(sources, false, out));
}
BENCHMARK(BM_PlanNamesCommonFolder)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SanitizeName(benchmark::State& state) {
    const std::string name = "  Quarterly report: draft?  version 2 (final).docx. ";
    for (auto _ : state) benchmark::DoNotOptimize(sanitize::sanitize_name(name));
}
BENCHMARK(BM_SanitizeName);

void BM_NaturalSort(benchmark::State& state) {
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so each number from 0 to 999 comes once, in scattered
    // order: i = 1 gives 919 and i = 2 gives 838.
    for (int i = 0; i < 1000; ++i) names.push_back("Scan " + std::to_string((i * 7919) % 1000) + ".png");
    for (auto _ : state) {
        // Sorting happens in place, so each round needs a fresh copy; without it, later rounds
        // would time a vector already in order. The copy counts towards the measured time.
        std::vector<std::string> v = names;
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return natural_cmp(a, b) < 0; });
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_NaturalSort)->Unit(benchmark::kMicrosecond);

}  // namespace
