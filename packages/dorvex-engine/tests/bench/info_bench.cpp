// Job info of a folder job of 5,000 files in 50 folders, in Separate mode
// (every row planned) and in Merge mode.
#include <string>

#include <benchmark/benchmark.h>

#include "folder_job.hpp"

namespace {

using namespace dorvex_engine;
using bench::folder_job;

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
