/*
 * Checks the way from POSIX locale names to language tags: first the conversion of a single name,
 * then the ordered list and the system locale built from environment variables. Each lookup gets
 * its own map of variables, so the locale of the machine has no part in the results.
 */
#include "platform_os/languages.hpp"

#include <gtest/gtest.h>

namespace platform_os {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The charset after a dot and the modifier after @ are dropped, and the region is put in capitals:
// en_us becomes en-US. A region is two letters or three digits, so es_419 passes and es_4x9
// doesn't.
TEST(Languages, LocaleNamesAsTags) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"es_MX.UTF-8", "es-MX"},    {"es_MX@euro", "es-MX"},    {"pt", "pt"},
        {"en_us", "en-US"},          {"ast_ES.UTF-8", "ast-ES"}, {"es_419", "es-419"},
        {"de-AT", "de-AT"},          {"C", std::nullopt},        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},     {"", std::nullopt},         {"e", std::nullopt},
        {"espa_ES", std::nullopt},   {"es_M", std::nullopt},     {"es_MX_x", std::nullopt},
        {"../../etc", std::nullopt}, {"es_4x9", std::nullopt},
    };
    for (const auto& [name, tag] : cases) EXPECT_EQ(locale_tag(name), tag) << name;
}

// LC_ALL goes before LC_MESSAGES and that before LANG, an empty one counting as unset. LANGUAGE
// entries come ahead of that locale, without repeats or unusable names, but a C locale empties the
// whole list.
TEST(Languages, PreferredLanguagesFollowTheCataloguesOrder) {
    const struct {
        Vars vars;
        std::vector<std::string> tags;
    } cases[] = {
        {{}, {}},
        {{{"LANG", "es_MX.UTF-8"}}, {"es-MX"}},
        {{{"LANGUAGE", "pt_BR:es::fr"}, {"LANG", "en_US.UTF-8"}}, {"pt-BR", "es", "fr", "en-US"}},
        {{{"LANGUAGE", "es_ES:es_ES"}, {"LANG", "es_ES.UTF-8"}}, {"es-ES"}},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, {"de-DE"}},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, {"fr-FR"}},
        {{{"LANGUAGE", "es"}, {"LC_ALL", "C"}}, {}},
        {{{"LANGUAGE", "es"}, {"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        {{{"LANGUAGE", "es_AR"}}, {"es-AR"}},
        {{{"LANGUAGE", "bogus!:es"}, {"LANG", "nonsense"}}, {"es"}},
    };
    for (const auto& c : cases) EXPECT_EQ(preferred_ui_languages(fixed_environment(c.vars)), c.tags);
}

TEST(Languages, SystemLocale) {
    EXPECT_EQ(system_locale_name(fixed_environment({{"LANG", "en_GB.UTF-8"}})), "en-GB");
    EXPECT_EQ(system_locale_name(fixed_environment({{"LC_ALL", "es_CL"}, {"LANG", "en_GB"}})), "es-CL");
    // LC_MESSAGES alone gives no system locale, though it does count for the preferred languages.
    EXPECT_EQ(system_locale_name(fixed_environment({{"LC_MESSAGES", "es_CL"}})), std::nullopt);
    EXPECT_EQ(system_locale_name(fixed_environment({{"LANG", "C"}})), std::nullopt);
    EXPECT_EQ(system_locale_name(fixed_environment({})), std::nullopt);
}

}  // namespace
}  // namespace platform_os
