// The bridge's costs: a themed document from source to PDF bytes, the page
// checks over dense pages, and a second compile of the same document.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_render/compile.hpp"
#include "dorvex_render/diagnose.hpp"
#include "dorvex_render/export.hpp"

namespace {

using namespace dorvex_render;

const RenderSettings kSettings{dorvex_render::FixedDate{2026, 1, 1}, false, false};

// About a page of a converted Markdown file: headings, paragraphs, a list,
// a code block and a small table, under the theme.
std::string themed_document(int pages, int salt) {
    std::string s = "#import \"/dorvex/theme.mrl\": dvx-doc\n#show: dvx-doc\n";
    for (int p = 0; p < pages; ++p) {
        const std::string n = std::to_string(p) + "-" + std::to_string(salt);
        s += "= Section " + n + "\n#lorem(120)\n\n== Details " + n + "\n#lorem(80)\n\n";
        s += "- first point " + n + "\n- second point with *strong* words\n- third\n\n";
        s += "```cpp\nint main() { return " + std::to_string(p) + "; }\n```\n\n";
        s += "#table(columns: 3, [a], [b], [c], [" + n + "], [2], [3])\n\n#lorem(90)\n\n#pagebreak()\n";
    }
    return s;
}

std::size_t to_pdf(const std::string& source) {
    auto compiled = compile_with_world(source, {}, kSettings);
    if (compiled.is_err()) return 0;
    benchmark::DoNotOptimize(diagnose::collect_template_warnings(compiled.value().document, {}));
    auto pdf = export_pdf(std::move(compiled).value(), {true, false, false});
    return pdf.is_ok() ? pdf.value().size() : 0;
}

// Warm: the same ten pages again and again (the process's caches serve).
void BM_TenPagesToPdf(benchmark::State& state) {
    const std::string source = themed_document(10, 0);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = to_pdf(source);
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_TenPagesToPdf)->Unit(benchmark::kMillisecond);

// A hundred pages, each time a new document (nothing of it cached), then
// the same document a second time.
void BM_HundredPagesFirstAndSecond(benchmark::State& state) {
    int salt = 1;
    double first = 0, second = 0;
    for (auto _ : state) {
        const std::string source = themed_document(100, salt++);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(to_pdf(source));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(to_pdf(source));
        const auto t2 = std::chrono::steady_clock::now();
        first += std::chrono::duration<double, std::milli>(t1 - t0).count();
        second += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["first_ms"] = first / double(state.iterations());
    state.counters["second_ms"] = second / double(state.iterations());
    state.counters["second_ratio"] = second / first;
}
BENCHMARK(BM_HundredPagesFirstAndSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

// The checks of 100 pages of about 3,000 glyphs each.
void BM_CollectTemplateWarnings(benchmark::State& state) {
    std::string source = "#set page(margin: 1cm)\n#set text(size: 7pt)\n";
    for (int p = 0; p < 100; ++p) source += "#lorem(520)\n#pagebreak()\n";
    auto compiled = compile_with_world(source, {}, kSettings);
    if (compiled.is_err()) {
        state.SkipWithError(compiled.error().message.c_str());
        return;
    }
    std::size_t glyphs = 0;
    for (const auto& t : diagnose::walk_document(compiled.value().document).texts) glyphs += t.glyph_count;
    for (auto _ : state)
        benchmark::DoNotOptimize(diagnose::collect_template_warnings(compiled.value().document, {}));
    state.counters["pages"] = double(compiled.value().document.pages.size());
    state.counters["glyphs_per_page"] = double(glyphs) / double(compiled.value().document.pages.size());
}
BENCHMARK(BM_CollectTemplateWarnings)->Unit(benchmark::kMillisecond);

// The templates' big documents, each time a new one (a salt in every cell):
// a table's fit alone (natural widths and hints of 200 rows × 10 columns),
// a CSV file of 10,000 rows × 8 columns and a 5,000-line listing to PDF.
void BM_TableFit200x10(benchmark::State& state) {
    // Across the runs the library makes of this function, or a run would
    // compile again documents of the last one, from the memo.
    static int salt = 0;
    for (auto _ : state) {
        const std::string s = std::to_string(salt++);
        const std::string source =
            "#import \"/dorvex/theme.mrl\": *\n#show: dvx-doc\n"
            "#let header = range(10).map(i => \"Head \" + str(i))\n"
            "#let rows = range(200).map(r => range(10).map(i => \"cell " +
            s +
            " \" + str(r) + \" w\" + str(i)))\n"
            "#context [#dvx-fit(dvx-natural-widths(10, (header,), rows, 11pt), "
            "dvx-string-hints-of(header, rows, 10), 11pt, 468pt).size]";
        auto compiled = compile_with_world(source, {}, kSettings);
        if (compiled.is_err()) {
            state.SkipWithError(compiled.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(compiled.value().document.pages.size());
    }
}
BENCHMARK(BM_TableFit200x10)->Unit(benchmark::kMillisecond);

// The same fit of cells of content, as converted Markdown gives them (the
// hints too: what the converter passes).
void BM_TableFitOfContent200x10(benchmark::State& state) {
    static int salt = 0;  // across the library's runs too, as above
    for (auto _ : state) {
        const std::string s = std::to_string(salt++);
        const std::string source =
            "#import \"/dorvex/theme.mrl\": *\n#show: dvx-doc\n"
            "#let header = range(10).map(i => [#(\"Head \" + str(i))])\n"
            "#let rows = range(200).map(r => range(10).map(i => [#(\"cell " +
            s +
            " \" + str(r) + \" w\" + str(i))]))\n"
            "#let hints = range(10).map(i => ((\"Head\", \"bold\"), (\"cell\", \"plain\"), (\"w\" + str(i), "
            "\"plain\")))\n"
            "#context [#dvx-fit(dvx-natural-widths(10, (header,), rows, 11pt), hints, 11pt, 468pt).size]";
        auto compiled = compile_with_world(source, {}, kSettings);
        if (compiled.is_err()) {
            state.SkipWithError(compiled.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(compiled.value().document.pages.size());
    }
}
BENCHMARK(BM_TableFitOfContent200x10)->Unit(benchmark::kMillisecond);

void BM_Csv10000x8ToPdf(benchmark::State& state) {
    static int salt = 0;  // across the library's runs too, as in the fit
    for (auto _ : state) {
        const std::string source =
            "#import \"/dorvex/theme.mrl\": *\n#show: dvx-doc\n#dvx-csv(columns: 8, header: range(8).map(i "
            "=> "
            "\"Col\" + str(i)), chunks: range(10).map(k => range(1000).map(r => range(8).map(i => \"v" +
            std::to_string(salt++) + "-\" + str(k * 1000 + r) + \"-\" + str(i)))))";
        benchmark::DoNotOptimize(to_pdf(source));
    }
}
BENCHMARK(BM_Csv10000x8ToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Code5000LinesToPdf(benchmark::State& state) {
    static int salt = 0;
    for (auto _ : state) {
        const std::string source =
            "#import \"/dorvex/theme.mrl\": *\n#show: dvx-doc\n#dvx-code(range(5000).map(i => \"    let v" +
            std::to_string(salt++) +
            "_\" + str(i) + \" = compute(\" + str(i) + \", other.field) // note\").join(\"\\n\"), lang: "
            "\"javascript\")";
        benchmark::DoNotOptimize(to_pdf(source));
    }
}
BENCHMARK(BM_Code5000LinesToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
