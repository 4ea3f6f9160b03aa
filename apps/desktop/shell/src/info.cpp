/*
 * Writes an AppInfo as JSON, describes the same record for a type collection, and names the
 * operating system the build targets. The writer spells its camel-case keys by hand, while the
 * description derives them from snake-case names, so a field added or renamed in one needs the
 * same change in the other.
 */
#include "dorvex_desktop_lib/info.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"

namespace dorvex_desktop_lib::info {

namespace describe = dorvex_core::describe;

// Chosen at compile time, so a build has one fixed answer; the view points at a string literal and
// stays valid for the whole run.
std::string_view os_name() noexcept {
#if defined(__linux__)
    return "linux";
#elif defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    return "windows";
#else
    return "unknown";
#endif
}

void write_json(dorvex_core::json::Writer& w, const AppInfo& info) {
    w.begin_object()
        .field("engine", info.engine)
        .field("appVersion", info.app_version)
        .field("shellVersion", info.shell_version)
        .field("osName", info.os_name)
        .field("osVersion", info.os_version)
        .field("canKeepRunning", info.can_keep_running)
        .end_object();
}

// With the rename rule, "app_version" comes out as "appVersion", the key that write_json uses.
describe::NamedType describe_type(describe::TypeTag<AppInfo>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "AppInfo", "dorvex_desktop_lib::info")
        .rename_all(describe::RenameAll::CamelCase)
        .field<dorvex_core::EngineInfo>(
            "engine", "The engine's name, version, target operating system and target architecture.")
        .field<std::string>("app_version", "The application's version.")
        .field<std::string>("shell_version", "The window shell's version.")
        .field<std::string>("os_name", "The operating system's name.")
        .field<std::string>("os_version", "The operating system's version.")
        .field<bool>("can_keep_running",
                     "The application can stay open with no window, so Settings offers Keep running.")
        .build();
}

}  // namespace dorvex_desktop_lib::info
