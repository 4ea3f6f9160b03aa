// The desktop entry: its folder, the escaping and quoting of its values, a
// program path that no character breaks (launched through GLib, as file
// managers do), the file written only on change and the MIME cache.
#include "platform_os/desktop_entry.hpp"

#include <fstream>
#include <sstream>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "fixtures.hpp"

namespace {

namespace de = platform_os::desktop_entry;
namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing file shows up as a failed
// comparison in the test that reads it.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(DesktopEntry, TheApplicationsFolder) {
    using platform_os::fixed_environment;
    EXPECT_EQ(de::applications_folder(fixed_environment({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}})),
              fs::path("/d/applications"));
    // A relative or empty XDG_DATA_HOME is ignored and the folder under HOME is used.
    EXPECT_EQ(de::applications_folder(fixed_environment({{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}})),
              fs::path("/h/.local/share/applications"));
    EXPECT_EQ(de::applications_folder(fixed_environment({{"XDG_DATA_HOME", ""}, {"HOME", "/h"}})),
              fs::path("/h/.local/share/applications"));
    // With neither variable there is no folder to name, and the answer is none instead of a guess.
    EXPECT_EQ(de::applications_folder(fixed_environment({})), std::nullopt);
    EXPECT_EQ(de::icons_folder(fixed_environment({{"HOME", "/h"}}), 512),
              fs::path("/h/.local/share/icons/hicolor/512x512/apps"));
}

