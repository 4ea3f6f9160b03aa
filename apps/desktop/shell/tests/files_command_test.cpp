// Opening, adding and rescanning through the handler over the fake shell:
// the window's entry and title, which window hears the scan's progress, and
// the page's Cancel.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_call.hpp"
#include "desk.hpp"
#include "dorvex_desktop_lib/gather.hpp"
#include "dorvex_desktop_lib/windows.hpp"

namespace {

using dorvex_desktop_lib::intake::SelectionEvent;
using dorvex_desktop_lib::testing::add_entry;
using dorvex_desktop_lib::testing::call;
using dorvex_desktop_lib::testing::code_of;
using dorvex_desktop_lib::testing::Desk;
using dorvex_desktop_lib::testing::value_of;
using dorvex_engine::ids::JobId;
namespace gather = dorvex_desktop_lib::gather;

// Leaves the outer object open: {"x","y"} gives {"paths":["x","y"] with no closing brace, so a
// caller can add more fields or close it. Paths go in unescaped and so must hold no quote or
// backslash.
std::string paths_json(const std::vector<std::string>& paths) {
    std::string out = R"({"paths":[)";
    for (std::size_t i = 0; i < paths.size(); ++i) out += (i ? ",\"" : "\"") + paths[i] + "\"";
    return out + "]";
}

// Expects a successful answer with a numeric job, so callers assert ok first.
JobId job_of(const platform_shell::InvokeAnswer& a) { return JobId{value_of(a)["job"].get<std::uint32_t>()}; }

std::size_t files_of(const platform_shell::InvokeAnswer& a) { return value_of(a)["files"].size(); }

std::vector<platform_shell::EmittedEvent> progress_events(Desk& desk) {
    std::vector<platform_shell::EmittedEvent> out;
    for (auto& e : desk.shell.all_events())
        if (e.event == "intake://scan-progress") out.push_back(std::move(e));
    return out;
}

TEST(JobOpen, AnAbsoluteFileBecomesTheWindowsJobInPlaceOfTheOldOne) {
    Desk desk;
    desk.start();
    platform_shell::testing::on_main(desk.shell,
                                     [&] { ASSERT_TRUE(dorvex_desktop_lib::windows::open_home(desk.app)); });
    const auto first = call(desk, "job_open", paths_json({desk.dir.file("a.md", "# A\n")}) + "}");
    ASSERT_TRUE(first.ok) << first.json;
    EXPECT_EQ(value_of(first)["file_name"], "a.md");
    // A call without a label comes from the home window, so its entry is the one that takes the
    // job.
    EXPECT_EQ(desk.entry("home").job, job_of(first));
    EXPECT_FALSE(desk.entry("home").opening);
    EXPECT_EQ(desk.shell.title("home").value(), "a.md — Dorvex");

    // The same window opens again: its entry must move to the new job and the engine must let go
    // of the old one, or replaced jobs would pile up.
    const auto second = call(desk, "job_open", paths_json({desk.dir.file("b.md", "# B\n")}) + "}");
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_EQ(desk.entry("home").job, job_of(second));
    EXPECT_FALSE(desk.state->engine.job_info(job_of(first)));  // the old job is closed
    // The page that called learns of its job from the answer, so no window gets the event as well.
    for (const auto& e : desk.shell.all_events()) EXPECT_NE(e.event, "intake://job-created");

    // Nothing there: the window keeps its job and its entry has the error.
    const auto failed = call(desk, "job_open", paths_json({(desk.dir.path() / "none.md").string()}) + "}");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(desk.entry("home").job, job_of(second));
    ASSERT_TRUE(desk.entry("home").error);
    EXPECT_EQ(desk.entry("home").error->code, code_of(failed));

    // No paths, or more than the engine opens: its errors, the job kept.
    std::vector<std::string> many(20000, desk.dir.path().string() + "/a.md");
    for (const auto& paths : {std::vector<std::string>{}, many}) {
        const auto refused = call(desk, "job_open", paths_json(paths) + "}");
        EXPECT_FALSE(refused.ok) << refused.json;
        EXPECT_EQ(desk.entry("home").job, job_of(second));
    }
}

TEST(JobClose, TheWindowBecomesHomeAgainAndGivesWayToTheNextSelection) {
    Desk desk;
    desk.start();
    platform_shell::testing::on_main(desk.shell,
                                     [&] { ASSERT_TRUE(dorvex_desktop_lib::windows::open_home(desk.app)); });
    const auto opened = call(desk, "job_open", paths_json({desk.dir.file("a.md", "# A\n")}) + "}");
    ASSERT_TRUE(opened.ok) << opened.json;
    const JobId job = job_of(opened);
    EXPECT_EQ(desk.shell.title("home").value(), "a.md — Dorvex");
    {
        // What else the window held for its job goes with it.
        const std::lock_guard lock(desk.state->lock);
        // Each field gets a value other than its default, so the checks after the close show a
        // real reset. The reference points into the shared map and is used only under the lock.
        auto& entry = desk.state->data.windows.at("home");
        entry.pending = {desk.dir.file("later.md", "# L\n")};
        entry.error = dorvex_desktop_lib::error::AppError::make("io", "engine.read");
        entry.opening = true;
        entry.close_allowed = true;
    }
    const auto closed = call(desk, "job_close", R"({"job":)" + std::to_string(job.value) + "}");
    ASSERT_TRUE(closed.ok) << closed.json;
    EXPECT_EQ(closed.json, "null");
    // The title falls back from the file's name to the plain one an idle home window has.
    EXPECT_EQ(desk.shell.title("home").value(), "Dorvex");
    const auto entry = desk.entry("home");
    EXPECT_FALSE(entry.job);
    EXPECT_TRUE(entry.pending.empty());
    EXPECT_FALSE(entry.error);
    EXPECT_FALSE(entry.opening);
    EXPECT_FALSE(entry.close_allowed);
    EXPECT_FALSE(desk.state->engine.job_info(job));

    // A job no window holds, and one that is gone: null, no title touched.
    const auto other = desk.state->engine.insert_job(dorvex_engine::job_files::job_of(
        {dorvex_engine::job_files::file(1, desk.dir.file("b.md", "# B\n"))}));
    // A marker title: a close that wrongly reset the window would turn it into "Dorvex" and fail
    // the check after the loop.
    ASSERT_TRUE(desk.shell.set_title("home", "kept"));
    for (const JobId id : {other, job}) {
        const auto again = call(desk, "job_close", R"({"job":)" + std::to_string(id.value) + "}");
        EXPECT_TRUE(again.ok);
        EXPECT_EQ(again.json, "null");
    }
    EXPECT_EQ(desk.shell.title("home").value(), "kept");

    // Home is idle again: the next selection's window takes its place.
    gather::hand_out(desk.app, SelectionEvent{SelectionEvent::Kind::Started, 1, {}});
    // Lets the new window finish building before the paths arrive.
    desk.settle();
    gather::hand_out(desk.app,
                     SelectionEvent{SelectionEvent::Kind::First, 1, {desk.dir.file("c.md", "# C\n")}});
    desk.settle();
    EXPECT_TRUE(desk.shell.has_window("job-1"));
    // Home closes only because the job_close above left its entry without a job.
    EXPECT_FALSE(desk.shell.has_window("home"));
}

TEST(JobAddFiles, FoldersAreWalkedWithoutProgressOrCancel) {
    Desk desk;
    desk.start();
    add_entry(desk, "home");
    const auto opened = call(desk, "job_open", paths_json({desk.dir.file("a.md", "# A\n")}) + "}");
    ASSERT_TRUE(opened.ok) << opened.json;
    // Two files in a folder of their own: with a.md the job should end up with three.
    desk.dir.file("more/b.md", "# B\n");
    desk.dir.file("more/c.txt", "C\n");
    // Drops whatever the opening sent, so the progress check below sees the addition alone.
    desk.shell.clear_events();
    // A Cancel of the window touches no flag of an addition.
    dorvex_desktop_lib::intake::cancel_scan(desk.state->scan_flags, "home");
    const std::string job = std::to_string(job_of(opened).value);
    // The substr(1) cuts the opening brace of paths_json, so its field can follow the job:
    // {"job":1,"paths":["/tmp/x/more"]}.
    const auto added =
        call(desk, "job_add_files",
             R"({"job":)" + job + "," + paths_json({(desk.dir.path() / "more").string()}).substr(1) + "}");
    ASSERT_TRUE(added.ok) << added.json;
    EXPECT_EQ(files_of(added), 3u);
    EXPECT_TRUE(progress_events(desk).empty());
    // The unknown job is what gets reported, even though the path list is empty too.
    EXPECT_EQ(code_of(call(desk, "job_add_files", R"({"job":77,"paths":[]})")), "engine.no_job");
}

// A job opened from a folder in window job-1, with three files at the top and four in a subfolder.
// The default scan finds three and a scan with subfolders finds seven, so the file count tells
// which scan the list came from.
struct FolderJob : ::testing::Test {
    Desk desk;
    std::string job;
    // Atomic because the test sets it while the listener may read it on another thread.
    std::atomic<bool> cancel_on_progress{false};

