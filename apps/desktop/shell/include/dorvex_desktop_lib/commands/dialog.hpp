#pragma once
// The bodies of the commands that ask the person through a native dialog
// (files to open, the PDF's folder) or hand a saved PDF to the opener. They
// wait for the person or the system, so they run on the blocking pool.
//
// Paths cross to the page as text: a chosen path whose name has no exact
// UTF-8 form is refused, never passed on with U+FFFD in it, which would
// name another file. The opener gets the engine's own path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/output.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_desktop_lib::commands::dialog {

enum class PathKind { File, Folder };

// The path's exact text, or the refusal naming it (kind "io"; code
// "engine.read" for a file, "engine.folder_unreadable" for a folder).
morla_utils::Result<std::string, error::AppError> exact_text(const std::filesystem::path& path,
                                                             PathKind kind);

namespace dialog_open_files {
// The open dialog over the window (several files; every convertible kind,
// then all files), the window busy while it is open; the chosen paths in
// the dialog's order, none when cancelled.
morla_utils::Result<std::vector<std::string>, error::AppError> blocking(const Context& app,
                                                                        std::string_view label);
}  // namespace dialog_open_files

namespace job_choose_folder {
// The folder dialog over the job's window, at `start`; the chosen folder
// becomes the job's output folder. None when cancelled.
morla_utils::Result<std::optional<dorvex_engine::output::OutputView>, error::AppError> blocking(
    const Context& app, dorvex_engine::ids::JobId job, save::FolderStart start);
}  // namespace job_choose_folder

namespace job_open_pdf {
// The PDF the job saved last, opened with its default application.
morla_utils::Result<void, error::AppError> blocking(const Context& app, dorvex_engine::ids::JobId job);
}  // namespace job_open_pdf

namespace job_reveal_pdf {
// The PDF the job saved last, shown selected in its folder.
morla_utils::Result<void, error::AppError> blocking(const Context& app, dorvex_engine::ids::JobId job);
}  // namespace job_reveal_pdf

}  // namespace dorvex_desktop_lib::commands::dialog
