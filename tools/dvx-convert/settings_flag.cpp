/*
 * Finds the settings folder among the arguments and turns the settings stored there into the
 * defaults for new jobs.
 */
#include "settings_flag.hpp"

#include <string_view>

#include "dorvex_engine/settings/store.hpp"
#include "platform_os/system_facts.hpp"

namespace dvx_convert {

std::optional<std::string> settings_dir_arg(int argc, char** argv) {
    // Stops one short of the end, so argv[i + 1] exists: a "--settings" as the last word is not
    // matched.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--settings") return std::string(argv[i + 1]);
    return std::nullopt;
}

dorvex_engine::settings::JobDefaults job_defaults_from(const std::optional<std::string>& dir) {
    // Returns before the system's facts or any store are read.
    if (!dir) return {};
    const dorvex_engine::SystemFacts facts = platform_os::system_facts(platform_os::process_environment());
    const auto store = dorvex_engine::settings::store::load_settings(*dir);
    return store->snapshot().job_defaults(facts.region);
}

}  // namespace dvx_convert
