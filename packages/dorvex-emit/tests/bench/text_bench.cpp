// Plain text, code preparation and escape stripping at file sizes.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/ansi.hpp"
#include "dorvex_emit/text.hpp"

namespace {

using namespace dorvex_emit;

// Lines of prose with a paragraph break now and then, a tab and a letter
// beyond ASCII here and there.
std::string prose_lines(std::size_t size) {
    const std::string unit =
        "The quick brown fox jumps over the lazy dog \"twice\", caf\xC3\xA9 and cr\xC3\xA8me.\n"
        "  Indented line\twith a tab, then more words to fill it out to length.\n"
        "A third line of the paragraph, ending here.\n\n";
    std::string s;
    while (s.size() < size) s += unit;
    // Cuts to the exact byte. 10,000,000 is 53,763 units of 186 bytes and 82 more, which ends
    // within the ASCII second line; a size that fell inside é or è would leave half a letter.
    s.resize(size);
    return s;
}

// Source code: indentation, brackets, strings, comments.
std::string code_lines(std::size_t size) {
    // One line is indented by a tab and the others by spaces, so both kinds of indentation are
    // met. Strings, brackets and a comment are in every unit.
    const std::string unit =
        "def handle(request, *, timeout=30):\n"
        "\t# Answers one request, retrying once.\n"
        "    value = request.get(\"key\", default={\"a\": [1, 2, 3]})\n"
        "    return compute(value) if value else None\n\n";
    std::string s;
    while (s.size() < size) s += unit;
    // The unit is pure ASCII, so the cut may end a line early but can't split a character.
    s.resize(size);
    return s;
}

void BM_EmitText(benchmark::State& state) {
    const std::string text = prose_lines(10'000'000);
    // Arg 0 is the document style, anything else monospace. The label below repeats this test and
    // has to change with it.
    const auto style = state.range(0) ? dorvex_core::options::TextStyle::Monospace
                                      : dorvex_core::options::TextStyle::Document;
    // The result is a temporary, so freeing it counts in the time as well as making it.
    for (auto _ : state) benchmark::DoNotOptimize(text::emit_text(text, "bench", 4, style, EmitContext{}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) ? "monospace" : "document");
}
BENCHMARK(BM_EmitText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PrepareCode(benchmark::State& state) {
    const std::string text = code_lines(10'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(text::prepare_code(text, 4));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PrepareCode)->Unit(benchmark::kMillisecond);

// 10 MB without ESC, and a log coloured on every few words.
void BM_StripAnsi(benchmark::State& state) {
    std::string text;
    // Arg 0 shows the cost of looking through text in which there is nothing to strip.
    if (state.range(0) == 0) {
        text = prose_lines(10'000'000);
    } else {
        // Eight colour sequences in each short line. Whole lines are added and nothing is trimmed,
        // so the text doesn't end in the middle of a sequence.
        const std::string unit =
            "\x1b[2m12:00:01\x1b[0m \x1b[1;32mINFO\x1b[0m request \x1b[36m/api/items\x1b[39m took "
            "\x1b[33m12 ms\x1b[0m\n";
        while (text.size() < 10'000'000) text += unit;
    }
    for (auto _ : state) benchmark::DoNotOptimize(formats::ansi::strip_ansi(text));
    // The rate counts the bytes read, escapes included, and not the shorter text that is left.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) ? "colour-heavy" : "no ESC");
}
BENCHMARK(BM_StripAnsi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
