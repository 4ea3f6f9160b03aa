// The application state's own operations: focus, the window table, the
// folder reads' cancel flags, the once-per-run crash record and the splash.
#include "dorvex_desktop_lib/state.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app_state_fixture.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"

namespace {

using dorvex_desktop_lib::state::AppState;
using dorvex_desktop_lib::state::LastCrash;
using dorvex_desktop_lib::state::WindowEntry;
using dorvex_desktop_lib::state::Windows;
namespace intake = dorvex_desktop_lib::intake;

using dorvex_desktop_lib::testing::make_state;

TEST(AppState, StartsEmpty) {
    dorvex_engine::fixtures::TempDir dir;
    auto state = make_state(dir.path());
    EXPECT_FALSE(state->data.focused);
    EXPECT_FALSE(state->data.last_claim);
    EXPECT_TRUE(state->data.windows.empty());
    EXPECT_EQ(state->data.opening_windows, 0u);
    EXPECT_EQ(state->data.job_window_counter, 0u);
    EXPECT_FALSE(state->intake());
    EXPECT_FALSE(state->last_crash_data.taken);
    EXPECT_TRUE(state->splash_pending.load());
}

TEST(AppState, FocusFollowsTheWindowTable) {
    Windows data;
    AppState::set_focused(data, "home");  // no windows yet
    EXPECT_FALSE(data.focused);

    AppState::add_window(data, "home", {});
    WindowEntry opening;
    opening.opening = true;
    AppState::add_window(data, "job-1", opening);
    AppState::set_focused(data, "job-2");  // being closed, or not built yet
    EXPECT_FALSE(data.focused);
    AppState::set_focused(data, "job-1");
    EXPECT_EQ(data.focused, "job-1");

    // Removing another window keeps the focus; removing the focused one clears it.
    ASSERT_TRUE(AppState::remove_window(data, "home"));
    EXPECT_EQ(data.focused, "job-1");
    auto removed = AppState::remove_window(data, "job-1");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->opening);
    EXPECT_FALSE(data.focused);
    EXPECT_FALSE(AppState::remove_window(data, "job-1"));

    // An entry under a label already taken replaces the old one.
    WindowEntry busy;
    busy.busy = 1;
    AppState::add_window(data, "job-3", busy);
    AppState::add_window(data, "job-3", {});
    EXPECT_FALSE(data.windows.at("job-3").busy);
}

TEST(AppState, BusyCountsItsBodiesAndDropsOnEveryWayOut) {
    dorvex_engine::fixtures::TempDir dir;
    auto state = make_state(dir.path());
    AppState::add_window(state->data, "home", {});
    auto busy = [&] { return state->data.windows.at("home").busy; };
    {
        dorvex_desktop_lib::state::BusyScope dialog(*state, "home");
        {
            dorvex_desktop_lib::state::BusyScope paste(*state, "home");
            EXPECT_EQ(busy(), 2u);
        }
        // One body ending leaves the window busy while the other runs.
        EXPECT_EQ(busy(), 1u);
    }
    EXPECT_EQ(busy(), 0u);
    try {
        dorvex_desktop_lib::state::BusyScope thrown(*state, "home");
        throw std::runtime_error("a body that throws");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(busy(), 0u);
    // A window without an entry, or one replaced meanwhile, never goes wrong.
    { dorvex_desktop_lib::state::BusyScope none(*state, "job-9"); }
    EXPECT_FALSE(state->data.windows.contains("job-9"));
    {
        dorvex_desktop_lib::state::BusyScope replaced(*state, "home");
        AppState::add_window(state->data, "home", {});
    }
    EXPECT_EQ(busy(), 0u);
}

TEST(AppState, OneCancelStopsEveryReadOfTheWindow) {
    dorvex_desktop_lib::state::ScanFlags flags;
    intake::cancel_scan(flags, "job-1");  // nothing running: nothing registered
    EXPECT_TRUE(flags.by_window.empty());

    auto a = intake::begin_scan(flags, "job-1");
    auto b = intake::begin_scan(flags, "job-1");
    auto other = intake::begin_scan(flags, "job-2");
    intake::cancel_scan(flags, "job-1");
    EXPECT_TRUE(a->load());
    EXPECT_TRUE(b->load());
    EXPECT_FALSE(other->load());

    intake::end_scan(flags, "job-1", a);
    EXPECT_EQ(flags.by_window.at("job-1").size(), 1u);
    intake::end_scan(flags, "job-1", b);
    EXPECT_FALSE(flags.by_window.contains("job-1"));

    // A read started after the cancel gets a fresh flag.
    auto c = intake::begin_scan(flags, "job-1");
    EXPECT_FALSE(c->load());
    // Identity, not value: an equal flag of another read stays registered.
    auto d = intake::begin_scan(flags, "job-1");
    intake::end_scan(flags, "job-1", c);
    ASSERT_EQ(flags.by_window.at("job-1").size(), 1u);
    EXPECT_EQ(flags.by_window.at("job-1")[0], d);
}

TEST(AppState, CrashRecordIsReadOncePerRun) {
    dorvex_engine::fixtures::TempDir dir;
    const dorvex_engine::crash::CrashRecord record{"1.0.0", "2026-12-17T19:29:28Z", "engine/src/a.cpp:1:2",
                                                   "worker-1"};
    dorvex_engine::crash::write_crash_record(dir.path(), record);
    dorvex_engine::crash::promote_crash_record(dir.path());
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "pending-crash.toml"));

    LastCrash crash;
    AppState::last_crash(crash, dir.path());
    EXPECT_EQ(crash.record, record);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pending-crash.toml"));
    crash.dismissed = true;
    AppState::last_crash(crash, dir.path());  // kept, not read again
    EXPECT_EQ(crash.record, record);
    EXPECT_TRUE(crash.dismissed);

    // Without a folder the record stays none and the file stays for next time.
    dorvex_engine::crash::write_crash_record(dir.path(), record);
    dorvex_engine::crash::promote_crash_record(dir.path());
    LastCrash nowhere;
    AppState::last_crash(nowhere, std::nullopt);
    EXPECT_TRUE(nowhere.taken);
    EXPECT_FALSE(nowhere.record);
    AppState::last_crash(nowhere, dir.path());
    EXPECT_FALSE(nowhere.record);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pending-crash.toml"));
}

TEST(AppState, SplashShowsOnceAndOnlyForHome) {
    dorvex_engine::fixtures::TempDir dir;
    auto state = make_state(dir.path());
    EXPECT_FALSE(state->take_splash("job-1"));
    EXPECT_TRUE(state->splash_pending.load());
    EXPECT_TRUE(state->take_splash("home"));
    EXPECT_FALSE(state->take_splash("home"));
}

}  // namespace
