#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning_view.hpp"

namespace {

using namespace dorvex_core;

options::ConvertOptions sample_options() {
    options::ConvertOptions o;
    o.page_size = page::PageSize::custom(595.2755905511812, 841.8897637795277);
    o.header = {"{file}", "", "{page} / {pages}"};
    o.title = "Quarterly report";
    o.author = "Ana Pérez";
    o.watermark = options::Watermark::custom("Draft for review");
    return o;
}

// The options written by the streaming writer into a reused buffer.
void BM_WriteOptions(benchmark::State& state) {
    const auto o = sample_options();
    std::string out;
    for (auto _ : state) {
        out.clear();
        json::Writer w(out);
        w.write(o);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteOptions);

// What the streaming writer is measured against: the same form as a
// library value (copied, as building one allocates the same nodes) and
// dumped.
void BM_WriteOptionsThroughDom(benchmark::State& state) {
    const auto doc = nlohmann::ordered_json::parse(json::to_json(sample_options()));
    for (auto _ : state) {
        nlohmann::ordered_json copy = doc;
        benchmark::DoNotOptimize(copy.dump());
    }
}
BENCHMARK(BM_WriteOptionsThroughDom);

// Parsing a request's options and reading them.
void BM_ReadOptions(benchmark::State& state) {
    const std::string text = json::to_json(sample_options());
    for (auto _ : state) {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(options::ConvertOptions::deserialize(*value));
    }
}
BENCHMARK(BM_ReadOptions);

// Reading alone, from a value already parsed.
void BM_ReadParsedOptions(benchmark::State& state) {
    const auto value = *json::parse(json::to_json(sample_options()));
    for (auto _ : state) benchmark::DoNotOptimize(options::ConvertOptions::deserialize(value));
}
BENCHMARK(BM_ReadParsedOptions);

// Twenty warnings with two named values each: the bulk of a render event.
void BM_WriteWarnings(benchmark::State& state) {
    std::vector<warning_view::WarningView> warnings;
    for (int i = 0; i < 20; ++i)
        warnings.push_back({"missing_image.not_found",
                            {{"name", "figure-" + std::to_string(i) + ".png"}, {"page", "4"}},
                            {}});
    std::string out;
    for (auto _ : state) {
        out.clear();
        json::Writer w(out);
        w.write(warnings);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteWarnings);

}  // namespace
