/*
 * Measures how fast a TokenStream reads a whole text, for mixed input, for macros that run into
 * the expansion limit and for many small calls. The texts that need building are made before the
 * timed loop, while each pass through drain() sets up a new stream and command table, so that cost
 * is included.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "kavrin_lexer/stream.hpp"

namespace {

std::size_t drain(std::string_view text) {
    kavrin_lexer::TokenStream stream(text, kavrin_commands::default_commands());
    std::size_t n = 0;
    while (stream.peek()) {
        ++n;
        stream.bump();
    }
    return n;
}

// Adds whole pieces, so the result is at least `size` bytes and usually longer. The line break
// inside the piece ends its `% note` comment.
std::string mixed_tex(std::size_t size) {
    const std::string piece =
        "\\frac{a_1+b^{2}}{\\sqrt[3]{x}} \\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix} "
        "\\left( \\alpha\\beta \\right) % note\n\\text{if } x \\in \\mathbb{R} \\iftrue y\\fi ";
    std::string out;
    while (out.size() < size) out += piece;
    return out;
}

void BM_Stream100Bytes(benchmark::State& state) {
    const std::string text = mixed_tex(100);
    for (auto _ : state) benchmark::DoNotOptimize(drain(text));
}
BENCHMARK(BM_Stream100Bytes);

void BM_Stream16KiB(benchmark::State& state) {
    const std::string text = mixed_tex(16 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(drain(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Stream16KiB)->Unit(benchmark::kMicrosecond);

void BM_SelfReferenceToLimit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(drain("\\newcommand{\\a}{\\a}\\a"));
}
BENCHMARK(BM_SelfReferenceToLimit)->Unit(benchmark::kMicrosecond);

void BM_DoublingToLimit(benchmark::State& state) {
    // Each expansion replaces one `\a` with two, so the waiting tokens pile up until the limit.
    for (auto _ : state) benchmark::DoNotOptimize(drain("\\newcommand{\\a}{\\a\\a}\\a"));
}
BENCHMARK(BM_DoublingToLimit)->Unit(benchmark::kMicrosecond);

void BM_Macros(benchmark::State& state) {
    std::string text = "\\newcommand{\\f}[2]{\\frac{#1}{#2}}";
    // `\f` takes `a` and `b` out of the word `ab+`, which leaves `+` to be served.
    for (int i = 0; i < 500; ++i) text += "\\f ab+";
    for (auto _ : state) benchmark::DoNotOptimize(drain(text));
}
BENCHMARK(BM_Macros)->Unit(benchmark::kMicrosecond);

}  // namespace
