/*
 * Serves the About and support commands: the application's facts, the website, the diagnostics
 * text and the log folder. A failure in the shell or the file system becomes an AppError of kind
 * "io", with a code that tells which command failed and the technical text as its detail. The
 * diagnostics text is put together under the lock of the crash record and goes to the clipboard
 * after that lock is released.
 */
#include "dorvex_desktop_lib/commands/support.hpp"

#include <array>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "dorvex_core/engine_info.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/diagnostics.hpp"
#include "platform_os/environment.hpp"
#include "platform_os/folders.hpp"
#include "platform_os/languages.hpp"
#include "platform_os/system.hpp"
#include "platform_os/system_facts.hpp"

namespace dorvex_desktop_lib::commands::support {

namespace fs = std::filesystem;
using error::AppError;

namespace {

// "none" where the item isn't offered, else its state and, when named, the
// mechanism: "on (Registry)".
std::string right_click_word(const right_click::RightClickView& view) {
    // The order of the tests counts. An unsupported item gives "none" whatever the other fields
    // say, and a consent still to be asked wins over enabled. A supported item that is off and
    // uses the registry gives "off (Registry)".
    if (!view.supported) return "none";
    std::string word = view.ask_consent ? "ask" : view.enabled ? "on" : "off";
    if (view.mechanism == right_click::Mechanism::Registry) word += " (Registry)";
    if (view.mechanism == right_click::Mechanism::Services) word += " (Services)";
    return word;
}

}  // namespace

AppError io_failure(std::string code, std::string detail) {
    return AppError::with_detail("io", std::move(code), std::move(detail));
}

info::AppInfo app_info() {
    info::AppInfo out;
    out.engine = dorvex_core::engine_info();
    // The application and its window shell are built as one, at one version.
    out.app_version = out.engine.version;
    out.shell_version = out.engine.version;
    out.os_name = std::string(info::os_name());
    out.os_version = platform_os::os_version();
    // An empty version means that the platform gave none; the field is never left blank.
    if (out.os_version.empty()) out.os_version = "Unknown";
    out.can_keep_running = false;
    return out;
}

morla_utils::Result<void, AppError> about_open_website(platform_shell::Shell& shell) {
    if (auto opened = shell.open_url(WEBSITE); !opened)
        return morla_utils::err(io_failure("about.website", std::move(opened).error().message));
    return morla_utils::ok;
}

morla_utils::Result<void, AppError> diagnostics_copy(const Context& app) {
    state::AppState& st = app.state;
    const platform_os::Environment env = platform_os::process_environment();
    std::string text;
    {
        // Held while the facts are gathered, so the record is read once.
        const std::lock_guard guard(st.last_crash_lock);
        std::optional<fs::path> data;
        // A missing data folder doesn't fail the command: data stays empty, and the text is still
        // made.
        if (auto dir = app.shell.app_data_dir()) data = std::move(dir).value();
        // Works on last_crash_data, whose record goes into the text further down, so the guard has
        // to cover both steps.
        state::AppState::last_crash(st.last_crash_data, data);

        dorvex_engine::SystemFacts system = platform_os::system_facts(env);
        system.right_click = right_click_word(right_click::view(st));
        system.webview = app.shell.web_view_version();
        text = dorvex_engine::diagnostics_text(dorvex_engine::diagnostics_facts(system),
                                               st.last_crash_data.record, platform_os::profile_folder(env),
                                               language::current());
    }
    // The text is complete by now and needs nothing from the state, so the clipboard is written
    // without the lock.
    if (auto copied = app.shell.write_clipboard_text(std::move(text)); !copied)
        return morla_utils::err(io_failure("diagnostics.copy_failed", std::move(copied).error().message));
    return morla_utils::ok;
}

// Works out the path without creating the folder; diagnostics_open_logs does that before it opens
// it.
platform_shell::ShellResult<fs::path> log_folder(const platform_shell::Shell& shell) {
    auto data = shell.app_data_dir();
    if (!data) return morla_utils::err(std::move(data).error());
    return *data / "logs";
}

morla_utils::Result<void, AppError> diagnostics_open_logs(platform_shell::Shell& shell) {
    auto folder = log_folder(shell);
    if (!folder)
        return morla_utils::err(io_failure("diagnostics.open_logs", std::move(folder).error().message));
    std::error_code ec;
    // A folder that already exists is no error here, so the command works both before and after
    // the first log is written.
    fs::create_directories(*folder, ec);
    if (ec)
        return morla_utils::err(io_failure("diagnostics.open_logs", folder->string() + ": " + ec.message()));
    if (auto opened = shell.open_path(*folder); !opened)
        return morla_utils::err(io_failure("diagnostics.open_logs", std::move(opened).error().message));
    return morla_utils::ok;
}

// Opens nothing and just builds the error to return. The message comes from the key
// "error.core.internal", and the last argument is the detail for diagnosis.
AppError right_click_open_settings() {
    return AppError::make("internal", "core.internal", {}, "internal error: no Services settings on this OS");
}

}  // namespace dorvex_desktop_lib::commands::support
