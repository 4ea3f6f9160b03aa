// The application-wide commands over the fake shell: the identity, the web
// site, the diagnostics on the clipboard, the logs folder and the
// right-click settings this system doesn't have.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "command_call.hpp"
#include "desk.hpp"
#include "dorvex_desktop_lib/commands/support.hpp"
#include "dorvex_engine/crash.hpp"
#include "platform_os/system.hpp"

namespace {

namespace fs = std::filesystem;
using dorvex_desktop_lib::testing::call;
using dorvex_desktop_lib::testing::code_of;
using dorvex_desktop_lib::testing::Desk;
using dorvex_desktop_lib::testing::value_of;
using platform_shell::OpenedKind;

// The order of the members matters: the desk takes its data path from the temporary folder, so the
// folder must be built before it, and it is removed only after the desk is gone.
struct Support : ::testing::Test {
    dorvex_engine::fixtures::TempDir data;
    Desk desk{dorvex_engine::job_files::idle_engine(), platform_shell::FakeOptions{data.path() / "app"}};
    void SetUp() override { desk.start(); }
};

TEST_F(Support, AppInfoValues) {
    const auto a = call(desk, "app_info", "{}");
    ASSERT_TRUE(a.ok);
    // The system's version and architecture vary with the machine, so the expected text asks the
    // same functions. An empty version is replaced by "Unknown", as the command must do too.
    std::string os = platform_os::os_version();
    if (os.empty()) os = "Unknown";
    EXPECT_EQ(a.json, R"({"engine":{"name":"Dorvex","version":"1.8.3","targetOs":"linux","targetArch":")" +
                          platform_os::architecture() +
                          R"("},"appVersion":"1.8.3","shellVersion":"1.8.3","osName":"linux","osVersion":")" +
                          os + R"(","canKeepRunning":false})");
}

// Each command is called twice: once with a working opener, when it answers null, and once with a
// failing one, when it answers its own error code.
TEST_F(Support, OpenersAndTheirFailures) {
    struct Case {
        const char* command;
        const char* code;
        OpenedKind kind;
    };
    for (const Case& c : {Case{"about_open_website", "about.website", OpenedKind::OpenUrl},
                          Case{"diagnostics_open_logs", "diagnostics.open_logs", OpenedKind::OpenPath}}) {
        const auto a = call(desk, c.command, "{}");
        EXPECT_EQ(a.json, "null") << c.command;
        // The list grows with each opening, so the last entry belongs to the call just made.
        const auto opened = desk.shell.opened().back();
        EXPECT_EQ(opened.kind, c.kind);
        desk.shell.set_opener_failure("no browser");
        const auto failed = call(desk, c.command, "{}");
        // The failure is cleared before the answer is checked, so the next command starts with a
        // working opener.
        desk.shell.set_opener_failure(std::nullopt);
        EXPECT_EQ(code_of(failed), c.code);
        EXPECT_EQ(value_of(failed)["detail"], "no browser");
    }
    // Index 1 is the logs folder although the web site's failed attempt came in between, so a
    // failed opening leaves no entry in this list.
    const auto opened = desk.shell.opened();
    EXPECT_EQ(opened.at(0).url, "https://dorvex.app");
    // The logs folder is made when missing.
    EXPECT_EQ(opened.at(1).path, data.path() / "app" / "logs");
    EXPECT_TRUE(fs::is_directory(data.path() / "app" / "logs"));
}

TEST(SupportLogs, FolderFailuresSayWhy) {
    dorvex_engine::fixtures::TempDir data;
    // A plain file sits where the second case expects its data folder, so a logs folder can't be
    // made below it. The first case has no data folder at all.
    data.file("app", "a file, not a folder");
    for (auto options :
         {platform_shell::FakeOptions{std::nullopt}, platform_shell::FakeOptions{data.path() / "app"}}) {
        Desk desk(dorvex_engine::job_files::idle_engine(), options);
        const auto a = call(desk, "diagnostics_open_logs", "{}");
        EXPECT_EQ(code_of(a), "diagnostics.open_logs");
        // The wording of the reason may differ between the two cases and between systems, so the
        // test asks only that there is one.
        EXPECT_FALSE(value_of(a)["detail"].get<std::string>().empty());
        EXPECT_TRUE(desk.shell.opened().empty());
    }
}

TEST_F(Support, RightClickSettingsAreNotOnThisSystem) {
    const auto v = value_of(call(desk, "right_click_open_settings", "{}"));
    EXPECT_EQ(v["kind"], "internal");
    EXPECT_EQ(v["code"], "core.internal");
    // The reason appears only in the detail; the message shown for an internal error stays
    // general.
    EXPECT_EQ(v["detail"], "internal error: no Services settings on this OS");
    EXPECT_EQ(v["message"], "An internal error occurred.");
}

TEST_F(Support, DiagnosticsGoToTheClipboardWithTheLastCrash) {
    const fs::path app = data.path() / "app";
    fs::create_directories(app);
    // The record is written straight to pending-crash.toml, the name a promoted record has, so no
    // promotion is needed. Its version differs from the running 1.8.3, as it would after an
    // update.
    const dorvex_engine::crash::CrashRecord crash{"1.8.2", "2026-12-17T19:29:28Z", "src/x.cpp:1:2",
                                                  "dvx-main"};
    { std::ofstream(app / "pending-crash.toml") << dorvex_engine::crash::crash_record_toml(crash); }
    EXPECT_EQ(call(desk, "diagnostics_copy", "{}").json, "null");
    const std::string text = desk.shell.clipboard_text().value_or("");
    // A search with rfind from position 0 can match only at the start, so this checks that the
    // heading opens the text.
    EXPECT_EQ(text.rfind("Dorvex diagnostics", 0), 0u) << text;
    EXPECT_NE(text.find("\nRight-click: not asked yet (Registry)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("src/x.cpp:1:2 on thread dvx-main"), std::string::npos) << text;
    // Making the diagnostics reads the record, and reading it removes the file. The crash_last
    // call below then has to answer from the copy kept in memory.
    EXPECT_FALSE(fs::exists(app / "pending-crash.toml"));
    // The record read stays for the run: the banner still shows.
    EXPECT_EQ(call(desk, "crash_last", "{}").json, "true");

    desk.shell.set_clipboard_failure("the clipboard is locked");
    const auto failed = call(desk, "diagnostics_copy", "{}");
    desk.shell.set_clipboard_failure(std::nullopt);
    EXPECT_EQ(code_of(failed), "diagnostics.copy_failed");
    // Unlike the internal error above, this message includes the reason given by the shell.
    EXPECT_EQ(value_of(failed)["message"], "The diagnostics couldn't be copied: the clipboard is locked");
}

// The WebView line names the shell's web view runtime, or says it is unknown.
TEST(SupportDiagnostics, TheWebViewVersionComesFromTheShell) {
    for (const std::optional<std::string>& version :
         {std::optional<std::string>("2.40.5"), std::optional<std::string>()}) {
        dorvex_engine::fixtures::TempDir data;
        platform_shell::FakeOptions options{data.path() / "app"};
        // This is set before the desk is built, because the fake shell receives its options at
        // construction.
        options.web_view_version = version;
        Desk desk(dorvex_engine::job_files::idle_engine(), options);
        desk.start();
        EXPECT_EQ(call(desk, "diagnostics_copy", "{}").json, "null");
        const std::string text = desk.shell.clipboard_text().value_or("");
        // The line breaks on both sides make the whole line count, so extra text around the
        // version would fail.
        EXPECT_NE(text.find("\nWebView: " + version.value_or("unknown") + "\n"), std::string::npos) << text;
    }
}

}  // namespace
