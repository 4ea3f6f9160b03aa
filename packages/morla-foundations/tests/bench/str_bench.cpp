// String methods on texts of 64 KiB: segmentation, splitting, searching,
// replacing and normalising.
#include <string>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/str/str_patterns.hpp"

namespace {

namespace str = morla_library::foundations::str;
using morla_library::foundations::Str;

// The least size of a text in bytes, and the size the throughput is reckoned with.
constexpr std::size_t kSize = 64 * 1024;

// Repeats whole units until the size is reached and does not cut the last one, since a cut could
// fall inside a multi-byte character. The text may thus run slightly over: the 50-byte ASCII unit
// is repeated 1311 times, which gives 65550 bytes.
Str text_of(std::string_view unit) {
    std::string s;
    while (s.size() < kSize) s += unit;
    return Str(s);
}
Str ascii() { return text_of("The quick brown fox 42 jumps over the lazy dog 7. "); }
Str mixed() {
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    return text_of(
        "Gr\xC3\xBC\xC3\x9F"
        "e e\xCC\x81t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC 12 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA. ");
}

// Unwraps the result directly, so the pattern must compile.
str::Regex regex(std::string_view p) { return str::Regex::compile(p).value(); }

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ClustersAscii(benchmark::State& state) {
    const Str s = ascii();
    // The text is made before the loop here and in the benchmarks below, so building it is not
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(str::clusters_impl(s));
    set_bytes(state);
}
BENCHMARK(BM_ClustersAscii);

void BM_ClustersMixed(benchmark::State& state) {
    const Str s = mixed();
    for (auto _ : state) benchmark::DoNotOptimize(str::clusters_impl(s));
    set_bytes(state);
}
BENCHMARK(BM_ClustersMixed);

void BM_RevMixed(benchmark::State& state) {
    const Str s = mixed();
    for (auto _ : state) benchmark::DoNotOptimize(str::rev_impl(s));
    set_bytes(state);
}
BENCHMARK(BM_RevMixed);

void BM_SplitWhiteSpace(benchmark::State& state) {
    const Str s = mixed();
    // The empty optional means that no pattern is given.
    for (auto _ : state) benchmark::DoNotOptimize(str::split_impl(s, std::nullopt));
    set_bytes(state);
}
BENCHMARK(BM_SplitWhiteSpace);

void BM_MatchesString(benchmark::State& state) {
    const Str s = ascii();
    // The word occurs once in each unit, so every pass has 1311 matches to collect.
    const str::StrPattern p(Str("fox"));
    for (auto _ : state) benchmark::DoNotOptimize(str::matches_impl(s, p));
    set_bytes(state);
}
BENCHMARK(BM_MatchesString);

void BM_ReplaceRegex(benchmark::State& state) {
    const Str s = ascii();
    // Each unit has two runs of digits, 42 and 7, which makes 2622 matches in a pass.
    const str::StrPattern p(regex("[0-9]+"));
    const str::Replacement r(Str("#"));
    morla_library::engine::Engine engine;
    morla_library::foundations::context::Context context;
    for (auto _ : state) {
        benchmark::DoNotOptimize(str::replace_impl(s, engine, context, p, r, {}, std::nullopt, {}));
    }
    set_bytes(state);
}
BENCHMARK(BM_ReplaceRegex);

void BM_TrimRegex(benchmark::State& state) {
    const Str s = ascii();
    // The text begins with a capital and ends with a space, so this pattern matches at neither end
    // although it matches often in between.
    const std::optional<str::StrPattern> p(regex("[a-z]"));
    for (auto _ : state) benchmark::DoNotOptimize(str::trim_impl(s, p, std::nullopt, true));
    set_bytes(state);
}
BENCHMARK(BM_TrimRegex);

void BM_NormalizeNfd(benchmark::State& state) {
    // ASCII is unchanged by this normalisation, so the mixed text is needed to give it work.
    const Str s = mixed();
    for (auto _ : state) benchmark::DoNotOptimize(str::normalize_impl(s, str::NormalizationForm::Nfd));
    set_bytes(state);
}
BENCHMARK(BM_NormalizeNfd);

}  // namespace
