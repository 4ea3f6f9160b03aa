// EPUB books opened from real archives and unpacked folders: the same book
// either way, each render reading on its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "dorvex_emit/formats/epub.hpp"
#include "golden_support.hpp"
#include "zip_support.hpp"

namespace dorvex_emit::formats::epub {
namespace {

namespace fs = std::filesystem;

// Opens one fixture book both as a zip archive and as an unpacked folder, and requires the same
// contents and the same emitted text. The folder's files become zip parts, the written zip is
// opened as an archive, and open_epub takes that file set over by move. The second test sends a
// swollen chapter down the same path to see an archive limit come back as an error.
const fs::path kBook = golden::kFixtures / "epub" / "book";

// Part names are relative to the book folder and use forward slashes on each platform, so they
// match the paths inside an EPUB.
std::vector<zip_support::Part> book_parts() {
    std::vector<zip_support::Part> parts;
    for (const auto& e : fs::recursive_directory_iterator(kBook))
        if (e.is_regular_file())
            parts.push_back({fs::relative(e.path(), kBook).generic_string(), golden::read_file(e.path())});
    return parts;
}

std::string emitted(const Book& book) { return emit_epub(book, "book", {}, {}).body.text; }

TEST(EpubOpen, ArchivesAndFoldersAlike) {
    auto files = zipread::open_archive(zip_support::bytes_of(zip_support::written(book_parts())), {});
    ASSERT_TRUE(files.is_ok()) << read_error_detail(files.error());
    auto zipped = open_epub(std::move(files).value());
    ASSERT_TRUE(zipped.is_ok()) << read_error_detail(zipped.error());
    auto folder_files = epub::open_epub_folder(kBook.string(), {});
    ASSERT_TRUE(folder_files.is_ok());
    auto folder = open_epub(std::move(folder_files).value());
    ASSERT_TRUE(folder.is_ok());
    EXPECT_EQ(zipped.value()->title, "The Test Book");
    EXPECT_EQ(zipped.value()->toc, folder.value()->toc);
    const std::string text = emitted(*zipped.value());
    EXPECT_EQ(text, emitted(*folder.value()));
    EXPECT_EQ(text, emitted(*zipped.value())) << "a second render reads the archive again";
}

TEST(EpubOpen, ArchiveLimitsReachTheChapters) {
    std::vector<zip_support::Part> parts = book_parts();
    // 3 MiB of spaces deflate to almost nothing, so this chapter breaks the default ratio limit.
    // Opening the archive still succeeds; the error comes from open_epub.
    for (auto& p : parts)
        if (p.name == "OEBPS/text/b.xhtml") p.data += std::string(3u << 20, ' ');
    ArchiveLimits limits;
    auto files = zipread::open_archive(zip_support::bytes_of(zip_support::written(parts)), limits);
    ASSERT_TRUE(files.is_ok());
    auto opened = open_epub(std::move(files).value());
    ASSERT_TRUE(opened.is_err());
    EXPECT_EQ(opened.error().kind, ReadError::ZipRatio);
}

}  // namespace
}  // namespace dorvex_emit::formats::epub
