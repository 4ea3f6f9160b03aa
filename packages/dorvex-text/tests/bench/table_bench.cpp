// Table sniffing: a 50 MB CSV of mixed columns, and a long first row over a
// million one-letter rows. Each reports its time and the memory it held at
// its peak as a multiple of the input.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_text/table.hpp"
#include "memory_peak.hpp"

namespace {

using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;

// About `bytes` of CSV: a header and rows of ids, names, cities, amounts,
// dates, flags and quoted notes.
std::string ledger(std::size_t bytes) {
    static const char* const kCities[] = {"Lima", "Quito", "Bogota", "Santiago", "Montevideo", "La Paz"};
    std::string out = "id,name,city,amount,date,paid,note\n";
    for (std::uint64_t i = 0; out.size() < bytes; ++i) {
        out += std::to_string(100000 + i);
        out += ",Customer ";
        out += std::to_string(i % 9973);
        out += ',';
        out += kCities[i % 6];
        out += ',';
        out += std::to_string(i * 37 % 100000) + "." + std::to_string(10 + i % 90);
        out += ",2026-";
        out += std::to_string(1 + i % 12);
        out += "-";
        out += std::to_string(1 + i % 28);
        out += i % 4 ? ",yes," : ",no,";
        out += i % 5 ? "\"ok, as agreed\"" : "\"late \"\"again\"\"\"";
        out += '\n';
    }
    return out;
}

std::string long_first_row() {
    std::string out(1'000'000, ',');
    for (int i = 0; i < 999'999; ++i) out += "\nx";
    return out;
}

void run(benchmark::State& state, const std::string& text) {
    std::size_t rows = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        bench_memory::reset_peak();
        {
            const auto t =
                dorvex_text::table::sniff_table(text, "csv", CsvDelimiter::Auto, TableHeader::Auto);
            rows = t.rows.size();
        }
        peak = bench_memory::peak_since_reset();
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_x_input"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

void BM_SniffLedger50MB(benchmark::State& state) {
    static const std::string text = ledger(50u << 20);
    run(state, text);
}
BENCHMARK(BM_SniffLedger50MB)->Unit(benchmark::kMillisecond);

void BM_SniffLongFirstRow(benchmark::State& state) {
    static const std::string text = long_first_row();
    run(state, text);
}
BENCHMARK(BM_SniffLongFirstRow)->Unit(benchmark::kMillisecond);

void BM_CountRecords50MB(benchmark::State& state) {
    static const std::string text = ledger(50u << 20);
    std::uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = dorvex_text::table::count_records(text, "csv"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountRecords50MB)->Unit(benchmark::kMillisecond);

}  // namespace
