// The Explorer verbs on the in-memory registry: the wanted layout, sync,
// remove and prune, failures part-way, the check and the view; and this
// system's desktop entry in a temporary data home.
#include "dorvex_desktop_lib/right_click.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/setup.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "platform_os/registry.hpp"
#include "platform_os/system.hpp"

namespace {

namespace rc = dorvex_desktop_lib::right_click;
namespace reg = platform_os::registry;
using dorvex_core::i18n::Lang;
using dorvex_engine::settings::RightClick;

// Only a string to be written into values; the registry tests do not need a program at this path.
constexpr std::string_view kExe = "/opt/dorvex/dorvex";
constexpr std::string_view kBase = rc::BASE;

// Counts what reaches the store.
class CountingRegistry : public reg::MemoryRegistry {
public:
    // Calls are counted before they are passed on, so a write that the store refuses counts as
    // well. DWORD writes have no counter here.
    int writes = 0;
    int deletes = 0;
    reg::Result<void> set_string(std::string_view path, std::string_view name, std::string_view text,
                                 reg::ValueType type = reg::ValueType::String) override {
        ++writes;
        return MemoryRegistry::set_string(path, name, text, type);
    }
    reg::Result<void> delete_value(std::string_view path, std::string_view name) override {
        ++deletes;
        return MemoryRegistry::delete_value(path, name);
    }
    // Counts as one deletion however many keys lie below the path.
    reg::Result<void> delete_key_tree(std::string_view path) override {
        ++deletes;
        return MemoryRegistry::delete_key_tree(path);
    }
    void reset() { writes = deletes = 0; }
};

// Turns a path relative to the classes base into a full one: at("Directory") is the base, a
// backslash and "Directory".
std::string at(std::string_view path) { return std::string(kBase) + "\\" + std::string(path); }

// Tells a missing value from an empty one: std::nullopt means not there, "" means there without
// text. The SupportedTypes entries need that difference. A failed read makes value() on the result
// fail instead of passing as missing.
std::optional<std::string> text_of(reg::Registry& r, std::string_view path, std::string_view name) {
    auto v = r.value(at(path), name).value();
    if (!v) return std::nullopt;
    return v->text;
}

// The bool in the result says whether the registry was changed, false meaning that everything was
// already as wanted.
rc::RegResult<bool> sync(reg::Registry& r, std::span<const std::string_view> exts, Lang lang = Lang::En,
                         std::string_view exe = kExe) {
    return rc::sync_verbs(r, kBase, exe, exts, lang);
}

// Leading dots go, ASCII letters are lowered, empty names are dropped, and the rest is sorted with
// duplicates removed. In the first row all four spellings come down to "md"; in the third, "Tex",
// "b", "A" becomes a, b, tex.
TEST(RightClickVerbs, NormalisedExtensions) {
    struct Case {
        std::vector<std::string_view> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"MD", ".md", "..md", "md"}, {"md"}},
        {{"", ".", "...", "txt"}, {"txt"}},
        {{"Tex", "b", "A"}, {"a", "b", "tex"}},
        {{"Ü.X"}, {"Ü.x"}},  // only ASCII is lowered
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rc::normalize_extensions(c.in), c.out);
}

TEST(RightClickVerbs, TheWantedLayout) {
    const std::vector<std::string> exts = {"md", "txt"};
    const auto keys = rc::register_right_click(kExe, exts, Lang::Es);
    // Each extension takes two keys, the verb and its command; the folder takes two more and the
    // application three. With md and txt that is 2 * 2 + 5 = 9: indices 0 to 3 for the types, 4
    // and 5 for the folder, 6 to 8 for the application. The ASSERT keeps the indexing below in
    // range.
    ASSERT_EQ(keys.size(), 2 * exts.size() + 5);
    // The quotes enclose the path alone and the icon index stays outside them. In the command both
    // parts are quoted, so a path with spaces remains one argument.
    const std::string icon = "\"/opt/dorvex/dorvex\",0";
    const std::string command = "\"/opt/dorvex/dorvex\" \"%1\"";
    using Values = std::vector<std::pair<std::string, std::string>>;
    // The empty name is the key's default value, which holds the menu title and so is the one that
    // depends on the language.
    const Values verb = {{"", "Guardar como PDF con Dorvex"}, {"Icon", icon}, {"MultiSelectModel", "Player"}};
    EXPECT_EQ(keys[0].path, "SystemFileAssociations\\.md\\shell\\Dorvex.SaveAsPdf");
    EXPECT_EQ(keys[0].values, verb);
    EXPECT_EQ(keys[1].path, "SystemFileAssociations\\.md\\shell\\Dorvex.SaveAsPdf\\command");
    EXPECT_EQ(keys[1].values, (Values{{"", command}}));
    EXPECT_EQ(keys[2].path, "SystemFileAssociations\\.txt\\shell\\Dorvex.SaveAsPdf");
    EXPECT_EQ(keys[4].path, "Directory\\shell\\Dorvex.SaveAsPdf");
    EXPECT_EQ(keys[4].values, verb);
    EXPECT_EQ(keys[5].path, "Directory\\shell\\Dorvex.SaveAsPdf\\command");
    EXPECT_EQ(keys[6].path, "Applications\\dorvex.exe");
    EXPECT_EQ(keys[6].values, (Values{{"FriendlyAppName", "Dorvex"}}));
    EXPECT_EQ(keys[7].path, "Applications\\dorvex.exe\\SupportedTypes");
    // Here the extension is the name of the value, with its dot, and the text is empty.
    EXPECT_EQ(keys[7].values, (Values{{".md", ""}, {".txt", ""}}));
    EXPECT_EQ(keys[8].path, "Applications\\dorvex.exe\\shell\\open\\command");
    EXPECT_EQ(keys[8].values, (Values{{"", command}}));
}

