// settings.json and its store: files to settings or refusals, the written
// bytes, recovery at start and changes under the store's lock.
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"

namespace dorvex_engine::settings::store {
namespace {

namespace fs = std::filesystem;
using dorvex_core::i18n::Lang;
using dorvex_core::options::ConvertOptions;
using dorvex_core::page::PageSize;
using json = nlohmann::json;
using morla_utils::Result;

// Binary mode keeps CR and the like as stored. A path that can't be opened gives an empty string,
// just as an empty file does.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Puts the outcomes that carry no detail in parentheses, so a leading "(" tells them from a
// refusal's own wording; FilesRead relies on that.
std::string refusal_text(const Result<Settings, SettingsRefusal>& r) {
    if (r.is_ok()) return "(read)";
    if (const auto* u = std::get_if<Unreadable>(&r.error())) return u->detail;
    return "(defaults refused)";
}

TEST(SettingsFile, DefaultsAreWrittenByteForByte) {
    // The two-space indent, the key order and the final newline are part of the expected bytes.
    // Unset options are written as null, not left out, and 11.0 keeps its fraction.
    const std::string golden = R"({
  "schema_version": 1,
  "defaults": {
    "page_size": "Letter",
    "orientation": "Auto",
    "margins": "Normal",
    "body_font": "Sans",
    "body_size_pt": 11.0,
    "page_numbers": "Auto",
    "code_theme": "Color",
    "title_from_filename": false,
    "md_front_matter": "Hide",
    "encoding": "Auto",
    "text_style": "Auto",
    "tab_width": 4,
    "read_as": "Auto",
    "image_placement": "Fit",
    "image_layout": "OnePerPage",
    "image_caption": "None",
    "reduce_images": false,
    "line_numbers": "Auto",
    "pretty_json": "Auto",
    "table_header": "Auto",
    "csv_delimiter": "Auto",
    "row_stripes": true,
    "row_numbers": false,
    "key_column": true,
    "pdf_page_size": "Original",
    "math": "Typeset",
    "pdf_a": false,
    "pdf_ua": false,
    "watermark": "None",
    "header": {
      "left": "",
      "center": "",
      "right": ""
    },
    "footer": {
      "left": "",
      "center": "",
      "right": ""
    },
    "skip_first_page_hf": false,
    "date_style": "Iso",
    "title": null,
    "author": null,
    "lrc_timestamps": "Hide",
    "lrc_order": "Time",
    "lrc_stanza_gap_s": 4,
    "data_view": "Code",
    "pretty_xml": "Auto",
    "xml_prefixes": "Show",
    "nb_code": "Show",
    "nb_outputs": "Show",
    "nb_prompts": true,
    "nb_output_max_lines": 200,
    "nb_respect_hidden": true
  },
  "use_region_paper_size": false,
  "after_save": "ShowConfirmation",
  "keep_original_extension": false,
  "keep_running": false,
  "last_paste_folder": null,
  "right_click": "NotAsked",
  "ui_language": "System",
  "language_chosen": false
}
)";
    EXPECT_EQ(*format_settings(Settings{}), golden);
}

