// The files of an ebook: ZIP archives under the archive limits, and the
// folder source of an unpacked book.
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_emit/formats/book_files.hpp"
#include "zip_support.hpp"

using namespace dorvex_emit;
using namespace dorvex_emit::formats;
using namespace zip_support;
namespace fs = std::filesystem;

namespace {

// Gives back the error itself, for the tests that expect a refusal.
morla_utils::Result<morla_utils::Arc<BookFiles>, ReadError> open(std::string_view zip,
                                                                 const ArchiveLimits& limits = {}) {
    return zipread::open_archive(bytes_of(zip), limits);
}

// For tests that need the archive open. GoogleTest's ASSERT macros work only in functions
// returning void, so a failure is recorded here and null returned; a caller that goes on to use
// the files checks for that first.
morla_utils::Arc<BookFiles> opened(std::string_view zip, const ArchiveLimits& limits = {}) {
    auto files = open(zip, limits);
    if (files.is_err()) {
        ADD_FAILURE() << read_error_detail(files.error());
        return nullptr;
    }
    return std::move(files).value();
}

// The entry named `name` read in a pass of its own.
morla_utils::Result<std::string, ReadError> read_one(const BookFiles& files, std::string_view name) {
    const auto entry = files.find(name);
    if (!entry) return morla_utils::err(ReadError::with_text(ReadError::ZipMissing, std::string(name)));
    // A new reader starts its byte total at zero, so what earlier calls read does not count
    // against `max_total` here.
    auto reader = files.reader();
    if (reader.is_err()) return morla_utils::err(std::move(reader).error());
    return (*reader)->read(*entry);
}

ReadError too_many(std::uint64_t n) { return ReadError::with_number(ReadError::ZipTooManyEntries, n); }
// The number in the error is the limit, not the entry's size: 601 bytes against a limit of 600
// reports 600.
ReadError entry_too_large(std::uint64_t n, std::string name) {
    return ReadError{ReadError::ZipEntryTooLarge, n, 0, std::move(name)};
}
ReadError text_error(ReadError::Kind kind, std::string text) {
    return ReadError::with_text(kind, std::move(text));
}

// Limits small enough to hit exactly: entries of 600 and 400 bytes fill `max_total` to the byte.
// `ratio_from` is 1 MiB, far above the total, so the ratio plays no part unless a test changes
// these values.
ArchiveLimits small_limits() {
    ArchiveLimits l;
    l.max_entries = 4;
    l.max_total = 1000;
    l.max_entry = 600;
    l.max_ratio = 200;
    l.ratio_from = 1u << 20;
    return l;
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/dvx-zip-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        // Links inside are removed themselves; what they point to is left alone.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void file(const std::string& rel, std::string_view data) {
        fs::create_directories((path / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete when
        // this returns.
        std::ofstream(path / rel, std::ios::binary) << data;
    }
};

}  // namespace

TEST(ZipRead, EntriesSortedWithoutFoldersFoundExactlyThenIgnoringCase) {
    // The list is in byte order, so 'T' comes before 'd', capitals before small letters, and "Ä",
    // whose first byte is 0xC3, last. The backslash in one name comes out as '/', and the entry
    // ending in '/' is left out.
    const std::string zip = written({{"b.txt", "bee"},
                                     {"OEBPS/", ""},
                                     {"OEBPS/Text/c.xhtml", "sea", true},
                                     {"OEBPS\\d.xhtml", "dee"},
                                     {"oebps/text/C.xhtml", "other"},
                                     {"Ärger/Ü.txt", "umlaut"}});
    const auto files = opened(zip);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->entries(), (std::vector<std::string>{"OEBPS/Text/c.xhtml", "OEBPS/d.xhtml", "b.txt",
                                                          "oebps/text/C.xhtml", "Ärger/Ü.txt"}));
    const struct {
        const char* path;
        const char* data;
    } cases[] = {
        {"OEBPS/Text/c.xhtml", "sea"},
        {"oebps/text/C.xhtml", "other"},
        {"OEBPS/TEXT/C.XHTML", "sea"},
        {"oebps/d.xhtml", "dee"},
        {"B.TXT", "bee"},
        {"ärger/ü.txt", "umlaut"},
    };
    // Two names differ only in case. Each is found by its exact spelling; "OEBPS/TEXT/C.XHTML"
    // fits both and gets the one that stands first in the list.
    for (const auto& c : cases) {
        const auto data = read_one(*files, c.path);
        ASSERT_TRUE(data.is_ok()) << c.path << ": " << read_error_detail(data.error());
        EXPECT_EQ(*data, c.data) << c.path;
    }
    // A folder is not found with or without its slash, and a bare file name does not match an
    // entry deeper down.
    EXPECT_FALSE(files->find("OEBPS"));
    EXPECT_FALSE(files->find("OEBPS/"));
    EXPECT_FALSE(files->find("c.xhtml"));
}