TEST(RightClickVerbs, SyncTwiceThenNothing) {
    CountingRegistry r;
    // Normalises to md and txt, so the repeated ".md" must not lead to a second write.
    const std::vector<std::string_view> exts = {"md", "TXT", ".md"};
    ASSERT_EQ(sync(r, exts).value(), true);
    EXPECT_EQ(text_of(r, "SystemFileAssociations\\.txt\\shell\\Dorvex.SaveAsPdf", ""),
              "Save as PDF with Dorvex");
    EXPECT_EQ(text_of(r, "Directory\\shell\\Dorvex.SaveAsPdf\\command", ""), "\"/opt/dorvex/dorvex\" \"%1\"");
    // Expecting "" is stricter than it looks: a missing value would be std::nullopt and fail.
    EXPECT_EQ(text_of(r, "Applications\\dorvex.exe\\SupportedTypes", ".txt"), "");
    // The full text of the store is compared as well, because the counters do not see every kind
    // of change.
    const std::string after_first = r.file_text();
    r.reset();
    ASSERT_EQ(sync(r, exts).value(), false);
    EXPECT_EQ(r.writes, 0);
    EXPECT_EQ(r.deletes, 0);
    EXPECT_EQ(r.file_text(), after_first);
}

TEST(RightClickVerbs, SyncTakesAwayWhatIsNoLongerWanted) {
    CountingRegistry r;
    // The next sync no longer asks for "xyz", so its key and its SupportedTypes value both become
    // leftovers.
    const std::vector<std::string_view> old_exts = {"md", "xyz"};
    ASSERT_TRUE(sync(r, old_exts).value());
    // Another program's value beside our verb under .md, and values of ours
    // that sync did not write.
    ASSERT_TRUE(r.set_string(at("SystemFileAssociations\\.md"), "PerceivedType", "text").is_ok());
    const std::string verb = "SystemFileAssociations\\.md\\shell\\Dorvex.SaveAsPdf";
    ASSERT_TRUE(r.set_string(at(verb), "MUIVerb", "@old.dll,-1").is_ok());
    // Sync clears string values it doesn't want from its own verb key, but a DWORD stays: MUIVerb
    // is gone afterwards while Position is still 2.
    ASSERT_TRUE(r.set_dword(at(verb), "Position", 2).is_ok());
    // Registry value names ignore case, so this is the Icon value with stale text. Sync has to
    // correct it and must not end up deleting it as a leftover.
    ASSERT_TRUE(r.set_string(at(verb), "icon", "stale").is_ok());  // a wanted name in other case

    const std::vector<std::string_view> exts = {"md"};
    ASSERT_EQ(sync(r, exts).value(), true);
    EXPECT_FALSE(r.key_exists(at("SystemFileAssociations\\.xyz")).value());
    EXPECT_FALSE(r.value(at("Applications\\dorvex.exe\\SupportedTypes"), ".xyz").value());
    EXPECT_FALSE(r.value(at(verb), "MUIVerb").value());
    const auto dword = r.value(at(verb), "Position").value();
    ASSERT_TRUE(dword);
    EXPECT_EQ(dword->dword, 2u);
    EXPECT_EQ(text_of(r, verb, "Icon"), "\"/opt/dorvex/dorvex\",0");
    // The .md key is shared with other programs, so sync cleans only inside its own verb and
    // leaves values beside it alone.
    EXPECT_EQ(text_of(r, "SystemFileAssociations\\.md", "PerceivedType"), "text");

    // Only .md left: removing it keeps .md (another program's value) and
    // so SystemFileAssociations, but prunes its empty shell key.
    ASSERT_TRUE(rc::remove_verbs(r, kBase).value());
    EXPECT_FALSE(r.key_exists(at("SystemFileAssociations\\.md\\shell")).value());
    EXPECT_EQ(text_of(r, "SystemFileAssociations\\.md", "PerceivedType"), "text");
    // Nothing foreign was stored under Directory or Applications, so these go completely, unlike
    // SystemFileAssociations.
    EXPECT_FALSE(r.key_exists(at("Directory")).value());
    EXPECT_FALSE(r.key_exists(at("Applications")).value());
}

