// The settings, the Settings screen and the language setting on the wire.
#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/wire.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine::settings {
namespace {

using dorvex_core::describe::RecordBuilder;
using dorvex_core::describe::unit_enum;

}  // namespace

// A native path is a string of bytes that needn't be UTF-8, while JSON text must be. This member
// is the one that can make the write fail, so the result is an error text for it or nothing. The
// check is skipped when no folder is set.
morla_utils::Result<void, std::string> write_settings(wire::Writer& w, const Settings& s) {
    // Checked before anything is written, so a refusal leaves no half object.
    if (s.last_paste_folder && !morla_utils::utf8::is_valid(s.last_paste_folder->native()))
        return morla_utils::err(std::string("path contains invalid UTF-8 characters"));
    // The chain stops at the key last_paste_folder because a path is written by hand as a string
    // or null, then it goes on with the fields that follow. The order is that of KEYS in
    // read_json.
    w.begin_object()
        .field("schema_version", s.schema_version)
        .field("defaults", s.defaults)
        .field("use_region_paper_size", s.use_region_paper_size)
        .field("after_save", s.after_save)
        .field("keep_original_extension", s.keep_original_extension)
        .field("keep_running", s.keep_running)
        .key("last_paste_folder");
    // The key is already written, so one of the two branches must give a value. The null form is
    // read back as an empty optional by read_json.
    if (s.last_paste_folder)
        w.string(s.last_paste_folder->native());
    else
        w.null();
    w.field("right_click", s.right_click)
        .field("ui_language", s.ui_language)
        .field("language_chosen", s.language_chosen)
        .end_object();
    return {};
}

// The text in the writer counts only when the result is a success. On an error the outer object is
// still open behind the key settings, so the caller has to drop what was written.
morla_utils::Result<void, std::string> write_settings_view(wire::Writer& w, const store::SettingsView& v) {
    w.begin_object().key("settings");
    auto written = write_settings(w, v.settings);
    // The error is handed on as it came from write_settings; notice and region_page_size are
    // written only after a complete settings object.
    if (written.is_err()) return written;
    w.field("notice", v.notice).field("region_page_size", v.region_page_size).end_object();
    return {};
}

// Reads the object that write_settings writes. The members are filled one after another, so a bad
// value in a later member leaves the earlier ones already changed in out.
void read_json(const wire::Value& v, Settings& out) {
    namespace json = dorvex_core::json;
    // The position of a name is the case number in the switch below: last_paste_folder is the
    // seventh name and so case 6. A name inserted in the middle moves the numbers of those after
    // it, and the cases must move along.
    static constexpr std::array<std::string_view, 10> KEYS{"schema_version",
                                                           "defaults",
                                                           "use_region_paper_size",
                                                           "after_save",
                                                           "keep_original_extension",
                                                           "keep_running",
                                                           "last_paste_folder",
                                                           "right_click",
                                                           "ui_language",
                                                           "language_chosen"};
    // Only an object is taken, unlike BatchAnswer, which can also be read from an array.
    if (!v.is_object()) json::invalid_type(v, "struct Settings");
    // Starts from the default settings, so a member that the text doesn't have gets its default
    // and no value that out held before survives.
    out = Settings{};
    json::read_known_members(v, KEYS, [&](std::size_t i, const wire::Value& member) {
        switch (i) {
            case 0:
                out.schema_version = json::read_u32(member);
                break;
            case 1:
                // Called without json::, so the overload is looked up in the namespaces of the
                // argument ConvertOptions as well as in this one.
                read_json(member, out.defaults);
                break;
            case 2:
                out.use_region_paper_size = json::read_bool(member);
                break;
            case 3:
                json::read_json(member, out.after_save);
                break;
            case 4:
                out.keep_original_extension = json::read_bool(member);
                break;
            case 5:
                out.keep_running = json::read_bool(member);
                break;
            // Read as an optional string first, because the wire has a string or null and not a
            // path. Null clears the folder explicitly; a string is moved into the path without a
            // check that the folder exists. The braces give the local variable a scope of its own,
            // which the jumps to later cases need.
            case 6: {
                std::optional<std::string> folder;
                json::read_json(member, folder);
                if (folder)
                    out.last_paste_folder = std::filesystem::path(std::move(*folder));
                else
                    out.last_paste_folder.reset();
                break;
            }
            case 7:
                json::read_json(member, out.right_click);
                break;
            case 8:
                json::read_json(member, out.ui_language);
                break;
            // Index 9, the last name in KEYS. A name added after it would also land here and be
            // read as a bool, so it needs its own case above.
            default:
                out.language_chosen = json::read_bool(member);
        }
    });
}

