/*
 * Checks how an install seed, a small JSON file naming a first interface language, is read,
 * applied and used up. seed_language turns the text into a language or an error message;
 * apply_install_seed finds the file in a folder, passes the language to a target and logs what
 * happened. The target is a flag and two callbacks, which FakeStore provides over its own fields,
 * while the last test uses a real SettingsStore. The cases hold to one rule: a seed gets a single
 * chance and its file is then deleted, whether it was applied or not, except when the settings
 * couldn't be read.
 */
#include "dorvex_engine/settings/seed.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dorvex_engine/settings/store.hpp"
#include "log_capture.hpp"
#include "scratch_folder.hpp"

namespace dorvex_engine::settings::seed {
namespace {

namespace fs = std::filesystem;
using dorvex_core::i18n::Lang;
using settings::UiLanguage;
using settings::store::load_settings;
using settings::store::SettingsStore;
using testing::LogCapture;
using testing::ScratchFolder;
using testing::write_file;

// Accepted seeds may have their keys in either order, white space around the object and unknown
// keys, even nested ones. Language names must match exactly, including case. The schema has to be
// written as a whole number, so 1.0 is refused. 4294967295, the largest 32-bit unsigned value, is
// in range and fails as an unsupported schema; one more fails as out of range.
TEST(Seed, ReadingAndCheckingTheFile) {
    const struct {
        const char* text;
        const char* reason;  // empty: the language below
        // Compared only for rows without a reason; in the failing rows the value has no effect.
        Lang lang;
    } cases[] = {
        {R"({"schema": 1, "ui_language": "es"})", "", Lang::Es},
        {" \t\r\n{\"ui_language\":\"en\",\"schema\":1}\n", "", Lang::En},
        {R"({"schema": 1, "ui_language": "es", "installed_version": null, "extra": {"a": [1, {"b": 2}]}})",
         "", Lang::Es},
        {R"({"schema": 1, "ui_language": "es", "installed_version": "2.0"})", "", Lang::Es},
        {R"({"schema": 2, "ui_language": "es"})", "schema 2 (this version reads 1)", Lang::En},
        {R"({"schema": 1, "ui_language": "EN"})", "unknown language `EN`", Lang::En},
        {R"({"schema": 1, "ui_language": "es-MX"})", "unknown language `es-MX`", Lang::En},
        {R"({"schema": 1, "ui_language": "System"})", "unknown language `System`", Lang::En},
        {R"({"schema": "1", "ui_language": "es"})", "`schema` must be a whole number from 0 to 4294967295",
         Lang::En},
        {R"({"schema": 1.0, "ui_language": "es"})", "`schema` must be a whole number from 0 to 4294967295",
         Lang::En},
        {R"({"schema": -1, "ui_language": "es"})", "`schema` must be a whole number from 0 to 4294967295",
         Lang::En},
        {R"({"schema": 4294967296, "ui_language": "es"})",
         "`schema` must be a whole number from 0 to 4294967295", Lang::En},
        {R"({"schema": 4294967295, "ui_language": "es"})", "schema 4294967295 (this version reads 1)",
         Lang::En},
        {R"({"schema": 1, "ui_language": 1})", "`ui_language` must be a string", Lang::En},
        {R"({"schema": 1, "ui_language": ["es"]})", "`ui_language` must be a string", Lang::En},
        {R"({"schema": 1, "ui_language": "es", "installed_version": 3})",
         "`installed_version` must be a string or null", Lang::En},
        {R"({"ui_language": "es"})", "missing key `schema`", Lang::En},
        {R"({"schema": 1})", "missing key `ui_language`", Lang::En},
        {R"({"schema": 1, "schema": 1, "ui_language": "es"})", "key `schema` given twice", Lang::En},
        {R"({"schema": 1, "ui_language": "es", "ui_language": "en"})", "key `ui_language` given twice",
         Lang::En},
        {R"(["schema", 1])", "the seed isn't a JSON object", Lang::En},
        {R"("es")", "the seed isn't a JSON object", Lang::En},
        {"\xEF\xBB\xBF{\"schema\": 1, \"ui_language\": \"es\"}", "a byte-order mark before the object",
         Lang::En},
    };
    for (const auto& c : cases) {
        auto got = seed_language(c.text);
        if (*c.reason == '\0') {
            // Must stop the test here, since an error result has no language for the next line to
            // read.
            ASSERT_TRUE(got.is_ok()) << c.text << ": " << got.error();
            EXPECT_EQ(got.value(), c.lang) << c.text;
        } else {
            ASSERT_FALSE(got.is_ok()) << c.text;
            EXPECT_EQ(got.error(), c.reason) << c.text;
        }
    }
    // The reader's own message, with its place, for what isn't JSON.
    for (const char* text :
         {"", "{", "{\"schema\": 1, \"ui_language\": \"es\"} x", "{\"schema\": 1,}", "\xFF"}) {
        auto got = seed_language(text);
        // The texts are an empty file, an unclosed object, text after the object, a trailing comma
        // and a byte that isn't UTF-8. The column differs between them, so just the start of the
        // message is compared.
        ASSERT_FALSE(got.is_ok()) << text;
        EXPECT_TRUE(got.error().starts_with("parse error at line 1, column ")) << got.error();
    }
}

// A store stand-in that records what the seed did.
struct FakeStore {
    // Whether a language has been chosen already. The seed asks through a callback, and a
    // successful set turns it on.
    bool chosen = false;
    // When present, saving fails with this text and nothing is recorded.
    std::optional<std::string> save_error;
    std::vector<Lang> set;
    // The callbacks hold a pointer to this object, so it must outlive the target. read_failed is
    // copied in and stays fixed.
    SeedTarget target(bool read_failed) {
        return {read_failed, [this] { return chosen; },
                [this](Lang l) -> std::optional<std::string> {
                    if (save_error) return save_error;
                    set.push_back(l);
                    chosen = true;
                    // No value means that the save worked; a string is the error message.
                    return std::nullopt;
                }};
    }
};

TEST(Seed, AppliedOnceAndThenDeleted) {
    const struct {
        const char* name;
        const char* text;  // null: no seed file
        bool chosen;
        bool read_failed;
        // Goes into FakeStore and must then appear in the logged warning.
        std::optional<std::string> save_error;
        std::vector<Lang> set;
        // Whether the seed file is still there afterwards. It is true only for unreadable
        // settings: a seed whose language couldn't be saved is deleted all the same.
        bool kept;
        // Part of the expected log. An empty text is stricter: nothing at all may be logged, so a
        // missing seed stays silent even when the settings can't be read.
        const char* log;
    } cases[] = {
        {"fresh",
         R"({"schema":1,"ui_language":"es"})",
         false,
         false,
         {},
         {Lang::Es},
         false,
         "info the install seed set the language (Es)"},
        {"chosen",
         R"({"schema":1,"ui_language":"es"})",
         true,
         false,
         {},
         {},
         false,
         "info an install seed arrived after a language was chosen; left unapplied"},
        {"schema 2",
         R"({"schema":2,"ui_language":"es"})",
         false,
         false,
         {},
         {},
         false,
         "warning the install seed is malformed (schema 2 (this version reads 1)); ignored"},
        {"bad language",
         R"({"schema":1,"ui_language":"fr"})",
         false,
         false,
         {},
         {},
         false,
         "warning the install seed is malformed (unknown language `fr`); ignored"},
        {"empty", "", false, false, {}, {}, false, "warning the install seed is malformed ("},
        {"unsaved",
         R"({"schema":1,"ui_language":"en"})",
         false,
         false,
         "can't save the settings in /x: Permission denied",
         {},
         false,
         "warning the install seed's language couldn't be saved: can't save the settings in /x: Permission "
         "denied"},
        {"settings unreadable",
         R"({"schema":1,"ui_language":"es"})",
         false,
         true,
         {},
         {},
         true,
         "warning the settings can't be read now; the install seed waits for the next start"},
        {"no seed", nullptr, false, true, {}, {}, false, ""},
        {"no seed, settings read", nullptr, false, false, {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        if (c.text) write_file(dir.dir() / SEED_FILE, c.text);
        // Filled in the order of the fields: chosen, save_error, set. Reordering the members of
        // FakeStore would break this line.
        FakeStore store{c.chosen, c.save_error, {}};
        LogCapture log("dorvex_engine::settings::seed");
        apply_install_seed(store.target(c.read_failed), dir.dir());
        // Compares the whole list, so a language set twice would fail as well as a wrong one.
        EXPECT_EQ(store.set, c.set) << c.name;
        EXPECT_EQ(fs::exists(dir.dir() / SEED_FILE), c.kept) << c.name;
        if (*c.log)
            EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.name;
    }
}

TEST(Seed, ASeedThatCanNotBeReadIsDeletedWithoutBlocking) {
    ScratchFolder dir;
    const fs::path path = dir.dir() / SEED_FILE;
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. A seed reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    FakeStore store;
    LogCapture log("dorvex_engine::settings::seed");
    apply_install_seed(store.target(false), dir.dir());
    EXPECT_TRUE(store.set.empty());
    // Being unreadable doesn't save the file: it is deleted, which also frees the name for the
    // folder made below.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(log.text().find("warning the install seed can't be read; ignored: "), std::string::npos);

    // A folder of that name can't be deleted as a file: both warnings.
    fs::create_directory(path);
    // The folder fails both steps: it can't be removed as a file and it can't be read as one. The
    // two warnings are looked for separately, so their order isn't checked.
    LogCapture again("dorvex_engine::settings::seed");
    apply_install_seed(store.target(false), dir.dir());
    EXPECT_NE(again.text().find("warning couldn't delete the install seed: "), std::string::npos);
    EXPECT_NE(again.text().find("warning the install seed can't be read; ignored: Is a directory"),
              std::string::npos)
        << again.text();
}

// Through the real store: the seed's language is chosen and saved in
// settings.json, the seed deleted; a second seed then stays unapplied.
TEST(Seed, AppliedToTheSettingsStore) {
    ScratchFolder dir;
    write_file(dir.dir() / SEED_FILE, R"({"schema": 1, "ui_language": "es"})");
    // The settings are loaded from the folder that holds the seed, before it is applied; the call
    // below takes just the store and no folder.
    std::unique_ptr<SettingsStore> store = load_settings(dir.dir());
    apply_install_seed(*store);
    EXPECT_TRUE(store->snapshot().language_chosen);
    EXPECT_EQ(store->snapshot().ui_language, UiLanguage::Es);
    EXPECT_FALSE(fs::exists(dir.dir() / SEED_FILE));
    // Loads the folder again into a new store, which shows that the language reached the disk and
    // not just the first store's memory.
    EXPECT_EQ(load_settings(dir.dir())->snapshot().ui_language, UiLanguage::Es);

    write_file(dir.dir() / SEED_FILE, R"({"schema": 1, "ui_language": "en"})");
    // The same store now has a chosen language, so English is ignored and Spanish stays. The
    // second seed is deleted all the same, so it can't come up again at a later start.
    apply_install_seed(*store);
    EXPECT_EQ(store->snapshot().ui_language, UiLanguage::Es);
    EXPECT_FALSE(fs::exists(dir.dir() / SEED_FILE));
}

}  // namespace
}  // namespace dorvex_engine::settings::seed