TEST(SettingsFile, FilesRead) {
    struct Case {
        const char* file;
        const char* outcome;  // "(read)", "(defaults refused)" or the detail
    };
    // An unknown key is skipped at the top level but refused inside defaults. Integer fields take
    // no float, even a whole one such as 4e0, and 256 and 4294967296 (2^32) are one past u8 and
    // u32. A body size of 20 is well-formed JSON that the options turn down, hence the other
    // refusal.
    const Case cases[] = {
        {"{}", "(read)"},
        {"{} \r\n\t", "(read)"},
        {"{} x", ""},
        {"\xEF\xBB\xBF{}", ""},
        {"", ""},
        {"[]", "not a JSON object"},
        {"null", "not a JSON object"},
        {R"({"keep_running": null})", "invalid type: null, expected a boolean"},
        {R"({"defaults": {"tab_width": 4.0}})", "invalid type: floating point `4.0`, expected u8"},
        {R"({"defaults": {"tab_width": 4e0}})", "invalid type: floating point `4.0`, expected u8"},
        {R"({"defaults": {"tab_width": -4}})", "invalid value: integer `-4`, expected u8"},
        {R"({"defaults": {"tab_width": 256}})", "invalid value: integer `256`, expected u8"},
        {R"({"defaults": {"page_size": "letter"}})",
         "unknown variant `letter`, expected one of `Letter`, `A4`, `Legal`, `A3`, `A5`, `Tabloid`, "
         "`Executive`, "
         "`B5`, `Custom`"},
        {R"({"defaults": {"page_size": "Custom"}})", "invalid type: unit variant, expected struct variant"},
        {R"({"defaults": {"page_size": {"A4": 1}}})", "invalid type: integer `1`, expected unit"},
        {R"({"defaults": {"page_size": {"Custom": {"w_pt": 600}}}})", "missing field `h_pt`"},
        {R"({"defaults": {"page_sise": "A4"}})", ""},
        {R"({"defaults": {"header": {"left": "a", "center": "", "right": "", "x": ""}}})",
         "unknown field `x`, expected one of `left`, `center`, `right`"},
        {R"({"defaults": {"body_size_pt": 20}})", "(defaults refused)"},
        {R"({"ui_language": "es"})", "unknown variant `es`, expected one of `System`, `En`, `Es`"},
        {R"({"unknown": [1, 2], "schema_version": 7})", "(read)"},
        {R"({"schema_version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"after_save": {}})", "invalid value: map, expected map with a single key"},
    };
    for (const auto& c : cases) {
        const std::string got = refusal_text(parse_settings(c.file));
        // An empty outcome stands for a refusal whose wording isn't pinned.
        if (std::string_view(c.outcome).empty()) {
            EXPECT_FALSE(got.starts_with("(")) << c.file << " → " << got;
        } else {
            EXPECT_EQ(got, c.outcome) << c.file;
        }
    }
    // An unknown key of the options names every key.
    const std::string misspelt = refusal_text(parse_settings(R"({"defaults": {"page_sise": "A4"}})"));
    EXPECT_TRUE(misspelt.starts_with("unknown field `page_sise`, expected one of `page_size`, `orientation`"))
        << misspelt;
    EXPECT_TRUE(misspelt.ends_with("`nb_output_max_lines`, `nb_respect_hidden`")) << misspelt;
}

