/*
 * Fills one SystemFacts record from the platform layer in a single pass. The language, region and
 * folder lookups read the environment passed in, while the system's name, version, architecture
 * and processor count are asked for without it.
 */
#include "system_facts.hpp"

#include "platform_os/folders.hpp"
#include "platform_os/languages.hpp"
#include "platform_os/system.hpp"

namespace dvx_tools {

dorvex_engine::SystemFacts system_facts(const platform_os::Environment& env) {
    dorvex_engine::SystemFacts facts;
    facts.os = platform_os::OS_NAME;
    facts.os_version = platform_os::os_version();
    facts.arch = platform_os::architecture();
    const std::vector<std::string> languages = platform_os::preferred_ui_languages(env);
    // The first language in the list is taken; an empty list leaves the locale at its default.
    if (!languages.empty()) facts.locale = languages.front();
    facts.region = platform_os::system_locale_name(env);
    // The locale stands in for a missing region, so it must be set before this.
    if (!facts.region) facts.region = facts.locale;
    facts.home = platform_os::profile_folder(env);
    facts.documents = platform_os::documents_folder(env);
    facts.data_folder = platform_os::app_data_folder(env);
    facts.temp_folder = platform_os::temp_folder(env);
    facts.logical_processors = platform_os::logical_processors();
    facts.right_click = "none";  // no right-click entries on this system
    return facts;
}

}  // namespace dvx_tools
