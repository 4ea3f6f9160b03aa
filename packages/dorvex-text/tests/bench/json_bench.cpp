// The JSON reader's throughput: validating and pretty-printing a compact
// document of records (strings with escapes, numbers, booleans, nesting).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_text/json.hpp"

namespace {

// About `bytes` of compact JSON: an array of records as data files hold them.
std::string records(std::size_t bytes) {
    std::string out = "[";
    // The size is tested before each record, so the result exceeds `bytes` by at most about one
    // record and the closing bracket.
    for (std::uint64_t i = 0; out.size() < bytes; ++i) {
        if (i) out += ',';
        // The product modulo 1000003 scatters the ids instead of counting up: i = 127 gives
        // 1005713 - 1000003 = 5710. The score for i = 100 is "100.3".
        out += "{\"id\":" + std::to_string(i * 7919 % 1000003) + ",\"name\":\"user " + std::to_string(i) +
               "\",\"email\":\"user" + std::to_string(i) +
               "@example.org\",\"score\":" + std::to_string(i % 1000) + "." + std::to_string(i % 97) +
               ",\"active\":" + (i % 3 ? "true" : "false") +
               ",\"tags\":[\"alpha\",\"b\\u00e9ta\",\"gamma\"],\"note\":\"line one\\nline \\\"two\\\"\","
               "\"address\":{\"street\":\"" +
               std::to_string(i % 500) + " Main Street\",\"city\":\"Springfield\",\"zip\":null}}";
    }
    out += ']';
    return out;
}

const std::string& document() {
    // Built at the first call and shared by both benchmarks, so neither rebuilds the 33,554,432
    // bytes or more.
    static const std::string doc = records(32u << 20);
    return doc;
}

void BM_JsonValidate(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) benchmark::DoNotOptimize(dorvex_text::json::validate(doc, 512).is_ok());
    // Throughput is measured in bytes of input, here and for the pretty-printer.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_JsonValidate)->Unit(benchmark::kMillisecond);

void BM_JsonPrettyPrint(benchmark::State& state) {
    const std::string& doc = document();
    std::size_t out = 0;
    for (auto _ : state) {
        const auto r = dorvex_text::json::pretty_print(doc);
        // A failed parse reports an output of 0 bytes, which shows as an output_ratio of 0.
        out = r.is_ok() ? r.value().size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["output_ratio"] = static_cast<double>(out) / static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonPrettyPrint)->Unit(benchmark::kMillisecond);

}  // namespace
