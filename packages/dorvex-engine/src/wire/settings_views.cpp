// The settings, the Settings screen and the language setting on the wire.
#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine::settings {
namespace {

using dorvex_core::describe::EnumBuilder;
using dorvex_core::describe::RecordBuilder;

}  // namespace

morla_utils::Result<void, std::string> write_settings(wire::Writer& w, const Settings& s) {
    // Checked before anything is written, so a refusal leaves no half object.
    if (s.last_paste_folder && !morla_utils::utf8::is_valid(s.last_paste_folder->native()))
        return morla_utils::err(std::string("path contains invalid UTF-8 characters"));
    w.begin_object()
        .field("schema_version", s.schema_version)
        .field("defaults", s.defaults)
        .field("use_region_paper_size", s.use_region_paper_size)
        .field("after_save", s.after_save)
        .field("keep_original_extension", s.keep_original_extension)
        .field("keep_running", s.keep_running)
        .key("last_paste_folder");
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

morla_utils::Result<void, std::string> write_settings_view(wire::Writer& w, const store::SettingsView& v) {
    w.begin_object().key("settings");
    auto written = write_settings(w, v.settings);
    if (written.is_err()) return written;
    w.field("notice", v.notice).field("region_page_size", v.region_page_size).end_object();
    return {};
}

void read_json(const wire::Value& v, Settings& out) {
    namespace json = dorvex_core::json;
    if (!v.is_object()) json::invalid_type(v, "struct Settings");
    out = Settings{};
    for (const auto& [key, value] : v.items()) {
        if (key == "schema_version") {
            out.schema_version = json::read_u32(value);
        } else if (key == "defaults") {
            read_json(value, out.defaults);
        } else if (key == "use_region_paper_size") {
            out.use_region_paper_size = json::read_bool(value);
        } else if (key == "after_save") {
            json::read_json(value, out.after_save);
        } else if (key == "keep_original_extension") {
            out.keep_original_extension = json::read_bool(value);
        } else if (key == "keep_running") {
            out.keep_running = json::read_bool(value);
        } else if (key == "last_paste_folder") {
            std::optional<std::string> folder;
            json::read_json(value, folder);
            if (folder)
                out.last_paste_folder = std::filesystem::path(std::move(*folder));
            else
                out.last_paste_folder.reset();
        } else if (key == "right_click") {
            json::read_json(value, out.right_click);
        } else if (key == "ui_language") {
            json::read_json(value, out.ui_language);
        } else if (key == "language_chosen") {
            out.language_chosen = json::read_bool(value);
        }
    }
}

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

wire::NamedType describe_type(wire::TypeTag<SettingsNotice>, wire::TypeCollection& c) {
    return EnumBuilder(c, "SettingsNotice", "dorvex_engine::settings",
                       "Something the person should be told once about their settings.")
        .units<SettingsNotice>({"The settings file couldn't be read; it was set aside as settings.json.bak."})
        .build();
}

wire::NamedType describe_type(wire::TypeTag<AfterSave>, wire::TypeCollection& c) {
    return EnumBuilder(c, "AfterSave", "dorvex_engine::settings", "What happens after a PDF is saved.")
        .units<AfterSave>({"A panel over the preview: Saved, Open PDF, Show in Folder."})
        .build();
}

wire::NamedType describe_type(wire::TypeTag<RightClick>, wire::TypeCollection& c) {
    return EnumBuilder(c, "RightClick", "dorvex_engine::settings",
                       "Whether the person wants \"Save as PDF with Dorvex\" in the right-click menu; asked "
                       "once, on the first launch.")
        .units<RightClick>()
        .build();
}

wire::NamedType describe_type(wire::TypeTag<UiLanguage>, wire::TypeCollection& c) {
    return EnumBuilder(c, "UiLanguage", "dorvex_engine::settings",
                       "The setting Settings → Language: the operating system's language, or a chosen one.")
        .units<UiLanguage>({"Follow the operating system: Spanish for any es-* locale of the operating "
                            "system, else English."})
        .build();
}

}  // namespace dorvex_engine::settings

namespace dorvex_engine::settings::store {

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
