// The menu model's checks and the accelerator texts.
#include "platform_shell/menu.hpp"

#include <array>
#include <set>
#include <string>

namespace platform_shell {

namespace {

// The limit counts levels with the bar's own submenus at depth 1. A submenu at depth 7 may still
// hold items at depth 8, but a submenu at depth 8 is refused.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxEntries = 10000;

// Folds ASCII letters only and ignores the locale, so bytes of UTF-8 text pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// These spellings are what canonical_key returns, whatever case the text used: "pageup" becomes
// "PageUp".
constexpr std::array<std::string_view, 15> kNamedKeys = {"Enter",    "Escape", "Tab",  "Space", "Backspace",
                                                         "Delete",   "Insert", "Home", "End",   "PageUp",
                                                         "PageDown", "Up",     "Down", "Left",  "Right"};

// The canonical spelling of a key, or empty when it is none.
std::string canonical_key(std::string_view key) {
    if (key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        // Printable ASCII other than the space, which has to be written "Space". Letters are
        // lowered, so "Ctrl+S" and "Ctrl+s" give the same key and a capital does not imply Shift.
        if (c > 0x20 && c < 0x7F) return std::string(1, lower(key[0]));
        return {};
    }
    // Aliases fold into one spelling before the table is searched, so that "Esc" and "Escape"
    // compare equal once parsed.
    if (equal_nocase(key, "Esc")) return "Escape";
    if (equal_nocase(key, "Return")) return "Enter";
    if (equal_nocase(key, "Plus")) return "+";
    if (equal_nocase(key, "Minus")) return "-";
    for (auto named : kNamedKeys)
        if (equal_nocase(key, named)) return std::string(named);
    if ((key[0] == 'F' || key[0] == 'f') && key.size() <= 3) {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return {};
            n = n * 10 + (c - '0');
        }
        // "f12" counts up 1, then 12, and returns "F12". A leading zero is refused, so "F05" names
        // no key, and neither does "F25". A lone "F" was already taken as a letter above, so
        // key[1] exists here.
        if (n >= 1 && n <= 24 && key[1] != '0') return "F" + std::to_string(n);
    }
    return {};
}

// Quotes at most the first 64 bytes of the text, so an overlong accelerator does not swell the
// message.
morla_utils::Err<ShellError> bad_accelerator(std::string_view text, const char* why) {
    return shell_error(ShellErrorKind::InvalidArgument,
                       "the accelerator \"" + std::string(text.substr(0, 64)) + "\" " + why);
}

// One checker walks the whole menu, because both the id set and the entry count run across all
// submenus, not per level.
struct MenuChecker {
    std::set<std::string, std::less<>> ids;
    std::size_t entries = 0;

