#pragma once
// What `app_info` answers: the engine's identity and the application's,
// the window shell's and the operating system's versions.
#include <string>
#include <string_view>

#include "dorvex_core/engine_info.hpp"
#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_desktop_lib::info {

// The system this program was built for: "linux" here.
std::string_view os_name() noexcept;

struct AppInfo {
    dorvex_core::EngineInfo engine;
    std::string app_version;
    std::string shell_version;
    std::string os_name;
    std::string os_version;
    bool can_keep_running = false;  // the app can stay open with no window
    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// Keys in lowerCamelCase: "appVersion", "osName", …
void write_json(dorvex_core::json::Writer& w, const AppInfo& info);
DORVEX_DESCRIBED(AppInfo)

}  // namespace dorvex_desktop_lib::info
