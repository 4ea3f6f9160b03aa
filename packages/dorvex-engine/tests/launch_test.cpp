/*
 * Feeds texts and real files to the paths file reader and checks the paths it gives, the errors it
 * reports and which files it deletes afterwards. Most tests pass a scratch folder as the temporary
 * folder, so that ownership is judged against it and not against the system's own. A read removes
 * an own file whether it succeeds or fails, so the tests write the file first, read it once and
 * only then look whether it still exists.
 */
#include "dorvex_engine/intake/launch.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_capture.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine::intake::launch {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::ScratchFolder;
using testing::write_file;

std::vector<std::string> strings(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.string());
    return out;
}

// A line ends at LF or at the end of the text and loses all its trailing CRs, so "two\r\r\nthree"
// gives two paths. Blank lines vanish, but spaces and quotes in other lines belong to the name. An
// absolute line ignores the base, and duplicates stay in their order.
TEST(PathsFile, LinesBecomePathsUnderTheBase) {
    const struct {
        const char* text;
        std::vector<std::string> paths;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a.md\n",
         {"/base/a.md"}},
        {"\xEF\xBB\xBF", {}},
        {"", {}},
        {"a.md\r\nb.md\r\n", {"/base/a.md", "/base/b.md"}},
        {"a.md\nb.md", {"/base/a.md", "/base/b.md"}},
        {"last\r", {"/base/last"}},
        {"two\r\r\nthree", {"/base/two", "/base/three"}},
        {"\n   \n\t\r\n\xC2\xA0\xE3\x80\x80\n", {}},  // blank, also NBSP and ideographic space
        {"  a.txt  \n", {"/base/  a.txt  "}},
        {"\"q.md\"\n", {"/base/\"q.md\""}},
        {"/docs/Report.md\nReport.md\n", {"/docs/Report.md", "/base/Report.md"}},
        {"x\nx\n", {"/base/x", "/base/x"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "b\n",
         {"/base/\xEF\xBB\xBF"
          "b"}},  // only the first mark is skipped
    };
    for (const auto& c : cases) EXPECT_EQ(strings(parse_paths_file(c.text, "/base")), c.paths) << c.text;
}

TEST(PathsFile, MessagesAreTheFixedTexts) {
    EXPECT_EQ((PathsFileError{PathsFileError::Kind::TooLarge, {}}.message()),
              "the paths file is over 16777216 bytes");
    EXPECT_EQ((PathsFileError{PathsFileError::Kind::NotUtf8, {}}.message()), "the paths file isn't UTF-8");
    EXPECT_EQ((PathsFileError{PathsFileError::Kind::Unreadable,
                              std::make_error_code(std::errc::no_such_file_or_directory)}
                   .message()),
              "the paths file can't be read: No such file or directory");
}

TEST(PathsFile, SizeLimitAndEncoding) {
    ScratchFolder tmp, other;
    const fs::path at_limit = other.dir() / "at.txt";
    // Exactly PATHS_FILE_LIMIT bytes with the line break counted in, so this is one very long line
    // and the limit itself is still allowed.
    std::string big(PATHS_FILE_LIMIT, 'a');
    big[PATHS_FILE_LIMIT - 1] = '\n';
    write_file(at_limit, big);
    auto read = read_paths_file(at_limit, "/b", tmp.dir());
    ASSERT_TRUE(read.is_ok());
    EXPECT_EQ(read.value().size(), 1u);

    big.push_back('x');
    const fs::path over = tmp.dir() / "dorvex-paths-big.txt";
    write_file(over, big);
    auto too_large = read_paths_file(over, "/b", tmp.dir());
    ASSERT_FALSE(too_large.is_ok());
    EXPECT_EQ(too_large.error().kind, PathsFileError::Kind::TooLarge);
    EXPECT_FALSE(fs::exists(over));  // an own file goes also after a failure

    const fs::path bad = tmp.dir() / "dorvex-paths-bad.txt";
    // The byte FF never occurs in UTF-8, so one is enough to refuse the whole file.
    write_file(bad, "a\xFF\n");
    auto not_utf8 = read_paths_file(bad, "/b", tmp.dir());
    ASSERT_FALSE(not_utf8.is_ok());
    EXPECT_EQ(not_utf8.error().kind, PathsFileError::Kind::NotUtf8);
    EXPECT_FALSE(fs::exists(bad));
}

