// Arrivals into windows: what a window's entry and view say after an
// opening or an addition, second starts, and the scan progress a window
// hears.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "log_capture.hpp"

namespace {

using dorvex_desktop_lib::testing::Desk;
namespace intake = dorvex_desktop_lib::intake;
namespace windows = dorvex_desktop_lib::windows;

// Makes only the state's entry for `label`, under the state lock, and no window in the shell.
// `open_as_job` needs the entry to hang its job on; a test that also wants to see events must
// create the shell window itself.
void add_entry(Desk& desk, const std::string& label) {
    const std::lock_guard lock(desk.state->lock);
    dorvex_desktop_lib::state::AppState::add_window(desk.state->data, label, {});
}

TEST(IntakeOpen, AJobReplacesTheOldOneAndAFailureKeepsIt) {
    Desk desk;
    desk.start();
    // ASSERT_TRUE inside the lambda leaves only the lambda, so the test body goes on even when
    // Home could not be opened.
    platform_shell::testing::on_main(desk.shell, [&] { ASSERT_TRUE(windows::open_home(desk.app)); });
    const auto first = intake::open_as_job(desk.app, "home", {desk.dir.file("a.md", "# A\n")});
    ASSERT_TRUE(first);
    EXPECT_EQ(desk.shell.title("home").value(), "a.md — Dorvex");
    const auto second = intake::open_as_job(desk.app, "home", {desk.dir.file("b.md", "# B\n")});
    ASSERT_TRUE(second);
    // The entry takes the new job's id and the engine lets go of the old job, so a window that
    // opens again and again holds one job at a time.
    EXPECT_EQ(desk.entry("home").job, second->job);
    EXPECT_FALSE(desk.state->engine.job_info(first->job));  // closed

    // Nothing convertible: the window keeps its job and shows the failure.
    const auto failed = intake::open_as_job(desk.app, "home", {(desk.dir.path() / "none.md").string()});
    // `view` is read after the failure and shows both halves at once: the job from before, and the
    // error with the same code the caller got. `opening` has to come down on this path too, or the
    // window would look busy for good.
    ASSERT_FALSE(failed);
    auto view = intake::current_view(desk.app, "home");
    EXPECT_EQ(view.job->job, second->job);
    ASSERT_TRUE(view.error);
    EXPECT_EQ(view.error->code, failed.error().code);
    EXPECT_FALSE(view.opening);

    // An addition that fails leaves its error; the next that works clears it.
    intake::add_to_job(desk.app, "home", dorvex_engine::ids::JobId{999}, {desk.dir.file("c.md", "# C\n")});
    // The addition's outcome is read from the window's view, not from the call. Job 999 does not
    // exist, hence the code of an unknown job.
    ASSERT_TRUE(intake::current_view(desk.app, "home").error);
    EXPECT_EQ(intake::current_view(desk.app, "home").error->code, "engine.no_job");
    intake::add_to_job(desk.app, "home", second->job, {desk.dir.file("c.md", "# C\n")});
    view = intake::current_view(desk.app, "home");
    EXPECT_FALSE(view.error);
    // b.md from the opening plus c.md from this addition. The first try with c.md named job 999
    // and added nothing here.
    EXPECT_EQ(view.job->files.size(), 2u);

    // Closed elsewhere: the view has no job.
    desk.state->engine.close_job(second->job);
    EXPECT_FALSE(intake::current_view(desk.app, "home").job);
    // The entry still names the closed job, since closing it in the engine does not touch the
    // window. `current_view` is what notices that the engine no longer knows the id. A label
    // without an entry has no job at all.
    EXPECT_EQ(windows::window_job(desk.app, "home"), second->job);
    EXPECT_FALSE(windows::window_job(desk.app, "job-9"));
}

TEST(IntakeOpen, AWindowClosedWhileOpeningLeavesNoJob) {
    Desk desk;
    desk.start();
    // No entry was added for `job-3`, which is the state a window leaves behind when it closes
    // during the read. The file itself is fine, so the error can only come from the missing
    // window.
    const auto got = intake::open_as_job(desk.app, "job-3", {desk.dir.file("a.md", "# A\n")});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, "internal");
    EXPECT_EQ(got.error().code, "core.internal");
    EXPECT_EQ(got.error().detail, "internal error: job-3 closed while opening");
    // The job list belongs to the engine's state and is read under its lock. The guard is declared
    // after `desk`, so it is released before the desk is torn down. An empty list shows that the
    // job without an owner was not left in the engine.
    const std::lock_guard lock(desk.state->engine.state().lock);
    EXPECT_TRUE(desk.state->engine.state().jobs.empty());
}

TEST(IntakeOpen, PendingCountsQueueClaimsAndOpeningWindows) {
    Desk desk;
    EXPECT_FALSE(intake::intake_pending(desk.app));
    {
        // Each change sits in its own block so that the lock is free again before `intake_pending`
        // looks at the state.
        const std::lock_guard lock(desk.state->lock);
        desk.state->data.opening_windows = 1;
    }
    EXPECT_TRUE(intake::intake_pending(desk.app));
    {
        const std::lock_guard lock(desk.state->lock);
        desk.state->data.opening_windows = 0;
        // A second, separate reason to be pending: the counter is back at 0, and one window's own
        // flag is enough. Indexing makes the entry, as none was added before.
        desk.state->data.windows["job-1"].opening = true;
    }
    EXPECT_TRUE(intake::intake_pending(desk.app));
    {
        const std::lock_guard lock(desk.state->lock);
        desk.state->data.windows["job-1"].opening = false;
    }
    EXPECT_FALSE(intake::intake_pending(desk.app));
}