// With no foreign value under .xyz, pruning climbs from the verb through the empty shell key and
// removes the extension's key too.
TEST(RightClickVerbs, XyzAloneIsPrunedToTheBase) {
    reg::MemoryRegistry r;
    const std::vector<std::string_view> old_exts = {"xyz"};
    ASSERT_TRUE(sync(r, old_exts).value());
    const std::vector<std::string_view> exts = {"md"};
    ASSERT_TRUE(sync(r, exts).value());
    EXPECT_FALSE(r.key_exists(at("SystemFileAssociations\\.xyz")).value());
    EXPECT_EQ(r.sub_keys(at("SystemFileAssociations")).value(), (std::vector<std::string>{".md"}));
    // Nothing wanted at all: everything goes, down to the base.
    const std::vector<std::string_view> none = {"", "."};
    ASSERT_TRUE(sync(r, none).value());
    EXPECT_EQ(r.sub_keys(std::string(kBase)).value(), std::vector<std::string>{});
    // False means there was nothing to remove, which is not an error.
    EXPECT_FALSE(rc::remove_verbs(r, kBase).value());
}

// Sync writes value by value: only those whose text differs are touched, and a changed title or
// path does not cause a key to be deleted and built again.
TEST(RightClickVerbs, LanguageAndExecutableRewriteOnlyTheirValues) {
    CountingRegistry r;
    const std::vector<std::string_view> exts = {"md", "txt", "tex"};
    ASSERT_TRUE(sync(r, exts).value());
    r.reset();
    ASSERT_TRUE(sync(r, exts, Lang::Es).value());
    EXPECT_EQ(r.writes, 4);  // the three verb titles and the folder's
    EXPECT_EQ(r.deletes, 0);
    EXPECT_EQ(text_of(r, "Directory\\shell\\Dorvex.SaveAsPdf", ""), "Guardar como PDF con Dorvex");
    r.reset();
    ASSERT_TRUE(sync(r, exts, Lang::Es, "/usr/bin/dorvex").value());
    // Three types and the folder give four icons and four commands, and the application's open
    // command makes nine. The titles are not among them, as the language stays Spanish.
    EXPECT_EQ(r.writes, 4 + 4 + 1);  // icons, commands, the open command
    EXPECT_EQ(text_of(r, "Applications\\dorvex.exe\\shell\\open\\command", ""), "\"/usr/bin/dorvex\" \"%1\"");
}

