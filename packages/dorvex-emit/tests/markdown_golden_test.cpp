// The golden suite: every tests/fixtures/markdown/NAME[.OPTION...].md is
// emitted and compared with NAME...mrl (the document, then its warnings as
// comments) and NAME...txt (the plain text). Options in the file name: ua
// (accessible output), show (front matter shown), title (title from the
// file name), source (math as source), scope2 (label scope 2).
// DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "golden_support.hpp"

namespace dorvex_emit::markdown {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = golden::kFixtures / "markdown";

struct Emitted {
    std::string mrl;
    std::string plain;
};

Emitted emit_fixture(const fs::path& md) {
    const std::string file = md.filename().string();
    dorvex_core::options::ConvertOptions options;
    EmitContext context;
    const auto [name, words] = golden::name_and_options(md);
    for (const std::string& opt : words) {
        if (opt == "ua") options.pdf_ua = true;
        if (opt == "show") options.md_front_matter = dorvex_core::options::FrontMatter::Show;
        if (opt == "title") options.title_from_filename = true;
        if (opt == "source") options.math = dorvex_core::options::MathMode::Source;
        if (opt == "scope2") context.label_scope = 2;
    }
    MarkdownSource source{name, kDir};
    EmittedBody body = emit_markdown(golden::read_file(md), source, options, context);
    std::string inputs;
    for (const InputFile& f : body.inputs)
        inputs += "// input " + f.path + " " + std::to_string(f.bytes.size()) + " bytes\n";
    Document doc = assemble_document(std::move(body), options, file);
    Emitted e;
    e.mrl = golden::document_text(doc, inputs);
    for (const mrl::Mark& m : doc.marks) {
        EXPECT_EQ(doc.text.substr(m.span.start, 10), "#dvx-math(") << file;
        EXPECT_EQ(doc.plain.substr(m.plain.start, m.plain.end - m.plain.start), m.tex) << file;
    }
    e.plain = doc.plain;
    return e;
}

TEST(MarkdownGolden, Fixtures) {
    for (const fs::path& md : golden::sources(kDir, ".md")) {
        const Emitted e = emit_fixture(md);
        fs::path mrl = md, txt = md;
        mrl.replace_extension(".mrl");
        txt.replace_extension(".txt");
        golden::check_document(mrl, e.mrl, txt, e.plain, md.filename().string());
    }
}

}  // namespace
}  // namespace dorvex_emit::markdown
