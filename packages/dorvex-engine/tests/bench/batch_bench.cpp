// Batch saves: 10 one-page Markdown notes rendered and saved on tmpfs; the
// bookkeeping of 5,000 files with renders and writes stubbed; the summary
// text of 5,000 outcomes.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/engine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dorvex_engine;

// Prefers memory-backed /dev/shm, so disk speed stays out of the timings where it exists. The
// process id in the name keeps two runs at once apart, and a repeated call in one process returns
// the same folder, since create_directories accepts one that is already there.
fs::path scratch() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("dvx-batch-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Builds the file already in its Loaded state, so nothing has to exist at the path. The id is the
// caller's choice and must be unique within a job, because save outcomes are keyed by it.
files::JobFile note(std::uint32_t id, const std::string& path, std::string text) {
    source::LoadedSource s;
    s.text = std::move(text);
    s.origin = source::FileOrigin{path};
    files::JobFile f;
    f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
    f.path = path;
    f.name = fs::path(path).filename().string();
    f.id = ids::FileId{id};
    return f;
}

Job separate_job(std::vector<files::JobFile> list, std::string out) {
    Job job(std::move(list), {}, false, dorvex_core::i18n::Lang::En);
    job.mode = files::JobMode::Separate;
    // Callers number their files from 1 without gaps, so the next free id is the count plus one:
    // 10 notes give 11. The count comes from job.files because list has been moved from.
    job.next_file = static_cast<std::uint32_t>(job.files.size() + 1);
    job.separate_folder = std::move(out);
    return job;
}

void BM_BatchSaveTenNotes(benchmark::State& state) {
    const fs::path dir = scratch();
    EngineSeams seams;
    seams.typeset = TypesetSettings{std::nullopt, false, false};
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
    std::vector<files::JobFile> notes;
    for (std::uint32_t i = 1; i <= 10; ++i)
        notes.push_back(
            note(i, (dir / ("note " + std::to_string(i) + ".md")).string(),
                 "# Note " + std::to_string(i) + "\n\nA short note with *some* text.\n\n- one\n- two\n"));
    const fs::path out = dir / "out";
    for (auto _ : state) {
        // Emptying the output folder and inserting a new job stay off the clock. Without the
        // emptying, later iterations would meet the PDFs of the one before.
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        const ids::JobId job = engine.insert_job(separate_job(notes, out.string()));
        state.ResumeTiming();
        auto r = engine.save(job);
        // The order matters: value() is read only after the error check, and std::get would throw
        // if the result held another alternative than Finished.
        if (r.is_err() || !std::holds_alternative<save::flow::Finished>(r.value()) ||
            std::get<save::flow::Finished>(r.value()).summary.saved != 10)
            state.SkipWithError("the batch did not save every note");
        state.PauseTiming();
        engine.close_job(job);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_BatchSaveTenNotes)->Unit(benchmark::kMillisecond);

// Every write succeeds and touches nothing.
class NullFiles final : public save::atomic::FileSystem {
public:
    // Returns 0 for success and an error number otherwise, as the other methods do. The descriptor
    // is a mere placeholder, which write, sync and close here ignore.
    int create_new(const char*, int& fd) noexcept override {
        fd = 1'000'000;
        return 0;
    }
    // Reports the full size as written, so a caller that loops over short writes is done after one
    // call.
    int write(int, const void*, std::size_t size, std::size_t& written) noexcept override {
        written = size;
        return 0;
    }
    int sync(int) noexcept override { return 0; }
    int close(int) noexcept override { return 0; }
    int rename(const char*, const char*) noexcept override { return 0; }
    int rename_no_replace(const char*, const char*) noexcept override { return 0; }
    int link(const char*, const char*) noexcept override { return 0; }
    int remove(const char*) noexcept override { return 0; }
    int sync_folder(const char*) noexcept override { return 0; }
    // Every name looks free, in line with the ENOENT that attributes returns.
    int exists_no_follow(const char*, bool& exists) noexcept override {
        exists = false;
        return 0;
    }
    int attributes(const char*, bool&) noexcept override { return ENOENT; }
};

class NullSink final : public events::EventSink {
public:
    void rendered(events::RenderedEvent) override {}
    void render_failed(events::RenderFailedEvent) override {}
    void save_progress(events::SaveProgressEvent e) override { benchmark::DoNotOptimize(e); }
};

// 5,000 files in 50 folders of a scanned root, into one Separate folder.
std::vector<files::JobFile> folder_files(std::size_t n) {
    std::vector<files::JobFile> list;
    list.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // A hundred files share a folder: indexes 0 to 99 go to "Folder 0" and 4999 to "Folder
        // 49", so a batch of 500 has 5 folders.
        const std::string sub = "Folder " + std::to_string(i / 100);
        files::JobFile f =
            note(i + 1, "/nonexistent/Notes/" + sub + "/note " + std::to_string(i) + ".md", "# N\n");
        f.place = files::FilePlace{0, {sub}};
        list.push_back(std::move(f));
    }
    return list;
}

void BM_BatchBookkeeping(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const auto pdf = platform_pdf::make_blob("%PDF-1.7 stub");
    EngineSeams seams;
    seams.sink = std::make_shared<NullSink>();
    seams.save_file_system = std::make_shared<NullFiles>();
    // Hands out the same stub PDF for each request and echoes the request's rev, so the result
    // belongs to the revision asked for.
    seams.render = [pdf](const Engine&, ids::JobId, const convert::RenderRequest& request) -> RenderAttempt {
        convert::RenderedDoc doc;
        doc.pdf = pdf;
        doc.rev = request.rev;
        return doc;
    };
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
    const std::vector<files::JobFile> list = folder_files(n);
    for (auto _ : state) {
        state.PauseTiming();
        // The list is copied for each iteration, as the job takes its files by value and is then
        // moved into the engine.
        Job job = separate_job(list, "/nonexistent/out");
        job.scan.emplace();
        job.scan->roots = {"/nonexistent/Notes"};
        const ids::JobId id = engine.insert_job(std::move(job));
        state.ResumeTiming();
        auto r = engine.save(id);
        if (r.is_err() || std::get<save::flow::Finished>(r.value()).summary.saved != n)
            state.SkipWithError("the batch did not save every file");
        state.PauseTiming();
        engine.close_job(id);
        state.ResumeTiming();
    }
    // The rate is files per second, and kInvert turns it into seconds per file: 10 iterations of
    // 5,000 files in 0.5 s are 100,000 files per second, so 0.00001 s, or 10 microseconds, each.
    state.counters["per_file_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchBookkeeping)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// No save runs here: the outcomes are filled in by hand before the job moves into the engine, and
// only the building of the text is timed.
void BM_SummaryText(benchmark::State& state) {
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, EngineSeams{}));
    Job job = separate_job(folder_files(5000), "/nonexistent/out");
    job.scan.emplace();
    job.scan->roots = {"/nonexistent/Notes"};
    const events::ErrorView failed = events::ErrorView::from_error(EngineError::render("boom"), job.lang);
    for (const files::JobFile& f : job.files) {
        using O = files::FileOutcome;
        // Ids run from 1 to 5,000, so each of the four outcomes gets 1,250 files: id 1 failed, 2
        // was skipped, 3 was not saved and 4 was saved.
        switch (f.id.value % 4) {
            case 0:
                job.save_outcomes[f.id] = O{O::Saved{"x.pdf", "~/Documents/Notes (PDF)/" + f.name + ".pdf"}};
                break;
            case 1:
                job.save_outcomes[f.id] = O{O::Failed{failed}};
                break;
            case 2:
                job.save_outcomes[f.id] = O{O::Skipped{}};
                break;
            default:
                job.save_outcomes[f.id] = O{O::NotSaved{}};
        }
    }
    const ids::JobId id = engine.insert_job(std::move(job));
    for (auto _ : state) benchmark::DoNotOptimize(engine.summary_text(id));
}
BENCHMARK(BM_SummaryText)->Unit(benchmark::kMillisecond);

}  // namespace
