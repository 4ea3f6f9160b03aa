// Jobs from paths: walking 50 folders of 5,000 files and ordering them,
// opening a folder of 5,000 small Markdown files to the job's first info,
// and an option change of that job.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/engine.hpp"
#include "fixtures.hpp"

namespace {

using namespace dorvex_engine;
namespace fs = std::filesystem;

// 50 folders of 100 files each under one root, and one flat folder of
// 5,000, made once.
const fs::path& tree() {
    // Built on the first call and destroyed as the process ends, so the benchmarks here share one
    // set of files. It is declared before the flag below, whose initialiser writes into it.
    static const dorvex_engine::fixtures::TempDir root(dorvex_engine::fixtures::memory_or_temp_folder());
    // A static initialiser runs once, so later calls skip the writing and just return the path.
    static const bool made = [] {
        const fs::path& dir = root.path();
        for (int f = 0; f < 50; ++f)
            for (int i = 0; i < 100; ++i) {
                const fs::path folder = dir / "tree" / ("chapter " + std::to_string(f));
                fs::create_directories(folder);
                std::ofstream(folder / ("note " + std::to_string(i) + ".md"))
                    << "# Note " << i << "\n\nWords.\n";
            }
        fs::create_directories(dir / "flat");
        for (int i = 0; i < 5'000; ++i)
            std::ofstream(dir / "flat" / ("note " + std::to_string(i) + ".md"))
                << "# Note " << i << "\n\nWords.\n";
        return true;
    }();
    (void)made;
    return root.path();
}

void BM_ScanFoldersAndSort5000(benchmark::State& state) {
    const std::string folders[] = {(tree() / "tree").string()};
    dorvex_core::scan::ScanOptions options;
    options.subfolders = true;
    std::size_t found = 0;
    for (auto _ : state) {
        // A new reporter for each run, so no progress is carried over from the run before.
        intake::scan::ProgressReporter reporter;
        auto scan = intake::scan::scan_folders({folders, 0, {}, {}, 0, &options}, reporter).value();
        // The job is built anew each run; with the last run's job, the rows would already be in
        // order.
        Job job({}, {}, false, dorvex_core::i18n::Lang::En);
        job.scan = intake::scan::ScanState{{folders[0]}, options};
        // The files in reverse, so that the sort has work to do.
        for (auto it = scan.entries.rbegin(); it != scan.entries.rend(); ++it) {
            files::JobFile f;
            f.path = it->path;
            // Taking ids from the job's own counter leaves it past the last one used, so a later
            // row cannot get the same id.
            f.id = ids::FileId{job.next_file++};
            job.files.push_back(std::move(f));
        }
        // The index is made from the scan after the loop above, which is why that loop copies the
        // paths and does not move them out of the entries.
        intake::apply_scan(job, intake::index_scan(scan));
        found = job.files.size();
        benchmark::DoNotOptimize(job.files.data());
    }
    state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanFoldersAndSort5000)->Unit(benchmark::kMillisecond);

void BM_OpenFolderOf5000(benchmark::State& state) {
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, EngineSeams{}));
    // The flat folder holds all 5,000 files side by side, unlike the chapters of the scan
    // benchmark.
    const std::vector<std::string> paths{(tree() / "flat").string()};
    std::size_t rows = 0;
    for (auto _ : state) {
        intake::scan::ProgressReporter reporter;
        auto info = engine.open_paths(paths, {}, reporter);
        if (info.is_err()) {
            state.SkipWithError("open failed");
            break;
        }
        rows = info->files.size();
        // Closing is kept out of the measured time. Without it the engine would gather one more
        // job of 5,000 rows with every run.
        state.PauseTiming();
        engine.close_job(info->job);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenFolderOf5000)->Unit(benchmark::kMillisecond);

void BM_OptionChangeOf5000(benchmark::State& state) {
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, EngineSeams{}));
    const std::vector<std::string> paths{(tree() / "flat").string()};
    intake::scan::ProgressReporter reporter;
    // The job is opened once, before the loop, so only the option changes are timed. An error ends
    // the benchmark here, as there would be no job to change.
    auto opened = engine.open_paths(paths, {}, reporter);
    if (opened.is_err()) {
        state.SkipWithError("open failed");
        return;
    }
    dorvex_core::options::ConvertOptions options;
    bool larger = false;
    for (auto _ : state) {
        // Every change differs from the last, so the revision rises each time.
        larger = !larger;
        // The size goes 12, 11, 12 and so on; a constant value would repeat the same options from
        // the second round on.
        options.body_size_pt = larger ? 12.0 : 11.0;
        auto set = engine.set_options(opened->job, options);
        if (set.is_err()) {
            state.SkipWithError("option change failed");
            break;
        }
        benchmark::DoNotOptimize(set->rev);
    }
}
BENCHMARK(BM_OptionChangeOf5000)->Unit(benchmark::kMicrosecond);

}  // namespace
