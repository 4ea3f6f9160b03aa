#pragma once
// What both implementations of the shell share: the handlers set before the
// run, the run's phases, the setup hook, exit requests and the end of the
// loop, and the main thread's task queue. It works under the shell's own
// lock, which guards `phase` and `exit_code` together with the shell's state.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "morla_utils/panic.hpp"
#include "platform_shell/shell.hpp"
#include "platform_shell/task_queue.hpp"

namespace platform_shell {

class ShellCore {
public:
    enum class Phase { Idle, Running, Ended };

    struct Hooks {
        // Ends the loop; on the main thread.
        std::function<void()> quit;
        // An exception left a handler or a task; the loop goes on.
        std::function<void(std::string message)> fault;
    };

    // `context`: the loop's, null for the default one.
    ShellCore(std::mutex& lock, GMainContext* context, Hooks hooks);

    // The shell's lock held for these.
    Phase phase = Phase::Idle;
    std::optional<int> exit_code;
    std::thread::id main_thread;

    // Set before the run, read on the main thread afterwards without the lock.
    WindowEventHandler window_handler;
    MenuEventHandler menu_handler;
    InvokeHandler invoke_handler;
    SecondInstanceHandler second_instance_handler;
    RunEventHandler run_handler;

    TaskQueue queue;

    // Assigns under the lock; a broken invariant once the run has begun.
    template <class Assign>
    void before_run(const char* what, Assign assign) {
        std::lock_guard hold(lock_);
        if (phase != Phase::Idle) morla_utils::panic(std::string(what) + " is set before the shell runs");
        assign();
    }
    void set_window_event_handler(WindowEventHandler handler);
    void set_menu_event_handler(MenuEventHandler handler);
    void set_invoke_handler(InvokeHandler handler);
    void set_second_instance_handler(SecondInstanceHandler handler);

    template <class F>
    void guarded(const char* what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            hooks_.fault(std::string(what) + " failed: " + e.what());
        } catch (...) {
            hooks_.fault(std::string(what) + " failed with an unknown exception");
        }
    }

    // The run begins on the calling thread, which becomes the main thread;
    // the setup hook goes ahead of every task queued. A failed setup ends
    // the loop with 1.
    void begin_run(const char* shell, SetupHook setup, RunEventHandler on_run_event);
    // Once the loop has returned: a failed setup panics, naming its error;
    // else the exit code.
    int finish_run();
    // On the main thread, the shell's lock not held.
    void exit_requested(std::optional<int> code);
    // Later posts fail and queued tasks are dropped (their waiters learn it),
    // the run-event handler hears of the end, and the loop quits.
    void end(int code);
    void window_event(WindowEvent& event);

private:
    std::mutex& lock_;
    Hooks hooks_;
    std::optional<std::string> setup_failure_;
};

}  // namespace platform_shell
