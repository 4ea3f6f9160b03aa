// Window and run events on the fake shell through the real handlers: drops,
// destroyed windows, focus, the last window closing with and without
// arrivals on their way, and the menu's items.
#include "dorvex_desktop_lib/window_events.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desk.hpp"
#include "dorvex_desktop_lib/gather.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_desktop_lib/windows.hpp"

namespace {

using dorvex_desktop_lib::testing::Desk;
namespace windows = dorvex_desktop_lib::windows;
namespace menu = dorvex_desktop_lib::menu;
namespace testing_shell = platform_shell::testing;

// A desk whose shell reports to the program's own handlers.
struct Events : Desk {
    // The idle engine is the default; a test that needs its own seams passes an engine built with
    // them.
    explicit Events(dorvex_engine::Engine engine = dorvex_engine::job_files::idle_engine())
        : Desk(std::move(engine)) {
        // The handlers keep a function that reads this desk's address, so the desk must stay in
        // place while any of them can still run.
        run_handler = dorvex_desktop_lib::install_handlers(shell, [this] { return &app; });
    }
    // Tests that build a menu do so before this call; joining `running` later gives the run's exit
    // code.
    void start() { running.emplace(shell, run_handler); }
    void open(const std::string& label, std::optional<dorvex_engine::ids::JobId> job = std::nullopt) {
        testing_shell::on_main(shell, [&] {
            {
                // The entry is in the table before the window exists, and the lock is let go at
                // the end of this block, so it isn't held across the shell call.
                const std::lock_guard lock(state->lock);
                dorvex_desktop_lib::state::WindowEntry entry;
                entry.job = job;
                dorvex_desktop_lib::state::AppState::add_window(state->data, label, entry);
            }
            // A failed ASSERT_TRUE returns from the lambda only: the test is marked as failed, yet
            // open() returns and the test goes on.
            ASSERT_TRUE(shell.create_window(windows::build_window(label)));
        });
    }
    // Opens the paths in the engine directly, with no window involved; the caller ties the job to
    // a window by passing it to open().
    dorvex_engine::ids::JobId job_of(const std::vector<std::string>& paths) {
        dorvex_engine::intake::scan::ProgressReporter reporter;
        auto opened = state->engine.open_paths(paths, {}, reporter);
        if (!opened) ADD_FAILURE() << opened.error().fmt();
        return opened->job;
    }
    std::vector<std::string> event_names(const std::string& label) {
        std::vector<std::string> names;
        for (const auto& e : shell.events(label)) names.push_back(e.event);
        return names;
    }
    platform_shell::RunEventHandler run_handler;
};

// Whether a thread of this process has the name (as the kernel keeps it).
bool thread_named(const std::string& name) {
    // Each thread has a directory here, whose comm file holds at most 15 characters of its name. A
    // longer name must therefore be asked for cut to 15, as with "dorvex-exit-wat".
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // A thread may end between the listing and the read; getline then fails and the entry is
        // passed over.
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// Until a thread of that name is there (or gone); false after a second.
bool await_thread(const std::string& name, bool present) {
    // 50 tries 20 ms apart make the second; if the state is already the wanted one, it returns
    // without sleeping.
    for (int i = 0; i < 50; ++i) {
        if (thread_named(name) == present) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(WindowEvents, DropsGoIntoTheWindowTheyLandOn) {
    Events desk;
    desk.start();
    const std::string a = desk.dir.file("a.md", "# A\n");
    const std::string b = desk.dir.file("b.md", "# B\n");
    const std::string c = desk.dir.file("c.md", "# C\n");
    desk.open("home");
    desk.open("job-1", desk.job_of({a}));

    // A drag passing over hands nothing on; only the drop does.
    ASSERT_TRUE(desk.shell.drag_enter("job-1", {b}));
    ASSERT_TRUE(desk.shell.drag_leave("job-1"));
    // Settling gives an event sent by the drag time to arrive; without it the empty list would
    // prove little.
    desk.settle();
    EXPECT_TRUE(desk.event_names("job-1").empty());
    // missing.md is never written, so the 3 files counted below are a.md, b.md and a path with
    // nothing behind it.
    ASSERT_TRUE(desk.shell.drop_files("job-1", {b, desk.dir.path() / "missing.md"}));
    desk.settle();
    const auto job = desk.entry("job-1").job;
    // All of it: intake judges what it can convert.
    EXPECT_EQ(desk.state->engine.job_info(*job)->files.size(), 3u);
    EXPECT_EQ(desk.event_names("job-1").back(), "intake://job-created");
    // Drops the first drop's events, so the one read from job-1 at the end can only come from the
    // drop on Home.
    desk.shell.clear_events();

    // On an empty Home the drop becomes Home's job and its title.
    ASSERT_TRUE(desk.shell.drop_files("home", {c}));
    desk.settle();
    ASSERT_TRUE(desk.entry("home").job) << desk.entry("home").error->message;
    EXPECT_EQ(desk.shell.window("home")->title, "c.md — Dorvex");
    EXPECT_EQ(desk.entry("home").busy, 0u);
    // "intake://job-created" goes to every window, naming the one it is about.
    const auto created = desk.shell.events("job-1").back();
    EXPECT_EQ(created.event, "intake://job-created");
    EXPECT_NE(created.payload.find("\"window\":\"home\""), std::string::npos) << created.payload;
}

// Listing a folder waits until the test lets it go.
class HeldFolders final : public dorvex_engine::intake::scan::FileSystem {
public:
    // Signals `listing` before it blocks, so the test knows that the scan is inside this call. A
    // promise can be set only once: a second listing through the same object would throw
    // std::future_error, so a test may have one folder listed.
    morla_utils::Result<std::vector<dorvex_engine::intake::scan::ListEntry>, std::error_code> list(
        std::string_view folder) const override {
        listing.set_value();
        released.wait();
        return FileSystem::list(folder);
    }
    // Mutable because list() is const, while setting a promise changes it.
    mutable std::promise<void> listing;
    // To be assigned before the first listing, since waiting on a shared_future without a state is
    // undefined.
    std::shared_future<void> released;
};

TEST(WindowEvents, AHomeTakingADropIsNotIdle) {
    auto folders = std::make_shared<HeldFolders>();
    std::promise<void> release;
    folders->released = release.get_future().share();
    // Taken before the folders are handed to the engine, so the signal can't be missed.
    auto listing = folders->listing.get_future();
    dorvex_engine::EngineSeams seams;
    seams.file_system = folders;
    Events desk(dorvex_engine::Engine(
        std::make_shared<dorvex_engine::EngineState>(dorvex_engine::EngineConfig{}, std::move(seams))));
    desk.start();
    desk.open("home");
    desk.dir.file("folder/a.md", "# A\n");
    ASSERT_TRUE(desk.shell.drop_files("home", {desk.dir.path() / "folder"}));
    // From here on the drop is surely half done and stays so until `release` is set; the ten
    // seconds only bound a scan that never starts.
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A selection's window comes meanwhile: Home, its drop opening, stays.
    EXPECT_EQ(desk.entry("home").busy, 1u);
    dorvex_desktop_lib::gather::hand_out(desk.app,
                                         {dorvex_desktop_lib::intake::SelectionEvent::Kind::Started, 1, {}});
    // Settles the shell alone, as the drop itself can't finish while its listing is held.
    testing_shell::settle(desk.shell);
    EXPECT_TRUE(desk.shell.has_window("job-1"));
    EXPECT_TRUE(desk.shell.has_window("home"));
    // Lets list() return, after which the job lands in Home's entry and the busy count falls from
    // 1 back to 0.
    release.set_value();
    desk.settle();
    EXPECT_EQ(desk.entry("home").busy, 0u);
    EXPECT_TRUE(desk.entry("home").job);
}

TEST(WindowEvents, ADestroyedWindowLeavesTheTableAndItsJobTheEngine) {
    Events desk;
    desk.start();
    // A second window stays open, so that destroying job-1 isn't the last window closing, which
    // would end the run.
    desk.open("keep");
    const auto job = desk.job_of({desk.dir.file("a.md", "# A\n")});
    desk.open("job-1", job);
    // Focused first, so that the check for an empty `focused` at the end has something to see
    // cleared.
    ASSERT_TRUE(desk.shell.focus("job-1"));
    ASSERT_TRUE(desk.shell.destroy("job-1"));
    // The entry must be gone as soon as destroy returns; the engine's job is looked for only after
    // settling.
    EXPECT_FALSE(desk.has_entry("job-1"));
    desk.settle();
    EXPECT_FALSE(desk.state->engine.job_info(job));
    const std::lock_guard lock(desk.state->lock);
    EXPECT_FALSE(desk.state->data.focused);
}

TEST(WindowEvents, TheFocusStaysWithTheLastWindowThatGainedIt) {
    Events desk;
    desk.start();
    desk.open("home");
    desk.open("job-1");
    ASSERT_TRUE(desk.shell.focus("home"));
    desk.shell.blur_all();
    testing_shell::settle(desk.shell);
    // Blurring doesn't clear the recorded label: no window has the focus, yet home still counts as
    // the one in use. The menu tests below depend on this.
    EXPECT_EQ(windows::focused_label(desk.app), "home");
    ASSERT_TRUE(desk.shell.focus("job-1"));
    EXPECT_EQ(windows::focused_label(desk.app), "job-1");
}

TEST(WindowEvents, TheLastWindowClosedEndsTheRunWithZero) {
    Events desk;
    desk.start();
    desk.open("home");
    ASSERT_TRUE(desk.shell.request_close("home"));
    // Blocks until the run ends, so a run that goes on shows up as a hanging test rather than a
    // failed check.
    EXPECT_EQ(desk.running->join(), 0);
    EXPECT_TRUE(desk.shell.faults().empty());
}

TEST(WindowEvents, AnArrivalOnItsWayKeepsTheRunUntilItSettles) {
    Events desk;
    desk.start();
    auto& clock = *desk.clock;
    // Intake runs on the test's clock, so the gathering time passes only when the test advances
    // it.
    ASSERT_TRUE(dorvex_desktop_lib::intake::start(desk.app, desk.clock));
    ASSERT_TRUE(clock.await_sleep_after(0));
    desk.open("home");
    // The selection's window comes at once (Home, idle, goes); closed while
    // the selection still gathers, the run waits for it.
    const auto before = clock.sleeps();
    dorvex_desktop_lib::intake::queue_paths(desk.app, {desk.dir.file("a.md", "# A\n")});
    // The count of sleeps is taken before the paths are queued; a later sleep shows that intake
    // has woken, taken them up and gone back to waiting.
    ASSERT_TRUE(clock.await_sleep_after(before));
    desk.settle();
    ASSERT_EQ(desk.shell.window_labels(), std::vector<std::string>{"job-1"});
    ASSERT_TRUE(desk.shell.request_close("job-1"));
    testing_shell::settle(desk.shell);
    // No window is left, yet the run isn't over: the selection still gathering holds it, and the
    // thread looked for next is there meanwhile.
    EXPECT_FALSE(desk.shell.ended());
    EXPECT_TRUE(await_thread("dorvex-exit-wat", true));

    // Its files open in a window of their own: the run goes on until that
    // one closes.
    const auto gathering = clock.sleeps();
    // Moves the test's clock past the gathering time without a real wait.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(clock.await_sleep_after(gathering));
    desk.settle();
    // The label job-1 isn't used again after its window closed, so the files arrive in job-2.
    EXPECT_EQ(desk.shell.window_labels(), std::vector<std::string>{"job-2"});
    EXPECT_TRUE(await_thread("dorvex-exit-wat", false));
    EXPECT_FALSE(desk.shell.ended());
    ASSERT_TRUE(desk.shell.request_close("job-2"));
    EXPECT_EQ(desk.running->join(), 0);
}

TEST(WindowEvents, AnArrivalThatOpensNothingEndsTheRunAfterIt) {
    Events desk;
    desk.start();
    desk.open("home");
    {
        // A job window claimed and not built yet.
        const std::lock_guard lock(desk.state->lock);
        // Raised by hand with no window to follow, so only the matching decrement below can let
        // the run end.
        ++desk.state->data.opening_windows;
    }
    ASSERT_TRUE(desk.shell.request_close("home"));
    testing_shell::settle(desk.shell);
    // A real sleep: it leaves time for a run that ignored the count to end too early and fail the
    // next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(desk.shell.ended());
    EXPECT_TRUE(await_thread("dorvex-exit-wat", true));
    // Read before the lock is taken and the count lowered, so the time measured below can come out
    // too long but never too short.
    const auto settled = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(desk.state->lock);
        --desk.state->data.opening_windows;
    }
    EXPECT_EQ(desk.running->join(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - settled, std::chrono::milliseconds(1000));
    // The watch is done before the desk goes.
    EXPECT_TRUE(await_thread("dorvex-exit-wat", false));
}

TEST(MenuEvents, SettingsAndAboutReachTheWindowInUseOnly) {
    Events desk;
    ASSERT_TRUE(menu::build(desk.shell, dorvex_core::i18n::Lang::En));
    desk.start();
    desk.open("home");
    desk.open("job-1");
    ASSERT_TRUE(desk.shell.focus("job-1"));

    // Ctrl+, in a window: that window only.
    ASSERT_TRUE(desk.shell.press_accelerator("job-1", "CmdOrCtrl+,"));
    testing_shell::settle(desk.shell);
    EXPECT_EQ(desk.event_names("job-1"), std::vector<std::string>{"app://open-settings"});
    EXPECT_TRUE(desk.event_names("home").empty());

    // About chosen in the second of two windows; none has the focus now, so
    // the one that had it last.
    desk.shell.clear_events();
    desk.shell.blur_all();
    ASSERT_TRUE(desk.shell.choose_menu_item(menu::OPEN_ABOUT));
    testing_shell::settle(desk.shell);
    const auto about = desk.shell.all_events();
    // The list covers every window, so a size of 1 also shows that home got nothing.
    ASSERT_EQ(about.size(), 1u);
    EXPECT_EQ(about[0].label, "job-1");
    EXPECT_EQ(about[0].event, "app://open-about");
    EXPECT_EQ(about[0].payload, "null");
}

TEST(MenuEvents, WithNoWindowInUseAWindowComesForward) {
    Events desk;
    ASSERT_TRUE(menu::build(desk.shell, dorvex_core::i18n::Lang::En));
    desk.start();
    desk.open("job-3");
    desk.shell.blur_all();
    testing_shell::settle(desk.shell);
    {
        const std::lock_guard lock(desk.state->lock);
        // Blurring keeps the last label, so it is cleared by hand to reach the state with no
        // window in use.
        desk.state->data.focused.reset();
    }
    ASSERT_TRUE(desk.shell.choose_menu_item(menu::OPEN_SETTINGS));
    testing_shell::settle(desk.shell);
    // With no window to address, the choice is not sent as an event; the open window, job-3, is
    // given the focus instead.
    EXPECT_TRUE(desk.shell.all_events().empty());
    EXPECT_EQ(desk.shell.focused_window(), "job-3");
}

TEST(MenuEvents, CloseAsksAPasteWindowsPageFirst) {
    Events desk;
    ASSERT_TRUE(menu::build(desk.shell, dorvex_core::i18n::Lang::En));
    desk.start();
    auto pasted = desk.state->engine.open_paste(
        dorvex_engine::paste::PastedText{"# Plan\n", {1'700'000'000, 0, 3600}, false},
        dorvex_engine::settings::JobDefaults{}, desk.dir.path().string());
    ASSERT_TRUE(pasted);
    desk.open("job-1", pasted->job);
    desk.open("job-2", desk.job_of({desk.dir.file("a.md", "# A\n")}));
    ASSERT_TRUE(desk.shell.choose_close_item("job-1"));
    ASSERT_TRUE(desk.shell.choose_close_item("job-2"));
    testing_shell::settle(desk.shell);
    EXPECT_TRUE(desk.shell.has_window("job-1"));
    EXPECT_FALSE(desk.shell.has_window("job-2"));
    EXPECT_EQ(desk.event_names("job-1"), std::vector<std::string>{"app://close-requested"});
}

}  // namespace