TEST(SettingsFile, ValuesRead) {
    const auto read = [](std::string_view text) { return *parse_settings(text); };
    EXPECT_EQ(read("{}"), Settings{});
    // Without its own key, language_chosen follows ui_language: a named language counts as chosen,
    // System doesn't. A written false wins over that.
    EXPECT_TRUE(read(R"({"ui_language": "Es"})").language_chosen);
    EXPECT_FALSE(read(R"({"ui_language": "System"})").language_chosen);
    EXPECT_FALSE(read(R"({"ui_language": "En", "language_chosen": false})").language_chosen);
    EXPECT_EQ(read(R"({"defaults": {"page_size": {"A4": null}}})").defaults.page_size,
              PageSize(PageSize::A4));
    // The extra x is skipped here, while the header map refuses one in FilesRead.
    EXPECT_EQ(read(R"({"defaults": {"page_size": {"Custom": {"w_pt": 600, "h_pt": 800.5, "x": 1}}}})")
                  .defaults.page_size,
              PageSize::custom(600, 800.5));
    EXPECT_EQ(read(R"({"defaults": {"header": {"left": "L"}}})").defaults.header.left, "L");
    // An array fills the fields in order and leaves the rest at their defaults, so ["L"] sets left
    // alone.
    EXPECT_EQ(read(R"({"defaults": {"header": ["L"]}})").defaults.header,
              read(R"({"defaults": {"header": {"left": "L"}}})").defaults.header);
    EXPECT_EQ(read(R"({"defaults": []})").defaults, ConvertOptions{});
    EXPECT_EQ(read(R"({"keep_running": false, "keep_running": true})").keep_running, true);
    // The last of two equal keys counts: 2, then 8, reads as 8.
    EXPECT_EQ(read(R"({"defaults": {"tab_width": 2}, "defaults": {"tab_width": 8}})").defaults.tab_width, 8);
    EXPECT_EQ(read(R"({"schema_version": 7})").schema_version, 7u);
    EXPECT_EQ(read(R"({"defaults": {"body_size_pt": 11}})").defaults.body_size_pt, 11.0);
    EXPECT_EQ(*read(R"({"last_paste_folder": ""})").last_paste_folder, fs::path(""));

    json many = json::array();
    // Elements are checked before the length: the null in slot 1, the orientation, is reported
    // although 47 values are one more than the 46 fields.
    for (int i = 0; i < 47; ++i) many.push_back(nullptr);
    many[0] = "A4";
    EXPECT_EQ(refusal_text(parse_settings(json{{"defaults", many}}.dump())),
              "invalid type: null, expected string or map");
    json positional = json::array();
    // Positional form in declaration order, from the ordered writer's text.
    auto ordered = nlohmann::ordered_json::parse(*format_settings(Settings{}))["defaults"];
    for (auto& [key, value] : ordered.items()) positional.push_back(json::parse(value.dump()));
    EXPECT_EQ(read(json{{"defaults", positional}}.dump()).defaults, ConvertOptions{});
    // The 46 values before this one are valid, so now the length is what gets reported.
    positional.push_back(true);
    EXPECT_EQ(refusal_text(parse_settings(json{{"defaults", positional}}.dump())),
              "invalid length 47, expected fewer elements in array");
}

