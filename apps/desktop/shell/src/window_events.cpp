/*
 * Routes the shell's window, menu and run events to the code that acts on them. Closing a
 * destroyed window's job and opening dropped files go to the pool, so the event handler doesn't
 * wait for them. An exit without a code is held back while arrivals are pending, and a watcher
 * thread ends the application afterwards if no window is left. The handlers reach the context
 * through a slot, which has to be filled before the first window or menu event.
 */
#include "dorvex_desktop_lib/window_events.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "dorvex_desktop_lib/close_guard.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/crash.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_desktop_lib::windows {

namespace shell = platform_shell;
using Kind = shell::WindowEventKind;

namespace {

void destroyed(const commands::Context& app, std::string_view label) {
    state::AppState& st = app.state;
    std::optional<state::WindowEntry> entry;
    {
        // The lock covers just the removal; the job is closed later on the pool, without it.
        const std::lock_guard lock(st.lock);
        entry = state::AppState::remove_window(st.data, label);
    }
    if (!entry || !entry->job) return;
    // The task runs after this call has returned, so it takes its own engine handle and job id.
    app.pool.start(
        [engine = st.engine, job = *entry->job](std::uint64_t) { close_destroyed_job(engine, job); });
}

// The label is a view and the paths belong to the event, so both are copied into the task before
// the handler returns.
void dropped(const commands::Context& app, std::string_view label,
             const std::vector<std::filesystem::path>& paths) {
    intake::Arrival arrival;
    arrival.reserve(paths.size());
    for (const auto& p : paths) arrival.push_back(p.native());
    app.pool.start([app, label = std::string(label), arrival = std::move(arrival)](std::uint64_t) {
        open_dropped_files(app, label, arrival);
    });
}

}  // namespace

void on_window_event(const commands::Context& app, shell::WindowEvent& event) {
    switch (event.kind) {
        case Kind::CloseRequested:
            return close_guard::on_close_requested(app.shell, app.state, event);
        case Kind::Destroyed:
            return destroyed(app, event.label);
        case Kind::FocusChanged:
            // Losing the focus changes nothing: the label focused last stays recorded until
            // another window gains it or its own entry is removed.
            if (event.focused) {
                const std::lock_guard lock(app.state.lock);
                state::AppState::set_focused(app.state.data, event.label);
            }
            return;
        case Kind::FilesDropped:
            return dropped(app, event.label, event.paths);
        // Named one by one in place of a default, so a compiler that checks switches can point out
        // a kind added later.
        case Kind::Moved:
        case Kind::Resized:
        case Kind::DragEntered:
        case Kind::DragOver:
        case Kind::DragLeft:
            return;
    }
}

// Runs on a pool thread when called from dropped. A window that has a job gets the files added to
// it; one without gets a new job made from them.
void open_dropped_files(const commands::Context& app, std::string_view label, const intake::Arrival& paths) {
    // The window is about to get a job: an idle Home that took the drop is
    // not closed under it by a selection's new window.
    const state::BusyScope busy(app.state, std::string(label));
    // Whatever the opening answers is in the window's entry for its page.
    if (const auto job = window_job(app, label))
        intake::add_to_job(app, label, *job, paths);
    else
        (void)intake::open_as_job(app, label, paths);
    intake::emit_job_created(app, label);
}

void close_destroyed_job(const dorvex_engine::Engine& engine, dorvex_engine::ids::JobId job) {
    engine.close_job(job);
}

}  // namespace dorvex_desktop_lib::windows

namespace dorvex_desktop_lib {

namespace shell = platform_shell;

void on_run_event(const commands::Context& app, shell::RunEvent& event) {
    if (event.kind == shell::RunEventKind::Exit) {
        // No render may still run when the process's statics go.
        app.state.engine.stop_workers();
        dorvex_engine::crash::clear_crash_record();
        return;
    }
    // An exit with a code is the program's own: it goes ahead.
    if (event.code || !intake::intake_pending(app)) return;
    // From here something else has to end the application: exit_watch does so once nothing is
    // pending. If its thread can't be started, the exit happens at once, with code 0, which the
    // check above lets through.
    event.prevent_exit();
    try {
        std::thread(exit_watch, app).detach();
    } catch (const std::system_error&) {
        app.shell.exit(0);
    }
}

// Takes the context by value because the thread is detached and outlives on_run_event. It looks
// every 100 ms, so the exit can trail the last pending arrival by about that long.
void exit_watch(commands::Context app) {
    dorvex_engine::crash::set_thread_name("dorvex-exit-watch");
    while (intake::intake_pending(app)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An arrival that opened a window keeps the application; its close
    // comes back here.
    if (app.shell.window_labels().empty()) app.shell.exit(0);
}

// The slot is asked anew at each event, so it may be filled after the handlers are installed. A
// window or menu event that finds it empty panics with the event's name, while a run event is
// passed over.
shell::RunEventHandler install_handlers(shell::Shell& sh, AppSlot slot) {
    auto app = [slot](std::string_view what) -> const commands::Context& {
        const commands::Context* found = slot();
        if (!found) morla_utils::panic(std::string(what) + " before the application state is in place");
        return *found;
    };
    sh.set_window_event_handler(
        [app](shell::WindowEvent& event) { windows::on_window_event(app("a window event"), event); });
    sh.set_menu_event_handler(
        [app](const shell::MenuEvent& event) { menu::on_menu_event(app("a menu event"), event); });
    return [slot = std::move(slot)](shell::RunEvent& event) {
        if (const commands::Context* found = slot()) on_run_event(*found, event);
    };
}

}  // namespace dorvex_desktop_lib
