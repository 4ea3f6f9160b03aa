/*
 * Builds the application menu in a given language and answers the two items that carry an id of
 * their own. make only creates data, and build hands it to the shell, so a change of language
 * needs build again with the new one. on_menu_event picks a window and sends its page an event to
 * open Settings or About.
 */
#include "dorvex_desktop_lib/menu.hpp"

#include <utility>

#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/windows.hpp"

namespace dorvex_desktop_lib::menu {

namespace shell = platform_shell;
using dorvex_core::i18n::Lang;
using dorvex_core::i18n::t;

namespace {

shell::MenuItem submenu(std::string text, std::vector<shell::MenuItem> children) {
    shell::MenuItem m;
    m.kind = shell::MenuItemKind::Submenu;
    m.text = std::move(text);
    m.children = std::move(children);
    return m;
}

shell::MenuItem item(std::string_view id, std::string text, std::optional<std::string> accelerator) {
    shell::MenuItem m;
    m.id = std::string(id);
    m.text = std::move(text);
    m.accelerator = std::move(accelerator);
    return m;
}

// For items with a kind of their own and no id here, so on_menu_event has no case for them; a
// separator leaves the text empty.
shell::MenuItem ready_made(shell::MenuItemKind kind, std::string text = {}) {
    shell::MenuItem m;
    m.kind = kind;
    m.text = std::move(text);
    return m;
}

}  // namespace

shell::Menu make(Lang lang) {
    std::vector<shell::MenuItem> file;
    file.push_back(item(OPEN_SETTINGS, t(lang, "menu.settings"), "CmdOrCtrl+,"));
    file.push_back(ready_made(shell::MenuItemKind::Separator));
    file.push_back(ready_made(shell::MenuItemKind::CloseWindow, t(lang, "menu.close")));
    std::vector<shell::MenuItem> help;
    help.push_back(item(OPEN_ABOUT, t(lang, "menu.about", {{"name", "Dorvex"}}), std::nullopt));
    shell::Menu menu;
    menu.items.push_back(submenu(t(lang, "menu.file"), std::move(file)));
    menu.items.push_back(submenu(t(lang, "menu.help"), std::move(help)));
    return menu;
}

shell::ShellResult<void> build(shell::Shell& sh, Lang lang) { return sh.set_menu(make(lang)); }

void on_menu_event(const commands::Context& app, const shell::MenuEvent& event) {
    const bool settings = event.id == OPEN_SETTINGS;
    // Other ids are ignored, so from here on an event that is not for Settings is for About.
    if (!settings && event.id != OPEN_ABOUT) return;
    // The window the item was chosen in (an accelerator's window), else the
    // one with the focus or the one that had it last.
    std::optional<std::string> target;
    // The named window may have closed since the choice, so it is used only while the shell still
    // has it.
    if (event.window && app.shell.has_window(*event.window))
        target = event.window;
    else
        target = windows::focused_label(app);
    // Without a window there is no page to send the event to, so one is shown instead.
    if (!target) return windows::show_a_window(app);
    if (settings)
        (void)events::send_to_window(app.shell, *target, events::AppOpenSettings{});
    else
        (void)events::send_to_window(app.shell, *target, events::AppOpenAbout{});
}

}  // namespace dorvex_desktop_lib::menu
