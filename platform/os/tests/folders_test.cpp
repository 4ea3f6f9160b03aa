/*
 * Checks how folders are looked up from a given environment and a user-dirs.dirs file, then some
 * facts about the running process and machine. The lookups get their variables as a map through
 * fixed_environment, so the expected paths don't depend on who runs the test. The parser is tried
 * first on plain strings; documents_folder then goes through a real file on disk. That file is
 * written, replaced by a pipe and removed in turn, so the checks between those steps depend on
 * their order.
 */
#include "platform_os/folders.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform_os/system.hpp"

namespace platform_os {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The variable's name must match whole, and its value must be closed in quotes and be absolute or
// start with $HOME as a complete word: $HOMEWARD/x gives nothing. Of two lines for one variable
// the last wins.
TEST(UserDirs, TheLinesAsTheDesktopReadsThem) {
    const std::filesystem::path home = "/home/ana";
    const struct {
        std::string text;
        std::optional<std::filesystem::path> dir;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", "/home/ana/Documentos"},
        {"# comment\n  XDG_DOCUMENTS_DIR = \"$HOME/Mis documentos/\"", "/home/ana/Mis documentos"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/ana/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ana"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ana"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"\n", "/home/ana/say \"hi\""},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWARD/x\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=$HOME/x\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", std::nullopt},
        {"XDG_DOCUMENTS_DIRS=\"/x\"\n", std::nullopt},
        {"", std::nullopt},
    };
    // Paths compare piece by piece, and a slash at the end counts as a piece, so "$HOME/" passes
    // as /home/ana because the parser drops it.
    for (const auto& c : cases)
        EXPECT_EQ(parse_user_dirs(c.text, "XDG_DOCUMENTS_DIR", home), c.dir) << c.text;
}

TEST(KnownFolders, FromTheEnvironmentAndTheUserDirsFile) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto config =
        std::filesystem::temp_directory_path() / ("platform-os-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // lookups below read it.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n";

    const Vars home{{"HOME", "/home/ana"}};
    EXPECT_EQ(profile_folder(fixed_environment(home)), "/home/ana");
    // A relative HOME counts as no HOME at all.
    EXPECT_EQ(profile_folder(fixed_environment({{"HOME", "ana"}})), std::nullopt);
    EXPECT_EQ(profile_folder(fixed_environment({})), std::nullopt);

    EXPECT_EQ(
        documents_folder(fixed_environment({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", config.string()}})),
        "/home/ana/Documentos");
    // The variable wins over the file, which still names Documentos.
    EXPECT_EQ(documents_folder(fixed_environment({{"HOME", "/home/ana"},
                                                  {"XDG_CONFIG_HOME", config.string()},
                                                  {"XDG_DOCUMENTS_DIR", "/srv/docs"}})),
              "/srv/docs");
    // With no file to read, the answer falls back to Documents under HOME, and that folder need
    // not exist.
    EXPECT_EQ(documents_folder(fixed_environment({{"HOME", "/nonexistent-home"}})),
              "/nonexistent-home/Documents");
    EXPECT_EQ(
        documents_folder(fixed_environment({{"HOME", "/nonexistent-home"}, {"XDG_CONFIG_HOME", "rel"}})),
        "/nonexistent-home/Documents");
    EXPECT_EQ(documents_folder(fixed_environment({})), std::nullopt);

    // A user-dirs.dirs that is a pipe is not waited on.
    std::filesystem::remove(config / "user-dirs.dirs");
    // The regular file had to go first, as mkfifo fails on a name in use. Opening a pipe for
    // reading normally blocks until a writer comes, so a plain open would hang here.
    ASSERT_EQ(::mkfifo((config / "user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(
        documents_folder(fixed_environment({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", config.string()}})),
        "/home/ana/Documents");
    std::filesystem::remove_all(config);

    EXPECT_EQ(app_data_folder(fixed_environment(home)), "/home/ana/.local/share/dorvex");
    EXPECT_EQ(app_data_folder(fixed_environment({{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data"}})),
              "/data/dorvex");
    // A relative XDG_DATA_HOME is passed over for the default under HOME.
    EXPECT_EQ(app_data_folder(fixed_environment({{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "data"}})),
              "/home/ana/.local/share/dorvex");
    EXPECT_EQ(app_data_folder(fixed_environment({})), std::nullopt);

    EXPECT_EQ(temp_folder(fixed_environment({{"TMPDIR", "/var/tmp"}})), "/var/tmp");
    EXPECT_EQ(temp_folder(fixed_environment({{"TMPDIR", "tmp"}})), "/tmp");
    EXPECT_EQ(temp_folder(fixed_environment({})), "/tmp");
}

TEST(System, TheProcessAndTheMachine) {
    const auto exe = executable_path();
    ASSERT_TRUE(exe.is_ok());
    // Tied to the name of the test binary: renaming it means changing this too.
    EXPECT_EQ(exe->filename(), "platform-os-tests");
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(package_identity(), std::nullopt);
    EXPECT_EQ(os_build_number(), 0u);
    EXPECT_FALSE(os_version().empty());
    EXPECT_FALSE(architecture().empty());
    EXPECT_GE(logical_processors(), 1u);

    // Comparing with the count at the start keeps earlier notifications in the process from
    // mattering.
    const std::uint64_t before = association_change_count();
    notify_associations_changed();
    notify_associations_changed();
    EXPECT_EQ(association_change_count(), before + 2);
}

}  // namespace
}  // namespace platform_os
