#pragma once
// What every save command answers: the step's outcome, the Output section
// and the file list as they stand afterwards, and whether the window closes;
// and what happens after a save: the paste folder remembered, the
// after-save setting applied (the PDF opened), the reply built.
#include <filesystem>
#include <string_view>
#include <vector>

#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_desktop_lib::commands {
struct Context;
}  // namespace dorvex_desktop_lib::commands

namespace dorvex_desktop_lib::save_actions {

struct SaveResult {
    dorvex_engine::save::flow::SaveOutcome outcome;
    dorvex_engine::output::OutputView output;
    std::vector<dorvex_engine::files::FileView> files;
    bool close_window = false;  // from the after-save setting
};

void write_json(dorvex_core::json::Writer& w, const SaveResult& result);
DORVEX_DESCRIBED(SaveResult)

template <class T>
using AppResult = morla_utils::Result<T, error::AppError>;

// Whether the window closes after a completed save, from `after_save` as it
// is set now: OpenPdfAndClose opens the PDF first and keeps the window open
// (one Warn line) when that fails.
bool apply_after_save(const commands::Context& app, dorvex_engine::ids::JobId job);

// The native path of the PDF the job saved last (never a text form of it);
// an "io" error of `code` with "nothing has been saved yet" before any save.
AppResult<std::filesystem::path> saved_pdf_path(const commands::Context& app, dorvex_engine::ids::JobId job,
                                                std::string_view code);

// That PDF opened with the default application ("shell.open_failed").
AppResult<void> open_saved_pdf(const commands::Context& app, dorvex_engine::ids::JobId job);

// The reply to a save step: the job's Output section and files now. A job
// closed meanwhile answers engine.no_job although the file was written.
AppResult<SaveResult> save_result(const commands::Context& app, dorvex_engine::ids::JobId job,
                                  dorvex_engine::save::flow::SaveOutcome outcome, bool close_window);

// After every engine call that saves: for a completed save (a PDF written,
// or a batch that saved and neither failed nor was cancelled) the paste
// folder is remembered, then the after-save setting applied; then the reply.
AppResult<SaveResult> finish_save(const commands::Context& app, dorvex_engine::ids::JobId job,
                                  dorvex_engine::save::flow::SaveOutcome outcome);

}  // namespace dorvex_desktop_lib::save_actions
