#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dorvex_render/probe.hpp"

namespace {

// A PDF of `pages` Letter pages, each with some text and shapes.
std::string pdf_of(int pages) {
    std::vector<std::string> objects;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string content = "0.2 0.3 0.8 rg 72 700 468 40 re f 0 g BT /F1 11 Tf 72 660 Td 14 TL\n";
    for (int line = 0; line < 40; ++line)
        content += "(Line " + std::to_string(line) +
                   " of the page: the quick brown fox jumps over the lazy dog) '\n";
    content += "ET 0 0 1 RG 4 w 72 72 m 540 300 l S";
    for (int i = 0; i < pages; ++i) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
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

void BM_Preview800(benchmark::State& state) {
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
