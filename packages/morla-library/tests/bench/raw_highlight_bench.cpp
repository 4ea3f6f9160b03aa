// Raw highlighting of a listing in the typesetting language's code mode
// (uncached: each iteration highlights anew) and the cached lookup.
#include <string>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/styles.hpp"
#include "morla_library/text/raw.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace text = morla_library::text;

text::RawElem listing(int lines) {
    std::string src;
    for (int i = 0; i < lines; ++i) {
        src +=
            "let f" + std::to_string(i) + "(x, y: 2) = if x > 1 { \"a\" + str(y) } else { (1, 2.5) } // n\n";
    }
    text::RawElem e;
    e.text = text::RawTextValue(morla_library::foundations::Str(src));
    e.lang = std::optional<morla_library::foundations::Str>(morla_library::foundations::Str("mrlc"));
    return e;
}

// Uncached highlighting; `kept` leaves the freeing of the lines made out
// of the time, as a compilation's memo cache keeps them.
void highlight_morla_code(benchmark::State& state, bool kept) {
    const text::RawElem e = listing(static_cast<int>(state.range(0)));
    platform_memo::set_enabled(false);
    for (auto _ : state) {
        auto lines = text::raw::highlight_raw(nullptr, {}, e, {});
        benchmark::DoNotOptimize(lines);
        if (kept) state.PauseTiming();
        lines = {};
        if (kept) state.ResumeTiming();
    }
    platform_memo::set_enabled(true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HighlightMorlaCode(benchmark::State& state) { highlight_morla_code(state, false); }
void BM_HighlightMorlaCodeKept(benchmark::State& state) { highlight_morla_code(state, true); }
BENCHMARK(BM_HighlightMorlaCode)->Arg(100)->Arg(1000);
BENCHMARK(BM_HighlightMorlaCodeKept)->Arg(100)->Arg(1000);

void BM_HighlightCached(benchmark::State& state) {
    const text::RawElem e = listing(1000);
    for (auto _ : state) {
        auto lines = text::raw::highlight_raw(nullptr, {}, e, {});
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_HighlightCached);

}  // namespace
