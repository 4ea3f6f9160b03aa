/*
 * Takes arriving paths from a launch or a second instance to a job held by a window. Paths go
 * through queue_paths to the intake thread that start creates, which passes gathered selections to
 * gather::hand_out; open_in_window does the opening for one window and reports the result to its
 * page. The window table in st.data is shared between threads and is read and written here under
 * st.lock, which is released before the engine or the shell is called. Since a window can close
 * during a scan, each step looks its entry up again by label.
 */
#include "dorvex_desktop_lib/intake/open.hpp"

#include <thread>
#include <utility>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/gather.hpp"
#include "dorvex_desktop_lib/intake/launch.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/scan_progress.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/logging.hpp"
#include "platform_os/languages.hpp"

namespace dorvex_desktop_lib::intake {

namespace {

const auto& log() {
    static const auto logger = dorvex_engine::logging::logger("dorvex_desktop_lib::intake");
    return logger;
}

error::AppError internal_error(const std::string& text) {
    return error::AppError::from_core_error(dorvex_core::Error::internal(text));
}

// Takes the first tag of the list; an empty list gives no locale, and job_defaults then has to
// settle the language without one.
std::optional<std::string> first_locale() {
    auto tags = platform_os::preferred_ui_languages(platform_os::process_environment());
    if (tags.empty()) return std::nullopt;
    return std::move(tags.front());
}

}  // namespace

// Runs read between begin_scan and end_scan, with a reporter that carries the scan's cancel flag
// and sends its progress to the window. Both opening and adding go through here.
dorvex_engine::InfoResult scanned(const commands::Context& app, std::string_view label,
                                  const std::function<dorvex_engine::InfoResult(Reporter&)>& read) {
    state::AppState& st = app.state;
    Reporter reporter;
    reporter.cancel = begin_scan(st.scan_flags, label);
    // Holds app by reference but its own copy of the label, so the reporter must not be kept
    // beyond this call.
    reporter.report = [&app,
                       window = std::string(label)](const dorvex_engine::intake::scan::IntakeProgress& p) {
        scan_progress::emit(app, window, scan_progress::ScanProgressView{window, p});
    };
    // Ends the scan on return and on a throw alike. It is declared after the reporter and so
    // destroyed before it, which keeps the reference to the cancel flag valid.
    struct End {
        state::AppState& st;
        std::string_view label;
        const state::CancelFlag& flag;
        ~End() { end_scan(st.scan_flags, label, flag); }
    } end{st, label, reporter.cancel};
    return read(reporter);
}

JobOutcome open_as_job(const commands::Context& app, std::string_view label, const Arrival& paths) {
    state::AppState& st = app.state;
    const auto locale = first_locale();
    const auto defaults = st.settings->snapshot().job_defaults(locale);
    auto opened =
        scanned(app, label, [&](auto& reporter) { return st.engine.open_paths(paths, defaults, reporter); });
    if (!opened)
        return set_window_job(app, label, morla_utils::err(error::AppError::from_engine(opened.error())));
    return set_window_job(app, label, std::move(*opened));
}

// Only the window's error changes: a failure is stored, and a success clears an older one because
// failure is then empty. The window keeps its job either way.
void add_to_job(const commands::Context& app, std::string_view label, dorvex_engine::ids::JobId job,
                const Arrival& paths) {
    state::AppState& st = app.state;
    auto added =
        scanned(app, label, [&](auto& reporter) { return st.engine.add_paths(job, paths, reporter); });
    std::optional<error::AppError> failure;
    if (!added) failure = error::AppError::from_engine(added.error());
    const std::lock_guard lock(st.lock);
    const auto entry = st.data.windows.find(std::string(label));
    if (entry != st.data.windows.end()) entry->second.error = std::move(failure);
}

// Stores the outcome of an opening in the window's entry and lowers opening. A failure leaves the
// job the window already had in place and only records the error; a success replaces the job,
// clears the error and closes the job that was replaced.
JobOutcome set_window_job(const commands::Context& app, std::string_view label, JobOutcome outcome) {
    state::AppState& st = app.state;
    if (!outcome) {
        const std::lock_guard lock(st.lock);
        const auto entry = st.data.windows.find(std::string(label));
        if (entry != st.data.windows.end()) {
            entry->second.error = outcome.error();
            entry->second.opening = false;
        }
        return outcome;
    }
    const dorvex_engine::ids::JobId job = outcome->job;
    std::optional<dorvex_engine::ids::JobId> before;
    bool found = false;
    {
        const std::lock_guard lock(st.lock);
        const auto entry = st.data.windows.find(std::string(label));
        if (entry != st.data.windows.end()) {
            found = true;
            before = std::exchange(entry->second.job, job);
            entry->second.error.reset();
            entry->second.opening = false;
        }
    }
    // The window went away during the scan, so no entry would hold the new job; it is closed here
    // or it would stay open in the engine.
    if (!found) {
        st.engine.close_job(job);
        return morla_utils::err(internal_error(std::string(label) + " closed while opening"));
    }
    // Opening may give back the id the window already holds, and closing that would end the job
    // just stored. With 4 before and 5 now, 4 is closed; with 4 and 4, nothing is.
    if (before && *before != job) st.engine.close_job(*before);
    windows::retitle(app.shell, label, std::string_view(outcome->file_name));
    return outcome;
}

// Copies the entry under the lock and asks the engine for the job afterwards. If the job was
// closed in between, or the window has no entry, job stays null and the rest of the view still
// stands.
IntakeView current_view(const commands::Context& app, std::string_view label) {
    state::AppState& st = app.state;
    IntakeView view;
    view.window = std::string(label);
    std::optional<dorvex_engine::ids::JobId> job;
    {
        const std::lock_guard lock(st.lock);
        const auto entry = st.data.windows.find(view.window);
        if (entry != st.data.windows.end()) {
            job = entry->second.job;
            view.error = entry->second.error;
            view.opening = entry->second.opening;
        }
    }
    if (job) {
        if (auto info = st.engine.job_info(*job)) view.job = std::move(*info);
    }
    return view;
}

void emit_job_created(const commands::Context& app, std::string_view label) {
    const events::IntakeJobCreated event{current_view(app, label)};
    if (auto sent = app.shell.emit_all(events::IntakeJobCreated::name, dorvex_core::json::to_json(event));
        !sent)
        log()->warn("couldn't send intake://job-created: {}", sent.error().message);
}

bool intake_pending(const commands::Context& app) {
    state::AppState& st = app.state;
    if (const auto cell = st.intake()) {
        const IntakeStatus& status = cell->sender.status();
        // The order of the two reads matters: receive_loop stores gathering before it lowers
        // in_flight. Once the count reads 0, the gathering flag already covers the arrival that
        // was counted, so it can't slip through between the two.
        if (status.in_flight.load() > 0 || status.gathering.load()) return true;
    }
    const std::lock_guard lock(st.lock);
    if (st.data.opening_windows > 0) return true;
    for (const auto& [label, entry] : st.data.windows)
        if (entry.opening) return true;
    return false;
}

// Opens the first paths, then handles those that collected in the entry's pending list meanwhile.
// With "a" opened and "b" and "c" pending, both are added to the job of "a"; if "a" failed, they
// are opened as a job of their own. The page hears once, at the end, when settle is destroyed.
void open_in_window(const commands::Context& app, std::string_view label, Arrival paths) {
    state::AppState& st = app.state;
    // However the body ends, the window is no longer opening and its page
    // hears of it: a raised `opening` would keep the process alive.
    struct Settle {
        const commands::Context& app;
        std::string_view label;
        ~Settle() {
            state::AppState& st = app.state;
            {
                const std::lock_guard lock(st.lock);
                const auto entry = st.data.windows.find(std::string(label));
                // set_window_job lowers opening on success and failure, so it is still raised here
                // only when the body ended before that, by an exception.
                if (entry != st.data.windows.end() && entry->second.opening) {
                    entry->second.opening = false;
                    entry->second.pending.clear();
                    entry->second.error = internal_error(std::string(label) + " stopped while opening");
                }
            }
            // A destructor may run while an exception is already under way, and one that escaped
            // from here would end the process.
            try {
                emit_job_created(app, label);
            } catch (...) {
                log()->warn("couldn't send intake://job-created: the view could not be made");
            }
        }
    } settle{app, label};
    JobOutcome first = open_as_job(app, label, paths);
    std::vector<std::string> pending;
    {
        // Taken with an exchange under the lock, so a path is handled once and the list is left
        // empty.
        const std::lock_guard lock(st.lock);
        const auto entry = st.data.windows.find(std::string(label));
        if (entry != st.data.windows.end()) pending = std::exchange(entry->second.pending, {});
    }
    if (pending.empty()) return;
    if (first) {
        add_to_job(app, label, first->job, pending);
    } else {
        (void)open_as_job(app, label, pending);
    }
}

// Starts the detached thread that runs receive_loop with its own copy of app. The sender is
// published only after the thread exists: when the thread can't be created, no intake is set, and
// queue_paths logs instead of filling a queue that nobody reads.
morla_utils::Result<void, std::error_code> start(const commands::Context& app,
                                                 std::shared_ptr<const Clock> clock) {
    auto channel = IntakeChannel::make(std::move(clock));
    auto cell = std::make_shared<const Intake>(Intake{std::move(channel.sender)});
    try {
        std::thread([app, receiver = std::move(channel.receiver)]() mutable {
            dorvex_engine::crash::set_thread_name("dorvex-intake");
            receive_loop(std::move(receiver),
                         [&app](SelectionEvent e) { gather::hand_out(app, std::move(e)); });
        }).detach();
    } catch (const std::system_error& e) {
        return morla_utils::err(e.code());
    }
    // A second start drops its sender: that thread then finds its channel
    // closed and ends.
    (void)app.state.set_intake(std::move(cell));
    return morla_utils::ok;
}

void queue_paths(const commands::Context& app, Arrival paths) {
    const auto cell = app.state.intake();
    if (!cell) {
        log()->error("intake: paths arrived before the queue started");
        return;
    }
    cell->sender.send(std::move(paths));
}

void on_second_instance(const commands::Context& app, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd) {
    // A first pass over the arguments, without touching the disk, decides where the work runs:
    // reading a paths file may take time, so it gets its own thread with copies of the arguments,
    // while plain paths are queued right here.
    bool has_file = false;
    for (const LaunchArg& a : scan_args(args, cwd))
        has_file = has_file || a.kind == LaunchArg::Kind::PathsFile;
    if (has_file) {
        try {
            std::thread([app, args, cwd] {
                dorvex_engine::crash::set_thread_name("dorvex-paths-file");
                queue_paths(app, launch_paths(args, cwd, paths_file_folder()));
            }).detach();
        } catch (const std::system_error& e) {
            log()->error("intake: {}", e.code().message());
        }
        return;
    }
    // No paths file is among the arguments at this point, so this only joins strings. An empty
    // result means a bare start of the application, answered by showing a window.
    Arrival paths = launch_paths(args, cwd, paths_file_folder());
    if (!paths.empty()) {
        queue_paths(app, std::move(paths));
        return;
    }
    (void)app.shell.run_on_main([app] { windows::show_a_window(app); });
}

}  // namespace dorvex_desktop_lib::intake