// Describes last_paste_folder as an optional string although the struct holds a path, which is the
// form that write_settings and read_json use. The field names repeat KEYS, so a new setting has to
// be entered in four places: the writer, KEYS, the switch and this list.
wire::NamedType describe_type(wire::TypeTag<Settings>, wire::TypeCollection& c) {
    return RecordBuilder(c, "Settings", "dorvex_engine::settings")
        .field<std::uint32_t>("schema_version")
        .field<dorvex_core::options::ConvertOptions>(
            "defaults",
            "The options for new PDFs. Fields keep their Auto values unless the person picks one.")
        .field<bool>("use_region_paper_size",
                     "The default page size follows the computer's region (Letter or A4) instead of the page "
                     "size of `defaults`.")
        .field<AfterSave>("after_save")
        .field<bool>("keep_original_extension",
                     "The PDF's name keeps the source's extension: notes.md becomes notes.md.pdf.")
        .field<bool>("keep_running", "Keep running after the last window closes (a macOS behaviour).")
        .field<std::optional<std::string>>("last_paste_folder",
                                           "Where the PDF of the last pasted text was saved. Kept by the "
                                           "engine; the Settings screen neither shows nor changes it.")
        .field<RightClick>(
            "right_click",
            "The right-click menu item. Kept by the engine: only the right-click commands change "
            "it, so it always matches the registry.")
        .field<UiLanguage>("ui_language",
                           "The interface language. Only the language command changes it, so that every "
                           "window, menu and job switches with it.")
        .field<bool>(
            "language_chosen",
            "Whether a language was ever chosen: on the first-run picker, in Settings, or by an "
            "installer's seed. This alone decides whether the home window asks for a language first.")
        .record_default()
        .build();
}

// One text for one value; SettingsView holds the notice as an optional, so having nothing to say
// needs no value of its own.
wire::NamedType describe_type(wire::TypeTag<SettingsNotice>, wire::TypeCollection& c) {
    return unit_enum<SettingsNotice>(
        c, "SettingsNotice", "dorvex_engine::settings",
        "Something the person should be told once about their settings.",
        {"The settings file couldn't be read; it was set aside as settings.json.bak."});
}

wire::NamedType describe_type(wire::TypeTag<AfterSave>, wire::TypeCollection& c) {
    return unit_enum<AfterSave>(c, "AfterSave", "dorvex_engine::settings",
                                "What happens after a PDF is saved.",
                                {"A panel over the preview: Saved, Open PDF, Show in Folder."});
}

wire::NamedType describe_type(wire::TypeTag<RightClick>, wire::TypeCollection& c) {
    return unit_enum<RightClick>(
        c, "RightClick", "dorvex_engine::settings",
        "Whether the person wants \"Save as PDF with Dorvex\" in the right-click menu; asked "
        "once, on the first launch.");
}

// The list has a text for the first value only, the one that follows the system. The texts go by
// position, so that value has to stay first.
wire::NamedType describe_type(wire::TypeTag<UiLanguage>, wire::TypeCollection& c) {
    return unit_enum<UiLanguage>(
        c, "UiLanguage", "dorvex_engine::settings",
        "The setting Settings → Language: the operating system's language, or a chosen one.",
        {"Follow the operating system: Spanish for any es-* locale of the operating "
         "system, else English."});
}

}  // namespace dorvex_engine::settings

namespace dorvex_engine::settings::store {

// The region's page size stands beside the settings and not in them, because it belongs to the
// computer. It can thus be shown even while use_region_paper_size is off and the size in defaults
// holds.
wire::NamedType describe_type(wire::TypeTag<SettingsView>, wire::TypeCollection& c) {
    // The Settings screen's view; described under the settings module it
    // belongs to on the wire.
    return RecordBuilder(c, "SettingsView", "dorvex_engine::settings", "What the Settings screen shows.")
        .field<Settings>("settings")
        .field<std::optional<SettingsNotice>>("notice")
        .field<dorvex_core::page::PageSize>(
            "region_page_size",
            "The size that \"Use my region's paper size\" picks on this computer: Letter or A4, by the "
            "computer's region.")
        .build();
}

}  // namespace dorvex_engine::settings::store