TEST(SettingsFile, NestingIsBounded) {
    // The object is one level and the brackets are depth - 1 more: nested(127) is an object around
    // 126 arrays. They sit under an unknown key, so the limit covers skipped values too.
    const auto nested = [](int depth) {
        return R"({"x": )" + std::string(static_cast<std::size_t>(depth - 1), '[') +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    EXPECT_EQ(refusal_text(parse_settings(nested(127))), "(read)");
    EXPECT_NE(refusal_text(parse_settings(nested(128))), "(read)");
    // Unbounded recursion could run out of stack on this.
    EXPECT_NE(refusal_text(parse_settings(std::string(100000, '['))), "(read)");
}

TEST(SettingsFile, RoundTrips) {
    Settings s;
    s.schema_version = 7;
    s.defaults.page_size = PageSize::custom(595.2755905511812, 841.8897637795277);
    s.defaults.margins = dorvex_core::page::Margins::custom(36, 40.5, 36, 72);
    s.defaults.encoding = dorvex_core::options::EncodingChoice::named("windows-1252");
    s.defaults.watermark = dorvex_core::options::Watermark::custom("Ünïcode \"q\" \\ /\x01\t");
    s.defaults.image_layout = dorvex_core::options::ImageLayout::contact_sheet(3, 4);
    s.defaults.header = {"{page}", "", "ß"};
    // Written as null, the empty title would come back as unset.
    s.defaults.title = "";
    s.defaults.author = "Ana";
    s.defaults.nb_output_max_lines = 1000;
    s.after_save = AfterSave::CloseWindow;
    s.last_paste_folder = fs::path("/home/ana/Pegados");
    s.right_click = RightClick::Disabled;
    s.ui_language = UiLanguage::Es;
    s.language_chosen = true;
    const std::string bytes = *format_settings(s);
    EXPECT_NE(bytes.find(R"("Custom": "Ünïcode \"q\" \\ /\u0001\t")"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("      \"w_pt\": 595.2755905511812,\n"), std::string::npos) << bytes;
    auto back = parse_settings(bytes);
    ASSERT_TRUE(back.is_ok()) << refusal_text(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(*format_settings(*back), bytes);

    // 0xFF occurs nowhere in valid UTF-8, so the folder has no JSON string that leads back to it;
    // the writer reports that instead of altering the path.
    s.last_paste_folder = fs::path("/tmp/\xff");
    EXPECT_EQ(format_settings(s).error(), "path contains invalid UTF-8 characters");
}

// A file system whose renames fail on demand.
class FailingRenames : public save::atomic::FileSystem {
public:
    int rename(const char* from, const char* to) noexcept override {
        if (fail) return EIO;
        return FileSystem::rename(from, to);
    }
    // Looked up at each rename, so a test can let the load succeed and then make a write fail.
    bool fail = false;
};

TEST(SettingsStore, Recovery) {
    // Not JSON, the wrong root, a wrong type and a refused option. The last file also holds a
    // valid language, yet nothing is salvaged from it: the settings must equal the built-in ones.
    const char* unusable[] = {"", "[]", R"({"keep_running": null})",
                              R"({"defaults": {"body_size_pt": 20}, "ui_language": "Es"})"};
    for (const char* bytes : unusable) {
        fixtures::TempDir dir;
        dir.file("settings.json", bytes);
        auto store = load_settings(dir.path());
        const auto view = store->view(std::nullopt);
        EXPECT_EQ(view.notice, SettingsNotice::Recovered) << bytes;
        EXPECT_EQ(view.settings, Settings{}) << bytes;
        // The file is moved, not copied, so its old name is free for the next write.
        EXPECT_FALSE(fs::exists(dir.path() / "settings.json")) << bytes;
        EXPECT_EQ(read_all(dir.path() / "settings.json.bak"), bytes);
        store->dismiss_notice();
        EXPECT_EQ(store->view(std::nullopt).notice, std::nullopt);
    }
    // A second recovery replaces the backup; a failed move keeps the notice.
    fixtures::TempDir dir;
    dir.file("settings.json.bak", "old");
    dir.file("settings.json", "x");
    EXPECT_EQ(load_settings(dir.path())->view(std::nullopt).notice, SettingsNotice::Recovered);
    EXPECT_EQ(read_all(dir.path() / "settings.json.bak"), "x");
    dir.file("settings.json", "y");
    FailingRenames failing;
    // The move fails with EIO. The notice still appears, and the bad file keeps its name and
    // content.
    failing.fail = true;
    EXPECT_EQ(load_settings(dir.path(), failing)->view(std::nullopt).notice, SettingsNotice::Recovered);
    EXPECT_EQ(read_all(dir.path() / "settings.json"), "y");
}

TEST(SettingsStore, UnreadableFileIsLeftAlone) {
    fixtures::TempDir dir;
    // A folder under this name can't be read as a file. Unlike bad content, that sets read_failed,
    // gives no notice and moves nothing.
    fs::create_directories(dir.path() / "settings.json");
    auto store = load_settings(dir.path());
    EXPECT_TRUE(store->read_failed());
    EXPECT_EQ(store->view(std::nullopt).notice, std::nullopt);
    EXPECT_TRUE(fs::is_directory(dir.path() / "settings.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "settings.json.bak"));

    // A FIFO must not block the start.
    fixtures::TempDir fifo_dir;
    // A plain open of a FIFO waits for a writer, and none comes here.
    ASSERT_EQ(::mkfifo((fifo_dir.path() / "settings.json").c_str(), 0600), 0);
    EXPECT_TRUE(load_settings(fifo_dir.path())->read_failed());

    // Missing folder and file: built-in settings; the first change makes both.
    fixtures::TempDir root;
    // A missing file is a first start, not a read failure, so the change that follows must be
    // accepted and written.
    auto fresh = load_settings(root.path() / "a" / "b");
    EXPECT_FALSE(fresh->read_failed());
    EXPECT_EQ(fresh->snapshot(), Settings{});
    ASSERT_TRUE(fresh->set_right_click(RightClick::Enabled).is_ok());
    EXPECT_EQ(load_settings(root.path() / "a" / "b")->snapshot().right_click, RightClick::Enabled);
}

TEST(SettingsStore, FileCap) {
    fixtures::TempDir dir;
    // "{}" takes 2 bytes, so the spaces bring the file to exactly FILE_CAP. They are valid JSON
    // whitespace, which leaves size as the one reason to refuse the longer file.
    std::string bytes = "{}" + std::string(FILE_CAP - 2, ' ');
    dir.file("settings.json", bytes);
    EXPECT_EQ(load_settings(dir.path())->view(std::nullopt).notice, std::nullopt);
    dir.file("settings.json", bytes + " ");
    EXPECT_EQ(load_settings(dir.path())->view(std::nullopt).notice, SettingsNotice::Recovered);
    // The file is moved whole, not cut at the cap.
    EXPECT_EQ(fs::file_size(dir.path() / "settings.json.bak"), FILE_CAP + 1);
}

TEST(SettingsStore, Changes) {
    fixtures::TempDir dir;
    auto store = load_settings(dir.path());
    const fs::path file = dir.path() / "settings.json";

    Settings wanted;
    wanted.schema_version = 7;
    wanted.keep_running = true;
    wanted.right_click = RightClick::Enabled;
    wanted.ui_language = UiLanguage::Es;
    wanted.defaults.title = "T";
    wanted.defaults.encoding = dorvex_core::options::EncodingChoice::named("UTF-8");
    wanted.defaults.page_size = PageSize::Legal;
    // set() takes over keep_running but not the version, the right-click answer, the language, the
    // title or the encoding, which stay as they were. The right-click answer and the language have
    // setters of their own.
    const Settings now = *store->set(wanted);
    EXPECT_EQ(now.schema_version, 1u);
    EXPECT_TRUE(now.keep_running);
    EXPECT_EQ(now.right_click, RightClick::NotAsked);
    EXPECT_EQ(now.ui_language, UiLanguage::System);
    EXPECT_EQ(now.defaults.title, std::nullopt);
    EXPECT_EQ(now.defaults.encoding, dorvex_core::options::EncodingChoice::Auto);
    EXPECT_EQ(*parse_settings(read_all(file)), now);
    // This size follows the locale even though use_region_paper_size is false here.
    EXPECT_EQ(store->view("de-DE").region_page_size, PageSize(PageSize::A4));
    EXPECT_EQ(store->view(std::nullopt).region_page_size, PageSize(PageSize::Letter));

    ConvertOptions bad;
    bad.body_size_pt = 30;
    EXPECT_EQ(store->save_defaults(bad).error().variant, EngineError::Variant::Options);

    // No change, no write: the file is replaced by every write, so its inode tells.
    const auto inode = [&] {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    };
    ASSERT_TRUE(store->remember_paste_folder("/home/ana//Pegados/").is_ok());
    ASSERT_TRUE(store->set_language(UiLanguage::En).is_ok());
    const auto before = inode();
    // These calls ask for what is already stored; the tidy path counts as the folder saved above
    // with extra slashes.
    ASSERT_TRUE(store->set_right_click(RightClick::NotAsked).is_ok());
    ASSERT_TRUE(store->set_language(UiLanguage::En).is_ok());
    ASSERT_TRUE(store->remember_paste_folder("/home/ana/Pegados").is_ok());
    EXPECT_EQ(inode(), before);
    // Path equality ignores the doubled slash but not the trailing one, so this shows that the
    // first spelling is kept.
    EXPECT_EQ(*store->snapshot().last_paste_folder, fs::path("/home/ana//Pegados/"));

    // Es while Es but not chosen writes and chooses.
    fixtures::TempDir dir2;
    dir2.file("settings.json", R"({"ui_language": "Es", "language_chosen": false})");
    auto es = load_settings(dir2.path());
    // Comparing just the language would find no change and skip the write, so the flag has to be
    // compared too.
    EXPECT_TRUE(es->set_language(UiLanguage::Es)->language_chosen);
    EXPECT_TRUE(parse_settings(read_all(dir2.path() / "settings.json"))->language_chosen);
}

TEST(SettingsStore, FailedWriteChangesNothing) {
    fixtures::TempDir dir;
    dir.file("settings.json", R"({"keep_running": true})");
    FailingRenames failing;
    // The store goes on using this FailingRenames, so setting fail after the load reaches the next
    // write. It is declared before the store and outlives it.
    auto store = load_settings(dir.path(), failing);
    failing.fail = true;
    const auto r = store->set_right_click(RightClick::Enabled);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().variant, EngineError::Variant::SettingsWrite);
    // Memory must not run ahead of the file: the new answer may stay only once it is on disk.
    EXPECT_EQ(store->snapshot().right_click, RightClick::NotAsked);
    // A write by format_settings would have spread this compact text over several lines, so equal
    // bytes mean the file was left alone.
    EXPECT_EQ(read_all(dir.path() / "settings.json"), R"({"keep_running": true})");
}

TEST(SettingsStore, ConcurrentChangesAllLand) {
    fixtures::TempDir dir;
    auto store = load_settings(dir.path());
    std::vector<std::thread> threads;
    // 8 threads with 20 rounds of two changes make 320 calls. The folder names, such as /f3-7,
    // differ in every round, so each round brings a real change to write.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                ASSERT_TRUE(
                    store->remember_paste_folder("/f" + std::to_string(t) + "-" + std::to_string(i)).is_ok());
                ConvertOptions o;
                o.tab_width = (i % 2) ? 2 : 8;
                ASSERT_TRUE(store->save_defaults(o).is_ok());
            }
        });
    for (auto& th : threads) th.join();
    // The file matches memory after the last change.
    EXPECT_EQ(*parse_settings(read_all(dir.path() / "settings.json")), store->snapshot());
    // A temporary file left over from a write would show up here.
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "settings.json");
}

