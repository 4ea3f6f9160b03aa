// Plug-in calls: a miss (cache lookup, an instantiation from the pool, the
// protocol's round trip, the cache entry made) and a hit.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <benchmark/benchmark.h>

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/loading/plugin.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace plugin = morla_library::foundations::plugin;
using morla_library::foundations::bytes::Bytes;

// The fixture's `upper`, which copies its argument in, changes it and sends
// it back.
const plugin::PluginFuncRecord& upper() {
    static const morla_library::foundations::module::Module module = [] {
        std::ifstream in(DORVEX_WASM_FIXTURES "/plugin.wasm", std::ios::binary);
        Bytes bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
        return plugin::plugin_module(bytes).value();
    }();
    const auto* binding = module.scope().get("upper");
    return static_cast<const plugin::PluginFuncRecord&>(binding->value.as_func().plugin_func());
}

void BM_PluginCallMiss(benchmark::State& state) {
    const plugin::PluginFuncRecord& f = upper();
    std::uint64_t n = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> arg(16, 'a');
        std::memcpy(arg.data(), &n, sizeof n);
        ++n;
        std::vector<Bytes> buffers{Bytes(std::move(arg))};
        benchmark::DoNotOptimize(plugin::plugin_call(f, buffers));
        if (n % 65536 == 0) {
            // Keep the cache from growing through the whole run.
            state.PauseTiming();
            platform_memo::evict(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PluginCallMiss);

void BM_PluginCallHit(benchmark::State& state) {
    const plugin::PluginFuncRecord& f = upper();
    const std::vector<Bytes> buffers{Bytes(std::vector<std::uint8_t>(16, 'a'))};
    benchmark::DoNotOptimize(plugin::plugin_call(f, buffers));
    for (auto _ : state) benchmark::DoNotOptimize(plugin::plugin_call(f, buffers));
}
BENCHMARK(BM_PluginCallHit);

}  // namespace