    void SetUp() override {
        // The page's Cancel, pressed when the first report arrives.
        desk.shell.set_emit_listener([this](const platform_shell::EmittedEvent& e) {
            if (e.event == "intake://scan-progress" && cancel_on_progress)
                dorvex_desktop_lib::intake::cancel_scan(desk.state->scan_flags, e.label);
        });
        desk.start();
        // The second window has no part in the job. It is there so that a report sent to the wrong
        // window, or to every window, shows up.
        for (const char* label : {"job-1", "job-2"}) {
            add_entry(desk, label);
            ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window(label)));
        }
        for (int i = 0; i < 3; ++i) desk.dir.file("src/top" + std::to_string(i) + ".md", "# T\n");
        for (int i = 0; i < 4; ++i) desk.dir.file("src/sub/deep" + std::to_string(i) + ".md", "# D\n");
        const auto opened =
            call(desk, "job_open", paths_json({(desk.dir.path() / "src").string()}) + "}", "job-1");
        ASSERT_TRUE(opened.ok) << opened.json;
        // Three, not seven: subfolders are left out unless the scan asks for them.
        ASSERT_EQ(files_of(opened), 3u);
        job = std::to_string(job_of(opened).value);
        // Opening a folder may report progress of its own; clearing leaves the tests with only
        // what their rescans send.
        desk.shell.clear_events();
    }
    // Takes the scan options as raw JSON and calls as job-1, the window that opened the job. The
    // label matters because progress and Cancel both go by window.
    platform_shell::InvokeAnswer rescan(const std::string& scan) {
        return call(desk, "job_set_scan", R"({"job":)" + job + R"(,"scan":)" + scan + "}", "job-1");
    }
    // True while a scan's cancel flag is still registered for some window. The flags have a lock
    // of their own, apart from the one for the state.
    bool flags_left() {
        const std::lock_guard lock(desk.state->scan_flags.lock);
        return !desk.state->scan_flags.by_window.empty();
    }
};