TEST(DesktopEntry, ValuesAndExecArguments) {
    struct Case {
        std::string_view in, value, exec;  // exec: the argument before the value's escaping
    };
    // The two columns follow separate rules. A percent sign is doubled for Exec alone and doesn't
    // by itself call for quotes, while a space does. Line ends and tabs are the reverse: they
    // become "\n" and "\t" in the value's escaping, but stay raw inside the quoted argument. Edge
    // spaces become "\s" in a value.
    const Case cases[] = {
        {"/opt/dorvex/dorvex", "/opt/dorvex/dorvex", "/opt/dorvex/dorvex"},
        {"/opt/my apps/dorvex", "/opt/my apps/dorvex", "\"/opt/my apps/dorvex\""},
        {"/opt/100%/dorvex", "/opt/100%/dorvex", "/opt/100%%/dorvex"},
        {"/opt/a b%c/d", "/opt/a b%c/d", "\"/opt/a b%%c/d\""},
        {"/o/$HOME/`x`", "/o/$HOME/`x`", "\"/o/\\$HOME/\\`x\\`\""},
        {"/o/back\\slash", "/o/back\\\\slash", "\"/o/back\\\\slash\""},
        {"/o/\"q\"'s'", "/o/\"q\"'s'", "\"/o/\\\"q\\\"'s'\""},
        {"/o/new\nline\ttab", "/o/new\\nline\\ttab", "\"/o/new\nline\ttab\""},
        {" /lead and trail ", "\\s/lead and trail\\s", "\" /lead and trail \""},
        {"/o/é=ü", "/o/é=ü", "/o/é=ü"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(de::escape_value(c.in), c.value) << c.in;
        EXPECT_EQ(de::exec_argument(c.in), c.exec) << c.in;
    }
    // A literal backslash inside a quoted argument ends as four in the file.
    EXPECT_EQ(de::escape_value(de::exec_argument("/a b\\c")), "\"/a b\\\\\\\\c\"");
}

// A valid entry in which the program path alone varies, so a failing case points to the path or to
// the one field a test has changed.
de::Entry entry(std::string program) {
    return de::Entry{"Dorvex",
                     "Save as PDF with Dorvex",
                     std::move(program),
                     {"text/markdown", "text/plain", "inode/directory"},
                     {"Office"}};
}

TEST(DesktopEntry, TheText) {
    // The path appears in two forms: TryExec holds it plain, as it names one file, and Exec quotes
    // it, as it is split into arguments.
    EXPECT_EQ(de::entry_text(entry("/opt/my apps/dorvex")).value(),
              "[Desktop Entry]\nType=Application\nVersion=1.4\nName=Dorvex\nComment=Save as PDF with Dorvex\n"
              "TryExec=/opt/my apps/dorvex\nExec=\"/opt/my apps/dorvex\" %F\nTerminal=false\n"
              "MimeType=text/markdown;text/plain;inode/directory;\nCategories=Office;\n");
    struct Bad {
        de::Entry entry;
        std::string_view why;
    };
    de::Entry bad_type = entry("/d");
    // The semicolon separates the types in the MimeType line, so one inside a type would add "rm"
    // as an entry of its own.
    bad_type.mime_types.push_back("text/x;rm");
    de::Entry no_name = entry("/d");
    no_name.name.clear();
    const Bad bad[] = {
        {entry(std::string("/opt/\xff/dorvex")), "the program's path is not UTF-8"},
        {entry("/opt/\x01/dorvex"), "the program's path holds a control character"},
        {entry("dorvex"), "the program's path is not absolute"},
        {bad_type, "the MIME type \"text/x;rm\" can't be listed"},
        {no_name, "the name is empty"},
    };
    // Compares the exact wording, so each entry must fail for its own reason and not for some
    // other one.
    for (const Bad& b : bad) EXPECT_EQ(de::entry_text(b.entry).error(), b.why);
}

// The program at a path of awkward characters is started, through GLib's
// reading of the entry, with exactly the files chosen. (GLib looks the
// program up before it turns "%%" back into "%", so it drops an entry whose
// path holds a percent sign rather than run anything: the rule for that
// character is the table's above.)
TEST(DesktopEntry, AnyProgramPathStartsThatProgram) {
    dorvex_engine::fixtures::TempDir dir;
    const std::string_view folders[] = {"my apps",   "$HOME `id` ${x}", "back\\slash",   "\"quoted\" 's'",
                                        "new\nline", " lead ",          "é=ü;#~&|<>*?()"};
    const fs::path record = dir.path() / "argv.txt";
    for (std::string_view name : folders) {
        const fs::path folder = dir.path() / std::string(name);
        fs::create_directories(folder);
        const fs::path program = folder / "dorvex";
        {
            // The script records its own path and then each argument, one per line. The stream is
            // a temporary that closes at the end of the statement, so the script is complete and
            // no longer open for writing when it is started.
            std::ofstream(program) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                   << record.string() << "'\n";
        }
        // GLib drops an entry whose TryExec program can't be executed, and the load below would
        // then return null.
        fs::permissions(program, fs::perms::owner_all);
        const auto text = de::entry_text(entry(program.string()));
        ASSERT_TRUE(text.is_ok()) << text.error();
        const fs::path apps = dir.path() / "applications";
        ASSERT_TRUE(de::write_if_changed(apps, "t.desktop", *text).is_ok());

        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename((apps / "t.desktop").c_str());
        ASSERT_NE(info, nullptr) << name << "\n" << *text;
        // The name has a space and a percent sign, which the URI carries as "%20" and "%25". The
        // program must get the decoded path as a single argument. The file needn't exist.
        const fs::path chosen = dir.path() / "my notes 100%.md";
        gchar* uri = g_filename_to_uri(chosen.c_str(), nullptr, nullptr);
        // The list takes over the URI string, and g_list_free_full releases both after the launch.
        GList* uris = g_list_append(nullptr, uri);
        GPid pid = 0;
        GError* error = nullptr;
        // Without this, the record of the previous folder could be read when the program didn't
        // start.
        fs::remove(record);
        // The flag leaves the child for this test to reap, so that waitpid below can succeed; the
        // callback passes its process id out through `pid`.
        const bool launched = g_desktop_app_info_launch_uris_as_manager(
            info, uris, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
            [](GDesktopAppInfo*, GPid p, gpointer data) { *static_cast<GPid*>(data) = p; }, &pid, &error);
        g_list_free_full(uris, g_free);
        g_object_unref(info);
        ASSERT_TRUE(launched) << name << ": " << (error ? error->message : "");
        int status = 0;
        // The record is complete only once the script has ended, so the wait has to come before
        // the reading.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Compared as one text, not line by line, because one of the folders has a line end in its
        // name.
        EXPECT_EQ(read_file(record), program.string() + "\n" + chosen.string() + "\n") << name;
    }
}

TEST(DesktopEntry, WrittenOnlyOnChangeAndRemoved) {
    dorvex_engine::fixtures::TempDir dir;
    const fs::path apps = dir.path() / "data" / "applications";  // made when missing
    // The result tells whether the file was written: true for a new file, false for the same text,
    // true again for a different one.
    EXPECT_EQ(de::write_if_changed(apps, "d.desktop", "one\n").value(), true);
    EXPECT_EQ(de::write_if_changed(apps, "d.desktop", "one\n").value(), false);
    EXPECT_EQ(de::write_if_changed(apps, "d.desktop", "two\n").value(), true);
    EXPECT_EQ(read_file(apps / "d.desktop"), "two\n");
    EXPECT_EQ(de::remove_file(apps, "d.desktop").value(), true);
    // Removing a file that is already gone, or one in a folder that doesn't exist, gives false and
    // no error.
    EXPECT_EQ(de::remove_file(apps, "d.desktop").value(), false);
    EXPECT_EQ(de::remove_file(dir.path() / "nowhere", "d.desktop").value(), false);
    // A file where the folder should be.
    { std::ofstream(dir.path() / "file") << "x"; }
    // The folder can't be made where a plain file has its name, and this has to come back as an
    // error.
    EXPECT_TRUE(de::write_if_changed(dir.path() / "file", "d.desktop", "one\n").is_err());
}

// Where the desktop's own tools are installed: the entry passes their check,
// and the MIME cache lists it for its types.
TEST(DesktopEntry, TheDesktopToolsAcceptIt) {
    dorvex_engine::fixtures::TempDir dir;
    const fs::path apps = dir.path() / "applications";
    // Has both a space and a percent sign, so the validator sees an Exec line with quotes and "%%"
    // together.
    de::Entry with_icon = entry("/opt/my apps/100%/dorvex");
    with_icon.icon = "com.example.Test";
    ASSERT_TRUE(
        de::write_if_changed(apps, "com.example.Test.desktop", de::entry_text(with_icon).value()).is_ok());
    // Null when the tool isn't installed, and its part of the test is left out. A string that was
    // found has to be freed.
    gchar* validator = g_find_program_in_path("desktop-file-validate");
    if (validator) {
        // Error output is joined to normal output, so `said` gets whatever the tool prints. A mere
        // warning fails the test too, even with exit status 0.
        const std::string command =
            std::string(validator) + " '" + (apps / "com.example.Test.desktop").string() + "' 2>&1";
        g_free(validator);
        std::string said;
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) said += buffer;
        EXPECT_EQ(pclose(p), 0) << said;
        EXPECT_EQ(said, "");
    }
    // Looked up here just to know whether a cache can be expected. The refresh runs either way, so
    // it must also cope with the tool being absent.
    gchar* updater = g_find_program_in_path("update-desktop-database");
    de::refresh_database(apps);
    if (updater) {
        g_free(updater);
        const std::string cache = read_file(apps / "mimeinfo.cache");
        // A cache line is a type, an equals sign and the entries for it. The folder is fresh, so
        // this entry comes first in each line.
        EXPECT_NE(cache.find("text/markdown=com.example.Test.desktop;"), std::string::npos) << cache;
        EXPECT_NE(cache.find("inode/directory=com.example.Test.desktop;"), std::string::npos) << cache;
    }
    // One tool is enough for the test to count; it is reported as skipped when neither check could
    // run.
    if (!validator && !updater) GTEST_SKIP() << "neither desktop-file-validate nor update-desktop-database";
}

}  // namespace