TEST(RightClickVerbs, TheFirstFailureStopsAndKeepsWhatWasDone) {
    const std::vector<std::string_view> exts = {"md", "txt"};
    struct Case {
        const char* key;
        reg::Access access;
    };
    // The read cases matter because sync looks at what is there before it writes, so a key that
    // can't be read stops it just as one that can't be written.
    const Case cases[] = {
        {"Directory\\shell\\Dorvex.SaveAsPdf", reg::Access::Write},
        {"Directory\\shell\\Dorvex.SaveAsPdf", reg::Access::Read},
        {"SystemFileAssociations", reg::Access::Read},
    };
    for (const Case& c : cases) {
        reg::MemoryRegistry r;
        r.inject_failure(at(c.key), c.access);
        const auto outcome = sync(r, exts);
        ASSERT_TRUE(outcome.is_err()) << c.key;
        // The error names the key with its hive in front, whereas the store is addressed by paths
        // without it. The message is the system's text for the error code.
        EXPECT_EQ(outcome.error().key, std::string("HKCU\\Software\\Classes\\") + c.key);
        EXPECT_EQ(outcome.error().message, reg::system_message(reg::ERROR_ACCESS_DENIED));
        EXPECT_EQ(outcome.error().display(), outcome.error().key + ": " + outcome.error().message);
    }
    // Writing the folder verb fails after the per-type keys were written.
    reg::MemoryRegistry r;
    r.inject_failure(at("Directory\\shell\\Dorvex.SaveAsPdf"), reg::Access::Write);
    ASSERT_TRUE(sync(r, exts).is_err());
    // Shows the order of writing: file types first, then the folder, then the application. The
    // .txt command is in place, the folder verb failed, and the application key was not reached.
    EXPECT_TRUE(r.key_exists(at("SystemFileAssociations\\.txt\\shell\\Dorvex.SaveAsPdf\\command")).value());
    EXPECT_FALSE(r.key_exists(at("Applications\\dorvex.exe")).value());
    // Removal stops at a key it may not delete; what went before stays gone.
    r.clear_failures();
    // Nothing is rolled back after a failure, so a later sync has to cope with a half-written
    // layout. It completes the missing part and reports a change.
    ASSERT_TRUE(sync(r, exts).value());
    // Removal goes in another order than writing: file types, application, folder. A block on the
    // application key therefore leaves the folder verb standing while SystemFileAssociations is
    // already gone.
    r.inject_failure(at("Applications\\dorvex.exe"), reg::Access::Write);
    const auto removed = rc::remove_verbs(r, kBase);
    ASSERT_TRUE(removed.is_err());
    EXPECT_EQ(removed.error().key, "HKCU\\Software\\Classes\\Applications\\dorvex.exe");
    EXPECT_FALSE(r.key_exists(at("SystemFileAssociations")).value());
    EXPECT_TRUE(r.key_exists(at("Directory\\shell\\Dorvex.SaveAsPdf")).value());
}

// The check and the view, over a real settings store.
class RightClickCheck : public ::testing::Test {
protected:
    // Each test gets its own settings folder, so the stored answer starts as NotAsked.
    void SetUp() override {
        state_ = std::make_shared<dorvex_desktop_lib::state::AppState>(
            dorvex_engine::job_files::idle_engine(),
            std::shared_ptr(dorvex_engine::settings::store::load_settings(dir_.path())),
            std::make_shared<dorvex_engine::paste::MemoryClipboard>());
    }
    void answer(RightClick value) { ASSERT_TRUE(state_->settings->set_right_click(value).is_ok()); }
    // Runs one check; answers how many notices it sent.
    std::uint64_t check(Lang lang = Lang::En) {
        // The notice counter belongs to the whole process and is not reset, so only the difference
        // across one check says anything.
        const std::uint64_t before = platform_os::association_change_count();
        // The current language is shared by the process as well. It is set just for the check and
        // put back to English, so that the next check or test starts from a known one.
        dorvex_desktop_lib::language::set_current(lang);
        rc::check_thread(*state_, registry_.get());
        dorvex_desktop_lib::language::set_current(Lang::En);
        return platform_os::association_change_count() - before;
    }

    // Declared first and so destroyed last: the settings store in the state was loaded from this
    // folder.
    dorvex_engine::fixtures::TempDir dir_;
    std::shared_ptr<dorvex_desktop_lib::state::AppState> state_;
    std::shared_ptr<CountingRegistry> registry_ = std::make_shared<CountingRegistry>();
};

TEST_F(RightClickCheck, FollowsTheStoredAnswer) {
    EXPECT_EQ(check(), 0u);  // NotAsked, nothing there
    EXPECT_EQ(registry_->writes, 0);
    answer(RightClick::Enabled);
    EXPECT_EQ(check(), 1u);
    // The extension list is normalised before counting, since spellings that differ only in case
    // or dots share one registry key.
    const auto all = dorvex_core::kinds::all_extensions();
    EXPECT_EQ(registry_->sub_keys(at("SystemFileAssociations")).value().size(),
              rc::normalize_extensions(all).size());
    registry_->reset();
    EXPECT_EQ(check(), 0u);  // up to date
    EXPECT_EQ(registry_->writes + registry_->deletes, 0);
    EXPECT_EQ(check(Lang::Es), 1u);  // titles in the new language
    // Only Enabled asks for entries. NotAsked and Disabled both mean that none should exist, so
    // the check removes any it finds and sends one notice for that.
    answer(RightClick::NotAsked);    // entries left from before go
    EXPECT_EQ(check(), 1u);
    EXPECT_EQ(registry_->sub_keys(std::string(kBase)).value(), std::vector<std::string>{});
    answer(RightClick::Disabled);
    // Clears the counts of the removal above, so that the zeros below prove a check with nothing
    // to remove leaves the store alone.
    registry_->reset();
    EXPECT_EQ(check(), 0u);
    EXPECT_EQ(registry_->writes + registry_->deletes, 0);
}

