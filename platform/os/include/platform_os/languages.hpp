#pragma once
// The user's interface languages and the system's locale, as language tags
// ("es-MX"), read from the locale variables as the message catalogues of
// the system read them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_os/environment.hpp"

namespace platform_os {

// A locale name as a tag: "es_MX.UTF-8" and "es_MX@euro" give "es-MX",
// "pt" gives "pt"; "C", "POSIX" (with or without a code set) and names
// that are not a language (two or three letters) with an optional region
// (two letters or three digits) give none.
std::optional<std::string> locale_tag(std::string_view name);

// The user's preferred interface languages, most preferred first, without
// repeats: the entries of LANGUAGE (a colon list), then the messages locale
// (the first set of LC_ALL, LC_MESSAGES, LANG). A messages locale of "C" or
// "POSIX" turns LANGUAGE off too, so the list is empty; none set at all
// leaves LANGUAGE in force.
std::vector<std::string> preferred_ui_languages(const Environment& env);

// The system's locale as a tag: the first set of LC_ALL and LANG; none for
// "C" or "POSIX" or when neither is set.
std::optional<std::string> system_locale_name(const Environment& env);

}  // namespace platform_os
