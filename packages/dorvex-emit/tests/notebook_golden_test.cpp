// The notebook golden suite: every tests/fixtures/notebook/NAME[.OPT...].ipynb
// is read and emitted with the options its name gives (noprompts, hidecode,
// hideoutputs, max50, ua, all: no hidden cells) and compared with FILE.mrl
// (the document, then its title and warnings as comments) and FILE.txt (the
// plain text). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

namespace fs = std::filesystem;
using dorvex_core::options::ConvertOptions;

const fs::path kDir = fs::path(DORVEX_SOURCE_DIR) / "packages/dorvex-emit/tests/fixtures/notebook";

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

ConvertOptions options_of(const std::string& file) {
    ConvertOptions o;
    std::stringstream parts(file);
    std::string part;
    std::getline(parts, part, '.');  // the name
    while (std::getline(parts, part, '.')) {
        if (part == "noprompts") o.nb_prompts = false;
        if (part == "hidecode") o.nb_code = dorvex_core::options::NbCode::Hide;
        if (part == "hideoutputs") o.nb_outputs = dorvex_core::options::NbOutputs::Hide;
        if (part == "max50") o.nb_output_max_lines = 50;
        if (part == "ua") o.pdf_ua = true;
        if (part == "all") o.nb_respect_hidden = false;
    }
    return o;
}

TEST(EmitGolden, Notebook) {
    const bool update = std::getenv("DORVEX_UPDATE_FIXTURES") != nullptr;
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kDir)) {
        const fs::path src = entry.path();
        if (src.extension() != ".ipynb") continue;
        ++seen;
        const std::string file = src.filename().string();
        const ConvertOptions options = options_of(file);
        auto parsed = parse_notebook(read_file(src));
        ASSERT_TRUE(parsed.is_ok()) << file;
        const std::string stem = file.substr(0, file.find('.'));
        EmittedBody body = emit_notebook(parsed.value(), markdown::MarkdownSource{stem, kDir}, options, {});
        const std::string plain = body.plain;
        Document doc = assemble_document(std::move(body), options, file);
        std::string mrl = doc.text;
        if (!mrl.ends_with('\n')) mrl += '\n';
        mrl += "// title: " + doc.title + "\n";
        for (const dorvex_core::Warning& w : doc.warnings) {
            const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
            mrl += "// warning " + view.code;
            for (const auto& [k, v] : view.vars) mrl += " " + k + "=" + v;
            mrl += "\n";
        }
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

}  // namespace
}  // namespace dorvex_emit::formats::notebook