// The check has no caller to report to, so a failure ends in the log. Comparing the whole output
// shows there is a single line, and the count of 0 that no change is announced.
TEST_F(RightClickCheck, ADeniedKeyIsOneWarningAndNoNotice) {
    auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::right_click");
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%l %v");
    log->sinks().push_back(sink);

    answer(RightClick::Enabled);
    registry_->inject_failure(at("SystemFileAssociations"), reg::Access::Both);
    EXPECT_EQ(check(), 0u);
    // Taken out before the local stream goes away, because the logger outlives this test.
    std::erase(log->sinks(), sink);
    EXPECT_EQ(out.str(),
              "warning couldn't update the right-click menu: HKCU\\Software\\Classes\\"
              "SystemFileAssociations: " +
                  reg::system_message(reg::ERROR_ACCESS_DENIED) + "\n");
}

// Whether a program of that name is on PATH.
bool on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    // Walks the list one folder at a time. For "/a:/b" the first round takes "/a" and cuts three
    // characters; the second finds no colon, takes "/b" and leaves nothing. An unset PATH is
    // treated as an empty one, so the loop does not run.
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        // When no colon is left, find returns npos, and min turns that into the length of the last
        // folder.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const std::string dir(rest.substr(0, colon));
        // The cut includes the colon, which the last folder lacks; without min the prefix would be
        // one longer than the text.
        rest.remove_prefix(std::min(colon + 1, rest.size()));
        if (!dir.empty() && ::access((dir + "/" + std::string(name)).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// This system's item: the desktop entry in the applications folder of a
// temporary data home, offered for the kinds' MIME types and folders.
class RightClickEntry : public RightClickCheck {
protected:
    std::filesystem::path apps() const { return dir_.path() / "data-home" / "applications"; }
    std::filesystem::path file() const { return apps() / std::string(rc::DESKTOP_ENTRY); }
    std::filesystem::path icon() const {
        return dir_.path() / "data-home/icons/hicolor/512x512/apps/com.dorvex.app.SaveAsPdf.png";
    }
    // The paths come from this fixed environment and not from the process, which keeps the entry
    // and its icon out of the real data home of whoever runs the tests.
    platform_os::Environment env() const {
        return platform_os::fixed_environment(
            {{"XDG_DATA_HOME", (dir_.path() / "data-home").string()}, {"HOME", dir_.path().string()}});
    }
    // Returns std::nullopt when the file can't be opened, so the result also serves as a test of
    // whether the entry exists.
    std::optional<std::string> entry() const {
        std::ifstream in(file());
        if (!in) return std::nullopt;
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Hides the base fixture's check of the same name: tests on this class go through the desktop
    // entry, and the in-memory registry plays no part.
    std::uint64_t check(Lang lang = Lang::En) {
        const std::uint64_t before = platform_os::association_change_count();
        dorvex_desktop_lib::language::set_current(lang);
        rc::check_entry(*state_, env());
        dorvex_desktop_lib::language::set_current(Lang::En);
        return platform_os::association_change_count() - before;
    }
    // The entry starts the running executable, which here is the test program itself.
    static std::string exe() { return platform_os::executable_path().value().string(); }
};

TEST_F(RightClickEntry, FollowsTheStoredAnswer) {
    EXPECT_EQ(check(), 0u);  // NotAsked, nothing there
    // With nothing wanted, even the applications folder must not be created.
    EXPECT_FALSE(std::filesystem::exists(apps()));
    answer(RightClick::Enabled);
    EXPECT_EQ(check(), 1u);
    // A missing entry becomes an empty string, so the text checks below fail with a message
    // instead of throwing.
    const std::string text = entry().value_or("");
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << text;
    // The line breaks on both sides pin a whole line, so extra text after the name would be
    // noticed.
    EXPECT_NE(text.find("\nName=Dorvex\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nComment=Save as PDF with Dorvex\n"), std::string::npos) << text;
    // "%F" is the desktop entry code for a list of files, so several selected files reach one
    // start of the program.
    EXPECT_NE(text.find("\nExec=" + exe() + " %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=text/markdown;text/x-markdown;text/plain;"), std::string::npos) << text;
    EXPECT_NE(text.find(";image/png;"), std::string::npos) << text;
    EXPECT_NE(text.find(";application/pdf;"), std::string::npos) << text;
    // The folder type closes the list, and the line break after it shows that nothing follows.
    EXPECT_NE(text.find(";inode/directory;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=com.dorvex.app.SaveAsPdf\n"), std::string::npos) << text;
    std::ifstream drawn(icon(), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(drawn)), std::istreambuf_iterator<char>());
    const auto logo = dorvex_desktop_lib::app_icon_png();
    // Given both ends of both ranges, std::equal also compares the lengths, so a cut-off or
    // missing icon fails. The cast is needed because char may be signed and would not equal bytes
    // above 127.
    EXPECT_TRUE(std::equal(png.begin(), png.end(), logo.begin(), logo.end(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    // An unchanged time stamp shows that the second check compared the entry and did not just
    // write the same text again.
    const auto written = std::filesystem::last_write_time(file());
    EXPECT_EQ(check(), 0u);  // up to date: not written again
    EXPECT_EQ(std::filesystem::last_write_time(file()), written);
    EXPECT_EQ(check(Lang::Es), 1u);  // the comment in the new language
    EXPECT_NE(entry().value_or("").find("\nComment=Guardar como PDF con Dorvex\n"), std::string::npos);
    answer(RightClick::NotAsked);  // an entry left from before goes
    EXPECT_EQ(check(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The icon is a second file outside the applications folder, so removal has to take it
    // separately from the entry.
    EXPECT_FALSE(std::filesystem::exists(icon()));
    answer(RightClick::Disabled);
    EXPECT_EQ(check(), 0u);
}

TEST_F(RightClickEntry, TheMimeCacheFollowsWhereItsToolIsInstalled) {
    if (!on_path("update-desktop-database")) GTEST_SKIP() << "no update-desktop-database";
    // Reads the file afresh on each call. If it does not exist the result is an empty string,
    // which suits the last check, where the entry must not be named.
    const auto cache = [&] {
        std::ifstream in(apps() / "mimeinfo.cache");
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    answer(RightClick::Enabled);
    EXPECT_EQ(check(), 1u);
    // The cache maps each MIME type to the entries that offer it, so this line proves the tool ran
    // after the entry was written.
    EXPECT_NE(cache().find("text/markdown=" + std::string(rc::DESKTOP_ENTRY) + ";"), std::string::npos)
        << cache();
    answer(RightClick::Disabled);
    // The cache has to be refreshed after a removal too, or it would go on naming an entry that no
    // longer exists.
    EXPECT_EQ(check(), 1u);
    EXPECT_EQ(cache().find(std::string(rc::DESKTOP_ENTRY)), std::string::npos) << cache();
}

TEST_F(RightClickEntry, AFolderThatCantBeWrittenIsOneWarningAndNoNotice) {
    auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::right_click");
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%l %v");
    log->sinks().push_back(sink);
    // Only the parent is created, and a plain file then takes the place of the applications
    // folder. This blocks the write for any user, while a folder with its permissions removed
    // would not stop root.
    std::filesystem::create_directories(apps().parent_path());
    { std::ofstream(apps()) << "a file where the folder goes"; }
    answer(RightClick::Enabled);
    EXPECT_EQ(check(), 0u);
    std::erase(log->sinks(), sink);
    // The text after the path comes from the system and may vary, so only the start is compared.
    const std::string said = "warning couldn't update the right-click menu: " + file().string() + ": ";
    EXPECT_EQ(out.str().rfind(said, 0), 0u) << out.str();
}

TEST_F(RightClickEntry, TheCommandBody) {
    namespace cmd = dorvex_desktop_lib::commands::shell::right_click_set;
    // Each real change is to add exactly one notice: one after switching on, two after switching
    // off, and no more when a call repeats the current setting.
    const std::uint64_t notices = platform_os::association_change_count();
    auto on = cmd::blocking(*state_, env(), true);
    ASSERT_TRUE(on.is_ok());
    EXPECT_TRUE(on->enabled);
    EXPECT_FALSE(on->ask_consent);
    EXPECT_TRUE(entry());
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::Enabled);
    EXPECT_EQ(platform_os::association_change_count(), notices + 1);
    auto again = cmd::blocking(*state_, env(), true);
    ASSERT_TRUE(again.is_ok());
    // A repeated call is a success with the same view, not an error, although nothing is written.
    EXPECT_EQ(*again, *on);
    EXPECT_EQ(platform_os::association_change_count(), notices + 1);
    auto off = cmd::blocking(*state_, env(), false);
    ASSERT_TRUE(off.is_ok());
    EXPECT_FALSE(off->enabled);
    EXPECT_FALSE(off->ask_consent);
    EXPECT_FALSE(entry());
    EXPECT_EQ(platform_os::association_change_count(), notices + 2);
    // Switching off when the entry is already gone succeeds as well and leaves the setting at
    // Disabled.
    EXPECT_TRUE(cmd::blocking(*state_, env(), false).is_ok());
    EXPECT_EQ(platform_os::association_change_count(), notices + 2);
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::Disabled);
}

TEST_F(RightClickEntry, AFailedWriteKeepsTheAnswer) {
    namespace cmd = dorvex_desktop_lib::commands::shell::right_click_set;
    std::filesystem::create_directories(apps().parent_path());
    { std::ofstream(apps()) << "a file where the folder goes"; }
    // The entry is written before the answer is stored, so a failed write can't leave a setting
    // that claims the item is there.
    auto on = cmd::blocking(*state_, env(), true);
    ASSERT_TRUE(on.is_err());
    EXPECT_EQ(on.error().kind, "io");
    EXPECT_EQ(on.error().code, "shell.register");
    // The detail starts with the path of the entry, and the message repeats it after a sentence
    // meant for the user.
    EXPECT_EQ(on.error().detail.value_or("").rfind(file().string() + ": ", 0), 0u)
        << on.error().detail.value_or("");
    EXPECT_EQ(on.error().message.rfind("The right-click menu item couldn't be added: " + file().string(), 0),
              0u);
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::NotAsked);  // Home still offers it
}

TEST(RightClickMimeTypes, EnabledKindsInTableOrderThenFolders) {
    using dorvex_core::SourceKind;
    using dorvex_core::kinds::KindRow;
    constexpr std::string_view md[] = {"md", "MARKDOWN"};
    constexpr std::string_view img[] = {"png", "jpg", "jpeg"};
    constexpr std::string_view odd[] = {"lrc", "txt"};
    // The third column decides whether a row takes part: the image row has false there, so no
    // image type appears in the result. Types come in table order and once each, so text/plain is
    // listed a single time although "MARKDOWN" and "txt" both lead to it.
    const KindRow table[] = {{SourceKind::Markdown, md, true, false},
                             {SourceKind::Image, img, false, false},
                             {SourceKind::Lyrics, odd, true, false}};
    // "MARKDOWN" is not a table spelling: typed from its content, as text.
    EXPECT_EQ(rc::mime_types(table), (std::vector<std::string>{"text/markdown", "text/x-markdown",
                                                               "text/plain", "inode/directory"}));
    const auto all = rc::mime_types(dorvex_core::kinds::kind_table());
    EXPECT_EQ(all.back(), "inode/directory");
    for (const std::string_view want : {"text/markdown", "text/csv", "image/svg+xml", "application/pdf",
                                        "application/x-ipynb+json", "application/epub+zip", "text/x-python"})
        EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << want;
    // A set drops duplicates, so equal sizes mean that no type is listed twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

TEST(RightClickPlacement, TheWindows11Test) {
    struct Case {
        bool enabled;
        std::optional<std::string> package;
        std::optional<std::uint32_t> build;
        std::optional<rc::Placement> want;
    };
    // Windows 11 starts at build 22000, so 21999 gives no placement even with the package. From
    // there on the package name decides: one starting with "Dorvex.App" gives the main menu, none
    // or a foreign one gives the further options. An unknown build or a disabled item gives
    // nothing.
    const Case cases[] = {
        {true, std::nullopt, 22000, rc::Placement::MoreOptions},
        {true, "Dorvex.App_1.0.0.0_x64__abc", 22631, rc::Placement::MainMenu},
        {true, "Other.App_1.0", 22631, rc::Placement::MoreOptions},
        {true, "Dorvex.App_1.0", 21999, std::nullopt},
        {true, std::nullopt, 19045, std::nullopt},
        {true, "Dorvex.App_1.0", std::nullopt, std::nullopt},  // the version could not be read
        {false, "Dorvex.App_1.0", 22631, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rc::placement_for(c.enabled, c.package, c.build), c.want);
    EXPECT_EQ(rc::placement(true), std::nullopt);  // build 0 here
}

TEST_F(RightClickCheck, TheViewOnThisSystem) {
    for (RightClick setting : {RightClick::NotAsked, RightClick::Enabled, RightClick::Disabled}) {
        answer(setting);
        const rc::RightClickView v = rc::view(*state_);
        EXPECT_TRUE(v.supported);
        EXPECT_EQ(v.mechanism, rc::Mechanism::Registry);
        // Consent is asked for only as long as there is no answer; a Disabled item is off without
        // asking again.
        EXPECT_EQ(v.ask_consent, setting == RightClick::NotAsked);
        EXPECT_EQ(v.enabled, setting == RightClick::Enabled);
        EXPECT_EQ(v.placement, std::nullopt);  // build 0: no Windows 11 menu
        ASSERT_GE(v.extensions.size(), 3u);
        // The view keeps the order and the dots of the kinds table. The registry layout uses the
        // normalised list, in which "markdown" would sort before "md".
        EXPECT_EQ(v.extensions[0], ".md");
        EXPECT_EQ(v.extensions[1], ".markdown");
        EXPECT_EQ(v.extensions[2], ".mdown");
        EXPECT_EQ(v.extensions.size(), dorvex_core::kinds::all_extensions().size());
    }
}

// The command's body: the registry first, then the stored answer.
TEST_F(RightClickCheck, TheCommandBody) {
    namespace cmd = dorvex_desktop_lib::commands::shell::right_click_set;
    // Taken as a starting value, because earlier tests in the same process may already have raised
    // the count.
    const std::uint64_t notices = platform_os::association_change_count();
    auto on = cmd::blocking(*state_, registry_.get(), true);
    ASSERT_TRUE(on.is_ok());
    EXPECT_TRUE(on->enabled);
    EXPECT_FALSE(on->ask_consent);
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::Enabled);
    EXPECT_EQ(platform_os::association_change_count(), notices + 1);
    // Again: nothing written, no notice, the same view.
    registry_->reset();
    auto again = cmd::blocking(*state_, registry_.get(), true);
    ASSERT_TRUE(again.is_ok());
    // The repeated call builds its view anew, so equality shows that the outcome does not depend
    // on whether anything was written.
    EXPECT_EQ(*again, *on);
    EXPECT_EQ(registry_->writes + registry_->deletes, 0);
    EXPECT_EQ(platform_os::association_change_count(), notices + 1);
    // Off, then off with nothing there.
    ASSERT_TRUE(cmd::blocking(*state_, registry_.get(), false).is_ok());
    EXPECT_EQ(platform_os::association_change_count(), notices + 2);
    // The second removal finds nothing, yet it still succeeds, reports the item as off and sends
    // no notice.
    auto off = cmd::blocking(*state_, registry_.get(), false);
    ASSERT_TRUE(off.is_ok());
    EXPECT_FALSE(off->enabled);
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::Disabled);
    EXPECT_EQ(platform_os::association_change_count(), notices + 2);
}

TEST_F(RightClickCheck, ADeniedWriteKeepsTheAnswer) {
    namespace cmd = dorvex_desktop_lib::commands::shell::right_click_set;
    // The file types are written before the folder verb, so this failure comes part-way through,
    // with some entries already in the registry.
    registry_->inject_failure(at("Directory\\shell\\Dorvex.SaveAsPdf"), reg::Access::Write);
    auto on = cmd::blocking(*state_, registry_.get(), true);
    ASSERT_TRUE(on.is_err());
    const auto& e = on.error();
    const std::string detail = "HKCU\\Software\\Classes\\Directory\\shell\\Dorvex.SaveAsPdf: " +
                               reg::system_message(reg::ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.kind, "io");
    EXPECT_EQ(e.code, "shell.register");
    // The detail is the failed key with the system's message, the same form the registry error
    // displays, and the user's message ends with it.
    EXPECT_EQ(e.detail, detail);
    EXPECT_EQ(e.message, "The right-click menu item couldn't be added: " + detail);
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::NotAsked);  // Home still offers it

    registry_->clear_failures();
    // After the failure the same call goes through, so entries left half-written do not stand in
    // the way of another try.
    ASSERT_TRUE(cmd::blocking(*state_, registry_.get(), true).is_ok());
    registry_->inject_failure(at("Applications\\dorvex.exe"), reg::Access::Write);
    auto off = cmd::blocking(*state_, registry_.get(), false);
    ASSERT_TRUE(off.is_err());
    EXPECT_EQ(off.error().code, "shell.unregister");
    EXPECT_EQ(off.error().message.rfind("The right-click menu item couldn't be removed: HKCU\\", 0), 0u);
    // A failed removal keeps the old answer too. The file types' entries are already gone by then,
    // and since the setting is still Enabled, the next check writes them back.
    EXPECT_EQ(state_->settings->snapshot().right_click, RightClick::Enabled);
}

}  // namespace
