/*
 * Times the notebook path from raw JSON to output, and the HTML path that notebook outputs take.
 * Two builders make the notebooks: one is heavy in base64 images, for the scan, the parse and the
 * size estimate, and the other has many small text cells, for the emitter. The HTML benchmarks
 * repeat one paragraph and time the prescan, the reading into blocks and the walk separately.
 * Steps before the timed one run once, ahead of the loop.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "formats/html/table.hpp"

namespace {

using namespace dorvex_emit::formats;

std::string repeated(std::string_view unit, std::size_t size) {
    std::string s;
    // Room for one unit more than size, as the last unit may run past it; the string is then
    // allocated once.
    s.reserve(size + unit.size());
    while (s.size() < size) s += unit;
    return s;
}

// A notebook of plots: each cell a short source and a base64 image.
std::string plots(std::size_t size) {
    // A multiple of four, so it is well-formed base64 without padding; it decodes to 45,000 zero
    // bytes, not to a picture.
    const std::string image(60'000, 'A');
    const std::string cell =
        R"nb({"cell_type":"code","execution_count":1,"metadata":{},"source":["plt.plot(x)\n","plt.show()"],)nb"
        R"nb("outputs":[{"output_type":"display_data","metadata":{},"data":{"text/plain":["<Figure>"],)nb"
        R"nb("image/png":")nb" +
        image + R"nb("}}]},)nb";
    std::string s = R"nb({"nbformat":4,"metadata":{},"cells":[)nb";
    while (s.size() < size) s += cell;
    // Every cell ends in a comma, and JSON allows none before the closing bracket. The size must
    // be above the 37 bytes of the opening, so that there is a cell whose comma can go.
    s.pop_back();
    s += "]}";
    return s;
}

std::string text_cells(std::size_t cells) {
    std::string s = R"nb({"nbformat":4,"metadata":{"kernelspec":{"language":"python"}},"cells":[)nb";
    for (std::size_t i = 0; i < cells; ++i) {
        // The comma goes before every step but the first, so nothing has to be taken off at the
        // end.
        if (i) s += ',';
        // In these raw strings \n stays a backslash and an n, which is the JSON escape; a real
        // line break inside a JSON string would be invalid. Each step adds two cells, so 500 steps
        // make 1,000.
        s +=
            R"nb({"cell_type":"markdown","metadata":{},"source":"## Step )nb" + std::to_string(i) +
            R"nb(\n\nSome *text* here."},{"cell_type":"code","execution_count":)nb" + std::to_string(i) +
            R"nb(,"metadata":{},"source":"x = f(1)\nprint(x)","outputs":[{"output_type":"stream","name":"stdout","text":"1\n2\n3\n"}]})nb";
    }
    return s + "]}";
}

void BM_NotebookPrescan(benchmark::State& state) {
    const std::string text = plots(static_cast<std::size_t>(state.range(0)));
    // Scans the text without building a notebook, so the time can be set against that of
    // BM_ParseNotebook, as a rate, since the sizes differ.
    for (auto _ : state) benchmark::DoNotOptimize(notebook::prescan_values(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NotebookPrescan)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseNotebook(benchmark::State& state) {
    const std::string text = plots(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(notebook::parse_notebook(text).is_ok());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseNotebook)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

void BM_EmitNotebook(benchmark::State& state) {
    // Parsed once before the loop. value() relies on the built text being a valid notebook.
    const notebook::Notebook nb = notebook::parse_notebook(text_cells(500)).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            notebook::emit_notebook(nb, dorvex_emit::markdown::MarkdownSource{"b", std::nullopt}, {}, {})
                .body.text.size());
}
BENCHMARK(BM_EmitNotebook)->Unit(benchmark::kMillisecond);

void BM_NotebookEstimate(benchmark::State& state) {
    // The 100 MiB are parsed outside the loop; only the estimate over the finished notebook is
    // timed.
    const notebook::Notebook nb = notebook::parse_notebook(plots(100 << 20)).value();
    for (auto _ : state) benchmark::DoNotOptimize(notebook::estimate_size(nb, {}));
}
BENCHMARK(BM_NotebookEstimate)->Unit(benchmark::kMillisecond);

// Output HTML as reports write it: paragraphs of prose with some markup,
// a start tag every 80 bytes or so (the bound allows 200,000).
const std::string kRows =
    "<p>The quarter closed with <b>sales</b> up in the north and flat in the south; the team expects the "
    "new <i>region</i> to report by spring, see the <a href=\"https://e.org\">notes</a> for the figures. "
    "Costs held "
    "steady through the year, while the numbers of the west came in late and are left for the next "
    "report.</p>\n";

void BM_HtmlOutputBlocks(benchmark::State& state) {
    // A row is 315 bytes with four start tags, so 10 MiB hold about 133,000 of them, below the
    // bound of 200,000. A larger Arg or denser markup could cross it.
    const std::string html = repeated(kRows, static_cast<std::size_t>(state.range(0)));
    std::size_t blocks = 0;
    for (auto _ : state) blocks = html::html_output_blocks(html).blocks.size();
    // The output is read, not refused by its bounds.
    state.counters["blocks"] = static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_HtmlOutputBlocks)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_HtmlPrescan(benchmark::State& state) {
    const std::string html = repeated(kRows, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(html::prescan_html(html).max_open);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_HtmlPrescan)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_WalkHtml(benchmark::State& state) {
    const std::string html = repeated(kRows, static_cast<std::size_t>(state.range(0)));
    // The parsed blocks are reused by every pass, which leaves the walk alone in the time.
    const html::HtmlOutput parsed = html::html_output_blocks(html);
    for (auto _ : state) {
        // A new context for each pass, so that nothing gathered in one walk carries over into the
        // next.
        html::HtmlContext ctx;
        benchmark::DoNotOptimize(html::walk_html(parsed.blocks, ctx, false).fragment.text.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_WalkHtml)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A million rows without cells after one cell: placed in one pass.
void BM_PlaceCellsEmptyRows(benchmark::State& state) {
    dorvex_emit::formats::html::HtmlNode table = dorvex_emit::formats::html::HtmlNode::element("table");
    // The rows have no children, so the cost seen is that of the rows themselves.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        table.children.push_back(dorvex_emit::formats::html::HtmlNode::element("tr"));
    dorvex_emit::formats::html::HtmlContext ctx;
    dorvex_emit::formats::html::Walker w{ctx, {}, {}};
    // Collected once, outside the time; every pass places the same parts.
    const auto parts = dorvex_emit::formats::html::collect_table(w, table);
    for (auto _ : state)
        benchmark::DoNotOptimize(dorvex_emit::formats::html::place_cells(w, parts).has_value());
}
BENCHMARK(BM_PlaceCellsEmptyRows)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
