/*
 * Connects the clipboard commands to the paste functions of the engine. ShellClipboard presents
 * the shell's clipboard calls in the form the paste code reads, with shell errors cut down to
 * their message. clipboard_paste opens a new job from the clipboard and gives it to the window,
 * while the two job_paste commands share replace, which checks first, reads second and writes
 * last. Engine errors leave here as AppError.
 */
#include "dorvex_desktop_lib/commands/clipboard.hpp"

#include <optional>
#include <utility>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/commands/language.hpp"
#include "dorvex_desktop_lib/commands/save.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_engine/engine.hpp"
#include "platform_os/folders.hpp"

namespace dorvex_desktop_lib::commands::clipboard {

namespace paste = dorvex_engine::paste;
using error::AppError;
using morla_utils::err;

// Moves the value through as it was read. When the shell call fails, only its message text
// survives the conversion.
paste::ClipboardRead<std::string> ShellClipboard::text() {
    auto read = shell_.read_clipboard_text();
    if (!read) return err(std::move(read).error().message);
    return std::move(read).value();
}

// Fetches the whole image to answer yes or no. A failed read also gives false, so a caller that
// needs the error has to call image().
bool ShellClipboard::has_image() {
    auto read = shell_.read_clipboard_image();
    return read && read->has_value();
}

paste::ClipboardRead<paste::ClipboardImage> ShellClipboard::image() {
    auto read = shell_.read_clipboard_image();
    if (!read) return err(std::move(read).error().message);
    // No image is a successful read with an empty optional, kept apart from the error above.
    if (!*read) return std::optional<paste::ClipboardImage>();
    // `held` refers into `read`, and the pixels are moved out of it rather than copied, so `read`
    // must not be used for the image afterwards.
    platform_shell::ClipboardImage& held = **read;
    return std::optional<paste::ClipboardImage>(
        paste::ClipboardImage{held.width, held.height, std::move(held.rgba)});
}

morla_utils::Result<void, std::string> ShellClipboard::set_text(std::string_view text) {
    if (auto written = shell_.write_clipboard_text(std::string(text)); !written)
        return err(std::move(written).error().message);
    return {};
}

namespace {

template <class T>
AppResult<T> answer(morla_utils::Result<T, dorvex_engine::EngineError> result) {
    if (!result) return err(AppError::from_engine(result.error()));
    return std::move(result).value();
}

// The new job from the clipboard: the saved defaults for this system's
// locale, in the remembered paste folder while it exists, else Documents,
// else the profile folder.
intake::JobOutcome paste_job(const Context& app) {
    auto payload = paste::read_clipboard(*app.state.clipboard);
    if (!payload) return err(AppError::from_engine(payload.error()));
    const dorvex_engine::settings::Settings settings = app.state.settings->snapshot();
    const std::optional<std::string> locale = language::system_locale();
    // The view passed in points into `locale`, so that string has to stay alive as a named local
    // until the defaults are worked out.
    const auto defaults =
        settings.job_defaults(locale ? std::optional<std::string_view>(*locale) : std::nullopt);
    std::filesystem::path fallback;
    if (auto documents = save::documents_folder())
        fallback = std::move(*documents);
    else if (auto profile = platform_os::profile_folder(platform_os::process_environment()))
        fallback = std::move(*profile);
    return answer(app.state.engine.open_paste(std::move(payload).value(), defaults,
                                              settings.paste_folder(fallback).string()));
}

// Paste in a paste job: the check, the clipboard read without the engine's
// lock, then the replacement at the revision the check saw.
AppResult<paste::PasteResult> replace(const Context& app, JobId job, bool replace_edits, bool image_only) {
    const dorvex_engine::Engine& engine = app.state.engine;
    auto checked = paste::check_paste(engine, job, replace_edits);
    if (!checked) return err(AppError::from_engine(checked.error()));
    // An empty result of the check becomes the ConfirmReplace answer, before the clipboard is read
    // or replace_paste is reached.
    if (!*checked) return paste::PasteResult{paste::PasteResult::ConfirmReplace{}};
    auto payload = image_only ? paste::read_clipboard_image(*app.state.clipboard)
                              : paste::read_clipboard(*app.state.clipboard);
    if (!payload) return err(AppError::from_engine(payload.error()));
    const auto* text = std::get_if<paste::PastedText>(&*payload);
    // `text` points into `payload`, so the flag has to be copied out before the payload is moved
    // into paste_source. When the payload isn't text, `text` is null and the flag is false.
    const bool image_too = text && text->image_too;
    auto content = paste::paste_source(std::move(payload).value());
    if (!content) return err(AppError::from_engine(content.error()));
    return answer(paste::replace_paste(engine, job, **checked, std::move(content).value(), image_too));
}

}  // namespace

AppResult<dorvex_engine::info::JobInfo> clipboard_paste(const Context& app, std::string_view window) {
    // Lowered on every way out, a throw included: an idle Home must still
    // be able to close.
    const state::BusyScope busy(app.state, std::string(window));
    return intake::set_window_job(app, window, paste_job(app));
}

AppResult<paste::PasteResult> job_paste(const Context& app, JobId job, bool replace_edits) {
    return replace(app, job, replace_edits, false);
}

AppResult<paste::PasteResult> job_paste_image(const Context& app, JobId job, bool replace_edits) {
    return replace(app, job, replace_edits, true);
}

AppResult<paste::TextUpdate> job_update_text(const Context& app, JobId job, std::string text) {
    // A handle of its own: the engine outlives the body.
    const dorvex_engine::Engine engine = app.state.engine;
    return answer(engine.update_text(job, std::move(text)));
}

// The text is made before the clipboard is touched, so a job whose summary can't be made leaves
// the clipboard as it was.
AppResult<void> job_copy_summary(const Context& app, JobId job) {
    auto text = app.state.engine.summary_text(job);
    if (!text) return err(AppError::from_engine(text.error()));
    ShellClipboard clipboard(app.shell);
    if (auto copied = paste::copy_text(clipboard, *text); !copied)
        return err(AppError::from_engine(copied.error()));
    return {};
}

}  // namespace dorvex_desktop_lib::commands::clipboard
