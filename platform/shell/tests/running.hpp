#pragma once
// Runs a FakeShell's loop on a thread of its own for one test.
#include <future>
#include <thread>

#include "platform_shell/fake_shell.hpp"

namespace platform_shell::testing {

class Running {
public:
    explicit Running(FakeShell& shell, RunEventHandler on_run_event = {}, SetupHook setup = {})
        : shell_(shell) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread(
            [this, &ready, on_run_event = std::move(on_run_event), setup = std::move(setup)]() mutable {
                code_ = shell_.run(
                    [&ready, setup = std::move(setup)]() -> morla_utils::Result<void, std::string> {
                        auto done = setup ? setup() : morla_utils::Result<void, std::string>(morla_utils::ok);
                        ready.set_value();
                        return done;
                    },
                    std::move(on_run_event));
            });
        started.wait();
    }
    ~Running() {
        if (thread_.joinable()) {
            shell_.exit(0);
            thread_.join();
        }
    }
    // Waits for the loop to end and answers its exit code.
    int join() {
        if (thread_.joinable()) thread_.join();
        return code_;
    }

private:
    FakeShell& shell_;
    std::thread thread_;
    int code_ = -1;
};

// Runs `f` on the main thread and waits for it: everything posted before
// has run by then. False when the loop ended first and `f` never ran (the
// dropped task breaks its promise, so the wait ends).
template <class F>
bool on_main(FakeShell& shell, F f) {
    std::promise<void> done;
    auto finished = done.get_future();
    auto posted = shell.run_on_main([&f, done = std::move(done)]() mutable {
        f();
        done.set_value();
    });
    if (posted.is_err()) return false;
    try {
        finished.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

inline void settle(FakeShell& shell) {
    on_main(shell, [] {});
}

inline WindowDescription window(std::string label, std::string title = "Dorvex") {
    WindowDescription d;
    d.label = std::move(label);
    d.page = "index.html";
    d.title = std::move(title);
    d.width = 1100;
    d.height = 760;
    d.min_width = 900;
    d.min_height = 600;
    return d;
}

}  // namespace platform_shell::testing

namespace platform_shell::testing {

// "job-3" (appended: g++ 12 misreads "…" + std::to_string).
inline std::string numbered(std::string prefix, long long n) {
    prefix += std::to_string(n);
    return prefix;
}

}  // namespace platform_shell::testing
