// The EPUB golden suite: every folder tests/fixtures/epub/NAME is read as an
// unpacked book and emitted, and compared with NAME.mrl (the document, then
// its title and warnings as comments) and NAME.txt (the plain text).
// DORVEX_UPDATE_FIXTURES=1 writes the expected files instead.
#include <gtest/gtest.h>

#include "book_support.hpp"
#include "dorvex_emit/formats/epub.hpp"
#include "golden_support.hpp"

namespace dorvex_emit::formats::epub {
namespace {

namespace fs = std::filesystem;

TEST(EmitGolden, Epub) {
    const fs::path dir = golden::kFixtures / "epub";
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_directory()) continue;
        ++seen;
        const std::string name = entry.path().filename().string();
        auto opened = open_epub(testing::folder_book(entry.path()));
        ASSERT_TRUE(opened.is_ok()) << name << ": " << read_error_detail(opened.error());
        dorvex_core::options::ConvertOptions options;
        EmittedBody body = emit_epub(*opened.value(), name, options, {});
        std::string inputs;
        for (const InputFile& f : body.inputs)
            inputs += "// input " + f.path + " " + std::to_string(f.bytes.size()) + " bytes\n";
        const std::string plain = body.plain;
        const std::string mrl =
            golden::document_text(assemble_document(std::move(body), options, name + ".epub"), inputs);
        const fs::path base = dir / name;
        golden::check_document(base.string() + ".mrl", mrl, base.string() + ".txt", plain, name);
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace dorvex_emit::formats::epub
