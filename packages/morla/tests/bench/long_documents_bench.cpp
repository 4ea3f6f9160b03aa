// Whole compiles, evaluation to PDF bytes, of the long documents that
// scripts/long_documents.py writes: prose of N pages asked (counter
// `pages`: the pages made), a table of N rows, an enumeration of N items and
// an outline of N headings. Every iteration starts with empty caches, as a
// compile of the tool does. Run under `taskset -c 0` for one core.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "../font_world.hpp"
#include "morla/document.hpp"
#include "morla_pdf/export.hpp"
#include "platform_memo/memo.hpp"

namespace {

// The document's text, written by the script once per process.
const std::string& document(const char* kind, std::int64_t n) {
    static std::map<std::pair<std::string, std::int64_t>, std::string> made;
    auto& text = made[{kind, n}];
    if (!text.empty()) return text;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("morla-bench-" + std::string(kind) + "-" + std::to_string(n) + ".mrl");
    const std::string command = "python3 '" DORVEX_SOURCE_DIR "/scripts/long_documents.py' write " +
                                std::string(kind) + " " + std::to_string(n) + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) return text;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    std::filesystem::remove(file);
    return text;
}

void compile(benchmark::State& state, const char* kind) {
    const std::string& text = document(kind, state.range(0));
    if (text.empty()) {
        state.SkipWithError("scripts/long_documents.py did not write the document");
        return;
    }
    const morla_test::FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    std::size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform_memo::evict(0);
        state.ResumeTiming();
        morla_library::diag::Sink sink;
        auto doc = morla::compile_document(world, source, sink);
        if (doc.is_err()) {
            state.SkipWithError("the document does not compile");
            return;
        }
        auto pdf = morla_pdf::export_document(doc.value(), {});
        if (pdf.is_err()) {
            state.SkipWithError("the document does not export");
            return;
        }
        pages = doc.value().pages.size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_CompileProse(benchmark::State& state) { compile(state, "prose"); }
BENCHMARK(BM_CompileProse)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
void BM_CompileTable(benchmark::State& state) { compile(state, "table"); }
BENCHMARK(BM_CompileTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_CompileEnum(benchmark::State& state) { compile(state, "enum"); }
BENCHMARK(BM_CompileEnum)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_CompileOutline(benchmark::State& state) { compile(state, "outline"); }
BENCHMARK(BM_CompileOutline)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
