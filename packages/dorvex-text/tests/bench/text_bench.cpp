// Decoding a 10 MB log file (valid UTF-8, UTF-8 with a stray byte, and
// windows-1252 found by the detector), and the Markdown score of a 64 KiB
// line built to defeat naive link scanning.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_text/decode.hpp"
#include "dorvex_text/markdown_score.hpp"
#include "dorvex_text/sniff.hpp"

namespace {

constexpr std::size_t kLogSize = 10'000'000;

// Log lines, every fourth with a word in a Western European language: in
// windows-1252, or the same text as UTF-8.
std::string log_file(bool utf8) {
    static const char* const words[] = {"caf\xE9 cr\xE8me",
                                        "d\xE9j\xE0 vu",
                                        "ni\xF1o",
                                        "a\xF1o",
                                        "gar\xE7on",
                                        "\xFC"
                                        "ber",
                                        "sch\xF6n",
                                        "na\xEFve",
                                        "r\xE9sum\xE9",
                                        "fa\xE7"
                                        "ade"};
    std::string log;
    log.reserve(kLogSize + 200);
    for (unsigned i = 0; log.size() < kLogSize; ++i) {
        log += "2026-12-27 12:";
        log += std::to_string(10 + i % 50);
        log += ":01 INFO worker[";
        log += std::to_string(i % 8);
        log += "] request ";
        log += std::to_string(i);
        log += " handled in 12 ms path=/api/items/";
        log += std::to_string(i * 7 % 1000);
        if (i % 4 == 0) {
            log += " note=";
            for (const char* w = words[i / 4 % std::size(words)]; *w; ++w) {
                const auto c = static_cast<unsigned char>(*w);
                if (utf8 && c >= 0x80) {
                    log += static_cast<char>(0xC0 | (c >> 6));
                    log += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    log += *w;
                }
            }
        }
        log += '\n';
    }
    return log;
}

void decode(benchmark::State& state, const std::string& bytes, std::string_view encoding) {
    for (auto _ : state) {
        // The caller's buffer (a file just read) is handed over.
        state.PauseTiming();
        std::string input = bytes;
        state.ResumeTiming();
        dorvex_text::DecodedText d = dorvex_text::decode_text(std::move(input), std::nullopt);
        if (d.encoding != encoding) state.SkipWithError("decoded with another encoding");
        benchmark::DoNotOptimize(d.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeLogUtf8(benchmark::State& state) {
    static const std::string log = log_file(true);
    decode(state, log, "UTF-8");
}
BENCHMARK(BM_DecodeLogUtf8)->Unit(benchmark::kMillisecond);

// The UTF-8 log with one stray byte in its middle: UTF-8 still, one U+FFFD.
void BM_DecodeLogUtf8StrayByte(benchmark::State& state) {
    static const std::string log = [] {
        std::string s = log_file(true);
        s.insert(s.size() / 2, 1, '\xFF');
        return s;
    }();
    decode(state, log, "UTF-8");
}
BENCHMARK(BM_DecodeLogUtf8StrayByte)->Unit(benchmark::kMillisecond);

void BM_DecodeLogWindows1252(benchmark::State& state) {
    static const std::string log = log_file(false);
    decode(state, log, "windows-1252");
}
BENCHMARK(BM_DecodeLogWindows1252)->Unit(benchmark::kMillisecond);

void BM_LooksLikeText(benchmark::State& state) {
    static const std::string log = log_file(false);
    for (auto _ : state) benchmark::DoNotOptimize(dorvex_text::sniff::looks_like_text(log));
}
BENCHMARK(BM_LooksLikeText)->Unit(benchmark::kMillisecond);

void score(benchmark::State& state, const std::string& line) {
    for (auto _ : state) benchmark::DoNotOptimize(dorvex_text::markdown_score::markdown_score(line));
}

// "](" 32,768 times.
void BM_MarkdownScoreLinkMarks(benchmark::State& state) {
    std::string line;
    while (line.size() < 65536) line += "](";
    score(state, line);
}
BENCHMARK(BM_MarkdownScoreLinkMarks)->Unit(benchmark::kMicrosecond);

// "[a" then "](" all the way and ")" at the end: every mark has a text and a
// distant ")".
void BM_MarkdownScoreLinkMarksClosed(benchmark::State& state) {
    std::string line = "[a";
    while (line.size() < 65534) line += "](";
    line += ")";
    score(state, line);
}
BENCHMARK(BM_MarkdownScoreLinkMarksClosed)->Unit(benchmark::kMicrosecond);

// "[a](" then " [b](" repeated: texts everywhere, a space before the ")".
void BM_MarkdownScoreSpacedLinks(benchmark::State& state) {
    std::string line;
    while (line.size() < 65530) line += "[a]( ";
    line += ")";
    score(state, line);
}
BENCHMARK(BM_MarkdownScoreSpacedLinks)->Unit(benchmark::kMicrosecond);

// A 64 KiB line of "**" pairs and bullets.
void BM_MarkdownScoreStrong(benchmark::State& state) {
    std::string text;
    while (text.size() < 65536) text += "- **bold** and text\n";
    score(state, text);
}
BENCHMARK(BM_MarkdownScoreStrong)->Unit(benchmark::kMicrosecond);

}  // namespace
