/*
 * Builds a short, labelled text block about the app, the system and the last crash.
 * diagnostics_facts gathers raw values without judging them; diagnostics_text then passes each one
 * through an allow-list predicate, and a value that fails is replaced by a translated "withheld"
 * text instead of being cut or escaped. Labels and fixed phrases come from the translation table
 * for the requested language. As a last step the profile folder, if given, is replaced by "~"
 * across the finished block. The functions keep no state between calls.
 */
#include "dorvex_engine/diagnostics.hpp"

#include <algorithm>
#include <array>

#include "dorvex_core/engine_info.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine {

namespace {

using dorvex_core::i18n::Lang;

// Explicit ranges keep the answer independent of the C locale, and a byte above 127 falls outside
// them whether char is signed or not.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// 1 to `max` characters, each accepted by `ok`; a non-ASCII character is
// never accepted, so bytes and characters agree.
template <class Ok>
bool shaped(std::string_view v, std::size_t max, Ok ok) {
    // An empty value is refused here, so no predicate built on this has to test for it. The limit
    // is inclusive: with max 32, 32 characters pass and 33 fail.
    if (v.empty() || v.size() > max) return false;
    for (char c : v)
        if (!ok(c)) return false;
    return true;
}

bool version_ok(std::string_view v) {
    return shaped(
        v, 32, [](char c) { return ascii_letter(c) || ascii_digit(c) || c == '.' || c == '+' || c == '-'; });
}
// A closed, case-sensitive list: "Windows" is withheld, "windows" is shown.
bool os_ok(std::string_view v) { return v == "windows" || v == "macos" || v == "linux"; }
bool os_version_ok(std::string_view v) {
    return shaped(v, 40, [](char c) {
        return ascii_letter(c) || ascii_digit(c) || c == ' ' || c == '.' || c == '(' || c == ')' ||
               c == '_' || c == '-';
    });
}
bool arch_ok(std::string_view v) {
    return shaped(v, 16, [](char c) { return ascii_lower(c) || ascii_digit(c) || c == '_'; });
}
bool kind_ok(std::string_view v) { return shaped(v, 16, ascii_lower); }
bool webview_ok(std::string_view v) {
    return shaped(v, 32, [](char c) { return ascii_digit(c) || c == '.'; });
}
bool locale_ok(std::string_view v) {
    return shaped(v, 35, [](char c) { return ascii_letter(c) || ascii_digit(c) || c == '-' || c == '_'; });
}
bool thread_ok(std::string_view v) {
    return shaped(v, 40, [](char c) { return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '-'; });
}
// Checks length and alphabet, not whether the time exists. A stamp to the second ending in Z has
// 20 characters; an offset such as +02:00 in place of the Z makes 25. Fractions of a second fail
// because '.' is not accepted.
bool time_ok(std::string_view v) {
    return v.size() >= 20 && shaped(v, 25, [](char c) {
               return ascii_digit(c) || c == '-' || c == ':' || c == 'T' || c == 'Z' || c == '+';
           });
}
bool digits_ok(std::string_view v) { return shaped(v, 6, ascii_digit); }

// path:line:column, split from the right; the path relative, of our own
// sources, without "..".
bool location_ok(std::string_view v) {
    const std::size_t c = v.rfind(':');
    if (c == std::string_view::npos) return false;
    // The search for the second colon starts just left of the last one. When the last colon is at
    // index 0 there is nothing to its left, so the same colon is found again and the l >= c test
    // refuses the value.
    const std::size_t l = v.rfind(':', c == 0 ? 0 : c - 1);
    if (l == std::string_view::npos || l >= c) return false;
    const std::string_view path = v.substr(0, l);
    // For "src/edit.cpp:208:5", l is 12 and c is 16, giving the path "src/edit.cpp", line "208"
    // and column "5". Each number needs one to six digits, so "a.cpp::5" fails on its empty line
    // part.
    if (!digits_ok(v.substr(l + 1, c - l - 1)) || !digits_ok(v.substr(c + 1))) return false;
    if (path.size() <= 2 || !path.ends_with(".cpp") || path.starts_with('/')) return false;
    // Neither ':' nor a backslash is in this set, so a path with a drive letter or Windows
    // separators is refused.
    if (!shaped(path, 160, [](char ch) {
            return ascii_letter(ch) || ascii_digit(ch) || ch == '_' || ch == '.' || ch == '/' || ch == '-';
        }))
        return false;
    // Compares whole segments, so "a/../b.cpp" is refused while "a..b.cpp" passes. Without a
    // further slash, find gives npos, which min turns into the path's end; at then becomes size +
    // 1 and the loop stops.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (path.substr(at, slash - at) == "..") return false;
        at = slash + 1;
    }
    return true;
}

