// Raw highlighting of a listing in the typesetting language's code mode
// (uncached: each iteration highlights anew) and the cached lookup.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/raw.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace text = morla_library::text;

text::RawElem code_elem(std::string src) {
    text::RawElem e;
    e.text = text::RawTextValue(morla_library::foundations::Str(src));
    e.lang = std::optional<morla_library::foundations::Str>(morla_library::foundations::Str("mrlc"));
    return e;
}

// One line, again and again.
text::RawElem listing(int lines) {
    std::string src;
    for (int i = 0; i < lines; ++i) {
        src +=
            "let f" + std::to_string(i) + "(x, y: 2) = if x > 1 { \"a\" + str(y) } else { (1, 2.5) } // n\n";
    }
    return code_elem(std::move(src));
}

// Lines of several shapes, indented and numbered apart, so that few pieces
// come twice at the same place.
text::RawElem varied_listing(int lines) {
    std::string src;
    std::uint32_t r = 12345;
    auto next = [&] { return r = r * 1103515245u + 12345u, (r >> 16) & 0x7fff; };
    for (int i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        const std::string k = std::to_string(next() % 1000);
        src.append(2 * (next() % 5), ' ');
        switch (next() % 5) {
            case 0:
                src += "let name" + n + " = (a: " + k + ", b: \"s" + n + "\", c: none)";
                break;
            case 1:
                src += "set text(size: " + k + "pt, fill: rgb(\"#ff00" + k + "\"))";
                break;
            case 2:
                src += "if x" + n + " > " + k + " { y.push(x" + n + " * 2) } else { z" + k + " += 1 }";
                break;
            case 3:
                src += "for (k, v) in dict" + n + ".pairs() { [#k: #v] } // " + k;
                break;
            default:
                src += "show heading.where(level: " + k + "): it => block(it.body" + n + ")";
        }
        src += '\n';
    }
    return code_elem(std::move(src));
}

// Uncached highlighting; `kept` leaves the freeing of the lines made out
// of the time, as a compilation's memo cache keeps them.
void highlight_morla_code(benchmark::State& state, const text::RawElem& e, bool kept) {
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

void BM_HighlightMorlaCode(benchmark::State& state) {
    highlight_morla_code(state, listing(static_cast<int>(state.range(0))), false);
}
void BM_HighlightMorlaCodeKept(benchmark::State& state) {
    highlight_morla_code(state, listing(static_cast<int>(state.range(0))), true);
}
void BM_HighlightMorlaCodeVaried(benchmark::State& state) {
    highlight_morla_code(state, varied_listing(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_HighlightMorlaCode)->Arg(100)->Arg(1000);
BENCHMARK(BM_HighlightMorlaCodeKept)->Arg(100)->Arg(1000);
BENCHMARK(BM_HighlightMorlaCodeVaried)->Arg(100)->Arg(1000);

void BM_HighlightCached(benchmark::State& state) {
    const text::RawElem e = listing(1000);
    for (auto _ : state) {
        auto lines = text::raw::highlight_raw(nullptr, {}, e, {});
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_HighlightCached);

}  // namespace
