// The remembered window size and the rotating log.
#include "platform_shell/window_state.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace platform_shell {

namespace fs = std::filesystem;

namespace {

// Tested against the file's size before reading, so an oversized file is not loaded into memory.
constexpr std::uintmax_t kStateLimit = 64 * 1024;

// Reading and writing share this rule; plain doubles convert to json on the way in. The type test
// comes first because get<double> throws on a value that is no number. Infinity and NaN are
// refused.
bool valid_side(const nlohmann::json& v) {
    return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 1 &&
           v.get<double>() <= 100000;
}

}  // namespace

// A missing, oversized or malformed file and a size out of range all give none, so the caller has
// one case to handle.
std::optional<WindowSize> read_window_size(const fs::path& folder) {
    fs::path file = folder / kWindowStateFile;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec || size > kStateLimit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, bad text gives a discarded value, which is no object and so fails the
    // next test.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("window")) return std::nullopt;
    const auto& w = json["window"];
    // The contains tests must stand before the lookups, since operator[] on a const json is
    // undefined for a missing key.
    if (!w.is_object() || !w.contains("width") || !w.contains("height") || !valid_side(w["width"]) ||
        !valid_side(w["height"]))
        return std::nullopt;
    return WindowSize{w["width"].get<double>(), w["height"].get<double>()};
}

// Writes a temporary file beside the real one and renames it over, so a failed write leaves the
// earlier state in place.
ShellResult<void> write_window_size(const fs::path& folder, WindowSize size) {
    if (!valid_side(size.width) || !valid_side(size.height))
        return shell_error(ShellErrorKind::InvalidArgument,
                           "a window size is from 1 to 100000 logical pixels");
    std::error_code ec;
    // The error is not looked at here: without the folder the file below can't be opened, and that
    // is reported.
    fs::create_directories(folder, ec);
    fs::path file = folder / kWindowStateFile;
    fs::path temp = folder / (std::string(kWindowStateFile) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << nlohmann::json{{"window", {{"width", size.width}, {"height", size.height}}}}.dump(2) << '\n';
        // Also catches a failed open, because the stream then stays in its failed state. The block
        // closes the file before the rename.
        if (!out.flush())
            return shell_error(ShellErrorKind::Failed,
                               "the window state can't be written to " + temp.string());
    }
    // Both names lie in one folder, and a POSIX rename replaces the target in one step, so a
    // reader finds the old file or the new one and no half-written mix.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return shell_error(ShellErrorKind::Failed, "the window state can't be saved as " + file.string());
    }
    return morla_utils::ok;
}

ShellResult<void> start_logs(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    try {
        // The _mt sinks lock internally, so threads may log at the same time.
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / kLogFile).string(),
                                                                           kLogFileBytes, kLogOldFiles);
        auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        auto logger = std::make_shared<spdlog::logger>("dorvex", spdlog::sinks_init_list{out, file});
        // Set only after both sinks exist, so when the file can't be opened the previous default
        // logger stays.
        spdlog::set_default_logger(std::move(logger));
    } catch (const spdlog::spdlog_ex& e) {
        return shell_error(ShellErrorKind::Failed, std::string("the log can't be opened: ") + e.what());
    }
    return morla_utils::ok;
}

}  // namespace platform_shell
