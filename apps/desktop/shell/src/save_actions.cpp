/*
 * Handles what follows a save: decides whether the window closes, opens the PDF if the user wants
 * that, and gathers the result for the page. finish_save leads: for a completed save it remembers
 * the paste folder and applies the after-save setting, then save_result reads the job's output and
 * files. Trouble with those extras is logged and doesn't turn a finished save into an error.
 */
#include "dorvex_desktop_lib/save_actions.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/commands/support.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/settings.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::save_actions {

namespace describe = dorvex_core::describe;
namespace flow = dorvex_engine::save::flow;
using dorvex_engine::ids::JobId;
using error::AppError;

namespace {

const auto& log() {
    static const auto logger = dorvex_engine::logging::logger("dorvex_desktop_lib::save_actions");
    return logger;
}

// A PDF written: one file, or a batch that saved at least one and lost none.
bool completed(const flow::SaveOutcome& outcome) {
    if (std::holds_alternative<flow::Saved>(outcome)) return true;
    const auto* finished = std::get_if<flow::Finished>(&outcome);
    if (!finished) return false;
    const auto& s = finished->summary;
    // Three saved and none lost counts as complete; three saved and one failed does not, nor does
    // a cancelled batch or one that saved nothing. The window then stays open and the user can see
    // what happened.
    return s.saved >= 1 && s.failed == 0 && s.not_saved == 0 && !s.cancelled;
}

}  // namespace

// These keys must stay the same as the field names in describe_type below, which describes this
// JSON.
void write_json(dorvex_core::json::Writer& w, const SaveResult& result) {
    w.begin_object()
        .field("outcome", result.outcome)
        .field("output", result.output)
        .field("files", result.files)
        .field("close_window", result.close_window)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<SaveResult>, describe::TypeCollection& c) {
    return describe::RecordBuilder(
               c, "SaveResult", "dorvex_desktop_lib::save_actions",
               "A save step's outcome, the Output section and the file list afterwards (a file may exist "
               "now; a batch changed the status chips), and whether the window should close (the after-save "
               "settings \"Open the PDF and close\" and \"Close the window\").")
        .field<dorvex_engine::save::flow::SaveOutcome>("outcome")
        .field<dorvex_engine::output::OutputView>("output")
        .field<std::vector<dorvex_engine::files::FileView>>("files")
        .field<bool>("close_window")
        .build();
}

// Returns whether the window should close. With OpenPdfAndClose that depends on the opening: if it
// fails, the window stays, so the user isn't left with neither the PDF nor the page.
bool apply_after_save(const commands::Context& app, JobId job) {
    using dorvex_engine::settings::AfterSave;
    switch (app.state.settings->snapshot().after_save) {
        case AfterSave::ShowConfirmation:
            return false;
        case AfterSave::CloseWindow:
            return true;
        case AfterSave::OpenPdfAndClose:
            break;
    }
    auto opened = open_saved_pdf(app, job);
    if (opened) return true;
    log()->warn("couldn't open the saved PDF: {}", opened.error().message);
    return false;
}

// The caller supplies the error code, so the failure is reported under the action it was trying to
// do.
AppResult<std::filesystem::path> saved_pdf_path(const commands::Context& app, JobId job,
                                                std::string_view code) {
    auto saved = app.state.engine.saved_pdf(job);
    if (!saved) return morla_utils::err(AppError::from_engine(saved.error()));
    // The first dereference reaches the optional inside the result. An empty one means that the
    // job has no saved PDF yet, which is an error of its own, apart from an engine failure.
    if (!*saved) return morla_utils::err(commands::support::io_failure(std::string(code), "nothing has been saved yet"));
    // The engine keeps the bytes the file was written under.
    return std::filesystem::path(std::move(**saved));
}

AppResult<void> open_saved_pdf(const commands::Context& app, JobId job) {
    auto path = saved_pdf_path(app, job, "shell.open_failed");
    if (!path) return morla_utils::err(std::move(path).error());
    if (auto opened = app.shell.open_path(*path); !opened)
        return morla_utils::err(commands::support::io_failure("shell.open_failed", opened.error().message));
    return {};
}

// Call it after the save has ended, because the output and the files are read at this moment and
// go to the page as they are now.
AppResult<SaveResult> save_result(const commands::Context& app, JobId job, flow::SaveOutcome outcome,
                                  bool close_window) {
    auto output = app.state.engine.output_view(job);
    if (!output) return morla_utils::err(AppError::from_engine(output.error()));
    auto info = app.state.engine.job_info(job);
    if (!info) return morla_utils::err(AppError::from_engine(info.error()));
    return SaveResult{std::move(outcome), std::move(output).value(), std::move(info->files), close_window};
}

AppResult<SaveResult> finish_save(const commands::Context& app, JobId job, flow::SaveOutcome outcome) {
    bool close_window = false;
    if (completed(outcome)) {
        // Empty when the engine has no folder to remember for this job; the setting then keeps its
        // value.
        if (std::optional<std::string> folder = app.state.engine.saved_paste_folder(job)) {
            auto remembered =
                app.state.settings->remember_paste_folder(std::filesystem::path(std::move(*folder)));
            // Only a warning, as the PDF is already written. The log text is always in English,
            // whatever language the user has chosen.
            if (!remembered)
                log()->warn("couldn't remember the paste folder: {}",
                            dorvex_engine::events::ErrorView::from_error(remembered.error(),
                                                                         dorvex_core::i18n::Lang::En)
                                .message);
        }
        close_window = apply_after_save(app, job);
    }
    return save_result(app, job, std::move(outcome), close_window);
}

}  // namespace dorvex_desktop_lib::save_actions
