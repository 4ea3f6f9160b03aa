// Command lines into arrivals: the argument table and paths files.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/intake/launch.hpp"
#include "log_capture.hpp"

namespace {

namespace fs = std::filesystem;
using dorvex_desktop_lib::intake::Arrival;
using dorvex_desktop_lib::intake::launch_paths;
using dorvex_desktop_lib::intake::LaunchArg;
using dorvex_desktop_lib::intake::scan_args;
using Kind = LaunchArg::Kind;

// A folder that lasts as long as the object and is removed with everything in it, including files
// a test expects the code to leave alone.
class TempDir {
public:
    TempDir() {
        // The process id keeps parallel runs apart and the counter keeps folders within one run
        // apart, for example dvx-launch-4242-0 and dvx-launch-4242-1.
        path_ = fs::temp_directory_path() /
                ("dvx-launch-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps the bytes exactly as given, which the size and encoding tests need.
        // The stream is a temporary, so the file is complete and closed before the path is
        // returned.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

TEST(LaunchArgs, Table) {
    struct Case {
        std::vector<std::string> args;
        std::vector<LaunchArg> want;
    };
    const fs::path work = "/work";
    // The first argument is skipped as the program's name, and other options are dropped. The flag
    // takes whatever follows it, even "-v", and gives nothing when it comes last. It is matched by
    // exact case, so "--Paths-File" is dropped as an unknown option and x stays a plain path.
    // Relative paths are joined to the working folder, which turns an empty one into "/work/".
    const std::vector<Case> cases = {
        {{"dorvex", "a.md", "-v", "--paths-file", "list.txt", "b.md"},
         {{Kind::Path, "/work/a.md"}, {Kind::PathsFile, "/work/list.txt"}, {Kind::Path, "/work/b.md"}}},
        {{"dorvex", "a.md", "--paths-file"}, {{Kind::Path, "/work/a.md"}}},
        {{"dorvex", "--Paths-File", "x"}, {{Kind::Path, "/work/x"}}},
        {{"dorvex", "/d/x.csv"}, {{Kind::Path, "/d/x.csv"}}},
        {{"dorvex", "--paths-file", "-v"}, {{Kind::PathsFile, "/work/-v"}}},
        {{"dorvex", ""}, {{Kind::Path, "/work/"}}},
        {{"dorvex"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan_args(c.args, work), c.want) << ::testing::PrintToString(c.args);
}

TEST(LaunchArgs, PathsFilesAreReadInTheirPlace) {
    TempDir work, other;
    work.write("list.txt", "one.md\n/abs/two.md\n");
    const Arrival got =
        launch_paths({"dorvex", "a.md", "-v", "--paths-file", "list.txt", "b.md"}, work.path(), other.path());
    const std::string w = work.path().native();
    // The file's lines take the place of its argument, between a.md and b.md. The relative line is
    // joined to the working folder and the absolute one stays as it is.
    EXPECT_EQ(got, (Arrival{w + "/a.md", w + "/one.md", "/abs/two.md", w + "/b.md"}));
    EXPECT_TRUE(fs::exists(work.path() / "list.txt"));  // not one of ours

    // Named like ours but in another folder: read, and kept.
    const fs::path theirs = work.write("dorvex-paths-1.txt", "c.md\n");
    EXPECT_EQ(launch_paths({"dorvex", "--paths-file", theirs.native()}, work.path(), other.path()),
              Arrival{w + "/c.md"});
    EXPECT_TRUE(fs::exists(theirs));
}

TEST(LaunchArgs, APathsFileOverTheLimitIsOneWarnAndStillRemoved) {
    TempDir start, expected;
    // One byte over the limit of 16777216. The newline at index 100 would yield a path of 100
    // characters if the file were read in part, so getting only z.md shows that none of it was
    // used.
    std::string big(16'777'217, 'a');
    big[100] = '\n';
    const fs::path own = expected.write("dorvex-paths-7.txt", big);
    dorvex_engine::testing::LogCapture log("dorvex_engine::intake::launch");
    const Arrival got =
        launch_paths({"dorvex", "--paths-file", own.native(), "z.md"}, start.path(), expected.path());
    EXPECT_EQ(got, Arrival{(start.path() / "z.md").native()});
    EXPECT_EQ(log.text(), "warning intake: the paths file is over 16777216 bytes\n");
    // Its name and its folder both mark it as the app's own, so it is removed even though its
    // contents were refused.
    EXPECT_FALSE(fs::exists(own));

    // At the limit exactly it is read.
    std::string full(16'777'216, 'b');
    // The slash makes the path absolute, so nothing is put in front of it and its length comes
    // back unchanged. There is no newline at all, so the last line counts without one.
    full[0] = '/';
    const fs::path at = expected.write("dorvex-paths-8.txt", full);
    const Arrival one = launch_paths({"dorvex", "--paths-file", at.native()}, start.path(), expected.path());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 16'777'216u);
}

TEST(LaunchArgs, UnreadableAndNotUtf8PathsFilesAreSkipped) {
    TempDir start;
    // The byte 0xff can't occur anywhere in UTF-8.
    start.write("bad.txt", "\xff\xfe.md\n");
    dorvex_engine::testing::LogCapture log("dorvex_engine::intake::launch");
    const Arrival got =
        launch_paths({"dorvex", "--paths-file", "bad.txt", "--paths-file", "missing.txt", "k.md"},
                     start.path(), start.path() / "none");
    // Each unusable file is skipped by itself, and the argument after them still arrives.
    EXPECT_EQ(got, Arrival{(start.path() / "k.md").native()});
    EXPECT_NE(log.text().find("warning intake: the paths file isn't UTF-8\n"), std::string::npos);
    // Only the start of the message is matched, because the reason after it comes from the system
    // and can differ.
    EXPECT_NE(log.text().find("warning intake: the paths file can't be read: "), std::string::npos);
}

}  // namespace
