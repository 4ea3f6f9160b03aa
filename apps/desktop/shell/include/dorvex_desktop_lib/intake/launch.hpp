#pragma once
// Command lines turned into arrivals: the first start's arguments and those a
// second start hands over, with the paths files they name.
#include <filesystem>
#include <string>
#include <vector>

#include "dorvex_desktop_lib/intake/queue.hpp"

namespace dorvex_desktop_lib::intake {

struct LaunchArg {
    enum class Kind : std::uint8_t { Path, PathsFile };
    Kind kind = Kind::Path;
    std::filesystem::path path;  // joined to the start folder
    friend bool operator==(const LaunchArg&, const LaunchArg&) = default;
};

// Skips the program itself and every other switch; "--paths-file" (exactly)
// takes the next argument as a paths file.
std::vector<LaunchArg> scan_args(const std::vector<std::string>& args, const std::filesystem::path& start);

// The paths in order, each paths file read in its place (a file that fails
// is one Warn line); `expected` is where our own paths files lie. Serves the
// first start and a second one alike: both argument lists are bytes here.
Arrival launch_paths(const std::vector<std::string>& args, const std::filesystem::path& start,
                     const std::filesystem::path& expected);

// The folder our own paths files are written to: the temporary folder.
std::filesystem::path paths_file_folder();

}  // namespace dorvex_desktop_lib::intake
