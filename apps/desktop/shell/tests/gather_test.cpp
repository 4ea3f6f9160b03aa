// Selections into job windows on the fake shell: labels, titles, placement,
// Home, later parts, failed builds, and the intake thread driving it all.
#include "dorvex_desktop_lib/gather.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/windows.hpp"

namespace {

using dorvex_desktop_lib::intake::SelectionEvent;
using dorvex_desktop_lib::testing::Desk;
using Kind = SelectionEvent::Kind;
namespace gather = dorvex_desktop_lib::gather;
namespace intake = dorvex_desktop_lib::intake;
namespace windows = dorvex_desktop_lib::windows;
using platform_shell::PhysicalPosition;

// One selection handed out whole, as the intake thread would.
void select(Desk& desk, std::uint32_t id, std::vector<std::string> paths) {
    // Started makes the window and First brings the paths. Settling after each keeps the order
    // fixed: the window is there before its job opens, and the job is open before the caller
    // looks.
    gather::hand_out(desk.app, SelectionEvent{Kind::Started, id, {}});
    desk.settle();
    gather::hand_out(desk.app, SelectionEvent{Kind::First, id, std::move(paths)});
    desk.settle();
}

std::size_t count_events(Desk& desk, const std::string& label, const std::string& name) {
    std::size_t n = 0;
    // Adds the comparison itself, one for each event with that name.
    for (const auto& e : desk.shell.events(label)) n += e.event == name;
    return n;
}

TEST(Gather, EachSelectionGetsAJobWindowBesideTheFocusedOne) {
    Desk desk;
    desk.start();
    select(desk, 1, {desk.dir.file("a.md", "# A\n")});
    select(desk, 2, {desk.dir.file("b.md", "# B\n")});

    const auto one = desk.shell.window("job-1");
    const auto two = desk.shell.window("job-2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->title, "a.md — Dorvex");
    EXPECT_EQ(two->title, "b.md — Dorvex");
    // The second window is placed from the focused one, which is job-1 at that point, 32 pixels
    // right and down at a scale of 1.
    EXPECT_EQ(two->geometry.position,
              (PhysicalPosition{one->geometry.position.x + 32, one->geometry.position.y + 32}));
    EXPECT_EQ(desk.shell.focused_window(), "job-2");
    EXPECT_TRUE(desk.entry("job-1").job);
    EXPECT_FALSE(desk.entry("job-1").opening);
    EXPECT_FALSE(desk.state->splash_pending.load());
    EXPECT_EQ(count_events(desk, "job-1", "intake://job-created"), 2u);  // its own, and job-2's
    // Nothing may be left pending once both selections have opened.
    EXPECT_FALSE(intake::intake_pending(desk.app));

    // At the right edge of its monitor the next one goes to the corner; a
    // scale of 1.5 makes the step 48.
    ASSERT_TRUE(desk.shell.set_position("job-2", {900, 100}));
    select(desk, 3, {desk.dir.file("c.md", "# C\n")});
    EXPECT_EQ(desk.shell.window("job-3")->geometry.position, (PhysicalPosition{0, 0}));
}

TEST(Gather, TheStepFollowsTheMonitorsScale) {
    platform_shell::FakeOptions options;
    // A monitor this large leaves room for the step, so the corner rule stays out of the way and
    // only the scale counts: 32 times 1.5 is 48.
    options.monitors = {platform_shell::Monitor{"HI", {{0, 0}, {3840, 2160}}, {{0, 0}, {3840, 2160}}, 1.5}};
    Desk desk(dorvex_engine::job_files::idle_engine(), options);
    desk.start();
    select(desk, 1, {desk.dir.file("a.md", "# A\n")});
    select(desk, 2, {desk.dir.file("b.md", "# B\n")});
    const auto one = desk.shell.window("job-1")->geometry.position;
    EXPECT_EQ(desk.shell.window("job-2")->geometry.position, (PhysicalPosition{one.x + 48, one.y + 48}));
}

TEST(Gather, AnIdleHomeClosesAndABusyOneStays) {
    for (const bool busy : {false, true}) {
        Desk desk;
        desk.start();
        platform_shell::testing::on_main(desk.shell, [&] { ASSERT_TRUE(windows::open_home(desk.app)); });
        // Declared after the desk, so the scope ends before the state it refers to is destroyed.
        std::optional<dorvex_desktop_lib::state::BusyScope> dialog;
        // Marks home as busy for the rest of this pass, the way an open dialog would.
        if (busy) dialog.emplace(*desk.state, "home");
        select(desk, 1, {desk.dir.file("a.md", "# A\n")});
        // Home stays exactly when it is busy, and the shell's window and the state's entry have to
        // agree on that.
        EXPECT_EQ(desk.shell.has_window("home"), busy) << busy;
        EXPECT_EQ(desk.has_entry("home"), busy);
        EXPECT_TRUE(desk.shell.has_window("job-1"));
    }
}

TEST(Gather, LaterPartsJoinTheJob) {
    Desk desk;
    desk.start();
    const std::string a = desk.dir.file("a.md", "# A\n");
    const std::string b = desk.dir.file("b.md", "# B\n");
    const std::string c = desk.dir.file("c.md", "# C\n");
    // No settle follows, so the window is still opening when the next part comes in.
    gather::hand_out(desk.app, SelectionEvent{Kind::Started, 1, {}});
    // A part while the window still opens waits in its entry.
    gather::hand_out(desk.app, SelectionEvent{Kind::More, 1, {b}});
    EXPECT_EQ(desk.entry("job-1").pending, std::vector<std::string>{b});
    desk.settle();
    gather::hand_out(desk.app, SelectionEvent{Kind::First, 1, {a}});
    desk.settle();
    auto job = desk.entry("job-1").job;
    ASSERT_TRUE(job);
    // One file from First and one that waited in pending. The check after it shows that the
    // waiting part was used up and can't be added twice.
    EXPECT_EQ(desk.state->engine.job_info(*job)->files.size(), 2u);
    EXPECT_TRUE(desk.entry("job-1").pending.empty());

    // After the opening a part is added on its own.
    gather::hand_out(desk.app, SelectionEvent{Kind::More, 1, {c}});
    desk.settle();
    EXPECT_EQ(desk.state->engine.job_info(*job)->files.size(), 3u);

    // The window closed: the next part opens in a new window as its job
    // (another window keeps the run going).
    ASSERT_TRUE(desk.shell.create_window(platform_shell::testing::window("keep")));
    ASSERT_TRUE(desk.shell.close("job-1"));
    desk.settle();
    gather::hand_out(desk.app, SelectionEvent{Kind::More, 1, {desk.dir.file("d.md", "# D\n")}});
    desk.settle();
    // The new window gets a fresh label; job-1 isn't used again although its window is gone.
    ASSERT_TRUE(desk.shell.window("job-2"));
    EXPECT_EQ(desk.shell.window("job-2")->title, "d.md — Dorvex");
    EXPECT_FALSE(intake::intake_pending(desk.app));
}

TEST(Gather, AFailedOpeningKeepsTheErrorAndQueuedPartsOpenAfterIt) {
    Desk desk;
    desk.start();
    gather::hand_out(desk.app, SelectionEvent{Kind::Started, 1, {}});
    // Handed out right behind Started, so b.md waits in the entry while the opening of the missing
    // file fails.
    gather::hand_out(desk.app, SelectionEvent{Kind::More, 1, {desk.dir.file("b.md", "# B\n")}});
    gather::hand_out(desk.app, SelectionEvent{Kind::First, 1, {(desk.dir.path() / "missing.md").string()}});
    desk.settle();
    const auto entry = desk.entry("job-1");
    // The waiting part opens as the window's job once the first paths have failed, and that
    // success clears the error they left.
    ASSERT_TRUE(entry.job);
    EXPECT_FALSE(entry.error);
    EXPECT_EQ(desk.shell.window("job-1")->title, "b.md — Dorvex");
}

TEST(Gather, AWindowThatCantBeBuiltWithNothingElseOpenEndsTheRun) {
    Desk desk;
    desk.start();
    {
        // Sets up by hand what an opening window has in the state, an entry and a count of one,
        // but under a label the shell refuses. The block ends the lock before deliver runs on the
        // main thread.
        const std::lock_guard lock(desk.state->lock);
        desk.state->data.windows["no such label!"].opening = false;
        ++desk.state->data.opening_windows;
    }
    ASSERT_TRUE(desk.shell.run_on_main([&] { gather::deliver(desk.app, "no such label!"); }));
    // Nobody closes a window or asks to quit, so the run returning 0 comes from the failed build
    // alone. If it kept going, the app would stay alive with nothing to show.
    EXPECT_EQ(desk.running->join(), 0);
    EXPECT_FALSE(desk.has_entry("no such label!"));
    EXPECT_EQ(desk.state->data.opening_windows, 0u);
}

// Listing a folder throws, as a fault deep in a read would.
class ThrowingFolders final : public dorvex_engine::intake::scan::FileSystem {
public:
    // Throws instead of returning an error code, so the failure skips the ordinary error path and
    // has to be caught around the whole opening.
    morla_utils::Result<std::vector<dorvex_engine::intake::scan::ListEntry>, std::error_code> list(
        std::string_view) const override {
        throw std::runtime_error("the disk went away");
    }
};

TEST(Gather, AnOpeningThatThrowsLeavesNothingOpening) {
    dorvex_engine::EngineSeams seams;
    seams.file_system = std::make_shared<ThrowingFolders>();
    Desk desk(dorvex_engine::Engine(
        std::make_shared<dorvex_engine::EngineState>(dorvex_engine::EngineConfig{}, std::move(seams))));
    desk.start();
    // The path must be a folder, since only listing one reaches the throwing file system.
    desk.dir.file("folder/a.md", "# A\n");
    gather::hand_out(desk.app, SelectionEvent{Kind::Started, 1, {}});
    desk.settle();  // built before the opening sends its event
    gather::hand_out(desk.app, SelectionEvent{Kind::More, 1, {desk.dir.file("b.md", "# B\n")}});
    gather::hand_out(desk.app, SelectionEvent{Kind::First, 1, {(desk.dir.path() / "folder").string()}});
    desk.settle();
    // An entry left as opening would keep the intake pending for good, and parts sent to it would
    // wait without end.
    EXPECT_FALSE(desk.entry("job-1").opening);
    ASSERT_TRUE(desk.entry("job-1").error);
    EXPECT_EQ(desk.entry("job-1").error->detail, "internal error: job-1 stopped while opening");
    EXPECT_FALSE(intake::intake_pending(desk.app));
    // The event is still sent, and just once, although the opening threw.
    EXPECT_EQ(count_events(desk, "job-1", "intake://job-created"), 1u);
}

TEST(Gather, TheIntakeThreadOpensLaunchPathsAsOneJobWindow) {
    Desk desk;
    auto& clock = desk.start_with_intake();
    // The count is read before the paths are queued, so the wait below can only end on a sleep
    // that began later, not on one already under way.
    const auto before = clock.sleeps();
    intake::queue_paths(desk.app, {desk.dir.file("a.md", "# A\n"), desk.dir.file("b.md", "# B\n")});
    ASSERT_TRUE(clock.await_sleep_after(before));
    // The paths have arrived, but the selection stays open until no more come for a while.
    EXPECT_TRUE(intake::intake_pending(desk.app));
    const auto quiet = clock.sleeps();
    // Moves the test clock past the quiet time, which ends the selection without any real waiting.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(clock.await_sleep_after(quiet));
    desk.settle();
    // Both paths came within one quiet time, so they share a window and a job instead of getting
    // one each.
    EXPECT_EQ(desk.shell.window_labels(), std::vector<std::string>{"job-1"});
    EXPECT_EQ(desk.state->engine.job_info(*desk.entry("job-1").job)->files.size(), 2u);
    EXPECT_FALSE(intake::intake_pending(desk.app));
}

}  // namespace
