// `language_set` on the fake shell: the stored choice, the menu, the titles
// and one "app://language-changed" per window; nothing after a failed write.
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/commands/language.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "running.hpp"

namespace {

using dorvex_core::i18n::Lang;
using dorvex_desktop_lib::commands::language::language_set;
using dorvex_desktop_lib::state::AppState;
using dorvex_engine::settings::UiLanguage;
using platform_shell::FakeShell;
using platform_shell::MenuItemKind;
namespace ui = dorvex_desktop_lib::language;
namespace testing_shell = platform_shell::testing;

// Settings are read from `dir` and written back there, which lets a test break the folder and
// watch a write fail. The clipboard is one in memory.
std::unique_ptr<AppState> make_state(const std::filesystem::path& dir) {
    return std::make_unique<AppState>(dorvex_engine::job_files::idle_engine(),
                                      std::shared_ptr(dorvex_engine::settings::store::load_settings(dir)),
                                      std::make_shared<dorvex_engine::paste::MemoryClipboard>());
}

// The language is process-wide: every test starts and ends in English.
struct LanguageCommand : ::testing::Test {
    void SetUp() override { ui::set_current(Lang::En); }
    // Also runs after a failed ASSERT, so a test that stops halfway does not leave Spanish to the
    // next one.
    void TearDown() override { ui::set_current(Lang::En); }

    dorvex_engine::fixtures::TempDir dir;
    // New for each test, and it outlives the `Running` and the state made in a test's body, since
    // those locals are destroyed first.
    FakeShell shell;

    // Gives each label both a shell window and an entry in the state. The title is one the program
    // would not set itself, so a later check can tell a window that was retitled from one left
    // alone.
    void open_windows(AppState& state) {
        for (const char* label : {"home", "job-1"}) {
            ASSERT_TRUE(shell.create_window(testing_shell::window(label, "old title")));
            std::lock_guard guard(state.lock);
            AppState::add_window(state.data, label, {});
        }
    }
};

// Flattens the menu in reading order, each top item followed by its direct children. Deeper levels
// are not visited, and a separator shows up as an empty text.
std::vector<std::string> top_texts(const platform_shell::Menu& menu) {
    std::vector<std::string> texts;
    for (const auto& item : menu.items) {
        texts.push_back(item.text);
        for (const auto& child : item.children) texts.push_back(child.text);
    }
    return texts;
}

TEST(Menu, TextsInEitherLanguage) {
    using V = std::vector<std::string>;
    EXPECT_EQ(top_texts(dorvex_desktop_lib::menu::make(Lang::En)),
              (V{"File", "Settings", "", "Close", "Help", "About Dorvex"}));
    EXPECT_EQ(top_texts(dorvex_desktop_lib::menu::make(Lang::Es)),
              (V{"Archivo", "Configuración", "", "Cerrar", "Ayuda", "Acerca de Dorvex"}));

    const auto menu = dorvex_desktop_lib::menu::make(Lang::En);
    ASSERT_EQ(menu.items.size(), 2u);
    const auto& file = menu.items[0].children;
    ASSERT_EQ(file.size(), 3u);
    // Ids and kinds are the same whatever the language, so they are checked once, on the English
    // menu.
    EXPECT_EQ(file[0].id, "open-settings");
    EXPECT_EQ(file[0].accelerator, "CmdOrCtrl+,");
    EXPECT_EQ(file[1].kind, MenuItemKind::Separator);
    EXPECT_EQ(file[2].kind, MenuItemKind::CloseWindow);
    EXPECT_EQ(menu.items[1].children.at(0).id, "open-about");
    EXPECT_FALSE(menu.items[1].children.at(0).accelerator);
    EXPECT_TRUE(platform_shell::check_menu(menu));
}

TEST_F(LanguageCommand, SpanishSwitchesMenuTitlesAndTellsEveryWindowOnce) {
    testing_shell::Running running(shell);
    auto state = make_state(dir.path());
    // An English menu must stand first, so that the Spanish texts found later prove that it was
    // replaced.
    ASSERT_TRUE(dorvex_desktop_lib::menu::build(shell, Lang::En));
    open_windows(*state);

    // The system's locale says English while the user picks Spanish. The choice wins for `lang`,
    // and `system` still reports what the locale alone would have given.
    auto view = language_set(shell, *state, UiLanguage::Es, std::string("en-GB"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->setting, UiLanguage::Es);
    EXPECT_EQ(view->lang, Lang::Es);
    EXPECT_TRUE(view->chosen);
    EXPECT_EQ(view->system, Lang::En);
    EXPECT_FALSE(view->pseudo);
    EXPECT_EQ(ui::current(), Lang::Es);

    // The choice is also in the settings store, and with `language_chosen` set it is marked as
    // made by the user.
    const auto stored = state->settings->snapshot();
    EXPECT_EQ(stored.ui_language, UiLanguage::Es);
    EXPECT_TRUE(stored.language_chosen);

    const auto menu = shell.menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items.at(0).text, "Archivo");
    EXPECT_EQ(menu->items.at(1).text, "Ayuda");
    // A window with no job gets the Home title.
    EXPECT_EQ(shell.title("job-1").value(), "Dorvex");

    // The event carries the same JSON as the command's own answer, compared character by
    // character, so the window that asked and the others learn the same.
    const std::string payload = dorvex_core::json::to_json(*view);
    for (const char* label : {"home", "job-1"}) {
        const auto events = shell.events(label);
        ASSERT_EQ(events.size(), 1u) << label;
        EXPECT_EQ(events[0].event, "app://language-changed");
        EXPECT_EQ(events[0].payload, payload);
    }
}

TEST_F(LanguageCommand, SameLanguageStillTellsEveryWindowAndChangesNothingElse) {
    testing_shell::Running running(shell);
    auto state = make_state(dir.path());
    open_windows(*state);

    // Two calls that leave the language at English: each still sends one event to each window,
    // which makes the two per window counted below.
    for (int call = 0; call < 2; ++call) {
        auto view = language_set(shell, *state, UiLanguage::En, std::nullopt);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->lang, Lang::En);
    }
    // No menu was built in this test, so finding none shows that the command did not make one.
    EXPECT_FALSE(shell.menu());                           // not rebuilt
    EXPECT_EQ(shell.title("home").value(), "old title");  // not retitled
    EXPECT_EQ(shell.events("home").size(), 2u);
    EXPECT_EQ(shell.events("job-1").size(), 2u);
}

