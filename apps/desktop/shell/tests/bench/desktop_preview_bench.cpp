// The preview scheme's reader and a cached request, and a sync of the
// Explorer verbs that finds everything in place.
#include <future>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/preview_protocol.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/preview.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "platform_os/registry.hpp"
#include "render_harness.hpp"

namespace {

namespace pp = dorvex_desktop_lib::preview_protocol;

void BM_PreviewUriRead(benchmark::State& state) {
    const std::string uri = "dorvex://localhost/12/3/57/41.png?w=1200";
    for (auto _ : state) {
        auto r = pp::read_uri(uri);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PreviewUriRead);

// A page already in the engine's cache, from the handler through the pool
// to the responder.
void BM_ServeCached(benchmark::State& state) {
    using namespace dorvex_engine;
    dorvex_engine::testing::Harness h(1);
    Job job = job_files::job_of({job_files::file(1, "/docs/a.md")});
    job.selected = ids::FileId{1};
    job.bump_rev();
    const ids::JobId id = h.engine.insert_job(std::move(job));
    h.sink->wait(1);
    fixtures::TempDir dir;
    const auto app = std::make_shared<const dorvex_desktop_lib::state::AppState>(
        h.engine, std::shared_ptr(settings::store::load_settings(dir.path())),
        std::make_shared<paste::MemoryClipboard>());
    dorvex_desktop_lib::commands::BlockingPool pool(1);
    const std::string uri = "dorvex://localhost/" + std::to_string(id.value) + "/1/1/0.png?w=800";
    std::size_t bytes = 0;
    const auto serve_once = [&] {
        std::promise<platform_shell::SchemeResponse> answer;
        auto got = answer.get_future();
        pp::handle([&] { return app; }, pool, platform_shell::SchemeRequest{"GET", uri, {}},
                   platform_shell::Responder(
                       [&](platform_shell::SchemeResponse r) { answer.set_value(std::move(r)); }));
        const platform_shell::SchemeResponse r = got.get();
        if (r.status != 200) std::abort();
        bytes = r.body.size();
    };
    serve_once();  // renders the page into the cache
    for (auto _ : state) serve_once();
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ServeCached)->Unit(benchmark::kMicrosecond);

void BM_SyncVerbsUnchanged(benchmark::State& state) {
    namespace rc = dorvex_desktop_lib::right_click;
    platform_os::registry::MemoryRegistry reg;
    const auto exts = dorvex_core::kinds::all_extensions();
    state.counters["extensions"] = static_cast<double>(rc::normalize_extensions(exts).size());
    (void)rc::sync_verbs(reg, rc::BASE, "/opt/dorvex/dorvex", exts, dorvex_core::i18n::Lang::En);
    for (auto _ : state) {
        auto changed = rc::sync_verbs(reg, rc::BASE, "/opt/dorvex/dorvex", exts, dorvex_core::i18n::Lang::En);
        if (changed.is_err() || *changed) state.SkipWithError("the second sync changed something");
    }
}
BENCHMARK(BM_SyncVerbsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
