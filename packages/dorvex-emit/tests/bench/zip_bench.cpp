// Ebook archives: opening one of 20,000 entries (the most a book may have),
// and reading a deflated chapter of prose.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/book_files.hpp"
#include "zip_support.hpp"

namespace {

using namespace dorvex_emit;
using namespace zip_support;

// The archive is built once and kept for the whole run, since the benchmark library may call the
// benchmark function several times.
const morla_library::foundations::bytes::Bytes& many_entries() {
    static const auto bytes = [] {
        std::vector<Raw> entries(20'000);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].name = "OEBPS/Text/chapter_";
            entries[i].name += std::to_string(i);
            entries[i].name += ".xhtml";
            entries[i].data = "<p>x</p>";
        }
        return bytes_of(stored(entries));
    }();
    return bytes;
}

void BM_ZipOpen(benchmark::State& state) {
    for (auto _ : state) {
        auto files = formats::zipread::open_archive(many_entries(), {});
        if (files.is_err()) state.SkipWithError("refused");
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ZipOpen)->Unit(benchmark::kMillisecond);

// 32 MB of varied prose, deflated about three to one.
const morla_library::foundations::bytes::Bytes& prose() {
    static const auto bytes = [] {
        const char* words[] = {"the ", "harbour ", "lantern ", "quietly ", "of ",      "Marguerite ",
                               "and ", "seventy ", "crossed ", "river, ",  "winter. ", "<em>never</em> ",
                               "she ", "wrote ",   "to ",      "Anselm ",  "before ",  "dawn; "};
        std::string text = "<html><body><p>";
        // The fixed seed gives the same prose on each run, so timings stay comparable.
        std::uint32_t seed = 12345;
        while (text.size() < (32u << 20)) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The first step
            // gives 3554416254; shifted right by 16 that is 54236, and modulo the 18 words it is
            // 2, so the text begins with "lantern ". The upper bits are used because the low bits
            // of such a generator repeat after short cycles.
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % (sizeof words / sizeof *words)];
            // Roughly one word in 97 ends a paragraph.
            if ((seed >> 8) % 97 == 0) text += "</p>\n<p>";
        }
        text += "</p></body></html>";
        return bytes_of(written({{"OEBPS/chapter.xhtml", text}}));
    }();
    return bytes;
}

void BM_ZipRead(benchmark::State& state) {
    // Opening happens once, outside the loop, so the loop measures reading alone.
    const auto files = std::move(formats::zipread::open_archive(prose(), {})).value();
    std::size_t size = 0;
    for (auto _ : state) {
        auto text = (*files->reader())->read(0);
        if (text.is_err()) state.SkipWithError("refused");
        // Throughput is counted in bytes of the text handed back, not in bytes of the smaller
        // deflated archive.
        size = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ZipRead)->Unit(benchmark::kMillisecond);

}  // namespace
