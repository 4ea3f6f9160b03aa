// The Markdown emitter: realistic documents of 1 MB and 250 KB, and 1 MB of
// each shape that is hard for a Markdown parser.
#include <benchmark/benchmark.h>

#include <string>

#include "dorvex_emit/markdown.hpp"

extern "C" {
#include <cmark-gfm.h>
}

namespace {

using dorvex_emit::markdown::emit_markdown;

// The section ends in a blank line, so that the next copy's heading starts a block of its own.
// Each copy defines [^n] again, so a long document has many definitions of one label.
const char kSection[] =
    "## Section heading with `code` and *emphasis*\n\n"
    "A paragraph of ordinary prose with **strong words**, a [link](https://example.com/page) and an\n"
    "autolink https://example.org/path, some inline math $x^2 + y^2$ and a footnote[^n].\n"
    "It goes on for another line so that paragraphs have a realistic length, with words.\n\n"
    "- first item of a list\n- second item with `code`\n  - nested item\n- [x] a task\n\n"
    "> A block quote that holds a sentence or two of text.\n\n"
    "| Name | Amount | Note |\n|------|-------:|------|\n| tea | 12.50 | hot |\n| cake | 7 | sweet |\n\n"
    "```python\nfor i in range(10):\n    print(i)\n```\n\n"
    "Press <kbd>Ctrl</kbd> and <b>bold</b> text.\n\n"
    "[^n]: The footnote's text.\n\n";

// Adds whole sections and doesn't trim, so no table or code fence is cut open at the end; the text
// may be up to one section longer than size.
std::string document(std::size_t size) {
    std::string s;
    while (s.size() < size) s += kSection;
    return s;
}

// The shared loop of the emitter benchmarks. The caller builds the text first, so that only the
// emitting, and the freeing of its result, is timed; the rate is taken from the text's real size.
void emit(benchmark::State& state, const std::string& text) {
    const dorvex_core::options::ConvertOptions options;
    const dorvex_emit::markdown::MarkdownSource source{"bench", std::nullopt};
    for (auto _ : state) {
        auto body = emit_markdown(text, source, options, dorvex_emit::EmitContext{});
        benchmark::DoNotOptimize(body.body.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Emit1MB(benchmark::State& state) {
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the static keeps the text from being built again each time.
    static const std::string text = document(1 << 20);
    emit(state, text);
}
BENCHMARK(BM_Emit1MB)->Unit(benchmark::kMillisecond);

void BM_Emit250KB(benchmark::State& state) {
    static const std::string text = document(250 * 1024);
    emit(state, text);
}
BENCHMARK(BM_Emit250KB)->Unit(benchmark::kMillisecond);

std::string repeat(std::string_view piece, std::size_t size) {
    std::string s;
    while (s.size() < size) s += piece;
    return s;
}

const std::string& brackets() {
    // 262,144 unfinished links, then 262,144 open brackets and 131,072 image openers, with no
    // closing bracket after the links: 1.5 MiB in all.
    static const std::string text = repeat("[a](", 1 << 20) + repeat("[", 1 << 18) + repeat("![", 1 << 18);
    return text;
}

// Uses the same text as BM_BracketsLibraryAlone; the two times can be compared only while both go
// through brackets().
void BM_Brackets(benchmark::State& state) { emit(state, brackets()); }
BENCHMARK(BM_Brackets)->Unit(benchmark::kMillisecond);

// The library alone on the same text (no extensions, its own allocator):
// what of the emitter's time on this shape is the parser's.
void BM_BracketsLibraryAlone(benchmark::State& state) {
    const std::string& text = brackets();
    for (auto _ : state) {
        cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(doc);
        // The tree is freed in every pass, so that memory doesn't pile up, but with the clock
        // stopped: the figure is for parsing alone.
        state.PauseTiming();
        cmark_node_free(doc);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BracketsLibraryAlone)->Unit(benchmark::kMillisecond);

void BM_Emphasis(benchmark::State& state) {
    // Each marker follows a space, or the start, and touches the letter after it, so it can open
    // emphasis but not close it. The openers pile up without ever finding a partner.
    static const std::string text = repeat("*a _b **c __d ", 1 << 20);
    emit(state, text);
}
BENCHMARK(BM_Emphasis)->Unit(benchmark::kMillisecond);

void BM_Tables(benchmark::State& state) {
    std::string t = "| a | b | c | d |\n|---|---|---|---|\n";
    // The header and delimiter row must come first, or the rest would be plain paragraphs. Only
    // the first call's t is used, as the text is static.
    static const std::string text = t + repeat("| 1 | two | 3.5 | x |\n", 1 << 20);
    emit(state, text);
}
BENCHMARK(BM_Tables)->Unit(benchmark::kMillisecond);

void BM_WideTable(benchmark::State& state) {
    std::string head = "|", delim = "|";
    // Both rows must get the same number of cells, since GFM takes the lines for a table only when
    // header and delimiter row agree.
    for (int i = 0; i < 4000; ++i) head += "h|", delim += "-|";
    // Each row gives one cell of 4,000, and GFM counts the missing ones as empty: 258,144 short
    // rows stand for about a billion cells. The two head rows are taken off the size, so that the
    // text stays near 1 MiB.
    static const std::string text = head + "\n" + delim + "\n" + repeat("|x|\n", (1 << 20) - 2 * head.size());
    emit(state, text);
}
BENCHMARK(BM_WideTable)->Unit(benchmark::kMillisecond);

void BM_LongAtWord(benchmark::State& state) {
    // One word of a million bytes without a space, with an "@" or a dot at every other byte, so a
    // search for an address has no early place to stop.
    static const std::string text = repeat("a@b.", 1 << 20);
    emit(state, text);
}
BENCHMARK(BM_LongAtWord)->Unit(benchmark::kMillisecond);

void BM_Dollars(benchmark::State& state) {
    // Every piece opens math in two ways and names a footnote. No "\\)" and no definition of [^x]
    // follows anywhere, so a search for either runs to the end.
    static const std::string text = repeat("$a \\( [^x] ", 1 << 20);
    emit(state, text);
}
BENCHMARK(BM_Dollars)->Unit(benchmark::kMillisecond);

void BM_ResolvePlainSpans(benchmark::State& state) {
    std::string plain;
    std::vector<dorvex_emit::mrl::Mark> marks;
    for (std::uint64_t n = 0; plain.size() < (8u << 20); ++n) {
        plain += "Some words of plain text around a formula ";
        // The three marks are the noncharacters U+FDD0 to U+FDD2: the formula's number stands
        // between the first two, and its text between the second and the third.
        plain += "\xEF\xB7\x90" + std::to_string(n) + "\xEF\xB7\x91x^2 + y\xEF\xB7\x92 and more text.\n";
        dorvex_emit::mrl::Mark m;
        // Both ends hold the formula's number, the same one as in the text, and not an offset;
        // mark n belongs to formula n.
        m.plain = {n, n};
        marks.push_back(m);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets fresh copies, so that what one call does to them can't make the next
        // one's work easier. Copying is done with the clock stopped.
        std::string p = plain;
        std::vector<dorvex_emit::mrl::Mark> ms = marks;
        state.ResumeTiming();
        dorvex_emit::markdown::resolve_plain_spans(p, ms);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ResolvePlainSpans)->Unit(benchmark::kMillisecond);

}  // namespace

#include "markdown/tree.hpp"

namespace {

void BM_Parse1MB(benchmark::State& state) {
    // The same text as in BM_Emit1MB, so the gap between the two times shows what the emitter
    // spends beyond parsing.
    const std::string text = document(1 << 20);
    for (auto _ : state) {
        auto tree = dorvex_emit::markdown::parse_markdown(text, {});
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse1MB)->Unit(benchmark::kMillisecond);

}  // namespace
