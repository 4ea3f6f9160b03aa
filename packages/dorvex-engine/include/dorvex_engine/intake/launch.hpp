#pragma once
// Paths handed over in a file (`--paths-file`): one path per line, resolved
// against the folder the start was made from. The file is removed after
// reading only when it is recognisably one of our own hand-over files in
// the system's temporary folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "morla_utils/result.hpp"

namespace dorvex_engine::intake::launch {

inline constexpr std::uint64_t PATHS_FILE_LIMIT = 16777216;

struct PathsFileError {
    enum class Kind { Unreadable, TooLarge, NotUtf8 };
    Kind kind;
    std::error_code os;  // Unreadable only
    // "the paths file can't be read: ...", "the paths file is over 16777216
    // bytes", "the paths file isn't UTF-8".
    std::string message() const;
};

// A whole regular file of at most `limit` bytes, opened without blocking (a
// FIFO or a device is refused, never waited on) and never read past the
// limit and a byte, whatever the file grows to.
struct CappedRead {
    enum class Fault { None, Unreadable, TooLarge };
    Fault fault = Fault::None;
    std::error_code error;  // Unreadable only
    std::string bytes;
};
CappedRead read_regular_capped(const std::filesystem::path& path, std::uint64_t limit);

morla_utils::Result<std::vector<std::filesystem::path>, PathsFileError> read_paths_file(
    const std::filesystem::path& file, const std::filesystem::path& base,
    const std::filesystem::path& expected_folder);

// "dorvex-paths-" + at least one character + ".txt", in the expected folder
// once both folders are resolved.
bool is_own_paths_file(const std::filesystem::path& file, const std::filesystem::path& expected_folder);

std::vector<std::filesystem::path> parse_paths_file(std::string_view text, const std::filesystem::path& base);

// The next non-blank line of `rest` joined to the base, `rest` moved past
// it; none at the end of the text.
std::optional<std::filesystem::path> next_path_line(std::string_view& rest,
                                                    const std::filesystem::path& base);

}  // namespace dorvex_engine::intake::launch
