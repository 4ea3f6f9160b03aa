// Reading and writing settings.json. The JSON text, the options and the
// enums are read and written by the core's wire forms; this file adds the
// settings' own members, their order and the file's indented layout.
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/settings/store.hpp"

namespace dorvex_engine::settings::store {
namespace {

using json = nlohmann::json;
namespace cj = dorvex_core::json;

bool valid_utf8(std::string_view s) {
    try {
        (void)json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::strict);
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

}  // namespace

morla_utils::Result<json, std::string> parse_json(std::string_view bytes) {
    return cj::parse(bytes, {cj::RepeatedKeys::KeepLast, MAX_DEPTH, FILE_CAP});
}

morla_utils::Result<Settings, SettingsRefusal> parse_settings(std::string_view bytes) {
    auto parsed = parse_json(bytes);
    if (parsed.is_err()) return morla_utils::err(SettingsRefusal(Unreadable{std::move(parsed).error()}));
    const json& doc = *parsed;
    if (!doc.is_object()) return morla_utils::err(SettingsRefusal(Unreadable{"not a JSON object"}));
    Settings s;
    try {
        for (const auto& [key, v] : doc.items()) {
            if (key == "schema_version")
                s.schema_version = cj::read_u32(v);
            else if (key == "defaults")
                read_json(v, s.defaults);
            else if (key == "use_region_paper_size")
                s.use_region_paper_size = cj::read_bool(v);
            else if (key == "after_save")
                cj::read_json(v, s.after_save);
            else if (key == "keep_original_extension")
                s.keep_original_extension = cj::read_bool(v);
            else if (key == "keep_running")
                s.keep_running = cj::read_bool(v);
            else if (key == "last_paste_folder") {
                std::optional<std::string> folder;
                cj::read_json(v, folder);
                if (folder) s.last_paste_folder = std::filesystem::path(std::move(*folder));
            } else if (key == "right_click")
                cj::read_json(v, s.right_click);
            else if (key == "ui_language")
                cj::read_json(v, s.ui_language);
            else if (key == "language_chosen")
                s.language_chosen = cj::read_bool(v);
        }
    } catch (cj::Refusal& r) {
        return morla_utils::err(SettingsRefusal(Unreadable{std::move(r.message)}));
    }
    // A file from before the key: a language other than System was chosen.
    if (!doc.contains("language_chosen") && s.ui_language != UiLanguage::System) s.language_chosen = true;
    if (dorvex_core::options_check::validate_options(s.defaults).is_err())
        return morla_utils::err(SettingsRefusal(DefaultsRefused{}));
    return s;
}

morla_utils::Result<std::string, std::string> format_settings(const Settings& s) {
    std::optional<std::string_view> folder;
    if (s.last_paste_folder) {
        const std::string& text = s.last_paste_folder->native();
        if (!valid_utf8(text)) return morla_utils::err(std::string("path contains invalid UTF-8 characters"));
        folder = text;
    }
    std::string out;
    out.reserve(2048);
    cj::Writer w(out, cj::Writer::Layout::Pretty);
    w.begin_object();
    w.field("schema_version", s.schema_version);
    w.field("defaults", s.defaults);
    w.field("use_region_paper_size", s.use_region_paper_size);
    w.field("after_save", s.after_save);
    w.field("keep_original_extension", s.keep_original_extension);
    w.field("keep_running", s.keep_running);
    w.field("last_paste_folder", folder);
    w.field("right_click", s.right_click);
    w.field("ui_language", s.ui_language);
    w.field("language_chosen", s.language_chosen);
    w.end_object();
    out += '\n';
    return out;
}

}  // namespace dorvex_engine::settings::store
