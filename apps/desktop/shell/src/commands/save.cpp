/*
 * Carries out the save commands of a job: a plain save, a save with a decision, an answer to a
 * batch question, a choice of folder and a cancel. The engine does the step, and its outcome
 * becomes a SaveResult: steps that move the save forward end in finish_save, a cancel in
 * save_result. The choice of folder also waits for a native dialog, so it must run off the main
 * thread.
 */
#include "dorvex_desktop_lib/commands/save.hpp"

#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "morla_utils/panic.hpp"
#include "platform_os/folders.hpp"

namespace dorvex_desktop_lib::commands::save {

namespace describe = dorvex_core::describe;
namespace flow = dorvex_engine::save::flow;
using error::AppError;

describe::NamedType describe_type(describe::TypeTag<FolderStart>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "FolderStart", "dorvex_desktop_lib::commands::save",
                                 "Where the folder dialog opens.")
        .units<FolderStart>({"The folder the PDF would go to now.",
                             "The user's Documents folder; chosen after the folder picked before turned out "
                             "to be unwritable."})
        .build();
}

namespace {

using Step = morla_utils::Result<flow::SaveOutcome, dorvex_engine::EngineError>;

// The shared end of the commands that move a save forward. An engine error is converted and
// returned without reaching finish_save, which can still fail by itself.
AppResult<SaveResult> finished(const Context& app, JobId job, Step step) {
    if (!step) return morla_utils::err(AppError::from_engine(step.error()));
    return save_actions::finish_save(app, job, std::move(step).value());
}

// The label of the window that shows the job, if one does.
std::optional<std::string> window_of(state::AppState& state, JobId job) {
    // The label is returned as a copy, so it stays good after the lock is released. A window
    // without a job never matches, because an empty optional equals no id.
    std::lock_guard guard(state.lock);
    for (const auto& [label, entry] : state.data.windows)
        if (entry.job == job) return label;
    return std::nullopt;
}

}  // namespace

AppResult<SaveResult> job_save(const Context& app, JobId job) {
    return finished(app, job, app.state.engine.save(job));
}

AppResult<SaveResult> job_save_with(const Context& app, JobId job, flow::SaveDecision decision) {
    return finished(app, job, app.state.engine.save_one(job, decision));
}

AppResult<SaveResult> job_save_answer(const Context& app, JobId job,
                                      dorvex_engine::batch::BatchAnswer answer) {
    return finished(app, job, app.state.engine.answer_batch(job, answer));
}

// Gives an empty value, not an error, when no folder was picked. The engine isn't told in that
// case, so the batch stays as it was.
AppResult<std::optional<SaveResult>> job_save_choose_folder(const Context& app, JobId job,
                                                            bool apply_to_all) {
    // No dialog for a job that is gone.
    if (auto open = app.state.engine.output_view(job); !open)
        return morla_utils::err(AppError::from_engine(open.error()));
    // This thread waits here for as long as the user takes, and the job may go away meanwhile. The
    // check above therefore doesn't cover the call below, whose own error is passed on.
    const std::optional<std::filesystem::path> folder = pick_folder(app, job, documents_folder());
    if (!folder) return std::optional<SaveResult>();
    // The chosen folder's native bytes; nothing is put through a text form.
    auto saved =
        finished(app, job, app.state.engine.batch_choose_folder(job, folder->string(), apply_to_all));
    if (!saved) return morla_utils::err(std::move(saved).error());
    return std::optional<SaveResult>(std::move(saved).value());
}

AppResult<std::optional<SaveResult>> job_save_cancel(const Context& app, JobId job) {
    auto cancelled = app.state.engine.cancel_batch(job);
    if (!cancelled) return morla_utils::err(AppError::from_engine(cancelled.error()));
    // The result holds an optional: a failed cancel has returned above, and an empty one here
    // means that the engine gave no outcome to show.
    if (!*cancelled) return std::optional<SaveResult>();
    // Nothing was completed: no paste folder, no after-save setting.
    auto result = save_actions::save_result(app, job, std::move(**cancelled), false);
    if (!result) return morla_utils::err(std::move(result).error());
    return std::optional<SaveResult>(std::move(result).value());
}

std::optional<std::filesystem::path> documents_folder() {
    return platform_os::documents_folder(platform_os::process_environment());
}

std::optional<std::filesystem::path> pick_folder(const Context& app, JobId job,
                                                 const std::optional<std::filesystem::path>& start) {
    // The dialog needs the main thread to keep running while this one waits for the answer.
    // Waiting on the main thread itself could hang the application, so that call panics at once.
    if (app.shell.is_main_thread()) morla_utils::panic("a folder dialog awaited on the main thread");
    platform_shell::FolderDialog dialog;
    dialog.title = dorvex_core::i18n::t(language::current(), "dialog.folder_title");
    std::error_code ec;
    // A start folder that is missing or can't be examined is left out. With the error code passed
    // in, is_directory answers false in such a case and doesn't throw.
    if (start && std::filesystem::is_directory(*start, ec)) dialog.start_folder = *start;
    dialog.parent = window_of(app.state, job);
    // The lambda refers to the local dialog and moves it out, so it must run once, before this
    // function returns.
    return await_answer<std::optional<std::filesystem::path>>(
        [&](auto answer) { app.shell.folder_dialog(std::move(dialog), std::move(answer)); });
}

}  // namespace dorvex_desktop_lib::commands::save
