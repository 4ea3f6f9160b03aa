// Previews: pages drawn through the previews' module, and a clear reason
// when that module is missing.
#include "platform_pdf/preview.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "pdf_objects.hpp"
#include "preview_module.hpp"

namespace {

namespace preview = platform_pdf::preview;
namespace fs = std::filesystem;

// A file of 200 × 100 pt pages, one for each content stream.
std::string pdf_of(const std::vector<std::string>& contents) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const std::string& content : contents) {
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdf_test::file_of_objects(objects);
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t be32(const std::vector<uint8_t>& png, std::size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
}

std::vector<uint8_t> png_of(preview::Document& doc, std::size_t index, uint32_t width, uint32_t height) {
    auto png = preview::render_png(doc, index, 1.0, width, height);
    EXPECT_TRUE(png.is_ok());
    return png.is_ok() ? std::move(png).value() : std::vector<uint8_t>{};
}

// The module draws what the page holds: a filled page differs from a blank
// one, a page that does not exist comes back white, and every image has
// the asked size.
TEST(Preview, PagesAreDrawnThroughTheModule) {
    const std::string pdf = pdf_of({"", "0 0 0 rg 0 0 200 100 re f"});
    std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
    ASSERT_TRUE(doc) << preview::unavailable_reason();
    EXPECT_EQ(preview::unavailable_reason(), "");
    const std::vector<uint8_t> blank = png_of(*doc, 0, 200, 100);
    const std::vector<uint8_t> filled = png_of(*doc, 1, 200, 100);
    const std::vector<uint8_t> missing = png_of(*doc, 2, 200, 100);
    const std::vector<uint8_t> padded = png_of(*doc, 1, 300, 150);
    for (const auto* png : {&blank, &filled, &missing, &padded}) ASSERT_GE(png->size(), 24u);
    EXPECT_EQ(be32(blank, 16), 200u);
    EXPECT_EQ(be32(blank, 20), 100u);
    EXPECT_EQ(be32(padded, 16), 300u);
    EXPECT_EQ(be32(padded, 20), 150u);
    EXPECT_NE(blank, filled);
    EXPECT_NE(filled, padded);
    EXPECT_EQ(blank, missing);
}

// Poppler's global parameters outlive the documents (the module keeps them
// made): a file opened again once every document of it has closed draws
// the same pixels, text in a font the file does not embed included.
TEST(Preview, AFileOpenedAgainAfterItsDocumentsClosedDrawsTheSame) {
    const std::string text = "BT /F1 18 Tf 10 40 Td (Kept parameters) Tj ET 0 0 1 rg 10 10 80 20 re f";
    const std::string pdf = pdf_test::file_of_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 "
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
    });
    std::vector<uint8_t> first;
    {
        std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
        ASSERT_TRUE(doc) << preview::unavailable_reason();
        first = png_of(*doc, 0, 200, 100);
    }
    for (int round = 0; round < 2; ++round) {
        std::shared_ptr<preview::Document> doc = preview::open(bytes(pdf), pdf.size());
        ASSERT_TRUE(doc);
        EXPECT_EQ(png_of(*doc, 0, 200, 100), first) << round;
    }
    const std::string blank = pdf_of({""});
    EXPECT_NE(first, png_of(*preview::open(bytes(blank), blank.size()), 0, 200, 100));
}

TEST(Preview, FilesTheRendererCannotOpenGiveNoDocument) {
    const std::string pdf = pdf_of({""});
    for (const std::string& data : {std::string(), std::string("not a PDF at all"), pdf.substr(0, 9)})
        EXPECT_FALSE(preview::open(bytes(data), data.size())) << data;
}

// The module loads once per process, so the case runs in a process of its
// own.
TEST(Preview, WithoutTheModuleTheReasonIsGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path empty = fs::temp_directory_path() / ("dvx-preview-nomodule-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    EXPECT_EXIT(
        {
            preview::module::use_folders({empty.string()});
            const std::string pdf = pdf_of({""});
            const bool none = !preview::open(bytes(pdf), pdf.size());
            const std::string& why = preview::unavailable_reason();
            std::fprintf(stderr, "%s\n", why.c_str());
            std::exit(none && why.rfind("previews cannot be drawn: ", 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "previews cannot be drawn: their module is missing, looked for .*dvx-preview-nomodule");
    fs::remove_all(empty);
}

}  // namespace
