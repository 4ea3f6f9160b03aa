/*
 * Builds the list that describes the commands a page can call: name, where the body runs, help
 * text, argument types and result type. No command runs here. `collect_commands` wraps the
 * caller's type collection in one `Catalogue`; each chain opens an entry with `command`, adds its
 * arguments and sets its result, and `take` hands the list out at the end. The type collection is
 * filled as a side effect of the same chains, so the list and the collection belong together.
 */
#include "dorvex_desktop_lib/commands.hpp"

#include <utility>

#include "dorvex_core/kinds.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/page.hpp"
#include "dorvex_desktop_lib/close_guard.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/info.hpp"
#include "dorvex_desktop_lib/intake.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/info.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "dorvex_engine/settings.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::commands {

namespace {

using dorvex_core::options::ConvertOptions;
using dorvex_core::options_check::OptionIssue;
using dorvex_core::page::Unit;
using dorvex_core::scan::ScanOptions;
using dorvex_engine::batch::BatchAnswer;
using dorvex_engine::files::JobMode;
using dorvex_engine::ids::FileId;
using dorvex_engine::ids::JobId;
using dorvex_engine::info::JobInfo;
using dorvex_engine::output::OutputView;
using dorvex_engine::paste::PasteResult;
using dorvex_engine::paste::TextUpdate;
using dorvex_engine::readable::OptionsSet;
using dorvex_engine::save::flow::SaveDecision;
using dorvex_engine::settings::Settings;
using dorvex_engine::settings::UiLanguage;
using dorvex_engine::settings::store::SettingsView;
using info::AppInfo;
using intake::IntakeView;
using language::LanguageView;
using save::FolderStart;
using save_actions::SaveResult;
using Text = std::string;
using Texts = std::vector<std::string>;

// Becomes the entry's `async` flag: `Pool` gives true, `Here` false. `job_add_files` shows what
// `Pool` is for: its body reads files, which would hold up the window's thread.
enum class Run : bool { Here = false, Pool = true };

// Entries are built by chained calls, so the types register in the order
// an entry names them: arguments first, then the result.
class Catalogue {
public:
    // 52 is the number of entries made below. It is only a capacity: a 53rd command would cost a
    // reallocation and break nothing, since the chained calls look up the last entry afresh and
    // keep no reference to it.
    explicit Catalogue(TypeCollection& c) : c_(c) { list_.reserve(52); }

    // Opens a new entry at the end of the list; the `arg` and result calls that follow apply to it
    // until the next `command`. Names aren't compared, so a repeated name would give two entries.
    Catalogue& command(std::string name, Run run, std::string description) {
        CommandDescription d;
        d.name = std::move(name);
        d.async = run == Run::Pool;
        d.description = std::move(description);
        list_.push_back(std::move(d));
        return *this;
    }
    // Appends, so the arguments stand in the order of the calls. It needs an open entry: `back()`
    // on an empty list is undefined behaviour, so `command` has to come first in a chain.
    template <class T>
    Catalogue& arg(std::string name) {
        list_.back().arguments.push_back(Argument{std::move(name), c_.reference<T>()});
        return *this;
    }
    // For a command that can fail; `T` is the type of the successful answer alone. The result is
    // assigned, not appended, so a second result call in one chain would replace the first.
    template <class T>
    Catalogue& or_error() {
        list_.back().result = fallible<T>(c_);
        return *this;
    }
    // For a command that has no error to report. A body that gains a way to fail needs `or_error`
    // here instead, or the description would no longer match it.
    template <class T>
    Catalogue& always() {
        list_.back().result = plain<T>(c_);
        return *this;
    }

    // Moves the entries out, so it is the last call on a catalogue: `arg` or a result call after
    // it would find no entry to work on.
    std::vector<CommandDescription> take() { return std::move(list_); }

private:
    // Borrowed from the caller, and it must outlive the catalogue; the types registered through it
    // stay there when the catalogue is gone.
    TypeCollection& c_;
    std::vector<CommandDescription> list_;
};

}  // namespace

