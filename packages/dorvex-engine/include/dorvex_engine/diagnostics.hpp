#pragma once
// The diagnostics block copied for support: a heading and nine lines, each
// value shown only when it has the shape its check expects, so that no file
// name, folder, user name or document text gets through.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/system_facts.hpp"

namespace dorvex_engine {

// What the copy command gathers.
struct DiagnosticsFacts {
    std::string product;  // "Dorvex"
    std::string version;
    std::string os;  // "windows", "macos" or "linux"
    std::string os_version;
    std::string arch;
    std::vector<std::string> kinds;  // enabled source kinds, lower case, in table order
    std::string right_click;         // "none", "ask", "on" or "off", maybe " (Registry)"/" (Services)"
    std::optional<std::string> webview;
    std::optional<std::string> locale;
};

// The facts the block shows: the program's own (product, version, the
// enabled kinds) and the system's.
DiagnosticsFacts diagnostics_facts(const SystemFacts& system);

// The value, or "(withheld)" in the language when the check refuses it.
std::string allowed_or_withheld(dorvex_core::i18n::Lang lang, std::string_view value,
                                const std::function<bool(std::string_view)>& accepts);

// The block, in the language; the profile folder (when longer than two
// bytes) becomes "~" wherever it occurs, also with '/' for '\'.
std::string diagnostics_text(const DiagnosticsFacts& facts, const std::optional<crash::CrashRecord>& crash,
                             const std::optional<std::filesystem::path>& profile,
                             dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine
