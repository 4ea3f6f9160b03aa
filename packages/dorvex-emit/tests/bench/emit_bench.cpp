/*
 * Times the writing of one string literal and the tokenizing of inline HTML. Each benchmark builds
 * its input before the timed loop, so the rates cover the library call alone. The HTML inputs are
 * short units repeated up to a size, and the byte count comes from the built text, which may run
 * past the size asked for. For the hostile shapes the benchmark argument picks the unit.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/markdown/html/entities.hpp"
#include "dorvex_emit/markdown/html/tokenize.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace {

using namespace dorvex_emit;

// Prose of a Markdown document: mostly plain bytes, a quote or a backslash
// now and then, some non-ASCII letters.
std::string prose(std::size_t size) {
    const std::string unit =
        "The quick brown fox jumps over the lazy dog, \"twice\" \xC3\xA9t\xC3\xA9 a\\b caf\xC3\xA9; ";
    std::string s;
    while (s.size() < size) s += unit;
    // The cut is made by bytes: 1 << 20 is 14,979 units of 70 bytes and 46 more, which ends in
    // ASCII. Another size could split an é.
    s.resize(size);
    return s;
}

void BM_StrLiteral(benchmark::State& state) {
    const std::string text = prose(static_cast<std::size_t>(state.range(0)));
    std::string out;
    for (auto _ : state) {
        // Clearing keeps the capacity, so after the first pass the append is timed without the
        // string's growth.
        out.clear();
        mrl::append_str_literal(out, text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StrLiteral)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

std::string repeated(std::string_view unit, std::size_t size) {
    // Whole units only, so the text may be longer than size: "<a x='" for 10,000,000 gives
    // 10,000,002 bytes. An empty unit would loop forever.
    std::string s;
    while (s.size() < size) s += unit;
    return s;
}

// 10 MB of each hostile shape: tags that never close, unclosed quotes,
// runs of '&', opened comments, many small tags.
void BM_TokenizeAdversarial(benchmark::State& state) {
    static const char* kUnits[] = {"<a ", "<a x='", "&", "<b>", "<a x=\"<b y='", "<!", "&#x1F600;&amp;"};
    const std::string text = repeated(kUnits[state.range(0)], 10'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(markdown::html::html_tokenize(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(kUnits[state.range(0)]);
}
// The range must match the indexes of kUnits: a new shape needs a higher upper bound here, and a
// bound above 6 would read past the array.
BENCHMARK(BM_TokenizeAdversarial)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_TokenizeInlineHtml(benchmark::State& state) {
    const std::string text = repeated(
        "Press <kbd>Ctrl</kbd> + <kbd>C</kbd>, see <a href=\"https://example.org/?a=1&amp;b=2\">this</a> "
        "&mdash; <b>bold <i>nested</i></b><br/>\n",
        1'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(markdown::html::html_tokenize(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeInlineHtml)->Unit(benchmark::kMillisecond);

}  // namespace
