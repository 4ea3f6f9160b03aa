#pragma once
// What the desktop remembers between runs: the window's size in
// `.window-state.json` ({"window": {"width": W, "height": H}}, logical
// pixels), and the rotating log.
#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform_shell/error.hpp"

namespace platform_shell {

inline constexpr const char* kWindowStateFile = ".window-state.json";
inline constexpr const char* kLogFile = "dorvex.log";
// The log rotates at this size, keeping three older files beside the current one.
inline constexpr std::size_t kLogFileBytes = 5242880;
inline constexpr std::size_t kLogOldFiles = 3;

struct WindowSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The remembered size in `folder`; none when there is no file or it holds
// no valid size (sizes from 1 to 100,000; the file at most 64 KiB).
std::optional<WindowSize> read_window_size(const std::filesystem::path& folder);
// Replaces the file whole (a temp file renamed over it).
ShellResult<void> write_window_size(const std::filesystem::path& folder, WindowSize size);

// The default logger writes to standard output and to `folder`/dorvex.log,
// rotating as above; the folder is made when missing.
ShellResult<void> start_logs(const std::filesystem::path& folder);

}  // namespace platform_shell
