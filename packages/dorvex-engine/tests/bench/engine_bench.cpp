// The engine's hot paths: a 10-page Markdown file (and its text as a
// notebook; and a 14-page report with 30 formulas) from reading (or opening it as a job) to its first 800 px
// preview, the workers' own cost per render, the warm-up, reading a
// 200 MiB file and a preview cache hit.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"

namespace {

using namespace dorvex_engine;
namespace fs = std::filesystem;

// One folder for the process, removed as it ends.
fs::path scratch() {
    static const dorvex_engine::fixtures::TempDir folder(dorvex_engine::fixtures::memory_or_temp_folder());
    return folder.path();
}

class CountingSink final : public events::EventSink {
public:
    void rendered(events::RenderedEvent e) override { push(e.rev); }
    void render_failed(events::RenderFailedEvent e) override { push(e.rev); }
    void save_progress(events::SaveProgressEvent) override {}
    void wait(std::uint64_t n) {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return count_ >= n; });
    }

private:
    void push(ids::Rev) {
        std::lock_guard lock(m_);
        ++count_;
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t count_ = 0;
};

const TypesetSettings kSettings{std::nullopt, false, true};

std::string ten_pages(int variant) {
    std::string md = "# Report " + std::to_string(variant) + "\n\n";
    for (int s = 1; s <= 40; ++s) {
        md += "## Section " + std::to_string(s) + "\n\n";
        for (int p = 0; p < 3; ++p)
            md +=
                "This paragraph has *some* emphasis, a `code span` and plain words that fill the line "
                "until it wraps more than once, so that the page fills as a real report would. ";
        md += "\n\n- first point\n- second point with **bold**\n\n";
    }
    return md;
}

// A report of 14 pages: prose, lists, a table every four sections and 30
// formulas (20 inline, 10 displayed), the kind of file the fixed cost of a
// conversion is judged on beside one page.
std::string report_with_formulas(int variant) {
    static constexpr const char* kFormulas[] = {
        "E = mc^2",
        "\\int_0^1 x^2\\,dx = \\frac{1}{3}",
        "\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}",
        "\\alpha + \\beta = \\gamma",
        "\\sqrt{a^2 + b^2}",
        "\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
        "f(x) = \\frac{1}{\\sigma\\sqrt{2\\pi}} e^{-\\frac{(x-\\mu)^2}{2\\sigma^2}}",
        "\\nabla \\cdot \\mathbf{E} = \\frac{\\rho}{\\varepsilon_0}",
        "A = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}",
        "\\binom{n}{k} = \\frac{n!}{k!(n-k)!}",
    };
    static constexpr const char* kWords[] = {"the",    "engine",  "converts", "every",  "kind",  "of",
                                             "a",      "page",    "that",     "reads",  "well",  "and",
                                             "prints", "cleanly", "while",    "layout", "keeps", "rhythm"};
    std::string md = "# Annual report " + std::to_string(variant) + "\n\n";
    unsigned word = 0;
    int formula = 0;
    for (int s = 1; s <= 14; ++s) {
        md += "## Section " + std::to_string(s) + "\n\n";
        for (int p = 0; p < 5; ++p) {
            for (int w = 0; w < 95; ++w) {
                md += kWords[(word = word * 7 + 3) % std::size(kWords)];
                md += ' ';
            }
            if (formula < 30 && p % 2 == 0)
                md += std::string("inline $") + kFormulas[formula++ % 10] + "$ holds.";
            md += "\n\n";
        }
        if (formula < 30 && s % 2 == 1) md += std::string("$$\n") + kFormulas[formula++ % 10] + "\n$$\n\n";
        md += "- a first item\n- a second item with **bold**\n- a third item\n\n";
        if (s % 4 == 0)
            md +=
                "| Name | Value | Note |\n|---|---:|---|\n| alpha | 1.5 | first |\n| beta | 2.25 | second "
                "|\n\n";
    }
    return md;
}

// ten_pages' text as a notebook: its title and each section a Markdown
// cell, the JSON strings one per line as notebooks store them.
std::string ten_pages_notebook(int variant) {
    const std::string md = ten_pages(variant);
    std::string nb = "{\"nbformat\": 4, \"nbformat_minor\": 5, \"metadata\": {}, \"cells\": [";
    bool first_cell = true;
    std::size_t at = 0;
    while (at < md.size()) {
        std::size_t next = md.find("\n## ", at + 1);
        next = next == std::string::npos ? md.size() : next + 1;
        nb += first_cell ? "\n" : ",\n";
        first_cell = false;
        nb += "{\"cell_type\": \"markdown\", \"metadata\": {}, \"source\": [";
        bool first_line = true;
        for (std::size_t line = at; line < next;) {
            std::size_t end = md.find('\n', line);
            end = end == std::string::npos || end >= next ? next : end + 1;
            if (!first_line) nb += ", ";
            first_line = false;
            nb += '"';
            // The text has no quotes or backslashes: only its line ends need escaping.
            for (std::size_t i = line; i < end; ++i)
                nb += md[i] == '\n' ? std::string("\\n") : std::string(1, md[i]);
            nb += '"';
            line = end;
        }
        nb += "]}";
        at = next;
    }
    nb += "\n]}\n";
    return nb;
}

