#pragma once
// The desktop over the fake shell for one test: an engine without workers,
// the application state, a blocking pool of one thread, and the shell's
// loop on a thread of its own. The window events the tests need stand in
// for the window-event handler: focus is remembered, destroyed windows
// leave the table.
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "manual_clock.hpp"
#include "platform_shell/fake_shell.hpp"
#include "running.hpp"

namespace dorvex_desktop_lib::testing {

class Desk {
public:
    explicit Desk(dorvex_engine::Engine engine = dorvex_engine::job_files::idle_engine(),
                  platform_shell::FakeOptions options = {})
        : shell(std::move(options)),
          state(std::make_shared<state::AppState>(
              std::move(engine), std::shared_ptr(dorvex_engine::settings::store::load_settings(dir.path())),
              std::make_shared<dorvex_engine::paste::MemoryClipboard>())),
          app{*state, shell, pool, {}} {
        shell.set_window_event_handler([this](platform_shell::WindowEvent& e) {
            using Kind = platform_shell::WindowEventKind;
            const std::lock_guard lock(state->lock);
            if (e.kind == Kind::FocusChanged && e.focused) state::AppState::set_focused(state->data, e.label);
            if (e.kind == Kind::Destroyed) (void)state::AppState::remove_window(state->data, e.label);
        });
    }
    ~Desk() {
        wait_pool();
        running.reset();
    }
    // One pool thread: a task started now runs after every earlier one.
    bool wait_pool() {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        pool.start([done](std::uint64_t) { done->set_value(); });
        return finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }

    void start() { running.emplace(shell); }
    // The loop, and the intake thread on a clock the test moves, asleep.
    ManualClock& start_with_intake() {
        start();
        EXPECT_TRUE(intake::start(app, clock));
        EXPECT_TRUE(clock->await_sleep_after(0));
        return *clock;
    }
    // Everything posted to the main thread and handed to the pool has run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            platform_shell::testing::settle(shell);
            EXPECT_TRUE(wait_pool());
        }
    }
    state::WindowEntry entry(const std::string& label) {
        const std::lock_guard lock(state->lock);
        const auto it = state->data.windows.find(label);
        return it == state->data.windows.end() ? state::WindowEntry{} : it->second;
    }
    bool has_entry(const std::string& label) {
        const std::lock_guard lock(state->lock);
        return state->data.windows.contains(label);
    }

    dorvex_engine::fixtures::TempDir dir;
    platform_shell::FakeShell shell;
    std::shared_ptr<state::AppState> state;
    commands::BlockingPool pool{1};
    commands::Context app;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::optional<platform_shell::testing::Running> running;
};

}  // namespace dorvex_desktop_lib::testing
