// The golden suites of plain text, code listings and data views: every file
// of tests/fixtures/text/ (a .text file in Document style, a .log file in
// Monospace), tests/fixtures/code/ and tests/fixtures/data/ (the Readable
// view) is emitted and compared with FILE.mrl
// (the document, then its title and warnings as comments) and FILE.txt (the
// plain text). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/text.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::text {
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

// Emits every source of the folder and compares.
void run_suite(const std::string& folder,
               const std::function<EmittedBody(const fs::path&, const std::string&)>& emit) {
    const bool update = std::getenv("DORVEX_UPDATE_FIXTURES") != nullptr;
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
        const fs::path src = entry.path();
        const std::string ext = src.extension().string();
        if (ext == ".mrl" || ext == ".txt") continue;
        ++seen;
        const std::string file = src.filename().string();
        const std::string text = read_file(src);
        EmittedBody body = emit(src, text);
        const std::string plain = body.plain;
        const std::string mrl = document_text(std::move(body), {}, file);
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

TEST(EmitGolden, Text) {
    run_suite("text", [](const fs::path& src, const std::string& text) {
        const auto style = src.extension() == ".log" ? dorvex_core::options::TextStyle::Monospace
                                                     : dorvex_core::options::TextStyle::Document;
        return emit_text(text, src.stem().string(), 4, style, EmitContext{});
    });
}

TEST(EmitGolden, Code) {
    run_suite("code", [](const fs::path& src, const std::string& text) {
        const std::string ext = src.extension().string();
        return emit_code(text, src.filename().string(), ext.empty() ? "" : ext.substr(1),
                         dorvex_core::options::ConvertOptions{}, EmitContext{});
    });
}

// Data files in the Readable view; NAME.hide.EXT hides namespace prefixes.
TEST(EmitGolden, Data) {
    run_suite("data", [](const fs::path& src, const std::string& text) {
        const std::string ext = src.extension().string().substr(1);
        dorvex_core::options::ConvertOptions options;
        if (src.stem().extension() == ".hide") options.xml_prefixes = dorvex_core::options::XmlPrefixes::Hide;
        const auto format = dorvex_core::code_langs::data_format(ext);
        const std::string name = src.filename().string();
        const formats::data::DataSource source{name, ext, options, *format};
        auto out = formats::data::emit_data(text, source, dorvex_core::i18n::Lang::En);
        EXPECT_TRUE(out.is_ok()) << src;
        return out.is_ok() ? std::move(*out) : EmittedBody{};
    });
}

}  // namespace
}  // namespace dorvex_emit::text
