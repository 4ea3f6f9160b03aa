#pragma once
// `language_set`: stores the interface language and, when the language in
// use changes, switches the engine, the menu and every window's title; then
// tells every window ("app://language-changed").
#include <optional>
#include <string>

#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "morla_utils/result.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::commands::language {

// `language_get`: the stored choice, the language in use and the system's.
dorvex_desktop_lib::language::LanguageView language_get(const state::AppState& state,
                                                        const std::optional<std::string>& locale);

// The first of the user's preferred interface languages ("es-MX"), or none.
std::optional<std::string> system_locale();

// `locale` is what `system_locale` gives; tests hand in their own.
morla_utils::Result<dorvex_desktop_lib::language::LanguageView, error::AppError> language_set(
    platform_shell::Shell& shell, state::AppState& state, dorvex_engine::settings::UiLanguage setting,
    const std::optional<std::string>& locale);

}  // namespace dorvex_desktop_lib::commands::language
