// The preview scheme's reader and a cached request, and a sync of the
// Explorer verbs that finds everything in place.
#include <future>
#include <string>

#include <benchmark/benchmark.h>

#include "../preview_fixture.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/preview_protocol.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_engine/preview.hpp"
#include "platform_os/registry.hpp"

namespace {

namespace pp = dorvex_desktop_lib::preview_protocol;

void BM_PreviewUriRead(benchmark::State& state) {
    const std::string uri = "dorvex://localhost/12/3/57/41.png?w=1200";
    for (auto _ : state) {
        // The result goes through DoNotOptimize because nothing else uses it, and the compiler
        // could otherwise drop the read.
        auto r = pp::read_uri(uri);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PreviewUriRead);

// A page already in the engine's cache, from the handler through the pool
// to the responder.
void BM_ServeCached(benchmark::State& state) {
    const dorvex_desktop_lib::testing::RenderedJob job;
    const auto& app = job.app;
    dorvex_desktop_lib::commands::BlockingPool pool(1);
    const std::string uri = job.base() + "1/0.png?w=800";
    std::size_t bytes = 0;
    // The answer may come from the pool's thread, so a promise carries it back. The responder
    // refers to that promise on this frame, and waiting on the future keeps the frame in place
    // until the answer is there.
    const auto serve_once = [&] {
        std::promise<platform_shell::SchemeResponse> answer;
        auto got = answer.get_future();
        pp::handle([&] { return app; }, pool, platform_shell::SchemeRequest{"GET", uri, {}},
                   platform_shell::Responder(
                       [&](platform_shell::SchemeResponse r) { answer.set_value(std::move(r)); }));
        const platform_shell::SchemeResponse r = got.get();
        // Any other status stops the whole run, so the time of an error answer can't pass for that
        // of a page.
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
    // Counts the extensions after normalizing, which tells how many the timed sync has to deal
    // with.
    state.counters["extensions"] = static_cast<double>(rc::normalize_extensions(exts).size());
    (void)rc::sync_verbs(reg, rc::BASE, "/opt/dorvex/dorvex", exts, dorvex_core::i18n::Lang::En);
    // The sync before the loop has put the verbs into the in-memory registry, so each timed pass
    // should find them all there and write nothing.
    for (auto _ : state) {
        auto changed = rc::sync_verbs(reg, rc::BASE, "/opt/dorvex/dorvex", exts, dorvex_core::i18n::Lang::En);
        // The error is tested first, since the result holds a value to read only on success. A
        // true value means that the sync wrote something, and the benchmark is then reported as
        // failed instead of timed.
        if (changed.is_err() || *changed) state.SkipWithError("the second sync changed something");
    }
}
BENCHMARK(BM_SyncVerbsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
