/*
 * Times two operations on PDFs made in memory: probing a 100-page file for its page sizes, and
 * rasterising one page of a 3-page file to PNG. Both benchmarks get their input from the same
 * generator and build it before the timed loop, so its cost is not measured. A failed call marks
 * the run as an error.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dorvex_render/probe.hpp"
#include "probe_fixture.hpp"

namespace {

using probe_fixture::TestPage;

// `pages` Letter pages, each with 40 lines of text and a few shapes.
std::string pdf_of(int pages) {
    TestPage page;
    page.content = "0.2 0.3 0.8 rg 72 700 468 40 re f 0 g BT /F1 11 Tf 72 660 Td 14 TL\n";
    // The ' operator moves down by the 14-point leading before it shows its text, so from 660 the
    // first line lands at 646 and the fortieth at 100.
    for (int line = 0; line < 40; ++line)
        page.content += "(Line " + std::to_string(line) +
                        " of the page: the quick brown fox jumps over the lazy dog) '\n";
    page.content += "ET 0 0 1 RG 4 w 72 72 m 540 300 l S";
    return probe_fixture::make_pdf(
        std::vector<TestPage>(pages, page), "", false,
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

void BM_ProbePdf100Pages(benchmark::State& state) {
    const auto bytes = platform_pdf::make_blob(pdf_of(100));
    for (auto _ : state) {
        auto sizes = dorvex_render::probe_pdf(bytes);
        if (sizes.is_err() || sizes.value().size() != 100) state.SkipWithError("probe failed");
        benchmark::DoNotOptimize(sizes);
    }
}
BENCHMARK(BM_ProbePdf100Pages)->Unit(benchmark::kMillisecond);

// What the engine pays for a preview that is not cached: render and PNG.
void BM_Preview800(benchmark::State& state) {
    // Opened once, so the loop times the rendering and encoding without the parse.
    auto pdf = dorvex_render::open_preview_pdf(platform_pdf::make_blob(pdf_of(3)));
    if (pdf.is_err()) {
        state.SkipWithError("open failed");
        return;
    }
    std::size_t png_size = 0;
    for (auto _ : state) {
        auto png = dorvex_render::rasterise_pdf_page(pdf.value(), 1, 800);
        if (png.is_err()) state.SkipWithError("preview failed");
        png_size = png.value().size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(png_size);
}
BENCHMARK(BM_Preview800)->Unit(benchmark::kMillisecond);

}  // namespace
