// 1 MB written atomically (create, write, flush, rename, folder flush) on
// tmpfs, replacing and without replacing.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/save/atomic.hpp"

namespace {

namespace fs = std::filesystem;

fs::path scratch() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("dvx-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

void BM_WriteAtomically1MB(benchmark::State& state) {
    const fs::path dir = scratch();
    const std::string bytes(1 << 20, 'x');
    const bool no_replace = state.range(0) != 0;
    const fs::path target = dir / "out.pdf";
    for (auto _ : state) {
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

}  // namespace
