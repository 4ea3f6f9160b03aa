/*
 * Times the check of math formulas with and without its cache. The cache outlives a single
 * benchmark, so each one that uses it first puts it into the state it wants to measure: emptied,
 * or emptied and then filled with the same formulas. The uncached case calls the plain check
 * directly and only builds the table of allowed names beforehand.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dorvex_emit/math/guard.hpp"

namespace {

namespace guard = dorvex_emit::math;

// About 100 bytes of everyday math.
const std::string kFormula =
    "\\frac{a+b}{\\sqrt[3]{x^2_i}} + \\sum_{k=1}^{n} \\alpha_k \\left( \\mathbb{R} \\right) - \\text{ok}";

// A document's worth of distinct formulas of that kind.
std::vector<std::string> distinct_formulas(int n) {
    std::vector<std::string> out;
    out.reserve(n);
    // The numbered subscript makes each formula a different string, so none finds another's
    // verdict in the cache.
    for (int i = 0; i < n; ++i) out.push_back(kFormula + " + x_{" + std::to_string(i) + "}");
    return out;
}

void BM_VerdictCold(benchmark::State& state) {
    guard::math_allowed_names();  // built once per process, not per formula
    for (auto _ : state) benchmark::DoNotOptimize(guard::math_guard(kFormula));
}
BENCHMARK(BM_VerdictCold);

void BM_VerdictCached(benchmark::State& state) {
    guard::clear_math_guard_cache();
    // This call fills the cache, so that the timed calls look up a verdict already there.
    guard::math_guard_cached(kFormula);
    for (auto _ : state) benchmark::DoNotOptimize(guard::math_guard_cached(kFormula));
}
BENCHMARK(BM_VerdictCached);

// A first render of a document with 1,000 distinct formulas, then a later one.
void BM_ThousandFormulasFirstRender(benchmark::State& state) {
    const auto formulas = distinct_formulas(1000);
    guard::math_allowed_names();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before every pass, or only the first would measure a first render. The clock is
        // stopped meanwhile.
        guard::clear_math_guard_cache();
        state.ResumeTiming();
        for (const std::string& f : formulas) benchmark::DoNotOptimize(guard::math_guard_cached(f));
    }
}
BENCHMARK(BM_ThousandFormulasFirstRender)->Unit(benchmark::kMillisecond);

void BM_ThousandFormulasLaterRender(benchmark::State& state) {
    const auto formulas = distinct_formulas(1000);
    guard::clear_math_guard_cache();
    // Fills the cache with the very strings looked up below, outside the time.
    for (const std::string& f : formulas) guard::math_guard_cached(f);
    for (auto _ : state)
        for (const std::string& f : formulas) benchmark::DoNotOptimize(guard::math_guard_cached(f));
}
BENCHMARK(BM_ThousandFormulasLaterRender)->Unit(benchmark::kMicrosecond);

}  // namespace
