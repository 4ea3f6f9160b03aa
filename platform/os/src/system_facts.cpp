/*
 * Gathers the system facts for the engine in one record, from the environment and the system
 * queries; it keeps no state, so each call reads them afresh.
 */
#include "platform_os/system_facts.hpp"

#include "platform_os/folders.hpp"
#include "platform_os/languages.hpp"
#include "platform_os/system.hpp"

namespace platform_os {

dorvex_engine::SystemFacts system_facts(const Environment& env) {
    dorvex_engine::SystemFacts facts;
    facts.os = OS_NAME;
    facts.os_version = os_version();
    facts.arch = architecture();
    const std::vector<std::string> languages = preferred_ui_languages(env);
    // The first tag is the most preferred. An empty list leaves the locale unset.
    if (!languages.empty()) facts.locale = languages.front();
    facts.region = system_locale_name(env);
    // Must follow the locale, which it borrows when no system locale can be mapped.
    if (!facts.region) facts.region = facts.locale;
    facts.home = profile_folder(env);
    facts.documents = documents_folder(env);
    facts.data_folder = app_data_folder(env);
    facts.temp_folder = temp_folder(env);
    facts.logical_processors = logical_processors();
    facts.right_click = "none";  // no right-click entries on this system
    return facts;
}

}  // namespace platform_os
