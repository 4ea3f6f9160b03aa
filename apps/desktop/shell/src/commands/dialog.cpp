/*
 * Runs the commands that ask through a system dialog or show a saved PDF outside the window.
 * Opening files and choosing a folder both pass the result through exact_text, since a chosen path
 * travels on as text and must still name the same file. A cancelled dialog is a normal empty
 * answer, not an error. The dialog functions hold their thread until the answer is there, so they
 * belong on a pool task.
 */
#include "dorvex_desktop_lib/commands/dialog.hpp"

#include <mutex>
#include <utility>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/commands/support.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_os/environment.hpp"
#include "platform_os/folders.hpp"

namespace dorvex_desktop_lib::commands::dialog {

namespace fs = std::filesystem;
using dorvex_core::i18n::t;
using dorvex_engine::ids::JobId;
using error::AppError;

// Returns the path's bytes unchanged or fails, because a repaired name would no longer lead to the
// same file. The lossy form goes into the error detail alone. A name such as `é.txt` in UTF-8
// comes back byte for byte, while one containing the byte 0xFF is refused.
morla_utils::Result<std::string, AppError> exact_text(const fs::path& path, PathKind kind) {
    const std::string& bytes = path.native();
    if (morla_utils::utf8::is_valid(bytes)) return bytes;
    std::string detail = "its name isn't UTF-8 text, so Dorvex can't name it exactly: ";
    detail.append(morla_utils::utf8::to_valid_lossy(bytes));
    return morla_utils::err(support::io_failure(
        kind == PathKind::File ? "engine.read" : "engine.folder_unreadable", std::move(detail)));
}

morla_utils::Result<std::vector<std::string>, AppError> dialog_open_files::blocking(const Context& app,
                                                                                    std::string_view label) {
    // Raised before the dialog is asked for, lowered however the body ends.
    const state::BusyScope busy(app.state, std::string(label));
    const auto lang = language::current();
    platform_shell::OpenFilesDialog dialog;
    dialog.title = t(lang, "dialog.open_title");
    platform_shell::FileFilter supported{t(lang, "dialog.filter_supported"), {}};
    for (std::string_view ext : dorvex_core::kinds::all_extensions()) supported.extensions.emplace_back(ext);
    dialog.filters.push_back(std::move(supported));
    dialog.filters.push_back({t(lang, "dialog.filter_all"), {"*"}});
    dialog.parent = std::string(label);
    dialog.multiple = true;

    using Answer = std::optional<std::vector<fs::path>>;
    // The lambda captures `dialog` by reference and moves it away, so titles and filters have to
    // be complete before this point and `dialog` is spent after it.
    const Answer chosen = await_answer<Answer>(
        [&](auto answer) { app.shell.open_files_dialog(std::move(dialog), std::move(answer)); });
    std::vector<std::string> paths;
    if (!chosen) return paths;
    paths.reserve(chosen->size());
    for (const fs::path& p : *chosen) {
        auto text = exact_text(p, PathKind::File);
        // One name that isn't valid UTF-8 fails the whole selection, so the caller doesn't get a
        // list with a file silently left out.
        if (!text) return morla_utils::err(std::move(text).error());
        paths.push_back(std::move(text).value());
    }
    return paths;
}

morla_utils::Result<std::optional<dorvex_engine::output::OutputView>, AppError> job_choose_folder::blocking(
    const Context& app, JobId job, save::FolderStart start) {
    // Its own handle: the engine outlives the dialog.
    const dorvex_engine::Engine engine = app.state.engine;
    std::optional<fs::path> start_folder;
    if (start == save::FolderStart::Current) {
        auto folder = engine.folder_dialog_start(job);
        if (!folder) return morla_utils::err(AppError::from_engine(folder.error()));
        // An empty string from the engine leaves the starting folder unset rather than being
        // passed on as an empty path.
        if (!folder->empty()) start_folder = fs::path(std::move(*folder));
    } else {
        start_folder = save::documents_folder();
    }
    const std::optional<fs::path> chosen = save::pick_folder(app, job, start_folder);
    // Returning here leaves the job's output folder as it was.
    if (!chosen) return std::optional<dorvex_engine::output::OutputView>();
    auto folder = exact_text(*chosen, PathKind::Folder);
    if (!folder) return morla_utils::err(std::move(folder).error());
    auto view = engine.set_output_folder(job, std::move(folder).value());
    if (!view) return morla_utils::err(AppError::from_engine(view.error()));
    return std::optional(std::move(view).value());
}

morla_utils::Result<void, AppError> job_open_pdf::blocking(const Context& app, JobId job) {
    return save_actions::open_saved_pdf(app, job);
}

morla_utils::Result<void, AppError> job_reveal_pdf::blocking(const Context& app, JobId job) {
    auto path = save_actions::saved_pdf_path(app, job, "shell.reveal_failed");
    if (!path) return morla_utils::err(std::move(path).error());
    std::error_code ec;
    fs::path absolute = fs::absolute(*path, ec);
    // If the absolute form can't be worked out, the saved path is used as it stands instead of
    // failing the command.
    if (ec) absolute = std::move(*path);
    if (auto shown = app.shell.reveal_path(absolute); !shown)
        return morla_utils::err(support::io_failure("shell.reveal_failed", std::move(shown).error().message));
    return morla_utils::ok;
}

}  // namespace dorvex_desktop_lib::commands::dialog
