// The golden suites of tables and lyric sheets: every source of
// tests/fixtures/table/ and tests/fixtures/lyrics/ is emitted and compared
// with FILE.mrl (the document, then its title and warnings as comments) and
// FILE.txt (the plain text). The words between the name and the extension
// choose options: for tables `merged` (a file of a merged document, marked
// with the name) and `ua` (accessible output); for lyrics `show` (times
// shown), `file` (as written), `gapN` (a pause of N seconds starts a
// stanza). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/csv.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/lyrics.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/merge.hpp"
#include "dorvex_render/compile.hpp"
#include "golden_support.hpp"

namespace dorvex_emit {
namespace {

namespace fs = std::filesystem;
using golden::name_and_options;
using golden::run_suite;

TEST(EmitGolden, Table) {
    run_suite("table",
              [](const fs::path& src, const std::string& text, dorvex_core::options::ConvertOptions& o) {
                  const auto [name, words] = name_and_options(src);
                  o.pdf_ua = words.contains("ua");
                  std::optional<FileMark> mark;
                  if (words.contains("merged")) mark = FileMark{name, {}, 0};
                  const auto table = dorvex_text::table::sniff_table(text, src.extension().string().substr(1),
                                                                     o.csv_delimiter, o.table_header);
                  auto out = emit_csv(table, name, o, mark, dorvex_core::i18n::Lang::En);
                  EXPECT_TRUE(out.is_ok()) << src;
                  return out.is_ok() ? std::move(out).value() : EmittedBody{};
              });
}

TEST(EmitGolden, Lyrics) {
    using dorvex_core::options::lyrics::LrcOrder;
    using dorvex_core::options::lyrics::LrcTimestamps;
    run_suite("lyrics",
              [](const fs::path& src, const std::string& text, dorvex_core::options::ConvertOptions& o) {
                  const auto [name, words] = name_and_options(src);
                  if (words.contains("show")) o.lrc_timestamps = LrcTimestamps::Show;
                  if (words.contains("file")) o.lrc_order = LrcOrder::File;
                  for (const char* gap : {"gap0", "gap2", "gap4", "gap8"})
                      if (words.contains(gap)) o.lrc_stanza_gap_s = static_cast<std::uint8_t>(gap[3] - '0');
                  return formats::lyrics::emit_lyrics(text, name, o.lrc_stanza_gap_s, o.lrc_timestamps,
                                                      o.lrc_order, EmitContext{});
              });
}

// A table, a song and a Markdown file merged: one bookmark for each file
// (the song's title for the song, whose own heading is not bookmarked), the
// Markdown file's headings under its own.
TEST(EmitMerge, TableLyricsAndMarkdownHaveOneBookmarkEach) {
    const dorvex_core::options::ConvertOptions options;
    const auto lang = dorvex_core::i18n::Lang::En;
    std::vector<MergeItem> items;
    const auto table = dorvex_text::table::sniff_table("Name,Qty\nAnn,3\n", "csv", options.csv_delimiter,
                                                       options.table_header);
    items.push_back(
        {emit_csv(table, "stock", options, FileMark{"stock.csv", {}, 0}, lang).value(), "stock.csv", {}, 0});
    EmitContext second;
    second.label_scope = 2;
    EmittedBody song = formats::lyrics::emit_lyrics("[ti:Song]\n[00:01]la\n", "song", 4,
                                                    options.lrc_timestamps, options.lrc_order, second);
    items.push_back({std::move(song), "Song", {}, 0});
    EmitContext third;
    third.label_scope = 3;
    items.push_back({markdown::emit_markdown("# Notes\n\nText.\n", {"notes", std::nullopt}, options, third),
                     "notes.md",
                     {},
                     0});
    Document doc = emit_merge(std::move(items), options, "All");
    doc.text +=
        "\n#context assert.eq(query(heading).filter(h => h.bookmarked == true or h.bookmarked == auto and "
        "h.outlined).map(h => h.body), "
        "([stock.csv], [Song], [notes.md], [Notes]))\n";
    const auto compiled = dorvex_render::compile_with_world(doc.text, {}, dorvex_render::RenderSettings{});
    EXPECT_TRUE(compiled.is_ok()) << (compiled.is_err() ? compiled.error().message : "") << "\n" << doc.text;
}

}  // namespace
}  // namespace dorvex_emit