TEST_F(FolderJob, ARescanReportsToTheCallingWindowOnly) {
    const auto a = rescan(R"({"subfolders":true})");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(files_of(a), 7u);
    const auto events = progress_events(desk);
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) {
        EXPECT_EQ(e.label, "job-1");
        // The payload is wrapped as a successful answer so that value_of can parse it. The window
        // is named inside the payload as well as in the event's label, and the two must agree.
        EXPECT_EQ(value_of({true, e.payload})["window"], "job-1");
    }
    const auto last = value_of({true, events.back().payload})["progress"];
    EXPECT_EQ(last["phase"], "Opening");
    // The last report has to be a finished one, or the page's progress bar would stop short of its
    // end.
    EXPECT_EQ(last["done"], last["total"]);
    EXPECT_FALSE(flags_left());

    // Nothing left to convert: the engine's error, the list as it was.
    EXPECT_EQ(code_of(rescan(R"({"kinds":["Table"]})")), "engine.folder_empty");
    // Still seven, so a rescan that finds nothing must not replace the list with an empty one.
    EXPECT_EQ(files_of(call(desk, "job_info", R"({"job":)" + job + "}")), 7u);
}

TEST_F(FolderJob, CancelStopsTheRescanAndKeepsTheList) {
    // Set before the rescan, so the listener cancels on the first report. It is cleared right
    // after, or the second rescan below would be cancelled too.
    cancel_on_progress = true;
    const auto a = rescan(R"({"subfolders":true})");
    cancel_on_progress = false;
    EXPECT_EQ(code_of(a), "engine.cancelled");
    // For a failed answer value_of gives the error object, here with the message meant for the
    // user.
    EXPECT_EQ(value_of(a)["message"], "Cancelled.");
    // The three files from the opening, not the seven of a full rescan nor a part of them: a
    // cancelled scan changes nothing.
    EXPECT_EQ(files_of(call(desk, "job_info", R"({"job":)" + job + "}")), 3u);
    EXPECT_FALSE(flags_left());
    // The next rescan is not cancelled by the last one's flag.
    EXPECT_EQ(files_of(rescan(R"({"subfolders":true})")), 7u);
}

TEST(JobSetScan, AJobNotOpenedFromAFolderIsRefused) {
    Desk desk;
    desk.start();
    add_entry(desk, "home");
    // Opened from a single file, so there is no folder to scan again, and even empty scan options
    // are refused.
    const auto opened = call(desk, "job_open", paths_json({desk.dir.file("a.md", "# A\n")}) + "}");
    ASSERT_TRUE(opened.ok) << opened.json;
    const auto a =
        call(desk, "job_set_scan", R"({"job":)" + std::to_string(job_of(opened).value) + R"(,"scan":{}})");
    EXPECT_EQ(code_of(a), "engine.not_a_folder_job");
}

}  // namespace
