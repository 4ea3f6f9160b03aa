#pragma once
// The one reader of the developer tools' input files. Like the engine's, it
// reads regular files only: a named pipe is refused without waiting for a
// writer, a device or a folder without being read, so no input can hold a
// tool for ever.
#include <cstdint>
#include <string>

namespace mrl_tools {

struct FileBytes {
    enum class Refusal : std::uint8_t { None, Io, Folder, NotRegular, TooLarge };
    std::string bytes;
    Refusal refusal = Refusal::None;
    int error = 0;  // the errno of an Io refusal

    explicit operator bool() const noexcept { return refusal == Refusal::None; }
    // Why the file was refused: the system's text for an I/O error, "Is a
    // directory", "not a regular file" or "larger than 1 GiB".
    std::string reason() const;
};

// The largest file read.
inline constexpr std::uint64_t MAX_INPUT_BYTES = std::uint64_t{1} << 30;

FileBytes read_regular_file(const char* path);

}  // namespace mrl_tools
