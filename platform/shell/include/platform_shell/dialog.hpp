#pragma once
// Native dialogs and the clipboard's content.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform_shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "md", "txt"
};

struct OpenFilesDialog {
    std::string title;
    std::vector<FileFilter> filters;
    std::optional<std::string> parent;  // a window label; a closed one means no parent
    bool multiple = true;
    std::optional<std::filesystem::path> start_folder;
};

struct FolderDialog {
    std::string title;
    std::optional<std::filesystem::path> start_folder;  // used when it is a folder
    std::optional<std::string> parent;
};

// The answers: native paths, or none when cancelled. Each callback is called
// exactly once, on the event-loop thread; a dialog that cannot be shown (the
// loop ended) answers none.
using OpenFilesCallback = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;
using FolderCallback = std::function<void(std::optional<std::filesystem::path>)>;

struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows top first
};

}  // namespace platform_shell
