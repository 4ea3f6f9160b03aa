// EPUB books through the engine: opened once from the archive or the
// folder, converted on every render, large by their text.
#include <string>

#include <gtest/gtest.h>

#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/events.hpp"
#include "dorvex_engine/intake.hpp"
#include "fixtures.hpp"
#include "zip_writer.hpp"

namespace dorvex_engine::convert {
namespace {

using dorvex_core::options::ConvertOptions;

// Builds a small book whose parts lead to each other: the container names content.opf, its spine
// names item a, and the manifest maps that to a.xhtml. The chapter text goes into the markup
// unescaped, so it must hold no markup of its own. The heading adds the 4 characters of "Once" to
// the book's text size.
std::map<std::string, std::string> book_files(const std::string& chapter_text) {
    return {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container><rootfiles><rootfile full-path='OEBPS/content.opf'/></rootfiles></container>"},
        {"OEBPS/content.opf",
         "<package xmlns='http://www.idpf.org/2007/opf'><metadata "
         "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>Tales</dc:title></metadata><manifest>"
         "<item id='a' href='a.xhtml' media-type='application/xhtml+xml'/>"
         "<item id='p' href='p.png' media-type='image/png'/></manifest><spine><itemref idref='a'/></spine>"
         "</package>"},
        {"OEBPS/a.xhtml", "<html xmlns='http://www.w3.org/1999/xhtml'><body><h1 id='top'>Once</h1><p>" +
                              chapter_text + "</p><p><img src='p.png' alt='dot'/></p></body></html>"},
        {"OEBPS/p.png", std::string(fixtures::kPng)},
    };
}

TEST(ConvertEbook, ReadOnceAndConverted) {
    fixtures::TempDir dir;
    const std::string zip = fixtures::stored_zip(book_files("upon a time"));
    auto read = source::read_source(dir.file("Tales.epub", zip));
    ASSERT_TRUE(read.is_ok()) << read.error().fmt();
    const source::SharedSource src = std::move(read).value();
    EXPECT_EQ(src->kind, source::SourceKind::Ebook);
    ASSERT_TRUE(src->book);
    // A book keeps its content in book and leaves text empty, so code that handles every kind must
    // not take an empty text for an empty file.
    EXPECT_TRUE(src->text.empty());
    EXPECT_FALSE(src->large);
    // Both the archive and the text taken out of it count towards the memory the source uses.
    EXPECT_EQ(intake::loaded_bytes(*src), zip.size() + src->book->text_size());
    images::UncachedImages images;
    ConvertContext ctx;
    // The number comes back in the label epub2-0-top below, which keeps an id such as "top" apart
    // from the same id in another file's book.
    ctx.file_number = 2;
    auto c = convert_source(*src, ConvertOptions{}, ctx, std::nullopt, images);
    ASSERT_TRUE(c.is_ok()) << c.error().fmt();
    const Converted& out = c.value();
    EXPECT_EQ(out.facts.kind, source::SourceKind::Ebook);
    EXPECT_EQ(out.output.kind, source::SourceKind::Ebook);
    EXPECT_EQ(out.output.title, "Tales");
    EXPECT_NE(out.output.body.text.find("#metadata(none)<epub2-0-top>"), std::string::npos)
        << out.output.body.text;
    EXPECT_NE(out.output.body.text.find("#dvx-book-image(\"/inputs/0.png\", alt: \"dot\", px: (2, 3, ))"),
              std::string::npos)
        << out.output.body.text;
    // The image's href is rewritten to /inputs/0.png in the body, and its bytes travel in this
    // list; the two have to agree.
    ASSERT_EQ(out.output.inputs.size(), 1u);
    // A second render reads the book again, on its own.
    auto again = convert_source(*src, ConvertOptions{}, ctx, std::nullopt, images);
    // The same source is converted twice with the same result, so a conversion must not use up or
    // change the shared book.
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(again.value().output.body.text, out.output.body.text);
}

TEST(ConvertEbook, Refusals) {
    fixtures::TempDir dir;
    std::map<std::string, std::string> drm = book_files("x");
    // The odd case of the name is the point: the entry must be found whatever its case, and its
    // presence is enough to refuse the book.
    drm["META-INF/Rights.XML"] = "<rights/>";
    std::map<std::string, std::string> no_container = book_files("x");
    no_container.erase("META-INF/container.xml");
    // The last entry starts with the letters of a zip signature but has no archive behind it, so
    // it counts as a damaged archive and not as another kind of file.
    const std::pair<std::string, std::string> cases[] = {
        {fixtures::stored_zip(drm), "ebook.drm"},
        {fixtures::stored_zip(no_container), "zip.missing"},
        {"PK not a zip", "zip.damaged"},
    };
    int n = 0;
    for (const auto& [bytes, code] : cases) {
        auto r = source::read_source(dir.file("b" + std::to_string(n++) + ".epub", bytes));
        ASSERT_TRUE(r.is_err()) << code;
        EXPECT_EQ(events::error_code_key(r.error()), code);
    }
    // A source without its book is refused as damaged.
    source::LoadedSource empty;
    // The kind says ebook while book is null. The conversion has to test for that and answer with
    // an error instead of following the pointer.
    empty.kind = source::SourceKind::Ebook;
    images::UncachedImages images;
    auto c = convert_source(empty, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(c.is_err());
    EXPECT_EQ(events::error_code_key(c.error()), "ebook.damaged");
}

TEST(ConvertEbook, LargePastTwoThousandPagesBeforeRounding) {
    // 3,655 characters fill a default page: 2,000 pages hold 7,310,000.
    fixtures::TempDir dir;
    // The heading's 4 characters are taken off the filler, so the text size is exactly 2,000 ×
    // 3,655 = 7,310,000, which is not yet large.
    auto at = source::read_source(
        dir.file("at.epub", fixtures::stored_zip(book_files(std::string(7'310'000 - 4, 'x')))));
    ASSERT_TRUE(at.is_ok()) << at.error().fmt();
    EXPECT_EQ(at.value()->book->text_size(), 7'310'000u);
    EXPECT_FALSE(at.value()->large);
    auto over = source::read_source(
        dir.file("over.epub", fixtures::stored_zip(book_files(std::string(7'310'001 - 4, 'x')))));
    ASSERT_TRUE(over.is_ok());
    // One character more is still 2,000 pages once rounded, yet the book is large, so the limit
    // must be compared before any rounding.
    EXPECT_TRUE(over.value()->large);
}

TEST(ConvertEbook, UnpackedFolder) {
    fixtures::TempDir dir;
    // The same entries are written as plain files below a folder whose name ends in .epub, and
    // read_source takes that folder for a book.
    for (const auto& [name, data] : book_files("from a folder")) dir.file("Book.epub/" + name, data);
    const std::string outside = dir.file("secret.png", std::string(fixtures::kPng));
    std::filesystem::create_symlink(outside, dir.path() / "Book.epub/OEBPS/link.png");
    // This replaces the chapter the loop wrote, so it has to come after it. The new one shows only
    // link.png, a valid PNG behind a link that leads out of the book.
    dir.file(
        "Book.epub/OEBPS/a.xhtml",
        "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>from a folder</p><p><img src='link.png'/></p>"
        "</body></html>");
    auto read = source::read_source((dir.path() / "Book.epub").string());
    ASSERT_TRUE(read.is_ok()) << read.error().fmt();
    images::UncachedImages images;
    auto c = convert_source(*read.value(), ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(c.is_ok());
    const std::string& body = c.value().output.body.text;
    EXPECT_NE(body.find("#\"from a folder\""), std::string::npos);
    EXPECT_NE(body.find("#dvx-image-missing(\"Image not found\", [#\"link.png\"])"), std::string::npos)
        << body;
    // The conversion succeeds with a placeholder, and no bytes from outside the folder reach the
    // inputs.
    EXPECT_TRUE(c.value().output.inputs.empty());
}

}  // namespace
}  // namespace dorvex_engine::convert
