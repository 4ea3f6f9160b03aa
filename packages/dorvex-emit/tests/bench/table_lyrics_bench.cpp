// The table writer over 10,000 rows × 8 columns, and LRC text read and
// written as a sheet.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_emit/formats/lyrics.hpp"
#include "dorvex_emit/table.hpp"

namespace {

using namespace dorvex_emit;

dorvex_text::table::Rows rows_10000x8() {
    dorvex_text::table::Rows rows;
    const char* words[] = {"alpha", "beta", "gamma delta", "state-of-the-art"};
    for (int r = 0; r < 10'000; ++r) {
        rows.push_cell("r" + std::to_string(r));
        rows.push_cell("name " + std::to_string(r * 7919 % 99'999));
        // The product is computed in int. Row 9,999 gives 1,047,185,271, which fits; rows beyond
        // 20,505 would overflow, so more rows need a wider type.
        rows.push_cell(std::to_string(r * 104'729 % 1'000'000));
        rows.push_cell(std::to_string(r % 1000) + "." + std::to_string(r % 7));
        rows.push_cell(words[r % 4]);
        // Months run from 01 to 09 and days from 10 to 18, so each is a real date of fixed width:
        // row 10 gives 2024-02-11.
        rows.push_cell("2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 9));
        rows.push_cell(r % 3 == 0 ? "Caf\xC3\xA9 \"quoted\"" : "0");
        rows.push_cell("note " + std::to_string(r % 97));
        // Closes a row of eight cells. The count must agree with the flags, the header and the 8
        // passed in BM_WriteTable.
        rows.end_row();
    }
    return rows;
}

void BM_WriteTable(benchmark::State& state) {
    const dorvex_text::table::Rows rows = rows_10000x8();
    // True for the third and fourth columns, which hold the whole numbers and the decimals. The
    // seventh has zeros too, but mixed with words, and is marked as text.
    const std::vector<bool> numeric = {false, false, true, true, false, false, false, false};
    std::vector<std::string> header;
    for (int i = 0; i < 8; ++i) header.push_back("Column " + std::to_string(i));
    // The header is passed by address and so must live as long as the table is used.
    const TableInput table{rows, numeric, 8, &header};
    const dorvex_core::options::ConvertOptions options;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new string for each pass, so that the plain text doesn't grow from one iteration to
        // the next.
        std::string plain;
        const TableArgs args = write_table(
            table, options, dorvex_core::i18n::Lang::En, plain,
            [](std::size_t, std::size_t, std::string_view t) { return mrl::literal_fragment(t); });
        // The size of the last argument is kept for the counter, which shows how much output the
        // time stands for.
        bytes = args.back().second.text.size();
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["chunks_bytes"] = double(bytes);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

// A song of metadata, labels, blank lines, lines sung once and twice, word
// times, and a line now and then that isn't LRC, repeated to 8 MB.
std::string lrc_text() {
    // One line has two stamps, for a chorus sung twice; "00:61.00" has more than 59 seconds; and
    // only the last line ends in CRLF. With each copy the stamps start over at 00:12.50, so the
    // order of the file is far from the order of time.
    const std::string song =
        "[ti:Morning Song]\n[ar:Someone]\n[al:Album]\n[length:3:25]\n[offset:+250]\n\n[Verse 1]\n"
        "[00:12.50]The <00:13.00>sun is <00:13.40>up and the <00:14.10>day begins\n"
        "[00:16.00]and so <00:17.20>am I, walking down the road\n"
        "[00:20.25][01:20.25]Sing it twice, a chorus everyone knows\n"
        "a line that goes along with the one above\n\n[Chorus]\n"
        "[00:40.00]La la la, la la la, la la la la la\n[01:00.00]\n"
        "[01:05.00]After the break the song goes on and on\n[00:61.00]not a time\r\n";
    std::string s;
    while (s.size() < 8'000'000) s += song;
    return s;
}

void BM_ParseLrc(benchmark::State& state) {
    const std::string text = lrc_text();
    for (auto _ : state) benchmark::DoNotOptimize(formats::lyrics::parse::parse_lrc(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLrc)->Unit(benchmark::kMillisecond);

void BM_EmitLyrics(benchmark::State& state) {
    using dorvex_core::options::lyrics::LrcOrder;
    using dorvex_core::options::lyrics::LrcTimestamps;
    const std::string text = lrc_text();
    // Arg 0 puts lines in order of time, any other value leaves them as in the file. The text is
    // the same, so the two runs show what the ordering costs.
    const auto order = state.range(0) == 0 ? LrcOrder::Time : LrcOrder::File;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            formats::lyrics::emit_lyrics(text, "song", 4, LrcTimestamps::Show, order, EmitContext{}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(order == LrcOrder::Time ? "as sung" : "as written");
}
BENCHMARK(BM_EmitLyrics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
