// The registry stores on the right-click entries' shape: 79 extensions'
// verb and command keys, the folder verb and the application key.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "platform_os/registry.hpp"

namespace {

using namespace platform_os::registry;

const std::string kBase = "Software\\Classes\\SystemFileAssociations\\.";

void fill(Registry& r, const std::string& title) {
    for (int i = 0; i < 79; ++i) {
        const std::string verb = kBase + "e" + std::to_string(i) + "\\shell\\Dorvex.SaveAsPdf";
        (void)r.set_string(verb, "", title);
        (void)r.set_string(verb, "Icon", "\"/opt/dorvex/dorvex\",0");
        (void)r.set_string(verb, "MultiSelectModel", "Player");
        (void)r.set_string(verb + "\\command", "", "\"/opt/dorvex/dorvex\" \"%1\"");
    }
}

// Reading every value of every verb key back: what an unchanged sync does.
void BM_MemoryReadAllVerbs(benchmark::State& state) {
    MemoryRegistry r;
    fill(r, "Save as PDF with Dorvex");
    for (auto _ : state) {
        for (int i = 0; i < 79; ++i) {
            const std::string verb = kBase + "e" + std::to_string(i) + "\\shell\\Dorvex.SaveAsPdf";
            benchmark::DoNotOptimize(r.values(verb));
            benchmark::DoNotOptimize(r.values(verb + "\\command"));
        }
    }
}
BENCHMARK(BM_MemoryReadAllVerbs)->Unit(benchmark::kMicrosecond);

// Every title rewritten in a file store: one atomic write per change.
void BM_FileRewriteTitles(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("platform-os-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto r = FileRegistry::open(dir / "registry.txt");
    fill(**r, "a");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        for (int i = 0; i < 79; ++i)
            benchmark::DoNotOptimize((*r)->set_string(
                kBase + "e" + std::to_string(i) + "\\shell\\Dorvex.SaveAsPdf", "", flip ? "b" : "a"));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FileRewriteTitles)->Unit(benchmark::kMillisecond);

}  // namespace
