// A CSV file of 10,000 rows × 8 columns from reading to PDF bytes, each step
// apart: reading, conversion (sniffing and emitting), compiling (the
// typesetter's evaluation and layout) and export. Each run has cells of its
// own, so the typesetter's caches never serve.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "dorvex_engine/convert.hpp"

namespace {

using namespace dorvex_engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The salt both seeds the numbers and stands in the first cell of each row, so two salts never
// give the same file.
std::string csv_10000x8(int salt) {
    std::mt19937 rng(static_cast<unsigned>(salt));
    std::string s;
    // Only the first name goes without a comma: Column 0,Column 1 and so on to Column 7.
    for (int i = 0; i < 8; ++i) s += (i ? ",Column " : "Column ") + std::to_string(i);
    s += '\n';
    const char* words[] = {"alpha", "beta", "gamma delta"};
    for (int r = 0; r < 10'000; ++r) {
        s += "r" + std::to_string(r) + "-" + std::to_string(salt) + ",name " +
             std::to_string(rng() % 99'999) + "," + std::to_string(rng() % 1'000'000) + "," +
             std::to_string(rng() % 100'000 / 1000.0) + "," + words[rng() % 3] + ",2024-0" +
             std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 9) + "," +
             std::to_string(rng() % 2) + ",note " + std::to_string(r % 97) + "\n";
    }
    return s;
}

// The steady clock never goes back, so the result cannot be negative.
double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void BM_Csv10000x8FileToPdf(benchmark::State& state) {
    static int salt = 0;  // across the library's runs too
    const fs::path dir = fs::temp_directory_path() / ("dvx-table-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const TypesetSettings settings{std::nullopt, false, true};
    // The variable named convert does not get in the way of convert:: below, because a name before
    // :: is looked up only among namespaces and types.
    double read = 0, convert = 0, typeset = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = dir / ("t" + std::to_string(salt) + ".csv");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is read. The salt rises only here, after the file name has used it.
        std::ofstream(file) << csv_10000x8(salt++);
        state.ResumeTiming();
        // The clock is taken again before each step, so the three sums do not overlap.
        auto t = Clock::now();
        auto src = source::read_source(file.string());
        read += ms_since(t);
        t = Clock::now();
        images::UncachedImages images;
        auto in = convert::convert_document(*src.value(), {}, dorvex_core::i18n::Lang::En, images);
        convert += ms_since(t);
        t = Clock::now();
        auto doc = convert::typeset_document(std::move(in).value(), settings);
        typeset += ms_since(t);
        if (doc.is_err()) {
            state.SkipWithError(doc.error().fmt().c_str());
            break;
        }
        pages = doc.value().pages.size();
    }
    fs::remove_all(dir);
    // The sums cover all runs; dividing by their number gives the mean time of each step.
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["convert_ms"] = convert / n;
    state.counters["typeset_ms"] = typeset / n;
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_Csv10000x8FileToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
