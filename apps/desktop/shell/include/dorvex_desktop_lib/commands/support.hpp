#pragma once
// The bodies of the commands that serve the application as a whole: its
// identity, the web site, the diagnostics for support, the logs folder and
// the right-click settings page (which this system doesn't have).
#include <filesystem>
#include <string>
#include <string_view>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/info.hpp"
#include "morla_utils/result.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::commands::support {

// A failure of the desktop's own of kind "io": `detail` fills the message's
// {detail} and is the error's detail.
error::AppError io_failure(std::string code, std::string detail);

// The product's web site, opened by About.
inline constexpr std::string_view WEBSITE = "https://dorvex.app";

// The engine's identity with the application's, the shell's and the
// system's versions; the system's is "Unknown" when it can't be told.
info::AppInfo app_info();

// The web site in the default browser; `about.website` when it can't be.
morla_utils::Result<void, error::AppError> about_open_website(platform_shell::Shell& shell);

// The allow-listed diagnostics block, in the interface language, on the
// clipboard; reads the previous run's crash record if nothing has yet.
// `diagnostics.copy_failed` when the clipboard refuses it.
morla_utils::Result<void, error::AppError> diagnostics_copy(const Context& app);

// The folder the log files go to: "logs" in the application's data folder.
platform_shell::ShellResult<std::filesystem::path> log_folder(const platform_shell::Shell& shell);
// The log folder, made when missing, in the file manager;
// `diagnostics.open_logs` naming what failed.
morla_utils::Result<void, error::AppError> diagnostics_open_logs(platform_shell::Shell& shell);

// Always `core.internal`: there is no system settings page for the
// right-click item here.
error::AppError right_click_open_settings();

}  // namespace dorvex_desktop_lib::commands::support
