// The close guard and `window_close` on the fake shell: a paste window's
// close is held until the page answers; file windows and Home close at
// once; a page that cannot be asked never keeps a window open.
#include "dorvex_desktop_lib/close_guard.hpp"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/commands/shell.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "running.hpp"

namespace {

using dorvex_desktop_lib::close_guard::CloseOutcome;
using dorvex_desktop_lib::commands::shell::window_close;
using dorvex_desktop_lib::state::AppState;
using dorvex_desktop_lib::state::WindowEntry;
using platform_shell::FakeShell;
using platform_shell::WindowEvent;
using platform_shell::WindowEventKind;
namespace testing_shell = platform_shell::testing;

struct CloseGuard : ::testing::Test {
    dorvex_engine::fixtures::TempDir dir;
    FakeShell shell;
    std::unique_ptr<AppState> state =
        std::make_unique<AppState>(dorvex_engine::job_files::idle_engine(),
                                   std::shared_ptr(dorvex_engine::settings::store::load_settings(dir.path())),
                                   std::make_shared<dorvex_engine::paste::MemoryClipboard>());

    CloseGuard() {
        shell.set_window_event_handler([this](WindowEvent& event) {
            if (event.kind == WindowEventKind::CloseRequested)
                dorvex_desktop_lib::close_guard::on_close_requested(shell, *state, event);
        });
    }

    void open(const char* label, std::optional<dorvex_engine::ids::JobId> job) {
        ASSERT_TRUE(shell.create_window(testing_shell::window(label)));
        WindowEntry entry;
        entry.job = job;
        std::lock_guard guard(state->lock);
        AppState::add_window(state->data, label, entry);
    }
    dorvex_engine::ids::JobId paste_job(std::string text) {
        auto opened = state->engine.open_paste(
            dorvex_engine::paste::PastedText{std::move(text), {1'700'000'000, 0, 3600}, false},
            dorvex_engine::settings::JobDefaults{}, dir.path().string());
        if (!opened) ADD_FAILURE() << opened.error().fmt();
        return opened->job;
    }
    bool is_open(const char* label) {
        testing_shell::settle(shell);
        return shell.has_window(label);
    }
};

TEST_F(CloseGuard, PasteWindowRoundTrip) {
    testing_shell::Running running(shell);
    const auto job = paste_job("# Plan\n\nFirst line.\n");
    open("job-1", job);
    ASSERT_TRUE(state->engine.update_text(job, "# Plan\n\nEdited.\n"));

    // The title bar's button: held back, the page asked once with null.
    ASSERT_TRUE(shell.request_close("job-1"));
    EXPECT_TRUE(is_open("job-1"));
    auto events = shell.events("job-1");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "app://close-requested");
    EXPECT_EQ(events[0].payload, "null");

    // The page flushed its edits and asks: unsaved edits, so the question.
    auto first = window_close(shell, *state, "job-1", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, CloseOutcome::AskDiscard);
    EXPECT_TRUE(is_open("job-1"));
    EXPECT_FALSE(state->data.windows.at("job-1").close_allowed);

    // Confirmed: the close now passes the guard without asking again.
    auto confirmed = window_close(shell, *state, "job-1", true);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, CloseOutcome::Closed);
    EXPECT_FALSE(is_open("job-1"));
    EXPECT_EQ(shell.events("job-1").size(), 1u);
}

TEST_F(CloseGuard, UneditedPasteClosesOnTheFirstAnswer) {
    testing_shell::Running running(shell);
    open("job-1", paste_job("# Plan\n"));
    ASSERT_TRUE(shell.request_close("job-1"));
    EXPECT_TRUE(is_open("job-1"));
    auto closed = window_close(shell, *state, "job-1", false);
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, CloseOutcome::Closed);
    EXPECT_FALSE(is_open("job-1"));
}

TEST_F(CloseGuard, OtherWindowsCloseAtOnce) {
    testing_shell::Running running(shell);
    // Another window stays open, so the loop doesn't end with the last one.
    ASSERT_TRUE(shell.create_window(testing_shell::window("job-8")));
    open("home", std::nullopt);
    open("job-2", dorvex_engine::ids::JobId{4242});                    // a job the engine no longer has
    ASSERT_TRUE(shell.create_window(testing_shell::window("job-3")));  // no entry
    for (const char* label : {"home", "job-2", "job-3"}) {
        ASSERT_TRUE(shell.request_close(label));
        EXPECT_FALSE(is_open(label)) << label;
    }
    EXPECT_TRUE(shell.all_events().empty());
    // A window already gone is no error.
    auto gone = window_close(shell, *state, "job-3", false);
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, CloseOutcome::Closed);
}

TEST_F(CloseGuard, AFailedAskLetsTheCloseThrough) {
    testing_shell::Running running(shell);
    const auto job = paste_job("# Plan\n");
    open("job-1", job);
    // The event cannot be sent: the guard is called for a label the shell
    // has no window under (its page went away first).
    WindowEvent event;
    event.kind = WindowEventKind::CloseRequested;
    event.label = "job-9";
    {
        std::lock_guard guard(state->lock);
        AppState::add_window(state->data, "job-9", state->data.windows.at("job-1"));
    }
    dorvex_desktop_lib::close_guard::on_close_requested(shell, *state, event);
    EXPECT_FALSE(event.close_prevented());

    // The same with a window that can be asked is held.
    event.label = "job-1";
    testing_shell::on_main(
        shell, [&] { dorvex_desktop_lib::close_guard::on_close_requested(shell, *state, event); });
    EXPECT_TRUE(event.close_prevented());
}

}  // namespace
