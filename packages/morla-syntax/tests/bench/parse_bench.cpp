// Parser throughput over a generated document of about 1 MB that mixes
// markup, embedded code and math, next to lexing the same text.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "morla_syntax/lexer.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

using morla_syntax::Lexer;
using morla_syntax::LexMode;
using morla_syntax::SyntaxKind;

std::string mixed_document(std::size_t bytes) {
    // Every section ends in a blank line, so whatever comes next starts at the beginning of a
    // line, as headings, list items and term items need.
    static const char* const kSections[] = {
        "= Section <sec>\n\nThe quick brown fox jumps over the lazy dog, *twice*, and _then_ rests. "
        "See @sec and https://example.org/page_(1) for details; Ünïcödé text flows — as it should…\n\n",
        "#set text(font: \"Serif\", size: 11pt, fill: rgb(\"#333\"))\n"
        "#show heading.where(level: 1): it => block(above: 2em)[#it.body]\n\n",
        "- a list item with _emphasis_ and `raw`\n  continued on the next line\n"
        "- another item\n  - nested item with $x^2$\n+ an enumerated one\n/ Term: its description\n\n",
        "The energy $E = m c^2$ and the sum $sum_(i=1)^n a_i^2 <= (alpha + beta)/2$ "
        "appear inline, while\n$ integral_0^infinity e^(-x^2) dif x = sqrt(pi)/2 $\nstands alone.\n\n",
        "#let total(items, scale: 1.0) = {\n  let sum = 0\n  for (k, v) in items.pairs() {\n"
        "    if v > 0 { sum += v * scale } else { continue }\n  }\n  sum\n}\n\n",
        "#figure(table(columns: 3, [a], [b], [c], [1], [2], [3]), caption: [A *table*.]) <tab>\n\n",
        "$ mat(1, 2; 3, 4) vec(a, b) cases(x & \"if\" y > 0, 0 & \"else\") x'_1 n! [| x |] $\n\n",
        "```rust\nfn main() { println!(\"hi\"); }\n```\n\nA paragraph with #emph[inline content] and a "
        "footnote#footnote[Notes go here.] plus \\* escapes and -- dashes.\n\n",
    };
    std::string s;
    // The slack leaves room for the last section, which is appended whole and may run past bytes;
    // each section is shorter than 1024 bytes, so the buffer does not grow again.
    s.reserve(bytes + 1024);
    std::size_t i = 0;
    while (s.size() < bytes) s += kSections[i++ % (sizeof kSections / sizeof kSections[0])];
    return s;
}

const std::string& doc() {
    // Built on the first call and then shared by all benchmarks here. Each of them calls doc()
    // before its loop, so generating the text is not timed.
    static const std::string d = mixed_document(1 << 20);
    return d;
}

void BM_LexMixed(benchmark::State& state) {
    const std::string& text = doc();
    for (auto _ : state) {
        // Starts in markup mode, and the loop never asks for another one, so the result is a
        // lexing baseline for the same bytes and not the exact token sequence the parser requests.
        Lexer lexer(text, LexMode::Markup);
        std::size_t n = 0;
        while (lexer.next().first != SyntaxKind::End) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ParseMixed(benchmark::State& state) {
    const std::string& text = doc();
    for (auto _ : state) {
        // The root lives for one iteration and is destroyed at the end of the loop body with the
        // clock running, so this figure covers parsing plus dropping the tree.
        auto root = morla_syntax::parser::parse(text);
        benchmark::DoNotOptimize(morla_syntax::node::node_len(root));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Parsing alone: the trees are dropped outside the timed region.
void BM_ParseMixedKeepTree(benchmark::State& state) {
    const std::string& text = doc();
    for (auto _ : state) {
        auto root = morla_syntax::parser::parse(text);
        // Reading the length from the root makes the parse result used; it runs before the pause
        // and so counts towards the time.
        benchmark::DoNotOptimize(morla_syntax::node::node_len(root));
        state.PauseTiming();
        // Assigning an empty node releases the tree now, while the clock is stopped. Left to the
        // destructor at the end of the body, the release would happen after timing resumes.
        root = morla_syntax::SyntaxNode();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Dropping a parsed tree alone.
void BM_DropTree(benchmark::State& state) {
    const std::string& text = doc();
    for (auto _ : state) {
        // Parsing is only preparation here, so it stays off the clock; the resume must come
        // directly before the assignment that drops the tree.
        state.PauseTiming();
        auto root = morla_syntax::parser::parse(text);
        state.ResumeTiming();
        // The assignment is the measured step: it gives up the tree held by root and leaves an
        // empty node for the destructor.
        root = morla_syntax::SyntaxNode();
        benchmark::DoNotOptimize(root);
    }
}

BENCHMARK(BM_LexMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMixedKeepTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropTree)->Unit(benchmark::kMillisecond);

}  // namespace