TEST(PathsFile, OnlyOwnFilesInTheTemporaryFolderAreDeleted) {
    ScratchFolder tmp, other;
    fs::create_directory(tmp.dir() / "sub");
    fs::create_symlink(tmp.dir(), other.dir() / "link");
    // An own name is "dorvex-paths-", at least one more character and ".txt", all in exact case.
    // The folder has to be the temporary one itself once links and ".." are resolved; a folder
    // below it doesn't count.
    const struct {
        fs::path file;
        bool deleted;
    } cases[] = {
        {tmp.dir() / "dorvex-paths-1.txt", true},
        {tmp.dir() / "dorvex-paths-.txt", false},
        {tmp.dir() / "Dorvex-paths-1.txt", false},
        {tmp.dir() / "dorvex-paths-1.TXT", false},
        {tmp.dir() / "sub" / "dorvex-paths-2.txt", false},
        {other.dir() / "dorvex-paths-3.txt", false},
        {other.dir() / "link" / "dorvex-paths-4.txt", true},  // resolves to the temporary folder
        {tmp.dir() / "sub" / ".." / "dorvex-paths-5.txt", true},
    };
    for (const auto& c : cases) {
        write_file(c.file, "a.md\n");
        // Asked before the read, because the read removes the own files.
        EXPECT_EQ(is_own_paths_file(c.file, tmp.dir()), c.deleted) << c.file;
        auto read = read_paths_file(c.file, "/b", tmp.dir());
        ASSERT_TRUE(read.is_ok()) << c.file;
        EXPECT_EQ(strings(read.value()), std::vector<std::string>{"/b/a.md"});
        EXPECT_EQ(fs::exists(c.file), !c.deleted) << c.file;
    }
    EXPECT_FALSE(is_own_paths_file("dorvex-paths-1.txt", tmp.dir()));  // no folder
    // A name that isn't UTF-8 is never an own one, even in the right folder.
    EXPECT_FALSE(is_own_paths_file(tmp.dir() / "dorvex-paths-\xFF.txt", tmp.dir()));
}

TEST(PathsFile, AMissingOwnFileIsUnreadableAndItsRemovalIsLogged) {
    ScratchFolder tmp;
    // The capture has to exist before the read, since it sees only lines logged while it lives.
    LogCapture log("dorvex_engine::intake::launch");
    auto read = read_paths_file(tmp.dir() / "dorvex-paths-gone.txt", "/b", tmp.dir());
    ASSERT_FALSE(read.is_ok());
    EXPECT_EQ(read.error().kind, PathsFileError::Kind::Unreadable);
    EXPECT_NE(log.text().find("warning intake: a paths file couldn't be removed: No such file"),
              std::string::npos)
        << log.text();
}

TEST(PathsFile, TheRemovalWarningNamesTheRemovalsOwnError) {
    // In a fresh process the first use of the logger sets errno (its console
    // sink asks whether standard output is a terminal; here it is not).
    // The check runs in a process of its own, its standard output sent to
    // the captured standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew, so the logger's first use happens in the
    // child. dup2 comes before the read so that this first use already meets the redirected
    // output. _Exit runs no destructors and need not flush, hence the inner block, which ends the
    // scratch folder, and the explicit fflush.
    EXPECT_EXIT(
        {
            {
                ScratchFolder tmp;
                ::dup2(2, 1);
                (void)read_paths_file(tmp.dir() / "dorvex-paths-gone.txt", "/b", tmp.dir());
                std::fflush(stdout);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "a paths file couldn't be removed: No such file or directory");
}

TEST(PathsFile, AFifoOrAFolderIsRefusedWithoutBlocking) {
    ScratchFolder tmp;
    const fs::path fifo = tmp.dir() / "dorvex-paths-fifo.txt";
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = read_paths_file(fifo, "/b", tmp.dir());
    ASSERT_FALSE(read.is_ok());
    EXPECT_EQ(read.error().kind, PathsFileError::Kind::Unreadable);
    EXPECT_FALSE(fs::exists(fifo));  // our own name in the temporary folder: removed

    // The name fits an own file, but a folder can't be read as one; whether it is removed is left
    // open.
    const fs::path folder = tmp.dir() / "dorvex-paths-dir.txt";
    fs::create_directory(folder);
    auto dir = read_paths_file(folder, "/b", tmp.dir());
    ASSERT_FALSE(dir.is_ok());
    EXPECT_EQ(dir.error().kind, PathsFileError::Kind::Unreadable);
}

}  // namespace
}  // namespace dorvex_engine::intake::launch
