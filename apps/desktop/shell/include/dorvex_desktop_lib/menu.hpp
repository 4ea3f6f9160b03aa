#pragma once
// The application menu: File (Settings, a separator, Close) and Help
// (About), in one interface language, shown on every window.
#include <string_view>

#include "dorvex_core/i18n.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::menu {

inline constexpr std::string_view OPEN_SETTINGS = "open-settings";
inline constexpr std::string_view OPEN_ABOUT = "open-about";

// The whole menu with its texts in `lang`.
platform_shell::Menu make(dorvex_core::i18n::Lang lang);

// Makes the menu in `lang` and installs it; on an error the previous menu
// stays installed.
platform_shell::ShellResult<void> build(platform_shell::Shell& shell, dorvex_core::i18n::Lang lang);

// A chosen item (main thread): Settings and About ask the page of the window
// the person works in to open that screen; with no such window one is
// brought to the front instead. Other ids (the ready-made Close acts by
// itself) are passed over.
void on_menu_event(const commands::Context& app, const platform_shell::MenuEvent& event);

}  // namespace dorvex_desktop_lib::menu
