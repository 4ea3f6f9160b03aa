#pragma once
// The application's windows: Home (`home`) and job windows ("job-" and a
// number), each the same page; titles, focus and placement.
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace dorvex_desktop_lib::windows