TEST_F(LanguageCommand, SystemFollowsThePrimarySubtag) {
    testing_shell::Running running(shell);
    auto state = make_state(dir.path());
    struct Case {
        std::optional<std::string> locale;
        Lang want;
    };
    // Only a primary subtag of exactly `es` gives Spanish: `es-AR` and `es` do, while `spa-ES`,
    // `pt-BR` and no locale at all fall back to English. The first case leaves English and the
    // second returns to it, so the current language is seen to move both ways.
    for (const Case& c : {Case{"es-AR", Lang::Es}, Case{"pt-BR", Lang::En}, Case{std::nullopt, Lang::En},
                          Case{"spa-ES", Lang::En}, Case{"es", Lang::Es}}) {
        auto view = language_set(shell, *state, UiLanguage::System, c.locale);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->lang, c.want) << c.locale.value_or("none");
        // With the setting on System, the language in use and the one reported for the system have
        // to be the same.
        EXPECT_EQ(view->system, c.want) << c.locale.value_or("none");
        EXPECT_EQ(ui::current(), c.want);
    }
}

TEST_F(LanguageCommand, FailedWriteChangesNothingAndSendsNothing) {
    testing_shell::Running running(shell);
    // A subfolder of the temporary folder, so that it can be swapped for a file below without
    // losing the folder around it.
    auto state = make_state(dir.path() / "settings");
    ASSERT_TRUE(dorvex_desktop_lib::menu::build(shell, Lang::En));
    open_windows(*state);
    // The settings folder is a file now: settings.json cannot be written.
    std::filesystem::remove_all(dir.path() / "settings");
    // A plain file under the folder's name: nothing can be created beneath it, so the write fails
    // on the path itself and does not depend on permissions.
    dir.file("settings", "not a folder");

    auto failed = language_set(shell, *state, UiLanguage::Es, std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "settings.write");
    // The error is worded in English although Spanish was asked for, because the switch never took
    // place.
    EXPECT_EQ(failed.error().texts.at(0).lang, Lang::En);
    EXPECT_EQ(ui::current(), Lang::En);
    // The choice in memory must not run ahead of the disk. After the failed write the snapshot
    // still holds the setting from before the call.
    EXPECT_EQ(state->settings->snapshot().ui_language, UiLanguage::System);
    EXPECT_EQ(shell.menu()->items.at(0).text, "File");
    EXPECT_EQ(shell.title("home").value(), "old title");
    EXPECT_TRUE(shell.all_events().empty());
}

TEST_F(LanguageCommand, ConcurrentCallsEndAgreeing) {
    testing_shell::Running running(shell);
    auto state = make_state(dir.path());
    // The shell window alone, without an entry in the state, is enough to be sent the event.
    ASSERT_TRUE(shell.create_window(testing_shell::window("home")));
    std::thread a([&] { (void)language_set(shell, *state, UiLanguage::En, std::nullopt); });
    std::thread b([&] { (void)language_set(shell, *state, UiLanguage::Es, std::nullopt); });
    a.join();
    b.join();
    const auto events = shell.events("home");
    ASSERT_EQ(events.size(), 2u);
    // Either thread may come last, so the test takes the winner from the stored setting. The
    // current language and the last event must then name the same one; if two calls could
    // interleave their store, switch and send, these could disagree.
    const Lang last = state->settings->snapshot().ui_language == UiLanguage::Es ? Lang::Es : Lang::En;
    EXPECT_EQ(ui::current(), last);
    EXPECT_NE(events.back().payload.find(last == Lang::Es ? "\"lang\":\"es\"" : "\"lang\":\"en\""),
              std::string::npos);
}

}  // namespace
