/*
 * Turns a command line into the flat list of paths that an intake works on. scan_args sorts the
 * arguments into plain paths and paths files; launch_paths then reads each paths file and puts its
 * contents where the switch stood, so the order of the command line is kept.
 */
#include "dorvex_desktop_lib/intake/launch.hpp"

#include <string_view>
#include <system_error>

#include "dorvex_engine/intake/launch.hpp"
#include "dorvex_engine/logging.hpp"

namespace dorvex_desktop_lib::intake {

std::vector<LaunchArg> scan_args(const std::vector<std::string>& args, const std::filesystem::path& start) {
    std::vector<LaunchArg> out;
    // Bytes compare as their lossy text would: the switch and "-" are ASCII.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--paths-file") {
            // ++i consumes the value too, so it is not read again as a plain path; a switch in
            // last place has no value and is dropped. Joining to an absolute path gives that path
            // alone, without start.
            if (i + 1 < args.size()) out.push_back({LaunchArg::Kind::PathsFile, start / args[++i]});
        } else if (!arg.starts_with('-')) {
            out.push_back({LaunchArg::Kind::Path, start / args[i]});
        }
    }
    return out;
}

Arrival launch_paths(const std::vector<std::string>& args, const std::filesystem::path& start,
                     const std::filesystem::path& expected) {
    Arrival out;
    for (LaunchArg& arg : scan_args(args, start)) {
        if (arg.kind == LaunchArg::Kind::Path) {
            out.push_back(std::move(arg.path).native());
            continue;
        }
        auto read = dorvex_engine::intake::launch::read_paths_file(arg.path, start, expected);
        // A paths file that can't be read costs only its own paths; the other arguments still
        // count.
        if (!read) {
            dorvex_engine::logging::logger("dorvex_engine::intake::launch")
                ->warn("intake: {}", read.error().message());
            continue;
        }
        for (std::filesystem::path& p : *read) out.push_back(std::move(p).native());
    }
    return out;
}

std::filesystem::path paths_file_folder() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

}  // namespace dorvex_desktop_lib::intake
