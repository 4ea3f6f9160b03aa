// The notebook golden suite: every tests/fixtures/notebook/NAME[.OPT...].ipynb
// is read and emitted with the options its name gives (noprompts, hidecode,
// hideoutputs, max50, ua, all: no hidden cells) and compared with FILE.mrl
// (the document, then its title and warnings as comments) and FILE.txt (the
// plain text). DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "golden_support.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

namespace fs = std::filesystem;
using dorvex_core::options::ConvertOptions;

const fs::path kDir = golden::kFixtures / "notebook";

ConvertOptions options_of(const std::set<std::string>& words) {
    ConvertOptions o;
    for (const std::string& part : words) {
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
    for (const fs::path& src : golden::sources(kDir, ".ipynb")) {
        const std::string file = src.filename().string();
        const auto [stem, words] = golden::name_and_options(src);
        const ConvertOptions options = options_of(words);
        auto parsed = parse_notebook(golden::read_file(src));
        ASSERT_TRUE(parsed.is_ok()) << file;
        EmittedBody body = emit_notebook(parsed.value(), markdown::MarkdownSource{stem, kDir}, options, {});
        const std::string plain = body.plain;
        const std::string mrl = golden::assembled_text(std::move(body), options, file);
        golden::check_document(src.string() + ".mrl", mrl, src.string() + ".txt", plain, file);
    }
}

}  // namespace
}  // namespace dorvex_emit::formats::notebook