    ShellResult<void> check(const MenuItem& item, int depth) {
        // Submenus and separators count too. The count rises before the test, so entry 10000
        // passes and the next one fails.
        if (++entries > kMaxEntries)
            return shell_error(ShellErrorKind::InvalidArgument, "a menu holds at most 10000 entries");
        switch (item.kind) {
            case MenuItemKind::Item:
                if (item.id.empty())
                    return shell_error(ShellErrorKind::InvalidArgument, "a menu item needs an id");
                // Ids are compared by exact case, and disabled items take part as well.
                if (!ids.insert(item.id).second)
                    return shell_error(ShellErrorKind::InvalidArgument,
                                       "the menu item id \"" + item.id + "\" is used twice");
                // Only the verdict matters here. The parsed value is dropped, and
                // find_menu_accelerator parses the text again when it looks for a match.
                if (item.accelerator) MORLA_TRY(parse_accelerator(*item.accelerator));
                if (!item.children.empty())
                    return shell_error(ShellErrorKind::InvalidArgument,
                                       "the menu item \"" + item.id + "\" is no submenu");
                break;
            case MenuItemKind::Submenu:
                if (depth >= kMaxDepth)
                    return shell_error(ShellErrorKind::InvalidArgument, "menus nest at most 8 deep");
                // The first error in a child ends the whole walk, so the caller hears of one
                // problem at a time.
                for (const auto& child : item.children) MORLA_TRY(check(child, depth + 1));
                break;
            case MenuItemKind::Separator:
            case MenuItemKind::CloseWindow:
                if (!item.children.empty() || item.accelerator)
                    return shell_error(ShellErrorKind::InvalidArgument,
                                       "a ready-made menu entry has no children and no accelerator");
                break;
        }
        return morla_utils::ok;
    }
};

// Searches depth first in menu order and returns the first match. A submenu is entered but not
// itself offered to the predicate. The result points into the caller's vectors, so it lasts only
// while the menu is alive and unchanged.
template <class Pred>
const MenuItem* find_in(const std::vector<MenuItem>& items, const Pred& pred) {
    for (const auto& item : items) {
        // This test stands before the descent, so a disabled submenu hides everything below it,
        // even enabled items.
        if (!item.enabled) continue;
        if (item.kind == MenuItemKind::Submenu) {
            if (auto* found = find_in(item.children, pred)) return found;
        } else if (pred(item)) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

// Splits the key off the end, makes it canonical, then reads the modifiers from left to right.
// "Ctrl+Shift+S" gives the key "s" with ctrl and shift set.
ShellResult<Accelerator> parse_accelerator(std::string_view text) {
    if (text.empty() || text.size() > 64) return bad_accelerator(text, "must have 1 to 64 bytes");
    // The key comes last; "Ctrl++" names the plus key.
    std::string_view key;
    std::string_view mods;
    // "Ctrl++" loses its last two bytes and leaves "Ctrl" as modifiers. Splitting at the last plus
    // instead would leave no key.
    if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
        key = "+";
        mods = text.substr(0, text.size() - 2);
    } else if (text == "+") {
        key = "+";
    } else {
        auto plus = text.rfind('+');
        if (plus == std::string_view::npos) {
            key = text;
        } else {
            key = text.substr(plus + 1);
            mods = text.substr(0, plus);
        }
    }
    Accelerator a;
    a.key = canonical_key(key);
    if (a.key.empty()) return bad_accelerator(text, "names no key");
    while (!mods.empty()) {
        auto plus = mods.find('+');
        auto mod = mods.substr(0, plus);
        // Without another plus the rest becomes empty, which ends the loop; substr above then took
        // the whole remaining text as the modifier.
        mods = plus == std::string_view::npos ? std::string_view{} : mods.substr(plus + 1);
        bool* flag = nullptr;
        if (equal_nocase(mod, "CmdOrCtrl") || equal_nocase(mod, "CommandOrControl") ||
            equal_nocase(mod, "Ctrl") || equal_nocase(mod, "Control"))
            flag = &a.ctrl;
        else if (equal_nocase(mod, "Shift"))
            flag = &a.shift;
        else if (equal_nocase(mod, "Alt") || equal_nocase(mod, "Option"))
            flag = &a.alt;
        else if (equal_nocase(mod, "Super") || equal_nocase(mod, "Meta"))
            flag = &a.super;
        if (!flag) return bad_accelerator(text, "has an unknown modifier");
        // Synonyms share one flag, so "Ctrl+Control+S" is a repeat although the words differ.
        if (*flag) return bad_accelerator(text, "repeats a modifier");
        *flag = true;
        // Catches a plus with nothing behind it: "Ctrl++S" has the key "S" and the modifiers
        // "Ctrl+", which are empty once "Ctrl" is taken.
        if (plus != std::string_view::npos && mods.empty()) return bad_accelerator(text, "names no key");
    }
    return a;
}

// Stops at the first fault. An empty menu passes.
ShellResult<void> check_menu(const Menu& menu) {
    MenuChecker checker;
    for (const auto& item : menu.items) {
        if (item.kind != MenuItemKind::Submenu)
            return shell_error(ShellErrorKind::InvalidArgument, "the menu bar holds submenus only");
        MORLA_TRY(checker.check(item, 1));
    }
    return morla_utils::ok;
}

// Returns null for an id that is missing, disabled, inside a disabled submenu, or on an entry of
// another kind.
const MenuItem* find_menu_item(const Menu& menu, std::string_view id) {
    return find_in(menu.items,
                   [&](const MenuItem& item) { return item.kind == MenuItemKind::Item && item.id == id; });
}

const MenuItem* find_menu_accelerator(const Menu& menu, const Accelerator& accelerator) {
    return find_in(menu.items, [&](const MenuItem& item) {
        if (item.kind != MenuItemKind::Item || !item.accelerator) return false;
        // Compares parsed values, not texts, so "control+s" in the menu matches a press of Ctrl
        // and s. A text that does not parse is simply no match.
        auto parsed = parse_accelerator(*item.accelerator);
        return parsed.is_ok() && *parsed == accelerator;
    });
}

// Because find_in skips disabled entries, a close entry that is disabled or sits in a disabled
// submenu does not count.
bool menu_has_close_item(const Menu& menu) {
    return find_in(menu.items, [](const MenuItem& item) { return item.kind == MenuItemKind::CloseWindow; }) !=
           nullptr;
}

}  // namespace platform_shell
