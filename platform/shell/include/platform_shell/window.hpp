#pragma once
// Windows by label: their description, geometry, monitors and events.
// Geometry of open windows is in physical pixels; a description's sizes are
// logical (the monitor's scale factor turns one into the other).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_shell/error.hpp"

namespace platform_shell {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Rect {
    PhysicalPosition position;
    PhysicalSize size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Monitor {
    std::string name;
    Rect area;       // the whole monitor
    Rect work_area;  // without panels and docks
    double scale_factor = 1.0;
};

struct WindowDescription {
    std::string label;
    std::string page;  // the page to load, a path of the app's own assets
    std::string title;
    double width = 800;  // inner size, logical pixels
    double height = 600;
    std::optional<double> min_width;  // logical pixels
    std::optional<double> min_height;
    std::optional<PhysicalPosition> position;  // outer; none: the shell places it
    bool visible = true;
    bool focus = true;  // take the focus when shown
};

// Labels: 1 to 64 bytes of ASCII letters, digits, "-", "_", ":" and "/".
ShellResult<void> check_label(std::string_view label);
// A label, finite sizes from 1 to 100,000 and minimums not above them.
ShellResult<void> check_description(const WindowDescription& description);

enum class WindowEventKind {
    CloseRequested,  // the user or the program asked; the handler may hold it back
    Destroyed,
    FocusChanged,  // `focused` tells gained or lost
    Moved,
    Resized,
    DragEntered,  // `paths` as far as the drag tells them
    DragOver,
    DragLeft,
    FilesDropped,  // `paths`: native paths, in the order the drop gave them
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Destroyed;
    std::string label;
    bool focused = false;
    std::vector<std::filesystem::path> paths;
    Rect geometry;  // Moved, Resized: the new outer geometry

    // Holds a requested close back; only before the handler returns, and only
    // for CloseRequested.
    void prevent_close() noexcept {
        if (kind == WindowEventKind::CloseRequested) close_prevented_ = true;
    }
    bool close_prevented() const noexcept { return close_prevented_; }

private:
    bool close_prevented_ = false;
};

enum class RunEventKind {
    ExitRequested,  // `code`: none when the last window closed
    Exit,           // the loop is ending; `code` is the exit code
};

struct RunEvent {
    RunEventKind kind = RunEventKind::Exit;
    std::optional<int> code;

    void prevent_exit() noexcept {
        if (kind == RunEventKind::ExitRequested) exit_prevented_ = true;
    }
    bool exit_prevented() const noexcept { return exit_prevented_; }

private:
    bool exit_prevented_ = false;
};

// A second start of the program, handed over to the running one: its
// arguments (the program first) and its working folder, as the OS gave them.
struct SecondInstance {
    std::vector<std::string> args;
    std::filesystem::path cwd;
};

}  // namespace platform_shell
