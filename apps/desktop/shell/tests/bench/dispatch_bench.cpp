// The handler's own cost on the main thread: name, arguments, body and
// answer for two engine commands, and building an error with its JSON.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/wire.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "platform_shell/fake_shell.hpp"

namespace {

struct World {
    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell;
    dorvex_desktop_lib::state::AppState state{
        dorvex_engine::job_files::idle_engine(),
        std::shared_ptr(dorvex_engine::settings::store::load_settings(dir.path())),
        std::make_shared<dorvex_engine::paste::MemoryClipboard>()};
    dorvex_desktop_lib::commands::BlockingPool pool{1};
    dorvex_engine::ids::JobId job = state.engine.insert_job(dorvex_engine::job_files::job_of(
        {dorvex_engine::job_files::file(1, "/tmp/a.md"), dorvex_engine::job_files::file(2, "/tmp/b.md")}));
};

void dispatch(benchmark::State& bench, std::string command, std::string args, bool want_ok = true,
              const std::function<void(World&)>& setup = {}) {
    World world;
    if (setup) setup(world);
    const dorvex_desktop_lib::commands::Context context{world.state, world.shell, world.pool, {}};
    bool ok = false;
    for (auto _ : bench) {
        platform_shell::Reply reply([&ok](platform_shell::InvokeAnswer a) { ok = a.ok; });
        const bool handled = dorvex_desktop_lib::invoke_handler(
            context, platform_shell::Invocation{command, args, "job-1"}, reply);
        benchmark::DoNotOptimize(handled);
    }
    if (ok != want_ok) bench.SkipWithError("the command answered otherwise");
}

void BM_DispatchJobInfo(benchmark::State& bench) { dispatch(bench, "job_info", R"({"job":1})"); }
BENCHMARK(BM_DispatchJobInfo);

// The PDF saved beside its source already: the look at it walks a real path.
void BM_DispatchJobInfoPdfThere(benchmark::State& bench) {
    dispatch(bench, "job_info", R"({"job":1})", true, [](World& world) {
        const std::string source = world.dir.file("a.md", "# A\n");
        world.dir.file("a.pdf", "%PDF-1.7\n");
        world.state.engine.with_job(world.job, [&](dorvex_engine::Job& job) {
            job.output = dorvex_engine::output::OutputName::for_path(source, false);
            return false;
        });
    });
}
BENCHMARK(BM_DispatchJobInfoPdfThere);

void BM_DispatchJobSetOptions(benchmark::State& bench) {
    // The page sends every option.
    const std::string options = dorvex_core::json::to_json(dorvex_core::options::ConvertOptions{});
    dispatch(bench, "job_set_options", R"({"job":1,"options":)" + options + "}");
}
BENCHMARK(BM_DispatchJobSetOptions);

// The handler's share alone: the same arguments for a job that is gone,
// so the body answers at once (the engine's error and its JSON included).
void BM_DispatchJobInfoNoJob(benchmark::State& bench) { dispatch(bench, "job_info", R"({"job":9})", false); }
BENCHMARK(BM_DispatchJobInfoNoJob);

void BM_DispatchJobSetOptionsNoJob(benchmark::State& bench) {
    const std::string options = dorvex_core::json::to_json(dorvex_core::options::ConvertOptions{});
    dispatch(bench, "job_set_options", R"({"job":9,"options":)" + options + "}", false);
}
BENCHMARK(BM_DispatchJobSetOptionsNoJob);

void BM_AppErrorMakeAndJson(benchmark::State& bench) {
    const std::string detail = "nothing has been saved yet";
    const std::array<dorvex_core::i18n::Var, 1> vars{{{"detail", detail}}};
    for (auto _ : bench) {
        auto e = dorvex_desktop_lib::error::AppError::make("io", "shell.open_failed", vars, detail);
        std::string text = dorvex_core::json::to_json(e);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_AppErrorMakeAndJson);

}  // namespace
