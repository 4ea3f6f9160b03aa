/*
 * Carries one application run from start to exit code, moving phase from Idle to Running to Ended
 * and not back. begin_run queues the setup ahead of other tasks, the loop then runs the queue, and
 * finish_run hands out the code after the loop. An exit goes through exit_requested, which lets
 * the run-event handler prevent it, or straight to end, which cannot be refused. The phase, the
 * exit code and the setup failure are guarded by lock_, and it is released before handlers and
 * hooks are called.
 */
#include "platform_shell/shell_core.hpp"

#include <deque>
#include <utility>

namespace platform_shell {

// The mutex is the caller's and is held by reference, so it has to outlive this object.
ShellCore::ShellCore(std::mutex& lock, GMainContext* context, Hooks hooks)
    : queue(context, [this](Task& task) { guarded("a task posted to the main thread", [&] { task(); }); }),
      lock_(lock),
      hooks_(std::move(hooks)) {}

void ShellCore::set_window_event_handler(WindowEventHandler handler) {
    before_run("the window-event handler", [&] { window_handler = std::move(handler); });
}

void ShellCore::set_menu_event_handler(MenuEventHandler handler) {
    before_run("the menu-event handler", [&] { menu_handler = std::move(handler); });
}

void ShellCore::set_invoke_handler(InvokeHandler handler) {
    before_run("the invoke handler", [&] { invoke_handler = std::move(handler); });
}

void ShellCore::set_second_instance_handler(SecondInstanceHandler handler) {
    before_run("the second-instance handler", [&] { second_instance_handler = std::move(handler); });
}

void ShellCore::begin_run(const char* shell, SetupHook setup, RunEventHandler on_run_event) {
    std::lock_guard hold(lock_);
    // Only Idle is accepted, so a second call panics even after the first run has ended.
    if (phase != Phase::Idle) morla_utils::panic(std::string(shell) + " runs only once");
    phase = Phase::Running;
    main_thread = std::this_thread::get_id();
    run_handler = std::move(on_run_event);
    // Setup runs inside the loop, before tasks that were posted while the phase was still Idle.
    queue.post_first([this, setup = std::move(setup)] {
        morla_utils::Result<void, std::string> done = morla_utils::ok;
        // A throw is turned into text here; if it left the task, the failure would not be stored
        // and the run would not end.
        try {
            if (setup) done = setup();
        } catch (const std::exception& e) {
            done = morla_utils::err(std::string(e.what()));
        } catch (...) {
            done = morla_utils::err(std::string("an unknown exception"));
        }
        if (done.is_err()) {
            {
                // The lock is dropped before end, which takes the same non-recursive mutex.
                std::lock_guard hold(lock_);
                setup_failure_ = done.error();
            }
            end(1);
        }
    });
}

int ShellCore::finish_run() {
    // Takes the source off the loop first, so drain is not called again for this queue.
    queue.detach();
    std::optional<std::string> failure;
    int code;
    {
        std::lock_guard hold(lock_);
        failure = setup_failure_;
        code = exit_code.value_or(0);
    }
    if (failure) morla_utils::panic("the setup of the application failed: " + *failure);
    return code;
}

void ShellCore::exit_requested(std::optional<int> code) {
    {
        std::lock_guard hold(lock_);
        if (phase != Phase::Running) return;
    }
    RunEvent e;
    e.kind = RunEventKind::ExitRequested;
    e.code = code;
    if (run_handler) guarded("the run-event handler", [&] { run_handler(e); });
    if (e.exit_prevented()) return;
    // The handler ran without the lock and may have ended the run itself; end checks the phase
    // again and then does nothing.
    end(code.value_or(0));
}

void ShellCore::end(int code) {
    std::deque<Task> dropped;
    {
        std::lock_guard hold(lock_);
        // The first caller wins: later calls change neither the exit code nor send a second Exit
        // event.
        if (phase != Phase::Running) return;
        phase = Phase::Ended;
        exit_code = code;
    }
    dropped = queue.close();
    RunEvent e;
    e.kind = RunEventKind::Exit;
    e.code = code;
    if (run_handler) guarded("the run-event handler", [&] { run_handler(e); });
    hooks_.quit();
    // The tasks left over are destroyed last and with no lock held, since destroying what they
    // captured may run code of its own.
    dropped.clear();
}

void ShellCore::window_event(WindowEvent& event) {
    if (window_handler) guarded("the window-event handler", [&] { window_handler(event); });
}

}  // namespace platform_shell
