/*
 * Measures the styling of math text per character and the writing of positional and Chinese
 * numerals. The numeral benchmarks reuse one string and give it a new sink in every iteration.
 */
#include <array>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "runeset/math_style.hpp"
#include "runeset/numeral.hpp"

namespace {

using namespace runeset;

// Math text as it reaches the styling: letters, digits, Greek, operators.
std::vector<char32_t> sample_text() {
    std::vector<char32_t> out;
    const char32_t base[] = {U'x', U'+', U'2', 0x03B1, U'R', 0x0393, U'h', U'=', 0x2202, U'9', U'd', 0x05D0};
    // Repeats the 12 characters to 1200, so one iteration covers many classes and the loop
    // overhead stays small.
    for (int i = 0; i < 100; ++i) out.insert(out.end(), std::begin(base), std::end(base));
    return out;
}

void BM_StyleMathText(benchmark::State& state) {
    const auto text = sample_text();
    const auto variant = static_cast<MathVariant>(state.range(0));
    for (auto _ : state) {
        char32_t acc = 0;
        for (char32_t c : text) {
            const StyledChars r = styled_chars(c, select_math_style(c, variant, false, std::nullopt));
            // Summing the first character uses each result, so the compiler cannot drop the calls.
            acc += r[0];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Both ends are included, giving seven runs, one for each argument cast to MathVariant.
BENCHMARK(BM_StyleMathText)->DenseRange(0, 6);

constexpr std::array<std::string_view, 10> kDecimal = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

void BM_Positional(benchmark::State& state) {
    std::string out;
    std::uint64_t n = 1;
    for (auto _ : state) {
        // StringSink counts what the string already holds, so without clearing, writes would be
        // refused after 65536 bytes.
        out.clear();
        StringSink sink(out);
        benchmark::DoNotOptimize(NumeralSystem::positional(kDecimal, n++).display(sink));
    }
}
BENCHMARK(BM_Positional);

void BM_Chinese(benchmark::State& state) {
    std::string out;
    const std::uint64_t n = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        out.clear();
        StringSink sink(out);
        benchmark::DoNotOptimize(NumeralSystem::chinese(false, false, n).display(sink));
    }
}
// The first two arguments are spelled as a single group; the others are joined from three and five
// groups of four digits.
BENCHMARK(BM_Chinese)->Arg(7)->Arg(1234)->Arg(123456789)->Arg(int64_t{1} << 62);

}  // namespace
