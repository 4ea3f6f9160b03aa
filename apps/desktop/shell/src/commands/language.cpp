/*
 * Reads and changes the interface language and carries a change to everything that shows text. A
 * change is stored first, then made current, then passed to the engine, the menu and the window
 * titles, and last sent to the windows as one JSON payload. Reading and changing build their
 * answer in the same helper, so both give the same view. The language lock spans a whole change,
 * while the state lock is held just long enough to copy the window list.
 */
#include "dorvex_desktop_lib/commands/language.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/locale.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/logging.hpp"
#include "platform_os/languages.hpp"

namespace dorvex_desktop_lib::commands::language {

namespace shell = platform_shell;
namespace ui = dorvex_desktop_lib::language;
using dorvex_core::i18n::Lang;

namespace {

const auto& log() {
    static const auto logger = dorvex_engine::logging::logger("dorvex_desktop_lib::language");
    return logger;
}

// Decides by the language part of the locale alone: "es" gives Es, while another language, a
// missing locale or one that yields no language gives En.
Lang system_lang(const std::optional<std::string>& locale) {
    if (!locale) return Lang::En;
    const auto primary = dorvex_core::locale_language(*locale);
    return primary && *primary == "es" ? Lang::Es : Lang::En;
}

// Every window's title in the language now current: the job title for a
// window whose job the engine still has, the Home title otherwise.
void retitle_all(shell::Shell& sh, state::AppState& state) {
    std::vector<std::pair<std::string, std::optional<dorvex_engine::ids::JobId>>> entries;
    {
        // Labels and job ids are copied under the lock; the engine and the shell are called after
        // it is released, so neither runs with the window map locked.
        std::lock_guard guard(state.lock);
        entries.reserve(state.data.windows.size());
        for (const auto& [label, entry] : state.data.windows) entries.emplace_back(label, entry.job);
    }
    for (const auto& [label, job] : entries) {
        std::optional<std::string> name;
        if (job)
            if (auto info = state.engine.job_info(*job)) name = std::move(info->file_name);
        windows::retitle(sh, label, name ? std::optional<std::string_view>(*name) : std::nullopt);
    }
}

ui::LanguageView view_of(const dorvex_engine::settings::Settings& settings, Lang lang,
                         const std::optional<std::string>& locale) {
    ui::LanguageView view;
    view.setting = settings.ui_language;
    view.lang = lang;
    view.chosen = settings.language_chosen;
    // Comes from the locale alone and not from the setting, so it can differ from lang.
    view.system = system_lang(locale);
    view.pseudo = dorvex_core::i18n::pseudo_localization();
    return view;
}

}  // namespace

ui::LanguageView language_get(const state::AppState& state, const std::optional<std::string>& locale) {
    return view_of(state.settings->snapshot(), ui::current(), locale);
}

// Takes the first of the user's preferred languages. An empty list gives no locale, which
// system_lang turns into English.
std::optional<std::string> system_locale() {
    auto langs = platform_os::preferred_ui_languages(platform_os::process_environment());
    if (langs.empty()) return std::nullopt;
    return std::move(langs.front());
}

morla_utils::Result<ui::LanguageView, error::AppError> language_set(
    shell::Shell& sh, state::AppState& state, dorvex_engine::settings::UiLanguage setting,
    const std::optional<std::string>& locale) {
    // Whole calls never interleave: the stored setting, the language in use
    // and the last event sent always belong to one call.
    std::lock_guard language_guard(state.language_lock);

    auto stored = state.settings->set_language(setting);
    // A failed store ends the call before anything else has changed: the language in use, the menu
    // and the titles stay as they were, and no event goes out.
    if (!stored)
        return morla_utils::err(error::AppError::from_view(
            dorvex_engine::events::ErrorView::from_error(stored.error(), ui::current())));

    const std::optional<std::string_view> locale_view =
        locale ? std::optional<std::string_view>(*locale) : std::nullopt;
    const ui::LanguageView view = view_of(*stored, stored->lang(locale_view), locale);

    // A new setting can resolve to the language already in use. The menu and titles are then left
    // alone, but the event below still goes out, because the setting itself may have changed.
    if (view.lang != ui::current()) {
        // Set first, so that the titles and the right-click check read it.
        ui::set_current(view.lang);
        (void)state.engine.set_language(view.lang);
        // A failed rebuild is logged and not returned: the setting is already stored by now, and
        // the titles and the event must still follow.
        if (auto built = menu::build(sh, view.lang); !built)
            log()->warn("couldn't rebuild the menu: {}", built.error().message);
        retitle_all(sh, state);
        // The right-click entry's text follows at the next check.
    }

    // Written once, so each window gets the same text. send_payload logs a failure, and its result
    // is ignored here so that one window can't keep the news from the rest.
    const std::string payload = dorvex_core::json::to_json(view);
    for (const auto& label : sh.window_labels())
        events::send_payload(sh, label, events::AppLanguageChanged::name, payload);
    return view;
}

}  // namespace dorvex_desktop_lib::commands::language
