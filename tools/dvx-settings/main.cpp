// dvx-settings DIR show|set JSON|defaults JSON|language system|en|es|diagnostics|paths FILE
//
// The settings store in DIR (the application-data folder) as the program
// starts it: the crash record of a previous run promoted, the settings
// loaded (a damaged file set aside), the install seed applied. Then:
//   show          the settings file's text, then "notice NAME|-" and
//                 "region_page_size NAME [W H]" (the system's region)
//   set JSON      replaces the settings with the record JSON reads as
//   defaults JSON saves the defaults of new jobs (an options object)
//   language L    sets the interface language; prints the settings and "lang en|es"
//   diagnostics   the diagnostics block in the interface language
//   paths FILE    one path per line of a paths file, relative to the current folder
// A change prints the settings file's text as it now stands. A refusal
// prints its message ("error CODE MESSAGE" for the engine's) and exits 1;
// wrong usage exits 2. The system's facts come from the environment.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/variants.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/diagnostics.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/intake/launch.hpp"
#include "dorvex_engine/settings/seed.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "platform_os/system_facts.hpp"

namespace {

using namespace dorvex_engine;
using settings::store::SettingsStore;

constexpr const char* kUsage =
    "usage: dvx-settings DIR show|set JSON|defaults JSON|language system|en|es|diagnostics|paths FILE\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// The settings as the file holds them; false when they can't be written out.
bool print_settings(const settings::Settings& s) {
    auto text = settings::store::format_settings(s);
    if (text.is_err()) {
        std::cout << "refused: " << text.error() << "\n";
        return false;
    }
    std::cout << *text;
    if (!text->ends_with('\n')) std::cout << "\n";
    return true;
}

int print_change(const morla_utils::Result<settings::Settings, EngineError>& changed,
                 dorvex_core::i18n::Lang lang) {
    if (changed.is_err()) {
        const events::ErrorView view = events::ErrorView::from_error(changed.error(), lang);
        std::cout << "error " << view.code << " " << view.message << "\n";
        return 1;
    }
    return print_settings(*changed) ? 0 : 1;
}

int run(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::filesystem::path dir = argv[1];
    const std::string_view command = argv[2];
    const bool one_arg =
        command == "set" || command == "defaults" || command == "language" || command == "paths";
    const bool no_arg = command == "show" || command == "diagnostics";
    if ((one_arg && argc != 4) || (no_arg && argc != 3) || (!one_arg && !no_arg)) return usage();
    std::optional<settings::UiLanguage> language;
    if (command == "language") {
        const std::string_view l = argv[3];
        language = l == "system" ? std::optional(settings::UiLanguage::System)
                   : l == "en"   ? std::optional(settings::UiLanguage::En)
                   : l == "es"   ? std::optional(settings::UiLanguage::Es)
                                 : std::nullopt;
        if (!language) return usage();
    }

    // Start-up, in the program's order.
    const SystemFacts facts = platform_os::system_facts(platform_os::process_environment());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // a failure shows in what follows
    crash::promote_crash_record(dir);
    const std::unique_ptr<SettingsStore> store = settings::store::load_settings(dir);
    settings::seed::apply_install_seed(*store);
    const dorvex_core::i18n::Lang lang = store->snapshot().lang(facts.locale);

    if (command == "show") {
        const settings::store::SettingsView view = store->view(facts.region);
        if (!print_settings(view.settings)) return 1;
        std::cout << "notice " << (view.notice ? dorvex_core::variant_name(*view.notice) : "-") << "\n";
        std::cout << "region_page_size " << dorvex_core::variant_name(view.region_page_size.kind);
        if (view.region_page_size.kind == dorvex_core::page::PageSize::Custom)
            std::cout << " " << dorvex_core::json::format_number(view.region_page_size.w_pt) << " "
                      << dorvex_core::json::format_number(view.region_page_size.h_pt);
        std::cout << "\n";
        return 0;
    }
    if (command == "set") {
        auto parsed = settings::store::parse_settings(argv[3]);
        if (parsed.is_err()) {
            if (const auto* unreadable = std::get_if<settings::store::Unreadable>(&parsed.error())) {
                std::cout << "refused: " << unreadable->detail << "\n";
                return 1;
            }
            // Defaults that read but don't pass the check: the engine's
            // error with the check's text, as saving them would give.
            const auto options =
                dorvex_core::options::ConvertOptions::deserialize(settings::store::parse_json(argv[3])->at("defaults"));
            const auto check = dorvex_core::options_check::validate_options(*options);
            return print_change(morla_utils::err(EngineError::options(check.error())), lang);
        }
        return print_change(store->set(std::move(parsed).value()), lang);
    }
    if (command == "defaults") {
        auto value = settings::store::parse_json(argv[3]);
        if (value.is_err()) {
            std::cout << value.error() << "\n";
            return 1;
        }
        auto options = dorvex_core::options::ConvertOptions::deserialize(*value);
        if (options.is_err()) {
            std::cout << options.error() << "\n";
            return 1;
        }
        return print_change(store->save_defaults(*options), lang);
    }
    if (command == "language") {
        const auto changed = store->set_language(*language);
        const int rc = print_change(changed, lang);
        if (rc == 0)
            std::cout << "lang " << (changed->lang(facts.locale) == dorvex_core::i18n::Lang::Es ? "es" : "en")
                      << "\n";
        return rc;
    }
    if (command == "diagnostics") {
        const std::optional<crash::CrashRecord> last = crash::take_pending_crash(dir);
        std::cout << diagnostics_text(diagnostics_facts(facts), last, facts.home, lang);
        return 0;
    }
    // paths
    std::filesystem::path base = std::filesystem::current_path(ec);
    if (ec) base.clear();
    const auto paths = intake::launch::read_paths_file(base / argv[3], base, facts.temp_folder);
    if (paths.is_err()) {
        std::cout << paths.error().message() << "\n";
        return 1;
    }
    for (const std::filesystem::path& p : *paths) std::cout << p.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    dorvex_engine::crash::install_crash_hook();
    int rc = 1;
    try {
        rc = run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dvx-settings: internal error: " << e.what() << "\n";
    }
    dorvex_engine::crash::clear_crash_record();
    return rc;
}
