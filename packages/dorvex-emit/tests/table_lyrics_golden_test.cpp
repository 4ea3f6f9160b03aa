// The golden suites of tables and lyric sheets: every source of
// tests/fixtures/table/ and tests/fixtures/lyrics/ is emitted and compared
// with FILE.mrl (the document, then its title and warnings as comments) and
// FILE.txt (the plain text). The words between the name and the extension
// choose options: for tables `merged` (a file of a merged document, marked
// with the name) and `ua` (accessible output); for lyrics `show` (times
// shown), `file` (as written), `gapN` (a pause of N seconds starts a
// stanza). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/csv.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/lyrics.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/merge.hpp"
#include "dorvex_render/compile.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(DORVEX_SOURCE_DIR) / "packages/dorvex-emit/tests/fixtures";

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

// "name.opt1.opt2.ext": the name and the option words.
std::pair<std::string, std::set<std::string>> name_and_options(const fs::path& src) {
    const std::string stem = src.stem().string();
    std::set<std::string> options;
    std::size_t at = stem.find('.');
    const std::string name = stem.substr(0, at);
    while (at != std::string::npos) {
        const std::size_t next = stem.find('.', at + 1);
        options.insert(stem.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return {name, options};
}

std::string document_text(EmittedBody body, const dorvex_core::options::ConvertOptions& options,
                          const std::string& file) {
    Document doc = assemble_document(std::move(body), options, file);
    std::string out = doc.text;
    if (!out.ends_with('\n')) out += '\n';
    out += "// title: " + doc.title + "\n";
    for (const dorvex_core::Warning& w : doc.warnings) {
        const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
        out += "// warning " + view.code;
        for (const auto& [k, v] : view.vars) out += " " + k + "=" + v;
        out += "\n";
    }
    return out;
}

using Emit =
    std::function<EmittedBody(const fs::path&, const std::string&, dorvex_core::options::ConvertOptions&)>;

void run_suite(const std::string& folder, const Emit& emit) {
    const bool update = std::getenv("DORVEX_UPDATE_FIXTURES") != nullptr;
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
        const fs::path src = entry.path();
        const std::string ext = src.extension().string();
        if (ext == ".mrl" || ext == ".txt") continue;
        ++seen;
        const std::string file = src.filename().string();
        dorvex_core::options::ConvertOptions options;
        EmittedBody body = emit(src, read_file(src), options);
        const std::string plain = body.plain;
        const std::string mrl = document_text(std::move(body), options, file);
        const fs::path mrl_path = src.string() + ".mrl", txt_path = src.string() + ".txt";
        if (update) {
            write_file(mrl_path, mrl);
            write_file(txt_path, plain);
        } else {
            EXPECT_EQ(mrl, read_file(mrl_path)) << file;
            EXPECT_EQ(plain, read_file(txt_path)) << file;
        }
        const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(mrl);
        EXPECT_FALSE(morla_syntax::node::node_erroneous(root)) << file << " does not parse cleanly";
    }
    EXPECT_GT(seen, 0u);
}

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
