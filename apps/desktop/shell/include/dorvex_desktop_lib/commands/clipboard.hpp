#pragma once
// The paste commands' bodies, on the blocking pool: Home's Paste, Paste and
// "Use the image instead" in a paste job, the editor's text, and Copy
// Summary; and the window shell's clipboard as the engine reads and sets it.
#include <string>
#include <string_view>

#include "dorvex_desktop_lib/save_actions.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/info.hpp"
#include "dorvex_engine/paste.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::commands {
struct Context;
}  // namespace dorvex_desktop_lib::commands

namespace dorvex_desktop_lib::commands::clipboard {

using dorvex_engine::ids::JobId;
using save_actions::AppResult;

// The shell's clipboard as the engine's source and sink. Its calls wait for
// the system: keep them off the main thread.
class ShellClipboard final : public dorvex_engine::paste::ClipboardSource,
                             public dorvex_engine::paste::ClipboardSink {
public:
    explicit ShellClipboard(platform_shell::Shell& shell) : shell_(shell) {}
    dorvex_engine::paste::ClipboardRead<std::string> text() override;
    bool has_image() override;
    dorvex_engine::paste::ClipboardRead<dorvex_engine::paste::ClipboardImage> image() override;
    morla_utils::Result<void, std::string> set_text(std::string_view text) override;

private:
    platform_shell::Shell& shell_;
};

// The clipboard's content as a new paste job in the calling window, which
// is busy meanwhile; an error is kept in the window's entry too.
AppResult<dorvex_engine::info::JobInfo> clipboard_paste(const Context& app, std::string_view window);
// The clipboard's content in place of the paste job's. Edited text is
// replaced only with `replace_edits`, and only if nothing changed it while
// the clipboard was read: otherwise ConfirmReplace, the clipboard unread or
// its content dropped.
AppResult<dorvex_engine::paste::PasteResult> job_paste(const Context& app, JobId job, bool replace_edits);
// The same with the clipboard's image only; the job records no image-too.
AppResult<dorvex_engine::paste::PasteResult> job_paste_image(const Context& app, JobId job,
                                                             bool replace_edits);
// The editor's text as the paste job's; a changed text renders again.
AppResult<dorvex_engine::paste::TextUpdate> job_update_text(const Context& app, JobId job, std::string text);
// The job's last batch summary as plain text on the clipboard.
AppResult<void> job_copy_summary(const Context& app, JobId job);

}  // namespace dorvex_desktop_lib::commands::clipboard
