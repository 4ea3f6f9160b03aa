// The golden suite: every tests/fixtures/markdown/NAME[.OPTION...].md is
// emitted and compared with NAME...mrl (the document, then its warnings as
// comments) and NAME...txt (the plain text). Options in the file name: ua
// (accessible output), show (front matter shown), title (title from the
// file name), source (math as source), scope2 (label scope 2).
// DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::markdown {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(DORVEX_SOURCE_DIR) / "packages/dorvex-emit/tests/fixtures/markdown";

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

struct Emitted {
    std::string mrl;
    std::string plain;
};

Emitted emit_fixture(const fs::path& md) {
    const std::string file = md.filename().string();
    const std::string base = file.substr(0, file.size() - 3);  // without ".md"
    dorvex_core::options::ConvertOptions options;
    EmitContext context;
    std::string name = base.substr(0, base.find('.'));
    std::size_t at = base.find('.');
    while (at != std::string::npos) {
        const std::size_t next = base.find('.', at + 1);
        const std::string opt =
            base.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (opt == "ua") options.pdf_ua = true;
        if (opt == "show") options.md_front_matter = dorvex_core::options::FrontMatter::Show;
        if (opt == "title") options.title_from_filename = true;
        if (opt == "source") options.math = dorvex_core::options::MathMode::Source;
        if (opt == "scope2") context.label_scope = 2;
        at = next;
    }
    MarkdownSource source{name, kDir};
    EmittedBody body = emit_markdown(read_file(md), source, options, context);
    std::string inputs;
    for (const InputFile& f : body.inputs)
        inputs += "// input " + f.path + " " + std::to_string(f.bytes.size()) + " bytes\n";
    Document doc = assemble_document(std::move(body), options, file);
    Emitted e;
    e.mrl = doc.text;
    if (!e.mrl.ends_with('\n')) e.mrl += '\n';
    e.mrl += "// title: " + doc.title + "\n";
    e.mrl += inputs;
    for (const dorvex_core::Warning& w : doc.warnings) {
        const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
        e.mrl += "// warning " + view.code;
        for (const auto& [k, v] : view.vars) e.mrl += " " + k + "=" + v;
        e.mrl += "\n";
    }
    for (const mrl::Mark& m : doc.marks) {
        EXPECT_EQ(doc.text.substr(m.span.start, 10), "#dvx-math(") << file;
        EXPECT_EQ(doc.plain.substr(m.plain.start, m.plain.end - m.plain.start), m.tex) << file;
    }
    e.plain = doc.plain;
    return e;
}

TEST(MarkdownGolden, Fixtures) {
    const bool update = std::getenv("DORVEX_UPDATE_FIXTURES") != nullptr;
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kDir)) {
        const fs::path md = entry.path();
        if (md.extension() != ".md") continue;
        ++seen;
        const Emitted e = emit_fixture(md);
        fs::path mrl = md, txt = md;
        mrl.replace_extension(".mrl");
        txt.replace_extension(".txt");
        if (update) {
            write_file(mrl, e.mrl);
            write_file(txt, e.plain);
        } else {
            EXPECT_EQ(e.mrl, read_file(mrl)) << md.filename();
            EXPECT_EQ(e.plain, read_file(txt)) << md.filename();
        }
        const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(e.mrl);
        EXPECT_FALSE(morla_syntax::node::node_erroneous(root)) << md.filename() << " does not parse cleanly";
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace dorvex_emit::markdown