TEST(SettingsDerived, RegionLanguageAndPasteFolder) {
    // US gives Letter, DE and 419 give A4; without a region, as in fr, or without a locale it is
    // Letter.
    const std::pair<std::optional<std::string_view>, PageSize::Kind> regions[] = {
        {"en-US", PageSize::Letter}, {"de-DE", PageSize::A4},          {"es-419", PageSize::A4},
        {"fr", PageSize::Letter},    {std::nullopt, PageSize::Letter}, {"en-us", PageSize::Letter}};
    Settings s;
    s.use_region_paper_size = true;
    // A size no region gives, so a match proves that the region replaced the saved one.
    s.defaults.page_size = PageSize::custom(300, 400);
    for (const auto& [locale, size] : regions)
        EXPECT_EQ(s.job_defaults(locale).options.page_size, PageSize(size)) << locale.value_or("none");
    s.use_region_paper_size = false;
    s.defaults.page_size = PageSize::Legal;
    s.keep_original_extension = true;
    EXPECT_EQ(s.job_defaults("de-DE").options.page_size, PageSize(PageSize::Legal));
    EXPECT_TRUE(s.job_defaults("de-DE").keep_original_extension);

    // The part before - or _ decides, in either case, and must be es as a whole: spa-ES gives
    // English.
    const std::pair<std::optional<std::string_view>, Lang> langs[] = {
        {"es-MX", Lang::Es}, {"es_ES.UTF-8", Lang::Es}, {"ES", Lang::Es},
        {"en-GB", Lang::En}, {"spa-ES", Lang::En},      {std::nullopt, Lang::En}};
    for (const auto& [locale, lang] : langs)
        EXPECT_EQ(Settings{}.lang(locale), lang) << locale.value_or("none");
    s.ui_language = UiLanguage::En;
    EXPECT_EQ(s.lang("es-MX"), Lang::En);

    fixtures::TempDir dir;
    // Existence is looked up at the call: until the folder is made the fallback is returned,
    // afterwards the same settings return the folder.
    s.last_paste_folder = dir.path() / "kept";
    EXPECT_EQ(s.paste_folder("/fallback"), fs::path("/fallback"));
    fs::create_directories(dir.path() / "kept");
    EXPECT_EQ(s.paste_folder("/fallback"), dir.path() / "kept");
}

}  // namespace
}  // namespace dorvex_engine::settings::store
