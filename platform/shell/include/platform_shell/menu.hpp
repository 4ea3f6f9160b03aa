#pragma once
// The application menu: a model that each implementation shows as a menu bar
// on every window, and the accelerator texts it understands.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_shell/error.hpp"

namespace platform_shell {

enum class MenuItemKind {
    Item,         // chosen by id: raises a menu event
    Submenu,      // `children`
    Separator,    // ready-made
    CloseWindow,  // ready-made: asks the window showing the menu to close
};

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Item;
    std::string id;  // Item: required, unique in the menu
    std::string text;
    std::optional<std::string> accelerator;  // Item: "CmdOrCtrl+,"
    bool enabled = true;
    std::vector<MenuItem> children;  // Submenu
};

// The top level holds submenus only (a menu bar).
struct Menu {
    std::vector<MenuItem> items;
};

struct MenuEvent {
    std::string id;
    std::optional<std::string> window;  // the window that had the focus
};

// "CmdOrCtrl+Shift+S": modifiers joined by "+", then one key. The command
// modifier is Ctrl here. Letters compare without case.
struct Accelerator {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key;  // one printable ASCII character (letters lower case), or a named key
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

ShellResult<Accelerator> parse_accelerator(std::string_view text);

// Kinds, ids, accelerators, nesting (at most 8 deep) and size (at most
// 10,000 entries) checked before a menu is installed.
ShellResult<void> check_menu(const Menu& menu);

// The enabled Item with this id, or the one with this accelerator; null when
// there is none.
const MenuItem* find_menu_item(const Menu& menu, std::string_view id);
const MenuItem* find_menu_accelerator(const Menu& menu, const Accelerator& accelerator);
bool menu_has_close_item(const Menu& menu);

}  // namespace platform_shell
