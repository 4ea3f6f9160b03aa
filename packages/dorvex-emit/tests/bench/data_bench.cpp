// The data views on large files: the JSON reader, JSON Lines, records tables,
// the Readable JSON view and the XML view with its parse.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/records.hpp"

namespace {

using namespace dorvex_emit::formats::data;

// The text depends on `i` alone, so each run measures the same input. The fields mix numbers,
// strings, a boolean, a null and a string with escaped quotes, which takes a reader through more
// than one kind of value.
std::string record(std::size_t i) {
    const std::string n = std::to_string(i);
    return "{\"id\": " + n + ", \"name\": \"Person " + n + "\", \"email\": \"p" + n +
           "@example.org\", \"active\": true, \"score\": 12.5, \"tags\": null, \"city\": \"Oslo\", "
           "\"zip\": \"0150\", \"url\": \"https://example.org/p/" +
           n + "\", \"note\": \"a \\\"quoted\\\" word\"}";
}

// A list of records of about `size` bytes.
std::string records_json(std::size_t size) {
    // The size is tested before each record, so the text passes `size` by at most one record, its
    // separator and the closing bracket. A `size` of 0 or 1 gives "[]".
    std::string s = "[";
    for (std::size_t i = 0; s.size() < size; ++i) s += (i ? ",\n" : "") + record(i);
    return s + "]";
}

// Keeps one text per size, because the library may call a benchmark function several times while
// it settles the number of iterations. A call with a new size can move the strings, so a reference
// returned earlier must not be used after it; the benchmarks here call this once per run.
const std::string& json_of(std::size_t size) {
    static std::vector<std::pair<std::size_t, std::string>> made;
    for (const auto& [n, t] : made)
        if (n == size) return t;
    made.emplace_back(size, records_json(size));
    return made.back().second;
}

void BM_JsonCheck(benchmark::State& state) {
    const std::string& text = json_of(32'000'000);
    for (auto _ : state) {
        // A new store for each iteration keeps one parse from building on the last; making and
        // destroying it is part of the measured time.
        TextStore store;
        auto doc = json_check(text, store);
        if (doc.is_err()) state.SkipWithError("the bench text is not valid");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonCheck)->Unit(benchmark::kMillisecond);

void BM_ReadJsonLines(benchmark::State& state) {
    // Built on the first call and kept for later ones, before the timed loop starts.
    static const std::string text = [] {
        std::string s;
        for (std::size_t i = 0; i < 1'000'000; ++i)
            s += "{\"id\": " + std::to_string(i) + ", \"ok\": true}\n";
        return s;
    }();
    for (auto _ : state) {
        TextStore store;
        const JsonLines lines = read_json_lines(text, store);
        benchmark::DoNotOptimize(lines.records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadJsonLines)->Unit(benchmark::kMillisecond);

void BM_RecordsTable(benchmark::State& state) {
    std::string text = "[";
    for (std::size_t i = 0; i < 100'000; ++i) text += (i ? "," : "") + record(i);
    text += "]";
    TextStore store;
    // Parsed once, before the loop, so only the building of the table is timed. `store` and `doc`
    // stay alive throughout, while each iteration gets its own `cells`.
    auto doc = json_check(text, store);
    for (auto _ : state) {
        TextStore cells;
        auto table = dorvex_emit::formats::records::records_table(doc->root.children, cells);
        if (!table) state.SkipWithError("no table");
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_RecordsTable)->Unit(benchmark::kMillisecond);

void BM_EmitDataJson(benchmark::State& state) {
    const std::string& text = json_of(10'000'000);
    const dorvex_core::options::ConvertOptions options;
    const DataSource source{"big.json", "json", options, dorvex_core::code_langs::DataFormat::Json};
    for (auto _ : state) {
        // Starts from the raw text each time, so the figure covers reading as well as writing,
        // unlike BM_RecordsTable.
        auto out = emit_data(text, source, dorvex_core::i18n::Lang::En);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EmitDataJson)->Unit(benchmark::kMillisecond);

void BM_EmitXmlData(benchmark::State& state) {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\"?><catalog xmlns:x=\"urn:x\">";
        // Stops at the first book that brings the text to 16,000,000 bytes. Each book has a
        // prefixed attribute, both kinds of quotes and an entity, so the parse meets more than
        // bare tags.
        for (std::size_t i = 0; s.size() < 16'000'000; ++i) {
            const std::string n = std::to_string(i);
            s += "<book id=\"b" + n + "\" x:shelf='" + n + "'><title>Title " + n +
                 "</title><author>Some &amp; One</author><year>1965</year><price>12.50</price></book>\n";
        }
        return s + "</catalog>";
    }();
    const dorvex_core::options::ConvertOptions options;
    const DataSource source{"big.xml", "xml", options, dorvex_core::code_langs::DataFormat::Xml};
    for (auto _ : state) {
        auto out = emit_data(text, source, dorvex_core::i18n::Lang::En);
        // A failed parse would end early and look fast; the run is reported as an error instead.
        if (out.is_err()) state.SkipWithError("the bench text is not well formed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EmitXmlData)->Unit(benchmark::kMillisecond);

}  // namespace