TEST(IntakeOpen, PathsBeforeTheQueueStartedAreDroppedWithAnError) {
    Desk desk;
    // Set up before the call, so that the line is caught as it is logged.
    dorvex_engine::testing::LogCapture log("dorvex_desktop_lib::intake");
    intake::queue_paths(desk.app, {"/x/a.md"});
    EXPECT_EQ(log.text(), "error intake: paths arrived before the queue started\n");
    // Dropped paths must leave no count raised, or the intake would stay pending with nothing left
    // to finish it.
    EXPECT_FALSE(intake::intake_pending(desk.app));
}

TEST(IntakeOpen, ASecondStartWithoutPathsBringsAWindowForward) {
    Desk desk;
    auto& clock = desk.start_with_intake();

    // None open: Home.
    platform_shell::testing::on_main(desk.shell, [&] {
        // `-v` is an option and not a path, so this start counts as one without paths.
        intake::on_second_instance(desk.app, {"dorvex", "-v"}, "/");
    });
    desk.settle();
    EXPECT_EQ(desk.shell.window_labels(), std::vector<std::string>{"home"});

    // The remembered window comes to the front, none is opened.
    ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window("job-7")));
    // Home gets the focus after job-7 was made, and then all windows lose it. The right answer can
    // therefore come neither from the present focus nor from the newest window, only from what was
    // remembered.
    ASSERT_TRUE(desk.shell.focus("home"));
    desk.shell.blur_all();
    platform_shell::testing::on_main(desk.shell,
                                     [&] { intake::on_second_instance(desk.app, {"dorvex"}, "/"); });
    desk.settle();
    EXPECT_EQ(desk.shell.focused_window(), "home");
    EXPECT_EQ(desk.shell.window_labels().size(), 2u);

    // Paths, and a paths file read on its own thread: one arrival each.
    desk.dir.file("list.txt", "b.md\n");
    // Taken before the start: the wait below asks for a sleep beyond this count, so one from
    // earlier cannot satisfy it.
    const auto before = clock.sleeps();
    platform_shell::testing::on_main(desk.shell, [&] {
        // `list.txt` is relative and is found through the working folder handed over with the
        // arguments.
        intake::on_second_instance(desk.app, {"dorvex", "--paths-file", "list.txt"}, desk.dir.path());
    });
    ASSERT_TRUE(clock.await_sleep_after(before));
    // The clock is not moved after the arrival, so the quiet time cannot end and the selection is
    // still being gathered.
    EXPECT_TRUE(desk.state->intake()->sender.status().gathering.load());
}

TEST(ScanProgress, AFolderReadReportsToItsWindowOnly) {
    Desk desk;
    desk.start();
    for (int i = 0; i < 12; ++i) desk.dir.file("f/" + std::to_string(i) + ".md", "# x\n");
    ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window("job-1")));
    // Made only to stay silent: the read belongs to job-1, and the last check on events wants none
    // here.
    ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window("job-2")));
    add_entry(desk, "job-1");
    ASSERT_TRUE(intake::open_as_job(desk.app, "job-1", {(desk.dir.path() / "f").string()}));
    std::vector<std::string> payloads;
    for (const auto& e : desk.shell.events("job-1"))
        if (e.event == "intake://scan-progress") payloads.push_back(e.payload);
    ASSERT_GE(payloads.size(), 2u);
    // `rfind` with position 0 matches at the start only, so this is a prefix test; the count in
    // the first report is left open.
    EXPECT_EQ(payloads.front().rfind(R"({"window":"job-1","progress":{"phase":"Scanning","found":)", 0), 0u)
        << payloads.front();
    // Reports in between may carry any count, but one must say exactly 12, the number of files
    // written above.
    bool final_count = false;
    for (const auto& p : payloads)
        final_count = final_count || p == R"({"window":"job-1","progress":{"phase":"Scanning","found":12}})";
    EXPECT_TRUE(final_count);
    EXPECT_EQ(payloads.back().rfind(R"({"window":"job-1","progress":{"phase":"Opening","done":)", 0), 0u);
    EXPECT_NE(payloads.back().find(R"("total":12}})"), std::string::npos);
    EXPECT_TRUE(desk.shell.events("job-2").empty());
    // Its flag is gone once the read ended.
    const std::lock_guard lock(desk.state->scan_flags.lock);
    EXPECT_TRUE(desk.state->scan_flags.by_window.empty());
}

TEST(ScanProgress, AReportForAWindowThatIsGoneLogsNothing) {
    Desk desk;
    desk.start();
    dorvex_engine::testing::LogCapture log("dorvex_desktop_lib::events");
    // An entry without a shell window: the job opens as usual while its progress reports have no
    // window to reach. That must not fill the log, and the opening must still succeed.
    add_entry(desk, "job-4");
    desk.dir.file("g/a.md", "# x\n");
    ASSERT_TRUE(intake::open_as_job(desk.app, "job-4", {(desk.dir.path() / "g").string()}));
    EXPECT_EQ(log.text(), "");
}

}  // namespace
