#pragma once
// The application's windows: Home (`home`) and job windows ("job-" and a
// number), each the same page; titles, focus and placement.
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_engine/ids.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::windows {

inline constexpr std::string_view HOME = "home";

// The description of a new window: the page, the Home title in the current
// language, 1100 × 760 with a minimum of 900 × 600.
platform_shell::WindowDescription build_window(std::string label);

// The title "{name} — Dorvex" with a name, the Home title without; a window
// that isn't open is passed over.
void retitle(platform_shell::Shell& shell, std::string_view label, std::optional<std::string_view> name);

// Restores, shows and focuses; only a failed focus is logged.
void bring_to_front(platform_shell::Shell& shell, std::string_view label);

// Where a window of `size` goes beside a reference window at `reference` on
// `monitor`: 32 × scale down and right, or the monitor's top-left corner when
// it wouldn't fit there.
platform_shell::PhysicalPosition placement(platform_shell::PhysicalPosition reference,
                                           const platform_shell::Monitor& monitor,
                                           platform_shell::PhysicalSize size);
// Moves `label` beside `reference`; any step that fails leaves it where the
// shell put it.
void place_beside(platform_shell::Shell& shell, std::string_view reference, std::string_view label);

// Home with an idle entry, built and brought to the front (main thread).
platform_shell::ShellResult<void> open_home(const commands::Context& app);
// The focused window, else the first open one, to the front; Home when
// none is open (main thread).
void show_a_window(const commands::Context& app);
// The window's job, if it shows one.
std::optional<dorvex_engine::ids::JobId> window_job(const commands::Context& app, std::string_view label);
// The window that has the focus now, else the one that had it last.
std::optional<std::string> focused_label(const commands::Context& app);

}  // namespace dorvex_desktop_lib::windows
