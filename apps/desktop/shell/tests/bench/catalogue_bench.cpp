// Start-up's share of the wire: the catalogue with every type it registers,
// and the replies written most often.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/commands.hpp"
#include "dorvex_desktop_lib/intake.hpp"
#include "dorvex_engine/wire.hpp"

namespace {

void BM_CollectCommands(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew each round, so every pass registers the types from nothing instead of meeting
        // those of the pass before.
        dorvex_core::describe::TypeCollection types;
        auto list = dorvex_desktop_lib::commands::collect_commands(types);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_CollectCommands);

void BM_IntakeViewWithError(benchmark::State& state) {
    // Filled once outside the loop, which leaves only the writing of the JSON to be timed.
    dorvex_desktop_lib::intake::IntakeView v;
    v.window = "job-12";
    v.error.emplace();
    v.error->kind = "io";
    v.error->code = "engine.read";
    v.error->message = "The file couldn't be read.";
    v.error->detail = "I/O error: No such file or directory";
    v.error->texts = {{dorvex_core::i18n::Lang::En, "The file couldn't be read.", std::nullopt},
                      {dorvex_core::i18n::Lang::Es, "No se pudo leer el archivo.", std::nullopt}};
    std::string out;
    for (auto _ : state) {
        // Clearing keeps the string's buffer in practice, so after the first round the figure
        // shows the writing and hardly any allocation.
        out.clear();
        dorvex_core::json::Writer w(out);
        w.write(v);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_IntakeViewWithError);

}  // namespace
