#pragma once
// The desktop over the fake shell for one test: an engine without workers,
// the application state, a blocking pool of plain threads, and the shell's
// loop on a thread of its own. The window events the tests need stand in
// for the window-event handler: focus is remembered, destroyed windows
// leave the table.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_desktop_lib/app.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "platform_shell/fake_shell.hpp"
#include "running.hpp"

namespace dorvex_desktop_lib::testing {

class TestPool {
public:
    ~TestPool() {
        for (auto& t : threads_) t.join();
    }
    void spawn(platform_shell::Task task) {
        const std::lock_guard lock(mutex_);
        ++running_;
        threads_.emplace_back([this, task = std::move(task)]() mutable {
            try {
                task();
            } catch (...) {
                const std::lock_guard lock(mutex_);
                ++faults_;
            }
            const std::lock_guard lock(mutex_);
            --running_;
            idle_.notify_all();
        });
    }
    bool wait_idle() {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::seconds(20), [&] { return running_ == 0; });
    }
    int faults() {
        const std::lock_guard lock(mutex_);
        return faults_;
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
    int faults_ = 0;
    std::vector<std::thread> threads_;
};

class Desk {
public:
    explicit Desk(dorvex_engine::Engine engine = dorvex_engine::job_files::idle_engine(),
                  platform_shell::FakeOptions options = {})
        : shell(std::move(options)),
          state(std::make_shared<state::AppState>(
              std::move(engine), std::shared_ptr(dorvex_engine::settings::store::load_settings(dir.path())),
              std::make_shared<dorvex_engine::paste::MemoryClipboard>())),
          app(shell, state, [this](platform_shell::Task t) { pool.spawn(std::move(t)); }) {
        shell.set_window_event_handler([this](platform_shell::WindowEvent& e) {
            using Kind = platform_shell::WindowEventKind;
            const std::lock_guard lock(state->lock);
            if (e.kind == Kind::FocusChanged && e.focused) state::AppState::set_focused(state->data, e.label);
            if (e.kind == Kind::Destroyed) (void)state::AppState::remove_window(state->data, e.label);
        });
    }
    ~Desk() {
        pool.wait_idle();
        running.reset();
    }

    void start() { running.emplace(shell); }
    // Everything posted to the main thread and handed to the pool has run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            platform_shell::testing::settle(shell);
            EXPECT_TRUE(pool.wait_idle());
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
    TestPool pool;
    App app;
    std::optional<platform_shell::testing::Running> running;
};

}  // namespace dorvex_desktop_lib::testing