TEST(ZipRead, EntryCountFromTheEndRecordAtTheLimitAndPastIt) {
    ArchiveLimits limits = small_limits();
    for (const bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "zip64" : "plain");
        const auto at = opened(empty_entries(4, zip64), limits);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->entries().size(), 4u);
        EXPECT_EQ(open(empty_entries(5, zip64), limits).error(), too_many(4));
        // A directory too large to hold is refused by its count alone.
        EXPECT_EQ(open(stored({}, zip64, zip64 ? 5'000'000'000ull : 0xFFFF), limits).error(), too_many(4));
    }
    // An end record inside another's comment counts as well: the library tries both.
    std::string hidden = empty_entries(1);
    // The last two bytes of an end record give the length of its comment. Setting them to the size
    // of `claim` turns the second end record, with its count of 1,000,000, into the comment of the
    // first, which counts one entry.
    const std::string claim = stored({}, true, 1'000'000);
    set(hidden, hidden.size() - 2, claim.size(), 2);
    EXPECT_EQ(open(hidden + claim, limits).error(), too_many(4));

    // With the default limits the bound is 20,000 entries, and that number itself is still
    // allowed.
    EXPECT_EQ(opened(empty_entries(20'000))->entries().size(), 20'000u);
    EXPECT_EQ(open(empty_entries(20'001)).error(), too_many(20'000));
}

TEST(ZipRead, NotAZipIsDamaged) {
    std::string no_directory = empty_entries(2);
    set(no_directory, no_directory.size() - 6, 7, 4);  // the directory's offset
    // From nothing at all, through text and a bare local header signature, to an archive with an
    // end record whose directory offset points to byte 7, where no directory starts.
    for (const std::string& bytes : {std::string(), std::string("hello"), std::string(4096, 'P'),
                                     std::string("PK\x03\x04 not really"), no_directory}) {
        const auto r = open(bytes);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().kind, ReadError::ZipDamaged) << bytes.size();
        // The wording is left open; there just has to be some.
        EXPECT_FALSE(r.error().text.empty());
    }
}

TEST(ZipRead, NamesReachingOutsideAreRefusedAtOpen) {
    // `shown` is the name as the error gives it: backslashes stay as stored, while a NUL is
    // replaced. The length 7 is passed because the string would otherwise stop at the NUL.
    const struct {
        std::string name;
        std::string shown;
    } bad[] = {
        {"../evil.txt", "../evil.txt"},
        {"/abs.txt", "/abs.txt"},
        {"a/../../b", "a/../../b"},
        {"C:/x", "C:/x"},
        {"c:x", "c:x"},
        {"a\\..\\b", "a\\..\\b"},
        {"\\abs", "\\abs"},
        {"..", ".."},
        {std::string("ok\0.txt", 7), "ok .txt"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.shown);
        const bool nul = c.name.find('\0') != std::string::npos;
        // One bad name refuses the whole archive, even when a harmless entry comes before it. Each
        // name is tried in an archive built by the test helper and in one written by libzip.
        for (const std::string& zip :
             {stored({{"mimetype", "x"}, {c.name, "data"}}), written({{c.name, "data"}})}) {
            if (nul && zip.find(c.name) == std::string::npos) continue;  // libzip writes no NUL
            const auto r = open(zip);
            ASSERT_TRUE(r.is_err());
            EXPECT_EQ(r.error(), text_error(ReadError::ZipBadPath, c.shown));
        }
    }
    // Two dots matter only as a whole path segment, so "a..b", "..a" and "b.." pass. A drive is a
    // letter followed by a colon, which neither "C_" nor "1:" is.
    for (const char* good : {"a..b/c", "..a", "b../c", "./x", "C_/x", "1:/x", "a b.txt"}) {
        const auto files = opened(stored({{good, "data"}}));
        ASSERT_TRUE(files) << good;
        EXPECT_EQ(files->entries().size(), 1u) << good;
    }
}

TEST(ZipRead, EncryptedEntriesAreRefusedAtOpen) {
    for (const zip_uint16_t method : {ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256}) {
        // The second argument asks whether libzip can encrypt with this method, which depends on
        // how it was built. A method it lacks is skipped.
        if (!zip_encryption_method_supported(method, 1)) continue;
        const std::string zip = written(
            {{"mimetype", "application/epub+zip", true}, {"OEBPS/secret.xhtml", "hidden", false, method}});
        ASSERT_FALSE(zip.empty());
        EXPECT_EQ(open(zip).error(), text_error(ReadError::ZipEncrypted, "OEBPS/secret.xhtml")) << method;
    }
    // The flag set by hand in both headers.
    std::string zip = stored({{"a.xhtml", "text"}});
    set(zip, 6, 1, 2);
    set(zip, zip.size() - 22 - 53 + 8, 1, 2);
    // The encryption flag is bit 0 of the flags, at byte 6 of the local header and byte 8 of the
    // directory header. The latter starts 53 bytes (46 plus the 7 of the name) before the 22-byte
    // end record.
    EXPECT_EQ(open(zip).error(), text_error(ReadError::ZipEncrypted, "a.xhtml"));
}

TEST(ZipRead, EachLimitAtItsValueAndOnePast) {
    const ArchiveLimits limits = small_limits();
    const std::string a(600, 'a'), b(400, 'b');
    for (const bool store : {true, false}) {
        SCOPED_TRACE(store ? "stored" : "deflated");
        // One entry: 600 bytes read, 601 refused.
        const auto files = opened(written({{"at.txt", a, store}, {"past.txt", a + "!", store}}), limits);
        // An entry over the limit does not keep the archive from opening; the refusal comes when
        // it is read.
        ASSERT_TRUE(files);
        EXPECT_EQ(read_one(*files, "at.txt").value(), a);
        EXPECT_EQ(read_one(*files, "past.txt").error(), entry_too_large(600, "past.txt"));

        // The pass: 1000 bytes read, one more refused; a new pass starts again.
        const auto pass = opened(written({{"a", a, store}, {"b", b, store}, {"c", "c", store}}), limits);
        ASSERT_TRUE(pass);
        // Two readers over the same files take turns, to show that each keeps its own total. After
        // `first` has used up its 1000 bytes, `second` stands at 600 and can still read the 400 of
        // "b".
        auto first = pass->reader();
        auto second = pass->reader();
        EXPECT_EQ((*first)->read(0).value(), a);
        EXPECT_EQ((*first)->read(1).value(), b);
        EXPECT_EQ((*second)->read(0).value(), a);
        EXPECT_EQ((*first)->read(2).error(), ReadError::with_number(ReadError::ZipTooLarge, 1000));
        EXPECT_EQ((*second)->read(1).value(), b);
        // "c" was refused only because of what `first` had read before it.
        EXPECT_EQ((*pass->reader())->read(2).value(), "c");
    }
}

TEST(ZipRead, RatioFromItsSizeAndAtItsValue) {
    // Stored: nothing is packed tighter than 1, so a ratio of 0 refuses what is past `ratio_from`.
    ArchiveLimits limits;
    // At a ratio of 0 anything the check looks at is refused. The entry of 100 bytes gets through
    // because the check starts past `ratio_from`, and 101 bytes is the first size it sees.
    limits.max_ratio = 0;
    limits.ratio_from = 100;
    const auto stored_files =
        opened(written({{"at", std::string(100, 'x'), true}, {"past", std::string(101, 'x'), true}}), limits);
    ASSERT_TRUE(stored_files);
    EXPECT_EQ(read_one(*stored_files, "at").value().size(), 100u);
    EXPECT_EQ(read_one(*stored_files, "past").error(), text_error(ReadError::ZipRatio, "past"));

    // Deflated: size S packed into P reads at ceil(S / P), is refused one below.
    const std::string text(100'000, 'z');
    const std::string zip = written({{"z.txt", text}});
    // The packed size is taken from the archive: byte 16 of the end record gives the directory's
    // offset, and byte 20 of the directory header there holds the compressed size.
    const std::uint64_t packed = get(zip, get(zip, zip.size() - 22 + 16, 4) + 20, 4);
    ASSERT_GT(packed, 0u);
    limits.ratio_from = 0;
    // Division rounded up. If 100,000 bytes packed into 120, this gives 834: 834 * 120 = 100,080
    // covers the text, while 833 * 120 = 99,960 does not, so one below must be refused.
    limits.max_ratio = (text.size() + packed - 1) / packed;
    EXPECT_EQ(read_one(*opened(zip, limits), "z.txt").value(), text);
    limits.max_ratio -= 1;
    EXPECT_EQ(read_one(*opened(zip, limits), "z.txt").error(), text_error(ReadError::ZipRatio, "z.txt"));
}

TEST(ZipRead, SizesAreCountedNotTakenFromTheHeaders) {
    // 64 MiB of zeros said to be 1,000 bytes, and 8 MiB of spaces: both packed past the ratio.
    std::string zeros = written({{"OEBPS/zeros.xhtml", std::string(64u << 20, '\0')}});
    // Changes the size the archive states, not its data, so a reader that believed the header
    // would expect 1,000 bytes.
    declare_size(zeros, 1000);
    EXPECT_EQ(read_one(*opened(zeros), "OEBPS/zeros.xhtml").error(),
              text_error(ReadError::ZipRatio, "OEBPS/zeros.xhtml"));
    const std::string spaces = written({{"spaces.txt", std::string(8u << 20, ' ')}});
    EXPECT_EQ(read_one(*opened(spaces), "spaces.txt").error(), text_error(ReadError::ZipRatio, "spaces.txt"));
    // Read a step at a time, a bomb meets the ratio before the entry's limit.
    ArchiveLimits entry_limit;
    // The entry holds 4 MiB against 3 MiB allowed, so both limits would refuse it. The error tells
    // which one was met first.
    entry_limit.max_entry = 3u << 20;
    const std::string bomb = written({{"bomb.txt", std::string(4u << 20, '\0')}});
    EXPECT_EQ(read_one(*opened(bomb, entry_limit), "bomb.txt").error(),
              text_error(ReadError::ZipRatio, "bomb.txt"));

    // Said to be 1,000 bytes, holding 600 more: the entry's limit sees them.
    ArchiveLimits limits = small_limits();
    std::string longer = written({{"long.txt", std::string(1600, 'q'), true}});
    declare_size(longer, 1000);
    // One less than the 1600 bytes really there, yet above the 1,000 declared: a check of the
    // declared size would let the entry pass. `max_total` is raised below so that it cannot be the
    // limit that answers.
    limits.max_entry = 1599;
    limits.max_total = 1u << 20;
    EXPECT_EQ(read_one(*opened(longer, limits), "long.txt").error(), entry_too_large(1599, "long.txt"));
}

TEST(ZipRead, DamagedEntryNamesItselfAfterTheLimits) {
    // Both entries are stored, not deflated, so the chapter's text can be found in the archive's
    // bytes and changed there.
    std::string zip = written({{"mimetype", "application/epub+zip", true},
                               {"OEBPS/a.xhtml", "<p>chapter text of the book</p>", true}});
    // Turns the 'c' into 'C'. The length stays the same and the checksum no longer fits, so
    // opening succeeds and the damage shows on reading.
    zip[zip.find("chapter text")] ^= 0x20;
    const auto files = opened(zip);
    ASSERT_TRUE(files);
    EXPECT_EQ(read_one(*files, "OEBPS/a.xhtml").error(),
              text_error(ReadError::ZipDamaged, "OEBPS/a.xhtml: CRC error"));
    // Damage in one entry leaves the others readable.
    EXPECT_EQ(read_one(*files, "mimetype").value(), "application/epub+zip");
    ArchiveLimits limits;
    // The checksum can be judged only after the last byte, so an entry that is also too large
    // reports its size.
    limits.max_entry = 10;
    EXPECT_EQ(read_one(*opened(zip, limits), "OEBPS/a.xhtml").error(), entry_too_large(10, "OEBPS/a.xhtml"));

    // Deflated data cut short.
    std::string cut = written({{"OEBPS/b.xhtml", std::string(50'000, 'b') + std::string(50'000, 'c')}});
    // The packed data starts after the 30 fixed bytes of the local header and the 13 of the name,
    // at byte 43.
    const std::uint64_t local = 30 + std::string_view("OEBPS/b.xhtml").size();
    // In deflate the low three bits of the first byte give the block type, and 0xFF selects the
    // reserved one, so unpacking fails at the start.
    for (std::size_t i = local; i < local + 40; ++i) cut[i] = static_cast<char>(0xFF);
    const auto r = read_one(*opened(cut), "OEBPS/b.xhtml");
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind, ReadError::ZipDamaged);
    // Just the entry's name in front is fixed; the rest of the message is not compared.
    EXPECT_EQ(r.error().text.rfind("OEBPS/b.xhtml: ", 0), 0u) << r.error().text;
}

TEST(ZipRead, ReaderKeepsItsFilesAlive) {
    auto files = opened(written({{"a.txt", "kept"}}));
    ASSERT_TRUE(files);
    auto reader = std::move(files->reader()).value();
    // Drops the test's own hold on the files. The read after it works only if the reader holds a
    // share of its own.
    files = nullptr;
    EXPECT_EQ(reader->read(0).value(), "kept");
    // Index 1 is one past the single entry and must give an error, not a read out of bounds.
    EXPECT_TRUE(reader->read(1).is_err());
}

TEST(ZipRead, FolderReadsItsIndexUnderTheLimitsButTheRatio) {
    TempDir book;
    book.file("mimetype", "application/epub+zip");
    // Sized to the limits: 600 bytes is the most for one entry, 600 and 400 together fill the
    // total, and the 601 of z.bin is one too many.
    book.file("OEBPS/a.xhtml", std::string(600, 'a'));
    book.file("OEBPS/b.xhtml", std::string(400, 'b'));
    book.file("OEBPS/z.bin", std::string(601, '\0'));
    ArchiveLimits limits = small_limits();
    limits.max_entries = 10;  // folders count too
    // A ratio of 0 from the first byte would refuse every file if it applied to folders, so the
    // reads below show that it does not.
    limits.max_ratio = 0;
    limits.ratio_from = 0;
    const auto files = epub::open_epub_folder(book.path.string(), limits);
    ASSERT_TRUE(files.is_ok()) << read_error_detail(files.error());
    EXPECT_EQ((*files)->entries(),
              (std::vector<std::string>{"OEBPS/a.xhtml", "OEBPS/b.xhtml", "OEBPS/z.bin", "mimetype"}));
    EXPECT_EQ(read_one(**files, "oebps/A.XHTML").value(), std::string(600, 'a'));
    EXPECT_EQ(read_one(**files, "OEBPS/z.bin").error(), entry_too_large(600, "OEBPS/z.bin"));
    auto pass = std::move((*files)->reader()).value();
    EXPECT_TRUE(pass->read(0).is_ok());
    EXPECT_TRUE(pass->read(1).is_ok());
    // Index 3 is "mimetype", 20 bytes on top of the 1000 already read. A new pass reads it.
    EXPECT_EQ(pass->read(3).error(), ReadError::with_number(ReadError::ZipTooLarge, 1000));
    EXPECT_TRUE((*(*files)->reader())->read(3).is_ok());

    // There are just four files, but the folder OEBPS makes a fifth entry.
    limits.max_entries = 4;
    EXPECT_EQ(epub::open_epub_folder(book.path.string(), limits).error(), too_many(4));
}

TEST(ZipRead, FolderNeverReadsThroughALink) {
    TempDir outside;
    outside.file("secret.txt", "SECRET");
    outside.file("Text/c.xhtml", "SECRET");
    TempDir book;
    book.file("OEBPS/a.xhtml", "a");
    book.file("OEBPS/Text/c.xhtml", "c");
    book.file("OEBPS/d.xhtml", "d");
    book.file("OEBPS/e.xhtml", "e");
    // Links present when the folder is indexed are left out of the list, and nothing below a
    // linked folder is listed either.
    fs::create_symlink(outside.path / "secret.txt", book.path / "OEBPS/linked.xhtml");
    fs::create_directory_symlink(outside.path, book.path / "Linked");
    const auto files = std::move(epub::open_epub_folder(book.path.string(), {})).value();
    EXPECT_EQ(files->entries(), (std::vector<std::string>{"OEBPS/Text/c.xhtml", "OEBPS/a.xhtml",
                                                          "OEBPS/d.xhtml", "OEBPS/e.xhtml"}));

    // Swapped after the index: a file for a link, a folder for a link, a file for a pipe.
    fs::remove(book.path / "OEBPS/a.xhtml");
    // From here the tree changes while `files` keeps its index, so the names are still found and
    // the refusal has to come from the read.
    fs::create_symlink(outside.path / "secret.txt", book.path / "OEBPS/a.xhtml");
    fs::remove_all(book.path / "OEBPS/Text");
    fs::create_directory_symlink(outside.path / "Text", book.path / "OEBPS/Text");
    fs::remove(book.path / "OEBPS/d.xhtml");
    // Opening a pipe to read normally waits for a writer, and there is none here. The read has to
    // come back with an error instead of hanging.
    ASSERT_EQ(mkfifo((book.path / "OEBPS/d.xhtml").c_str(), 0600), 0);
    fs::remove(book.path / "OEBPS/e.xhtml");
    fs::create_directory(book.path / "OEBPS/e.xhtml");

    auto reader = std::move(files->reader()).value();
    // A link as the last part of the path fails with ELOOP, one in place of a folder on the way
    // with ENOTDIR. Taking both texts from the error codes keeps the test independent of the
    // system's wording.
    const std::string loop = std::error_code(ELOOP, std::generic_category()).message();
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"OEBPS/a.xhtml", "OEBPS/a.xhtml: " + loop},
        {"OEBPS/Text/c.xhtml",
         "OEBPS/Text/c.xhtml: " + std::error_code(ENOTDIR, std::generic_category()).message()},
        {"OEBPS/d.xhtml", "OEBPS/d.xhtml: not a regular file"},
        {"OEBPS/e.xhtml", "OEBPS/e.xhtml: not a regular file"},
    };
    for (const auto& c : refused) {
        const auto r = reader->read(*files->find(c.name));
        // `*r` is evaluated only when the assertion fails, which is when there is text to show.
        ASSERT_TRUE(r.is_err()) << c.name << ": " << *r;
        EXPECT_EQ(r.error().kind, ReadError::ZipDamaged) << c.name;
        EXPECT_EQ(r.error().text, c.text);
    }
}
