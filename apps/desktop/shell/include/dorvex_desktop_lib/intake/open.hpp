#pragma once
// Arrivals into windows: a window opens paths as its job or adds them to the
// one it shows, and keeps the outcome in its entry for its page to read.
// Everything but `current_view` and `intake_pending` runs on the blocking
// pool.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/intake.hpp"
#include "dorvex_desktop_lib/intake/queue.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/info.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_desktop_lib::intake {

using JobOutcome = morla_utils::Result<dorvex_engine::info::JobInfo, error::AppError>;
using Reporter = dorvex_engine::intake::scan::ProgressReporter;

// A folder read for the window: a cancel flag registered for it while `read`
// runs (its Cancel raises it), every progress report sent to the window.
dorvex_engine::InfoResult scanned(const commands::Context& app, std::string_view label,
                                  const std::function<dorvex_engine::InfoResult(Reporter&)>& read);

// A new job for the window, from the paths; the window's old job is closed.
JobOutcome open_as_job(const commands::Context& app, std::string_view label, const Arrival& paths);
// More paths for the window's job; the outcome only goes to the entry.
void add_to_job(const commands::Context& app, std::string_view label, dorvex_engine::ids::JobId job,
                const Arrival& paths);
// Records an opening's outcome in the window's entry; a window gone by now
// gets its new job closed and a "closed while opening" error.
JobOutcome set_window_job(const commands::Context& app, std::string_view label, JobOutcome outcome);

IntakeView current_view(const commands::Context& app, std::string_view label);
// The window's view as "intake://job-created", to every window.
void emit_job_created(const commands::Context& app, std::string_view label);
// Paths queued or gathered, a job window not built yet, or a window opening.
bool intake_pending(const commands::Context& app);

// The open task of a selection's window: its first part, then whatever came
// meanwhile, then one "intake://job-created".
void open_in_window(const commands::Context& app, std::string_view label, Arrival paths);

// The queue: started once by the setup hook; paths sent before are dropped
// with an Error line.
morla_utils::Result<void, std::error_code> start(const commands::Context& app,
                                                 std::shared_ptr<const Clock> clock = steady_clock());
void queue_paths(const commands::Context& app, Arrival paths);
// A later start's command line, on the main thread: a paths file is read
// on `dorvex-paths-file`; no paths at all bring a window to the front.
void on_second_instance(const commands::Context& app, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd);

}  // namespace dorvex_desktop_lib::intake
