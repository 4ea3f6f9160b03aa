/*
 * Times tex_to_math on a short formula, a long mixed text, deep brace nesting and runaway macros.
 * Inputs are built before each timed loop, and DoNotOptimize keeps the compiler from dropping the
 * unused results.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "kavrin/converter.hpp"
#include "morla_utils/stack.hpp"

namespace {

using kavrin::converter::tex_to_math;

// About 100 bytes of everyday math.
const std::string kFormula =
    "\\frac{a+b}{\\sqrt[3]{x^2_i}} + \\sum_{k=1}^{n} \\alpha_k \\left( \\mathbb{R} \\right) - \\text{ok}";

void BM_Formula100B(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tex_to_math(kFormula));
}
BENCHMARK(BM_Formula100B);

void BM_Mixed16KiB(benchmark::State& state) {
    std::string tex;
    while (tex.size() < 16 * 1024) tex += kFormula + " \\begin{pmatrix}a&b\\\\c&d\\end{pmatrix} ";
    for (auto _ : state) benchmark::DoNotOptimize(tex_to_math(tex));
}
BENCHMARK(BM_Mixed16KiB)->Unit(benchmark::kMicrosecond);

void BM_NestedGroups8191(benchmark::State& state) {
    std::string tex(8191, '{');
    tex += 'x';
    tex.append(8191, '}');
    // The timed loop sits inside the callback, so the 32 MiB stack is requested once and its setup
    // stays out of the timing.
    morla_utils::run_with_stack(std::size_t{32} << 20, [&] {
        for (auto _ : state) benchmark::DoNotOptimize(tex_to_math(tex));
    });
}
BENCHMARK(BM_NestedGroups8191)->Unit(benchmark::kMicrosecond);

void BM_RunawayMacro(benchmark::State& state) {
    // Arg 0 replaces each \a by one \a; Arg 1 replaces it by two, so the pending input grows.
    const std::string tex = state.range(0) ? "\\newcommand{\\a}{\\a\\a}\\a" : "\\newcommand{\\a}{\\a}\\a";
    for (auto _ : state) benchmark::DoNotOptimize(tex_to_math(tex));
}
BENCHMARK(BM_RunawayMacro)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
