// What the program derives from the settings record.
#include "dorvex_engine/settings.hpp"

#include <system_error>

#include "dorvex_core/locale.hpp"

namespace dorvex_engine::settings {

using dorvex_core::i18n::Lang;

// A language set outright wins over the locale. Under System, a missing locale or a language other
// than "es" gives English.
Lang Settings::lang(std::optional<std::string_view> locale) const {
    switch (ui_language) {
        case UiLanguage::En:
            return Lang::En;
        case UiLanguage::Es:
            return Lang::Es;
        case UiLanguage::System:
            break;
    }
    if (!locale) return Lang::En;
    const auto language = dorvex_core::locale_language(*locale);
    return language == "es" ? Lang::Es : Lang::En;
}

JobDefaults Settings::job_defaults(std::optional<std::string_view> locale) const {
    JobDefaults out{defaults, keep_original_extension};
    // Changes the returned copy alone; the stored defaults keep their own page size.
    if (use_region_paper_size) out.options.page_size = dorvex_core::region_page_size(locale);
    return out;
}

std::filesystem::path Settings::paste_folder(const std::filesystem::path& fallback) const {
    std::error_code ec;
    // Looked up at each call, since the folder may have gone. The error code keeps a failed lookup
    // from throwing and leads to the fallback.
    if (last_paste_folder && std::filesystem::is_directory(*last_paste_folder, ec)) return *last_paste_folder;
    return fallback;
}

}  // namespace dorvex_engine::settings
