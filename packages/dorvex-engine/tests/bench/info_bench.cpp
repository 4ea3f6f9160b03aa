// Job info of a folder job of 5,000 files in 50 folders, in Separate mode
// (every row planned) and in Merge mode.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_engine/engine.hpp"

namespace {

using namespace dorvex_engine;

Job folder_job(files::JobMode mode) {
    std::vector<files::JobFile> list;
    list.reserve(5000);
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const std::string sub = "Folder " + std::to_string(i / 100);
        const std::string path = "/home/user/Documents/Notes/" + sub + "/note " + std::to_string(i) + ".md";
        source::LoadedSource s;
        s.text = "# Note\n";
        s.origin = source::FileOrigin{path};
        files::JobFile f;
        f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
        f.path = path;
        f.name = "note " + std::to_string(i) + ".md";
        f.id = ids::FileId{i + 1};
        f.place = files::FilePlace{0, {sub}};
        list.push_back(std::move(f));
    }
    Job job(std::move(list), {}, false, dorvex_core::i18n::Lang::En);
    job.mode = mode;
    job.selected = ids::FileId{1};
    job.scan.emplace();
    job.scan->roots = {"/home/user/Documents/Notes"};
    job.scan->mirror = true;
    return job;
}

void BM_JobInfoBuild(benchmark::State& state) {
    const Job job = folder_job(static_cast<files::JobMode>(state.range(0)));
    const output::OutputView view = output::folder_part(output::name_part(job), std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(info::JobInfo::build(ids::JobId{1}, job, view));
}
BENCHMARK(BM_JobInfoBuild)
    ->Arg(static_cast<int>(files::JobMode::Separate))
    ->Arg(static_cast<int>(files::JobMode::Merge))
    ->Unit(benchmark::kMillisecond);

}  // namespace
