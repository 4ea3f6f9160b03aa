// The menu model and accelerator texts.
#include "platform_shell/menu.hpp"

#include <gtest/gtest.h>

#include "running.hpp"

namespace platform_shell {
namespace {

// Covers the menu model from text to lookup: parsing accelerators, checking a whole menu before it
// is installed, and finding an item in it. An accelerator text becomes four modifier flags and a
// key name in one fixed spelling, so different texts for the same keys compare equal. The lookups
// rely on this, as they take a parsed accelerator rather than a text. The small builders below put
// together the item trees that the menu tests check and search.
TEST(Accelerators, TextsAndWhatTheyName) {
    struct Case {
        const char* text;
        bool ctrl, shift, alt, super;
        const char* key;
    };
    // Modifier names ignore case, single letters come out in lower case, and Esc becomes Escape.
    // The plus sign is both separator and key: in "Ctrl++" the first one separates and the second
    // is the key.
    const Case cases[] = {
        {"CmdOrCtrl+,", true, false, false, false, ","},
        {"Ctrl+Shift+S", true, true, false, false, "s"},
        {"control+s", true, false, false, false, "s"},
        {"Alt+F4", false, false, true, false, "F4"},
        {"Super+Esc", false, false, false, true, "Escape"},
        {"Ctrl++", true, false, false, false, "+"},
        {"Ctrl+Plus", true, false, false, false, "+"},
        {"+", false, false, false, false, "+"},
        {"F24", false, false, false, false, "F24"},
        {"CommandOrControl+PageDown", true, false, false, false, "PageDown"},
    };
    for (const auto& c : cases) {
        auto a = parse_accelerator(c.text);
        ASSERT_TRUE(a.is_ok()) << c.text << ": " << a.error().message;
        EXPECT_EQ(*a, (Accelerator{c.ctrl, c.shift, c.alt, c.super, c.key})) << c.text;
    }
    // Refused are an empty text, a missing key, a repeated or unknown modifier, function keys
    // outside F1 to F24, a key of two letters, text after a plus key, a control character and a
    // letter outside ASCII.
    for (auto bad : {"", "Ctrl+", "Ctrl+Ctrl+S", "Hyper+S", "Ctrl+F25", "Ctrl+F0", "Ctrl+ab", "Ctrl++S",
                     "Ctrl+\x01", "Ctrl+\xC3\xA9"}) {
        auto a = parse_accelerator(bad);
        ASSERT_TRUE(a.is_err()) << bad;
        EXPECT_EQ(a.error().kind, ShellErrorKind::InvalidArgument);
    }
    EXPECT_TRUE(parse_accelerator(std::string(65, 'a')).is_err());
}

// Gives an enabled item without children. The braces fill the fields by position, so the order has
// to follow that of MenuItem.
MenuItem item(std::string id, std::optional<std::string> accelerator = std::nullopt) {
    return {MenuItemKind::Item, std::move(id), "Text", std::move(accelerator), true, {}};
}

// The id stays empty, which check_menu accepts for these kinds but refuses for a plain item.
MenuItem ready_made(MenuItemKind kind) { return {kind, "", "", std::nullopt, true, {}}; }

MenuItem submenu(std::vector<MenuItem> children) {
    return {MenuItemKind::Submenu, "", "Sub", std::nullopt, true, std::move(children)};
}

TEST(Menus, ChecksBeforeInstalling) {
    EXPECT_TRUE(check_menu({}).is_ok());
    EXPECT_TRUE(check_menu({{submenu({item("a", "Ctrl+,"), ready_made(MenuItemKind::Separator),
                                      ready_made(MenuItemKind::CloseWindow)}),
                             submenu({item("b")})}})
                    .is_ok());
    // The last two entries are a separator that carries an accelerator and a plain item that has a
    // child.
    const Menu refused[] = {
        {{item("top")}},                                 // the bar holds submenus only
        {{submenu({item("")})}},                         // an item needs an id
        {{submenu({item("a")}), submenu({item("a")})}},  // ids are unique
        {{submenu({item("a", "Ctrl+Nope")})}},           // accelerators parse
        {{submenu({MenuItem{MenuItemKind::Separator, "", "", "Ctrl+S", true, {}}})}},
        {{submenu({MenuItem{MenuItemKind::Item, "x", "", std::nullopt, true, {item("y")}}})}},
    };
    for (const auto& m : refused) EXPECT_TRUE(check_menu(m).is_err());

    // Nesting and size are bounded.
    MenuItem deep = item("leaf");
    // Puts the leaf below eight nested submenus, which is too deep.
    for (int i = 0; i < 8; ++i) deep = submenu({deep});
    EXPECT_TRUE(check_menu({{deep}}).is_err());
    std::vector<MenuItem> many;
    // With the submenu around them these make 10001 entries, which is over the limit.
    for (int i = 0; i < 10000; ++i) many.push_back(item(testing::numbered("i", i)));
    EXPECT_TRUE(check_menu({{submenu(many)}}).is_err());
}

TEST(Menus, FindsEnabledItemsByIdAndAccelerator) {
    // The item "off" is disabled, so neither its id nor its accelerator finds it. The item "deep"
    // sits two submenus down, which shows that the search goes through all levels.
    Menu m{{submenu({item("open-settings", "CmdOrCtrl+,"),
                     MenuItem{MenuItemKind::Item, "off", "", "Ctrl+O", false, {}}}),
            submenu({submenu({item("deep", "Ctrl+Shift+D")})})}};
    ASSERT_NE(find_menu_item(m, "deep"), nullptr);
    EXPECT_EQ(find_menu_item(m, "off"), nullptr);
    // Ids are compared with case, unlike the letters of an accelerator.
    EXPECT_EQ(find_menu_item(m, "Deep"), nullptr);
    // The item was written with "CmdOrCtrl+," and is found by "ctrl+,", as both parse to the same
    // value.
    EXPECT_EQ(find_menu_accelerator(m, parse_accelerator("ctrl+,").value())->id, "open-settings");
    EXPECT_EQ(find_menu_accelerator(m, parse_accelerator("Ctrl+Shift+d").value())->id, "deep");
    EXPECT_EQ(find_menu_accelerator(m, parse_accelerator("Ctrl+O").value()), nullptr);
    EXPECT_FALSE(menu_has_close_item(m));
}

}  // namespace
}  // namespace platform_shell
