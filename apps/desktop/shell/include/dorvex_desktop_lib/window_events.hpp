#pragma once
// What the window shell reports: a window's close request, its end, its
// focus and files dropped on it; the last window closing and the end of the
// loop. The handlers run on the main thread and do no file work there.
#include <functional>
#include <string_view>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/intake/queue.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/ids.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::windows {

// Every window's handler: the close guard, the entry forgotten and its job
// closed when the window is gone, the focus remembered, drops handed to the
// drop task.
void on_window_event(const commands::Context& app, platform_shell::WindowEvent& event);

// The drop task (blocking pool): the paths join the window's job, or become
// its job; the window then hears "intake://job-created".
void open_dropped_files(const commands::Context& app, std::string_view label, const intake::Arrival& paths);
// The window-closed task (blocking pool); a job already gone is no error.
void close_destroyed_job(const dorvex_engine::Engine& engine, dorvex_engine::ids::JobId job);

}  // namespace dorvex_desktop_lib::windows

namespace dorvex_desktop_lib {

// The run-event handler: the last window closed ends the application unless
// arrivals are still on their way (then `dorvex-exit-watch` waits for them);
// at the loop's end the workers stop and this run's crash marker goes.
void on_run_event(const commands::Context& app, platform_shell::RunEvent& event);
// The body of `dorvex-exit-watch`: polls every 100 ms until nothing is
// pending, then ends the application with 0 unless a window is open.
void exit_watch(commands::Context app);

// The application as the handlers find it: null until the setup hook has
// made the state. A window or menu event before then is a broken invariant
// (setup makes the state before any window); run events before then (a
// failed setup) are passed over, so its crash record stays.
using AppSlot = std::function<const commands::Context*()>;
// Sets the window-event and menu-event handlers on `shell` and answers the
// run-event handler to give `run`.
platform_shell::RunEventHandler install_handlers(platform_shell::Shell& shell, AppSlot app);

}  // namespace dorvex_desktop_lib