// Splits at the first space: "off (Registry)" becomes the state "off", which is translated, and
// the suffix "(Registry)", which is copied as it is. One unknown half withholds the whole value. A
// trailing space, as in "on ", also fails, because a space was found but the suffix is empty.
std::string right_click_value(std::string_view v, Lang lang) {
    const std::size_t space = v.find(' ');
    const std::string_view state = v.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : v.substr(space + 1);
    const bool state_ok = state == "none" || state == "off" || state == "ask" || state == "on";
    const bool rest_ok = (space == std::string_view::npos) || rest == "(Registry)" || rest == "(Services)";
    if (!state_ok || !rest_ok) return dorvex_core::i18n::t(lang, "diagnostics.withheld");
    std::string out = dorvex_core::i18n::t(lang, "diagnostics.right_click_" + std::string(state));
    if (!rest.empty()) out.append(" ").append(rest);
    return out;
}

// Built anew rather than replaced in place: one pass over the text.
std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from)).append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

DiagnosticsFacts diagnostics_facts(const SystemFacts& system) {
    DiagnosticsFacts facts;
    const dorvex_core::EngineInfo engine = dorvex_core::engine_info();
    facts.product = engine.name;
    facts.version = engine.version;
    facts.os = system.os;
    facts.os_version = system.os_version;
    facts.arch = system.arch;
    // Names are lowercased because kind_ok accepts nothing but a to z; a name in mixed case would
    // come out as withheld.
    for (const dorvex_core::kinds::KindRow& row : dorvex_core::kinds::kind_table())
        if (row.enabled) facts.kinds.push_back(morla_utils::ascii_lowercase(dorvex_core::variant_name(row.kind)));
    facts.right_click = system.right_click;
    facts.webview = system.webview;
    facts.locale = system.locale;
    return facts;
}

std::string allowed_or_withheld(Lang lang, std::string_view value,
                                const std::function<bool(std::string_view)>& accepts) {
    if (accepts(value)) return std::string(value);
    return dorvex_core::i18n::t(lang, "diagnostics.withheld");
}

std::string diagnostics_text(const DiagnosticsFacts& facts, const std::optional<crash::CrashRecord>& crash,
                             const std::optional<std::filesystem::path>& profile, Lang lang) {
    using dorvex_core::i18n::t;
    // Takes a plain function pointer, so the named predicates fit and so does a lambda without
    // captures.
    const auto check = [&](std::string_view v, bool (*ok)(std::string_view)) {
        return allowed_or_withheld(lang, v, ok);
    };

    std::string kinds;
    for (const std::string& k : facts.kinds) {
        if (!kinds.empty()) kinds += ", ";
        // Kinds are checked one at a time, so a refused name does not hide its neighbours.
        kinds += check(k, kind_ok);
    }
    std::string last_crash;
    if (crash) {
        const std::string location = check(crash->location, location_ok);
        const std::string thread = check(crash->thread, thread_ok);
        const std::string time = check(crash->time, time_ok);
        const std::string version = check(crash->version, version_ok);
        last_crash = t(lang, "diagnostics.crash_line",
                       {{"location", location}, {"thread", thread}, {"time", time}, {"version", version}});
    } else {
        last_crash = t(lang, "diagnostics.no_crash");
    }
    // Array order is output order. Each first element is also the end of a translation key, so a
    // new row needs a matching "diagnostics." entry and a larger array size.
    const std::array<std::pair<std::string_view, std::string>, 9> lines{{
        {"product", check(facts.product, [](std::string_view v) { return v == "Dorvex"; })},
        {"version", check(facts.version, version_ok)},
        {"os", check(facts.os, os_ok) + " " + check(facts.os_version, os_version_ok)},
        {"arch", check(facts.arch, arch_ok)},
        {"webview", facts.webview ? check(*facts.webview, webview_ok) : t(lang, "diagnostics.unknown")},
        {"locale", facts.locale ? check(*facts.locale, locale_ok) : t(lang, "diagnostics.unknown")},
        {"kinds", std::move(kinds)},
        {"right_click", right_click_value(facts.right_click, lang)},
        {"last_crash", std::move(last_crash)},
    }};

    std::string block = t(lang, "diagnostics.heading") + "\n";
    for (const auto& [label, value] : lines)
        block.append(t(lang, "diagnostics." + std::string(label))).append(": ").append(value).append("\n");

    if (profile) {
        const std::string folder = morla_utils::utf8::to_valid_lossy(profile->string());
        // A very short folder such as "/" or "C:" is left alone, since replacing it would change
        // unrelated text throughout the block.
        if (folder.size() > 2) {
            std::string forward = folder;
            std::replace(forward.begin(), forward.end(), '\\', '/');
            // The native spelling goes first, then the one with forward slashes, so both
            // C:\Users\me and C:/Users/me become "~". When the folder has no backslash the two are
            // equal and the second pass repeats the first.
            block = replace_all(replace_all(block, folder, "~"), forward, "~");
        }
    }
    return block;
}

}  // namespace dorvex_engine
