// The catalogue lookup on every message, and the one-time load of both
// catalogues.
#include <benchmark/benchmark.h>

#include "dorvex_core/i18n.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/documents.hpp"
#include "i18n/plural_rules.hpp"

using namespace dorvex_core::i18n;

// A present key with two values (goal: 60 ns or less).
static void BM_TPresentKeyTwoValues(benchmark::State& state) {
    const Var vars[] = {{"min", "1"}, {"max", "200"}};
    (void)t(Lang::En, "options.issue.page_side_mm", vars);
    for (auto _ : state) benchmark::DoNotOptimize(t(Lang::En, "options.issue.page_side_mm", vars));
}
BENCHMARK(BM_TPresentKeyTwoValues);

static void BM_TCountSpanish(benchmark::State& state) {
    (void)t_count(Lang::Es, "footer.pages", 2);
    std::uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t_count(Lang::Es, "footer.pages", ++n));
}
BENCHMARK(BM_TCountSpanish);

// Both catalogues and the plural rules read from their documents (goal: 3 ms
// or less for the catalogues).
static void BM_LoadBothCatalogues(benchmark::State& state) {
    for (auto _ : state) {
        detail::Catalogues catalogues(&detail::english_document, &detail::spanish_document);
        benchmark::DoNotOptimize(&catalogues.catalogue(Lang::En));
        benchmark::DoNotOptimize(&catalogues.catalogue(Lang::Es));
    }
}
BENCHMARK(BM_LoadBothCatalogues)->Unit(benchmark::kMillisecond);

static void BM_LoadPluralRules(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(detail::read_plural_rules(detail::plural_rules_document()));
}
BENCHMARK(BM_LoadPluralRules)->Unit(benchmark::kMicrosecond);

// The two halves of `t`: the probe and the filling.
static void BM_LookupPresentKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lookup(Lang::En, "options.issue.page_side_mm"));
}
BENCHMARK(BM_LookupPresentKey);

static void BM_FillTwoValues(benchmark::State& state) {
    const Var vars[] = {{"min", "1"}, {"max", "200"}};
    for (auto _ : state) benchmark::DoNotOptimize(fill(Lang::En, "Use {min} to {max} mm.", vars));
}
BENCHMARK(BM_FillTwoValues);
