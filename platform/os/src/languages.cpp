/*
 * Turns POSIX locale names from the environment into language tags such as "pt-BR". Both public
 * lookups pick variables in order of precedence and pass the names through locale_tag, which
 * yields nothing for a name it can't map. The UI list takes LANGUAGE ahead of the message locale,
 * while the system locale name reads neither LANGUAGE nor LC_MESSAGES.
 */
#include "platform_os/languages.hpp"

#include <algorithm>

namespace platform_os {

namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The first of the variables that is set and not empty.
std::optional<std::string> first_set(const Environment& env, std::initializer_list<std::string_view> names) {
    for (const std::string_view n : names)
        if (auto v = env(n); v && !v->empty()) return v;
    return std::nullopt;
}

bool is_c_locale(std::string_view name) {
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

}  // namespace

std::optional<std::string> locale_tag(std::string_view name) {
    // Drops the encoding and modifier: "de_DE.UTF-8@euro" leaves "de_DE". With neither present the
    // search gives npos and the whole name stays.
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    if (is_c_locale(name)) return std::nullopt;
    const std::size_t sep = base.find_first_of("_-");
    const std::string_view lang = base.substr(0, sep);
    if (lang.size() < 2 || lang.size() > 3 || !std::all_of(lang.begin(), lang.end(), letter))
        return std::nullopt;
    std::string tag;
    for (const char c : lang) tag += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (sep == std::string_view::npos) return tag;
    const std::string_view region = base.substr(sep + 1);
    const bool two_letters = region.size() == 2 && std::all_of(region.begin(), region.end(), letter);
    const bool three_digits = region.size() == 3 && std::all_of(region.begin(), region.end(), digit);
    if (!two_letters && !three_digits) return std::nullopt;
    tag += '-';
    for (const char c : region) tag += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return tag;
}

std::vector<std::string> preferred_ui_languages(const Environment& env) {
    std::vector<std::string> tags;
    const std::optional<std::string> messages = first_set(env, {"LC_ALL", "LC_MESSAGES", "LANG"});
    // A C or POSIX message locale turns translation off, so LANGUAGE isn't read at all and the
    // list stays empty.
    if (messages && is_c_locale(*messages)) return tags;
    const auto add = [&](std::string_view name) {
        auto tag = locale_tag(name);
        if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(std::move(*tag));
    };
    if (const auto list = env("LANGUAGE")) {
        const std::string_view rest = *list;
        // For "de:en" the fields start at 0 and 3; the last one ends at size 5, which moves `at`
        // to 6 and ends the loop. Empty fields reach add, where locale_tag refuses them.
        for (std::size_t at = 0; at <= rest.size();) {
            const std::size_t colon = std::min(rest.find(':', at), rest.size());
            add(rest.substr(at, colon - at));
            at = colon + 1;
        }
    }
    if (messages) add(*messages);
    return tags;
}

std::optional<std::string> system_locale_name(const Environment& env) {
    const auto name = first_set(env, {"LC_ALL", "LANG"});
    if (!name) return std::nullopt;
    return locale_tag(*name);
}

}  // namespace platform_os
