// Reading and writing settings.json. Its members are read and written by
// the settings' wire forms; the file keeps its last value for a repeated
// key, is indented, and fills language_chosen for a file from before it.
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_engine::settings::store {
using json = nlohmann::json;
namespace cj = dorvex_core::json;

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
        read_json(doc, s);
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
    std::string out;
    out.reserve(2048);
    cj::Writer w(out, cj::Writer::Layout::Pretty);
    if (auto written = write_settings(w, s); written.is_err())
        return morla_utils::err(std::move(written).error());
    out += '\n';
    return out;
}

}  // namespace dorvex_engine::settings::store
