/*
 * Times the parsing of one built-in citation style and one built-in locale, in microseconds. Two
 * of the benchmarks fetch the XML once before the loop and time the parser alone; the third
 * fetches it in each iteration, so its extra time is the cost of unpacking.
 */
#include <benchmark/benchmark.h>

#include "platform_csl/catalogue.hpp"
#include "platform_csl/locale_parser.hpp"
#include "platform_csl/style_parser.hpp"

namespace {

// The goal: chicago-notes parsed in at most 1 ms on one core.
void BM_ParseChicagoNotes(benchmark::State& state) {
    // The lookup result is dereferenced at once, so the name has to exist in the catalogue.
    const std::string xml =
        platform_csl::builtin_style_source(*platform_csl::builtin_style_by_name("chicago-notes"));
    for (auto _ : state) {
        auto style = platform_csl::parse_style(xml);
        if (!style) state.SkipWithError("chicago-notes did not parse");
        benchmark::DoNotOptimize(style);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseChicagoNotes)->Unit(benchmark::kMicrosecond);

// The same from the embedded blob, unpacking included.
void BM_UnpackAndParseChicagoNotes(benchmark::State& state) {
    // Only the lookup by name stays outside the timing.
    const std::size_t row = *platform_csl::builtin_style_by_name("chicago-notes");
    for (auto _ : state) {
        auto style = platform_csl::parse_style(platform_csl::builtin_style_source(row));
        benchmark::DoNotOptimize(style);
    }
}
BENCHMARK(BM_UnpackAndParseChicagoNotes)->Unit(benchmark::kMicrosecond);

void BM_ParseLocaleEnUs(benchmark::State& state) {
    // Copied out before the loop, so fetching the locale is not measured.
    const std::string xml = *platform_csl::builtin_locale_source("en-US");
    for (auto _ : state) {
        auto locale = platform_csl::parse_locale(xml);
        benchmark::DoNotOptimize(locale);
    }
}
BENCHMARK(BM_ParseLocaleEnUs)->Unit(benchmark::kMicrosecond);

}  // namespace
