// Front-matter texts and rows; the unpacked ebook folder index.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dorvex_emit/book_folder.hpp"
#include "dorvex_emit/titles.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/loaders.hpp"

using namespace dorvex_emit;
namespace fs = std::filesystem;

namespace {

// Decodes one YAML value and returns its front-matter text. A decode failure is recorded as a test
// failure and gives "", so a case that expects "" still fails when its YAML doesn't decode.
std::string fm(std::string_view yaml) {
    const auto v = morla_library::loading::decode_yaml(
        {reinterpret_cast<const std::uint8_t*>(yaml.data()), yaml.size()});
    // EXPECT, not ASSERT: the fatal form returns without a value, which a function returning a
    // string can't do.
    EXPECT_TRUE(v.is_ok()) << yaml;
    return v.is_ok() ? front_matter_text(v.value(), true) : "";
}

// Owns a fresh folder under /tmp for as long as the object lives, so tests must finish with the
// tree before it goes out of scope.
struct TempDir {
    fs::path path;
    TempDir() {
        // A writable array, because mkdtemp replaces the X's in place with the name it picked.
        char tmpl[] = "/tmp/dvx-book-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Creates the missing parent folders first, since ofstream doesn't. `rel` has to be relative:
    // joining an absolute path with / would drop the temp folder.
    void file(const std::string& rel) {
        fs::create_directories((path / rel).parent_path());
        std::ofstream(path / rel) << "x";
    }
};

}  // namespace

TEST(FrontMatter, Texts) {
    EXPECT_EQ(fm("true"), "true");
    EXPECT_EQ(fm("3"), "3");
    EXPECT_EQ(fm("2.5"), "2.5");
    EXPECT_EQ(fm(".nan"), ".nan");
    EXPECT_EQ(fm("-.inf"), "-.inf");
    EXPECT_EQ(fm("~"), "");
    EXPECT_EQ(fm("[Ann]"), "Ann");
    EXPECT_EQ(fm("[Ann, Bo]"), "Ann, Bo");
    EXPECT_EQ(fm("[]"), "");
    // A list of plain scalars loses its outer brackets, as in "Ann, Bo" above. With a list inside,
    // the brackets stay at both levels, so the grouping can still be read.
    EXPECT_EQ(fm("[a, [b, c]]"), "[a, [b, c]]");
    EXPECT_EQ(fm("{a: 1, b: [x, y]}"), "{a: 1, b: [x, y]}");
    // The 3 is the byte length of "[x]" without its terminating zero. As an entry with a key, even
    // this flat list keeps its brackets.
    const auto v = morla_library::loading::decode_yaml({reinterpret_cast<const std::uint8_t*>("[x]"), 3});
    EXPECT_EQ(front_matter_entry_text("tags", v.value()), "tags: [x]");
}

TEST(FrontMatter, Rows) {
    // Two lists, one for the key column and one for the value column.
    HintLists hints(2);
    std::string plain, pending;
    EXPECT_EQ(write_front_matter_row(hints, plain, pending, "title", "Notes").text,
              R"(([#strong[#"title"]], [#"Notes"], ))");
    EXPECT_EQ(plain, "title Notes\n");
    EXPECT_EQ(hints[0].front().look, CellLook::Bold);
    // An empty key and value still make a full row of two cells.
    EXPECT_EQ(write_front_matter_row(hints, plain, pending, "", "").text, "([#strong[]], [], )");
}

TEST(BookFolder, EntriesSortedAndFoundWithoutCase) {
    TempDir d;
    d.file("mimetype");
    d.file("META-INF/container.xml");
    d.file("OEBPS/Ch1.xhtml");
    d.file("OEBPS/ch1.xhtml");
    d.file("OEBPS/.DS_Store");
    // If links were followed, the folder link would add the chapters a second time under link/.
    // Neither link shows up in the entries expected below, and neither does .DS_Store.
    fs::create_directory_symlink(d.path / "OEBPS", d.path / "link");
    fs::create_symlink(d.path / "mimetype", d.path / "file-link");
    const auto index = index_book_folder(d.path.string(), ArchiveLimits{});
    ASSERT_TRUE(index.is_ok());
    // The order is by bytes, capitals before small letters: "M", "O", then "m", and "Ch1" before
    // "ch1".
    EXPECT_EQ(index->entries, (std::vector<std::string>{"META-INF/container.xml", "OEBPS/Ch1.xhtml",
                                                        "OEBPS/ch1.xhtml", "mimetype"}));
    // An exact match wins, although index 1 also matches when case is ignored.
    EXPECT_EQ(index->find("OEBPS/ch1.xhtml"), 2u);
    EXPECT_EQ(index->find("oebps/CH1.XHTML"), 1u);  // the one that sorts first
    EXPECT_FALSE(index->find("missing"));

    // An empty folder is a valid book folder with no entries, while a folder that doesn't exist is
    // an error.
    TempDir empty;
    EXPECT_TRUE(index_book_folder(empty.path.string(), ArchiveLimits{})->entries.empty());
    EXPECT_EQ(index_book_folder((d.path / "nowhere").string(), ArchiveLimits{}).error().kind,
              ReadError::ZipDamaged);
}

TEST(BookFolder, DepthAndEntryLimits) {
    TempDir d;
    std::string rel;
    // Each turn goes one folder deeper and leaves a file there: d1/f.txt, d1/d2/f.txt and so on.
    // Of the 41 files made in total, the 8 in d33 to d40 are left out without an error.
    for (int i = 1; i <= 40; ++i) {
        rel += std::string("d") + std::to_string(i) + "/";
        d.file(rel + "f.txt");
    }
    d.file("top.txt");
    const auto index = index_book_folder(d.path.string(), ArchiveLimits{});
    ASSERT_TRUE(index.is_ok());
    EXPECT_EQ(index->entries.size(), 33u);  // the root's and 32 levels below it

    TempDir many;
    for (int i = 0; i < 9; ++i) many.file(std::string("f") + std::to_string(i));
    fs::create_directory(many.path / "sub");  // a folder counts too: ten entries
    ArchiveLimits limits;
    limits.max_entries = 10;
    EXPECT_TRUE(index_book_folder(many.path.string(), limits).is_ok());
    // The limit is inclusive: ten entries pass at 10 and fail at 9. The error carries the limit,
    // not the number of entries found.
    limits.max_entries = 9;
    EXPECT_EQ(index_book_folder(many.path.string(), limits).error(),
              ReadError::with_number(ReadError::ZipTooManyEntries, 9));
}
