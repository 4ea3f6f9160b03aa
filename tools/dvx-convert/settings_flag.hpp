#pragma once
// --settings DIR: the defaults of new jobs from the settings store in DIR,
// as the program reads them at start (the region from the system's facts).
#include <optional>
#include <string>

#include "dorvex_engine/settings.hpp"

namespace dvx_convert {

// The folder after the first "--settings" among the arguments; none
// without one (the argument loops refuse a "--settings" with nothing after it).
std::optional<std::string> settings_dir_arg(int argc, char** argv);

// The job defaults of the store in the folder (a damaged file is set aside
// and the built-in settings stand, as at a start); the built-in defaults
// without a folder.
dorvex_engine::settings::JobDefaults job_defaults_from(const std::optional<std::string>& dir);

}  // namespace dvx_convert
