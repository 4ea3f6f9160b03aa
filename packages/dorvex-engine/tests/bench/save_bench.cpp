// 1 MB written atomically (create, write, flush, rename, folder flush) on
// tmpfs, replacing and without replacing; and a job's rendered 1 MB PDF
// saved through the engine (the job found, its own files ruled out, the
// save recorded).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/save/atomic.hpp"

namespace {

namespace fs = std::filesystem;

// The process id keeps two processes apart, but calls within one process give the same folder.
// Each benchmark removes it at its end and the next one makes it again.
fs::path scratch() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("dvx-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

void BM_WriteAtomically1MB(benchmark::State& state) {
    const fs::path dir = scratch();
    const std::string bytes(1 << 20, 'x');
    // Argument 0 lets the write replace the target, 1 forbids it.
    const bool no_replace = state.range(0) != 0;
    const fs::path target = dir / "out.pdf";
    for (auto _ : state) {
        // The file of the previous run would be in the way of a write that may not replace, so it
        // is removed with the clock stopped. On the first run there is none, and remove then just
        // returns false.
        if (no_replace) {
            state.PauseTiming();
            fs::remove(target);
            state.ResumeTiming();
        }
        auto r = dorvex_engine::save::atomic::write_atomically(target, std::string_view(bytes), no_replace);
        if (r.is_err()) state.SkipWithError(r.error().message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteAtomically1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SaveOne1MB(benchmark::State& state) {
    using namespace dorvex_engine;
    const fs::path dir = scratch();
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, EngineSeams{}));
    // A Single job of one Markdown file in the folder, its render stored.
    source::LoadedSource src;
    // notes.md itself is never written to disk; the row gets its loaded state directly.
    src.origin = source::FileOrigin{(dir / "notes.md").string()};
    files::JobFile file;
    file.path = (dir / "notes.md").string();
    file.id = ids::FileId{1};
    file.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(src))};
    Job job({std::move(file)}, {}, false, dorvex_core::i18n::Lang::En);
    job.selected = ids::FileId{1};
    job.rev = ids::Rev{1};
    job.output.folder = dir.string();
    job.output.stem = "notes";
    worker::RenderedPdf rendered;
    // The bytes are filler, not a real PDF: the size is what counts for the timing.
    rendered.doc.pdf = platform_pdf::make_blob(std::string(1 << 20, 'x'));
    // The render carries the job's own revision, so the two agree.
    rendered.doc.rev = job.rev;
    // The result is stored under the id of the selected file, the one document of this job.
    job.results.emplace(ids::DocId::file(ids::FileId{1}),
                        worker::RenderOutcome{worker::RenderOutcome::Rendered{
                            morla_utils::make_arc<worker::RenderedPdf>(std::move(rendered))}});
    const ids::JobId id = engine.insert_job(std::move(job));
    const bool fresh = state.range(0) != 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            // The name is the output stem set above plus the PDF ending, in the job's output
            // folder.
            fs::remove(dir / "notes.pdf");
            state.ResumeTiming();
        }
        // With the old file gone no decision is needed; otherwise Replace is passed up front.
        const auto saved =
            engine.save_one(id, fresh ? std::nullopt : std::optional(save::flow::SaveDecision::Replace));
        // A call without an error can still hold something other than Saved, so both are checked;
        // otherwise a run that wrote nothing could be timed as a save.
        if (saved.is_err() || !std::holds_alternative<save::flow::Saved>(*saved))
            state.SkipWithError("not saved");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveOne1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