// The order of the chains is the order of the returned list, and it also decides when each type is
// first asked for. `job_set_options`, for example, asks for JobId, then ConvertOptions, then
// OptionsSet, so moving an entry can change both orders.
std::vector<CommandDescription> collect_commands(TypeCollection& c) {
    constexpr Run here = Run::Here;
    constexpr Run pool = Run::Pool;
    Catalogue k(c);
    // clang-format off
    k.command("app_info", here,
              "Heartbeat: the engine's identity plus the application's, the window shell's and the "
              "operating system's versions.")
        .or_error<AppInfo>();
    // Takes no job id because it acts on the calling window, which may not have a job yet.
    k.command("job_open", pool,
              "Opens the given paths, as one list, as the calling window's job, replacing the job the "
              "window had.")
        .arg<Texts>("paths").or_error<JobInfo>();
    k.command("job_set_options", here,
              "Asks for a re-render with new options; answers the new revision, and the job's info when "
              "files now wait for the large-file question.")
        .arg<JobId>("job").arg<ConvertOptions>("options").or_error<OptionsSet>();
    k.command("job_info", here, "").arg<JobId>("job").or_error<JobInfo>();
    k.command("job_answer_large", here,
              "Answers the large-file question: render the held files (`true`) or skip them (`false`).")
        .arg<JobId>("job").arg<bool>("render").or_error<JobInfo>();
    k.command("job_close", here, "").arg<JobId>("job").or_error<void>();
    k.command("job_add_files", pool,
              "Adds files to the job's list (Add Files…); it reads them, so it runs off the window's "
              "thread.")
        .arg<JobId>("job").arg<Texts>("paths").or_error<JobInfo>();
    k.command("job_remove_file", here, "").arg<JobId>("job").arg<FileId>("file").or_error<JobInfo>();
    k.command("job_select_file", here, "").arg<JobId>("job").arg<FileId>("file").or_error<JobInfo>();
    k.command("job_set_mode", here, "").arg<JobId>("job").arg<JobMode>("mode").or_error<JobInfo>();
    k.command("job_reorder", here, "")
        .arg<JobId>("job").arg<std::vector<FileId>>("order").or_error<JobInfo>();
    k.command("job_sort_by_name", here, "").arg<JobId>("job").or_error<JobInfo>();
    k.command("job_set_file_output_name", here,
              "Renames one file's PDF (Separate mode); an empty name goes back to the default.")
        .arg<JobId>("job").arg<FileId>("file").arg<Text>("name").or_error<JobInfo>();
    k.command("job_use_source_folders", here, "Each PDF next to its source file again (Separate mode).")
        .arg<JobId>("job").or_error<JobInfo>();
    k.command("job_set_scan", pool,
              "Scans the job's folders again with new options, with progress to the calling window and "
              "its Cancel.")
        .arg<JobId>("job").arg<ScanOptions>("scan").or_error<JobInfo>();
    k.command("job_set_mirror", here, "Separate mode: each PDF in the mirrored `<folder> (PDF)` tree, or not.")
        .arg<JobId>("job").arg<bool>("mirror").or_error<JobInfo>();
    // A save can take several calls. When the answer is a question, a one-PDF save goes on through
    // `job_save_with`, and a batch through `job_save_answer` or, for a folder that can't be used,
    // `job_save_choose_folder`.
    k.command("job_save", pool,
              "Saves where the Output section says: one PDF, or every file of a Separate job. Asks rather "
              "than replacing anything.")
        .arg<JobId>("job").or_error<SaveResult>();
    k.command("job_save_with", pool, "Continues a one-PDF save with the answer to its question.")
        .arg<JobId>("job").arg<SaveDecision>("decision").or_error<SaveResult>();
    k.command("job_save_answer", pool, "Continues a batch with the answer to its question.")
        .arg<JobId>("job").arg<BatchAnswer>("answer").or_error<SaveResult>();
    // The optional result tells the two cases apart: a value is the summary of a batch that was
    // waiting, while `null` means the summary will arrive through the other call, so the page must
    // keep waiting for that one.
    k.command("job_save_cancel", pool,
              "Stops a batch after the file being saved. A batch waiting for an answer stops now and its "
              "summary comes back here; otherwise the answer is `null`, and the call that is saving "
              "returns the summary.")
        .arg<JobId>("job").or_error<std::optional<SaveResult>>();
    k.command("job_save_choose_folder", pool,
              "A batch's folder can't be used: picks another, the dialog starting at Documents, for this "
              "file or for every remaining one. `null` if the dialog was cancelled (the question stays).")
        .arg<JobId>("job").arg<bool>("apply_to_all").or_error<std::optional<SaveResult>>();
    k.command("job_set_output_name", pool,
              "Takes the name field's text; answers what the Output section now shows.")
        .arg<JobId>("job").arg<Text>("name").or_error<OutputView>();
    k.command("job_choose_folder", pool, "Lets the user pick the folder. `null` if cancelled.")
        .arg<JobId>("job").arg<FolderStart>("start").or_error<std::optional<OutputView>>();
    k.command("job_open_pdf", pool, "Opens the saved PDF in the default application.")
        .arg<JobId>("job").or_error<void>();
    k.command("job_reveal_pdf", pool, "Shows the saved PDF in Finder or Explorer.")
        .arg<JobId>("job").or_error<void>();
    // Cancelling is a normal answer, not an error. Here it is an empty list, whereas the folder
    // dialogs answer `null`.
    k.command("dialog_open_files", pool,
              "Lets the user pick files to convert, in a dialog over the calling window. An empty list if "
              "cancelled.")
        .or_error<Texts>();
    k.command("intake_current", here,
              "The calling window's job and its last arrival's outcome. The window asks once it is "
              "listening, so files that opened before it was ready, or a reload, aren't missed.")
        .or_error<IntakeView>();
    // Kept off the pool on purpose of order: the reads it stops run there, and with the four
    // threads set in main.cpp, four long reads would leave a pooled cancel waiting behind them.
    k.command("intake_cancel_scan", here,
              "Cancel while the calling window opens, adds or rescans folders: the read stops at its next "
              "file and changes nothing.")
        .always<void>();
    // Bad values are the successful answer, listed one by one; the error side is not how a wrong
    // option is reported.
    k.command("options_check", here,
              "Problems with typed-in values, each tied to its field; empty when the options can be sent. "
              "Lengths in messages are shown in `unit`.")
        .arg<ConvertOptions>("options").arg<Unit>("unit").or_error<std::vector<OptionIssue>>();
    k.command("settings_get", here, "").or_error<SettingsView>();
    k.command("settings_set", pool, "Validates and saves the settings; answers what was saved.")
        .arg<Settings>("settings").or_error<Settings>();
    k.command("settings_save_defaults", pool,
              "Serves \"Make these my defaults\": the options become the saved defaults.")
        .arg<ConvertOptions>("options").or_error<Settings>();
    k.command("settings_dismiss_notice", here, "Reports that the settings notice (`Recovered`) was shown.")
        .or_error<void>();
    k.command("language_get", here,
              "The choice, and the language in use: each window asks before it first draws, so nothing "
              "shows in the wrong language.")
        .or_error<LanguageView>();
    k.command("language_set", pool, "Saves the choice and applies it to every window at once.")
        .arg<UiLanguage>("setting").or_error<LanguageView>();
    // Makes the window's job, so it takes no job id; `job_paste` is the one for a window that
    // already has a paste job.
    k.command("clipboard_paste", pool,
              "Home's Paste (or Ctrl/Cmd+V): the clipboard's text as the calling window's job.")
        .or_error<JobInfo>();
    k.command("job_paste", pool,
              "Paste in a paste job. Edited text is replaced only when `replaceEdits` is true; otherwise "
              "the answer is to ask first.")
        .arg<JobId>("job").arg<bool>("replace_edits").or_error<PasteResult>();
    k.command("job_paste_image", pool,
              "Use the image instead: the clipboard's image replaces the pasted text it came with. Edited "
              "text is replaced only when `replaceEdits` is true; otherwise the answer is to ask first.")
        .arg<JobId>("job").arg<bool>("replace_edits").or_error<PasteResult>();
    k.command("job_update_text", pool, "The editor's text, rendered as a new revision.")
        .arg<JobId>("job").arg<Text>("text").or_error<TextUpdate>();
    k.command("job_paste_text", here, "The pasted text, for the editor.")
        .arg<JobId>("job").or_error<Text>();
    k.command("job_copy_summary", pool,
              "Copy Summary: the last batch's summary as plain text, on the clipboard.")
        .arg<JobId>("job").or_error<void>();
    // A page that hasn't asked yet passes false and may be told to ask; it calls again with true
    // once the person agrees. The window entry's `close_allowed` is then what lets the close
    // request past the close guard.
    k.command("window_close", here,
              "Closes the calling window, or says to ask \"Discard your edits?\" first. `discard` is the "
              "person's answer to that question.")
        .arg<bool>("discard").or_error<close_guard::CloseOutcome>();
    // Asking uses the splash up: after Home has been told true, a reload of Home gets false.
    // Another window's call gets false and leaves it for Home.
    k.command("take_splash", here,
              "Whether the calling window should show the launch splash: true at most once per launch, "
              "and only for Home on a launch without files.")
        .always<bool>();
    k.command("right_click_status", here,
              "Whether to ask, whether the item is on, and the file types it covers.")
        .or_error<right_click::RightClickView>();
    k.command("right_click_set", pool,
              "Add / switch on (`true`), or Not Now / switch off (`false`). Takes effect at once.")
        .arg<bool>("enabled").or_error<right_click::RightClickView>();
    k.command("right_click_open_settings", here,
              "Open Services Settings (macOS): System Settings, where the person can hide or move the "
              "item.")
        .or_error<void>();
    k.command("about_open_website", here, "Opens the maker's web site in the default browser.")
        .or_error<void>();
    k.command("about_licences", here,
              "The licence notices, as one Markdown text fixed when the application was built.")
        .always<Text>();
    // The record is read from disk once and then kept in the shared state, so a second Home window
    // or a reload gets the same answer although the marker is gone.
    k.command("crash_last", here,
              "Whether Home shows \"closed unexpectedly last time\": the last run crashed, and the banner "
              "hasn't been dismissed. The first call reads (and removes) the last run's marker.")
        .always<bool>();
    k.command("crash_dismiss", here, "Hides the banner for the rest of this run.").always<void>();
    k.command("diagnostics_copy", here,
              "Copy Diagnostics: the allow-listed block, as plain text on the clipboard.")
        .or_error<void>();
    k.command("diagnostics_open_logs", here, "Open Logs Folder.").or_error<void>();
    // clang-format on
    return k.take();
}

}  // namespace dorvex_desktop_lib::commands
