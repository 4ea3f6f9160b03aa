// Whole compiles, evaluation to PDF bytes, of the long documents that
// scripts/long_documents.py writes: prose of N pages asked (counter
// `pages`: the pages made), a table of N rows, an enumeration of N items and
// an outline of N headings. Every iteration starts with empty caches and
// drops what later passes leave, as a process that compiles once does. The
// recompiles keep their caches, as the desktop does. Run under
// `taskset -c 0` for one core.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "font_world.hpp"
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
    platform_memo::set_single_compile(true);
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
    platform_memo::set_single_compile(false);
    state.counters["pages"] = static_cast<double>(pages);
}

// Compiles in one process as the desktop does on each edit, with the
// caches of the compiles before and an eviction by age after each: the same
// text again, or the text with one more word changed each time (from the
// middle on).
void recompile(benchmark::State& state, const char* kind, bool edited) {
    const std::string& text = document(kind, state.range(0));
    if (text.empty()) {
        state.SkipWithError("scripts/long_documents.py did not write the document");
        return;
    }
    const morla_test::FontWorld world;
    std::string current = text;
    std::size_t at = text.size() / 2;
    const auto compile_current = [&] {
        morla_library::diag::Sink sink;
        return morla::compile_document(world, morla_test::main_source(current), sink).is_ok();
    };
    platform_memo::evict(0);
    compile_current();
    platform_memo::evict(10);
    for (auto _ : state) {
        if (edited) {
            state.PauseTiming();
            at = current.find(" the ", at);
            if (at == std::string::npos) at = current.find(" the ");
            if (at != std::string::npos) current.replace(at, 5, " our ");
            state.ResumeTiming();
        }
        if (!compile_current()) {
            state.SkipWithError("the document does not compile");
            return;
        }
        state.PauseTiming();
        platform_memo::evict(10);
        state.ResumeTiming();
    }
}

void BM_CompileProse(benchmark::State& state) { compile(state, "prose"); }
BENCHMARK(BM_CompileProse)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
void BM_RecompileProse(benchmark::State& state) { recompile(state, "prose", false); }
BENCHMARK(BM_RecompileProse)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
void BM_RecompileEditedProse(benchmark::State& state) { recompile(state, "prose", true); }
BENCHMARK(BM_RecompileEditedProse)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
void BM_CompileTable(benchmark::State& state) { compile(state, "table"); }
BENCHMARK(BM_CompileTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_CompileEnum(benchmark::State& state) { compile(state, "enum"); }
BENCHMARK(BM_CompileEnum)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_CompileOutline(benchmark::State& state) { compile(state, "outline"); }
BENCHMARK(BM_CompileOutline)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The export alone: the document compiled once, then exported again and
// again from its laid-out pages (counter `pages`).
void export_only(benchmark::State& state, const char* kind) {
    const std::string& text = document(kind, state.range(0));
    if (text.empty()) {
        state.SkipWithError("scripts/long_documents.py did not write the document");
        return;
    }
    const morla_test::FontWorld world;
    morla_library::diag::Sink sink;
    auto doc = morla::compile_document(world, morla_test::main_source(text), sink);
    if (doc.is_err()) {
        state.SkipWithError("the document does not compile");
        return;
    }
    platform_memo::evict(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto pdf = morla_pdf::export_document(doc.value(), {});
        if (pdf.is_err()) {
            state.SkipWithError("the document does not export");
            return;
        }
        bytes = pdf.value().size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = static_cast<double>(doc.value().pages.size());
    state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}
void BM_ExportProse(benchmark::State& state) { export_only(state, "prose"); }
BENCHMARK(BM_ExportProse)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
void BM_ExportEnum(benchmark::State& state) { export_only(state, "enum"); }
BENCHMARK(BM_ExportEnum)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_ExportOutline(benchmark::State& state) { export_only(state, "outline"); }
BENCHMARK(BM_ExportOutline)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
