// Lexer throughput per mode over typical text.
#include <string>

#include <benchmark/benchmark.h>

#include "morla_syntax/lexer.hpp"

namespace {

using morla_syntax::Lexer;
using morla_syntax::LexMode;
using morla_syntax::SyntaxKind;

// Appends whole units until the length is at least bytes, so multi-byte characters are never cut
// and the result may overshoot: a 10-byte unit with bytes 25 gives 30. The unit must not be empty
// when bytes is above zero, or the loop would not end.
std::string repeat(std::string_view unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += unit;
    return s;
}

const std::string kMarkup = repeat(
    "= Introduction <intro>\n\nThe quick brown fox jumps over the lazy dog, *twice*. "
    "See @intro and https://example.org/page_(1). Ünïcödé text flows — as it should… \n"
    "- a list item with _emphasis_\n+ an enumerated one\n\n```rust\nfn main() {}\n```\n\n",
    1 << 20);
const std::string kCode = repeat(
    "let f(x, y: 2pt) = if x > 1.5 { x * 0xff } else { calc.pow(y, 2) + \"str\\\"ing\" }\n"
    "for item in (1, 2, 3) { set text(size: 12pt); show heading: it => [#it.body] }\n",
    1 << 20);
const std::string kMath =
    repeat("sum_(i=1)^n a_i^2 <= (alpha + beta)/2 dot.op x' arrow.r.long [| x |] 12.5 ", 1 << 20);

void lex(benchmark::State& state, const std::string& text, LexMode mode) {
    for (auto _ : state) {
        // One pass uses up the lexer, so each iteration needs a new one; its construction is part
        // of the measured time.
        Lexer lexer(text, mode);
        std::size_t n = 0;
        while (lexer.next().first != SyntaxKind::End) ++n;
        // Keeps the token count observable, so the compiler cannot discard the work that produced
        // it.
        benchmark::DoNotOptimize(n);
    }
    // Uses the real text length, since repeat may go past the requested size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_LexMarkup(benchmark::State& state) { lex(state, kMarkup, LexMode::Markup); }
void BM_LexCode(benchmark::State& state) { lex(state, kCode, LexMode::Code); }
void BM_LexMath(benchmark::State& state) { lex(state, kMath, LexMode::Math); }

BENCHMARK(BM_LexMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexMath)->Unit(benchmark::kMillisecond);

}  // namespace
