#pragma once
// What the engine and its callers know of the system they run on, filled in
// by the program from the operating system's services (platform/os) and
// handed down: the engine itself reads no environment.
#include <filesystem>
#include <optional>
#include <string>

namespace dorvex_engine {

struct SystemFacts {
    std::string os;  // "windows", "macos" or "linux"
    std::string os_version;
    std::string arch;  // "x86_64"
    // The first of the user's preferred interface languages, as a tag
    // ("es-MX"): the locale of `Settings::lang` and of the diagnostics.
    std::optional<std::string> locale;
    // The system's locale, as a tag, whose region gives the paper size
    // (`Settings::job_defaults`, the settings view); the interface
    // language's when the system names none.
    std::optional<std::string> region;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> documents;
    // The application's own data folder: settings, the install seed, crash records.
    std::optional<std::filesystem::path> data_folder;
    std::filesystem::path temp_folder;
    unsigned logical_processors = 1;
    // The right-click entry's state as the diagnostics write it ("none"
    // where the system offers none), and the web view's version.
    std::string right_click = "none";
    std::optional<std::string> webview;
};

}  // namespace dorvex_engine