// A number no earlier text of the process had: the benchmark library runs a
// benchmark's function more than once (to size its runs), and the benchmarks
// share the memo, so texts counted from 1 in each run would meet the
// results of the run before and of the benchmark before.
int fresh_variant() {
    static int last = 0;
    return ++last;
}

Job shown(source::SharedSource src) {
    files::JobFile f;
    f.path = *src->path();
    f.state = files::Loaded{std::move(src)};
    f.id = ids::FileId{1};
    Job job(std::vector<files::JobFile>{std::move(f)}, {}, false, dorvex_core::i18n::Lang::En);
    job.selected = ids::FileId{1};
    job.bump_rev();
    return job;
}

// Read, render on a worker, first page at 800 px: what the window waits for.
// A new text each time, so that no memoised result is reused whole.
template <typename MakeText>
void to_first_preview(benchmark::State& state, const char* file_name, MakeText make_text) {
    const fs::path dir = scratch();
    auto sink = std::make_shared<CountingSink>();
    EngineSeams seams;
    seams.sink = sink;
    seams.typeset = kSettings;
    const Engine engine = worker::render_worker_start(EngineConfig{1}, std::move(seams)).value();
    worker::warm_up(kSettings);
    std::uint64_t renders = 0;
    std::uint64_t pages = 0;
    // Wall from the job's insertion to its event, and from there to the PNG.
    std::chrono::duration<double, std::milli> rendering{0}, previewing{0};
    for (auto _ : state) {
        const fs::path path = dir / file_name;
        std::ofstream(path) << make_text(fresh_variant());
        auto src = source::read_source(path.string()).value();
        const auto inserted = std::chrono::steady_clock::now();
        const ids::JobId id = engine.insert_job(shown(std::move(src)));
        sink->wait(++renders);
        const auto delivered = std::chrono::steady_clock::now();
        auto png = preview::preview_page(engine, id.value, 1, 1, 0, 800);
        const auto drawn = std::chrono::steady_clock::now();
        rendering += delivered - inserted;
        previewing += drawn - delivered;
        if (!std::holds_alternative<preview::Png>(png)) state.SkipWithError("no preview");
        engine.with_job(id, [&](Job& job) {
            const auto* rendered =
                std::get_if<worker::RenderOutcome::Rendered>(&job.results.begin()->second.value);
            if (rendered == nullptr)
                state.SkipWithError("not rendered");
            else
                pages = rendered->render->doc.pages.size();
            return false;
        });
        engine.close_job(id);
    }
    state.counters["pages"] = static_cast<double>(pages);
    const double runs = static_cast<double>(std::max<std::uint64_t>(renders, 1));
    state.counters["render_ms"] = rendering.count() / runs;
    state.counters["preview_ms"] = previewing.count() / runs;
    engine.stop_workers();
}

// The first preview a process draws, after the warm-up, as a window's
// first file after its launch: one iteration, meaningful only as the first
// benchmark of a process (alone: --benchmark_filter=FirstPreviewOfProcess,
// a new process per sample).
void BM_FirstPreviewOfProcess(benchmark::State& state) {
    to_first_preview(state, "first.md", [](int variant) { return ten_pages(variant); });
}
BENCHMARK(BM_FirstPreviewOfProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MarkdownToFirstPreview(benchmark::State& state) {
    to_first_preview(state, "report.md", [](int variant) { return ten_pages(variant); });
}
BENCHMARK(BM_MarkdownToFirstPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportWithFormulasToFirstPreview(benchmark::State& state) {
    to_first_preview(state, "formulas.md", [](int variant) { return report_with_formulas(variant); });
}
BENCHMARK(BM_ReportWithFormulasToFirstPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text as a notebook of Markdown cells, to compare with the above.
void BM_NotebookToFirstPreview(benchmark::State& state) {
    to_first_preview(state, "report.ipynb", [](int variant) { return ten_pages_notebook(variant); });
}
BENCHMARK(BM_NotebookToFirstPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through open_paths, as a drop of the file does: walk, read, the
// job's first info, then the render and the preview.
void BM_OpenPathsToFirstPreview(benchmark::State& state) {
    const fs::path dir = scratch();
    auto sink = std::make_shared<CountingSink>();
    EngineSeams seams;
    seams.sink = sink;
    seams.typeset = kSettings;
    const Engine engine = worker::render_worker_start(EngineConfig{1}, std::move(seams)).value();
    worker::warm_up(kSettings);
    std::uint64_t renders = 0;
    for (auto _ : state) {
        const fs::path path = dir / "opened.md";
        std::ofstream(path) << ten_pages(fresh_variant());
        intake::scan::ProgressReporter reporter;
        const auto info = engine.open_paths(std::vector{path.string()}, {}, reporter);
        if (info.is_err()) {
            state.SkipWithError("open failed");
            break;
        }
        sink->wait(++renders);
        auto png = preview::preview_page(engine, info->job.value, info->doc, info->rev.value, 0, 800);
        if (!std::holds_alternative<preview::Png>(png)) state.SkipWithError("no preview");
        engine.close_job(info->job);
    }
    engine.stop_workers();
}
BENCHMARK(BM_OpenPathsToFirstPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The workers' bookkeeping around a render step that does nothing.
void BM_WorkerOverhead(benchmark::State& state) {
    auto sink = std::make_shared<CountingSink>();
    source::LoadedSource s;
    s.text = "# x\n";
    s.origin = source::FileOrigin{"x.md"};
    images::UncachedImages none;
    convert::RenderedDoc doc =
        convert::typeset_document(convert::convert_document(s, {}, dorvex_core::i18n::Lang::En, none).value(),
                                  kSettings)
            .value();
    EngineSeams seams;
    seams.sink = sink;
    seams.render = [doc](const Engine&, ids::JobId, const convert::RenderRequest& r) -> RenderAttempt {
        convert::RenderedDoc d = doc;
        d.rev = r.rev;
        return d;
    };
    const Engine engine = worker::render_worker_start(EngineConfig{1}, std::move(seams)).value();
    const source::SharedSource src = morla_utils::make_arc<source::LoadedSource>(s);
    std::uint64_t n = 0;
    for (auto _ : state) {
        const ids::JobId id = engine.insert_job(shown(src));
        sink->wait(++n);
        engine.close_job(id);
    }
    engine.stop_workers();
}
BENCHMARK(BM_WorkerOverhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the first preview of a render pays on top: opening its one-page PDF.
void BM_OpenRenderedPdf(benchmark::State& state) {
    source::LoadedSource s;
    s.text = "# x\n";
    s.origin = source::FileOrigin{"x.md"};
    images::UncachedImages none;
    const convert::RenderedDoc doc =
        convert::typeset_document(convert::convert_document(s, {}, dorvex_core::i18n::Lang::En, none).value(),
                                  kSettings)
            .value();
    for (auto _ : state) {
        const dorvex_render::PreviewPdf pdf = dorvex_render::PreviewPdf::of_render(doc.pdf);
        if (pdf.document() == nullptr) state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_OpenRenderedPdf)->Unit(benchmark::kMicrosecond);

// With the system's fonts (1) as the desktop starts it; its first run scans them.
void BM_WarmUp(benchmark::State& state) {
    const TypesetSettings settings{std::nullopt, state.range(0) != 0, false};
    for (auto _ : state) worker::warm_up(settings);
}
BENCHMARK(BM_WarmUp)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

void BM_ReadSource200MiB(benchmark::State& state) {
    const fs::path path = scratch() / "big.md";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line = "Some words of a very long Markdown file, line after line.\n";
        for (std::uint64_t written = 0; written + line.size() <= source::MAX_FILE_BYTES;
             written += line.size())
            out << line;
    }
    for (auto _ : state) benchmark::DoNotOptimize(source::read_source(path.string()));
    fs::remove(path);
}
BENCHMARK(BM_ReadSource200MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewHit(benchmark::State& state) {
    auto sink = std::make_shared<CountingSink>();
    EngineSeams seams;
    seams.sink = sink;
    seams.typeset = kSettings;
    const Engine engine = worker::render_worker_start(EngineConfig{1}, std::move(seams)).value();
    source::LoadedSource s;
    s.text = "# Preview\n\nText.\n";
    s.origin = source::FileOrigin{"p.md"};
    const ids::JobId id = engine.insert_job(shown(morla_utils::make_arc<source::LoadedSource>(s)));
    sink->wait(1);
    (void)preview::preview_page(engine, id.value, 1, 1, 0, 800);
    for (auto _ : state) benchmark::DoNotOptimize(preview::preview_page(engine, id.value, 1, 1, 0, 800));
    engine.stop_workers();
}
BENCHMARK(BM_PreviewHit);

}  // namespace
