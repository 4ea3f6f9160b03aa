#pragma once
// The window shell the desktop is written against. Two implementations: the
// GTK/WebKit one and FakeShell (a GLib loop, no window).
//
// Threads: the thread that calls `run` is the main thread; handlers and
// dialog callbacks are called there. Every other operation may be called
// from any thread: one that changes a window is carried out on the main
// thread, and a caller elsewhere waits for it (the main thread never waits
// for other threads). Once the loop has ended, such operations fail with
// LoopEnded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform_shell/dialog.hpp"
#include "platform_shell/error.hpp"
#include "platform_shell/invoke.hpp"
#include "platform_shell/menu.hpp"
#include "platform_shell/scheme.hpp"
#include "platform_shell/task.hpp"
#include "platform_shell/window.hpp"

namespace platform_shell {

using WindowEventHandler = std::function<void(WindowEvent&)>;
using RunEventHandler = std::function<void(RunEvent&)>;
using MenuEventHandler = std::function<void(const MenuEvent&)>;
using SecondInstanceHandler = std::function<void(const SecondInstance&)>;
// Runs once, on the main thread, when the loop is ready. An error ends the
// run with a panic naming it.
using SetupHook = std::function<morla_utils::Result<void, std::string>()>;

class Shell {
public:
    virtual ~Shell() = default;

    // Handlers are set before `run`; setting one later is a broken invariant.
    virtual void set_window_event_handler(WindowEventHandler handler) = 0;
    virtual void set_menu_event_handler(MenuEventHandler handler) = 0;
    virtual void set_invoke_handler(InvokeHandler handler) = 0;
    virtual void set_second_instance_handler(SecondInstanceHandler handler) = 0;
    virtual ShellResult<void> register_scheme(std::string name, SchemeHandler handler) = 0;

    // Runs the event loop on the calling thread until the application ends;
    // answers the exit code. Runs once.
    virtual int run(SetupHook setup, RunEventHandler on_run_event) = 0;
    virtual bool is_main_thread() const = 0;
    // Posts `task` to the main thread; tasks posted from one thread run in
    // the order posted. Fails once the loop has ended.
    virtual ShellResult<void> run_on_main(Task task) = 0;
    // Asks the application to end with `code` (an exit request with a code,
    // which the run-event handler may hold back). Windows still open end
    // with the loop, without Destroyed events.
    virtual void exit(int code) = 0;

    // Windows.
    // Texts shown (titles, menu texts) are UTF-8; bytes that are not show
    // as U+FFFD. Paths are never texts here.
    virtual ShellResult<void> create_window(WindowDescription description) = 0;
    virtual std::vector<std::string> window_labels() const = 0;  // open ones, oldest first
    virtual bool has_window(std::string_view label) const = 0;
    virtual ShellResult<std::string> title(std::string_view label) const = 0;
    virtual ShellResult<void> set_title(std::string_view label, std::string title) = 0;
    virtual ShellResult<void> show(std::string_view label) = 0;
    virtual ShellResult<void> unminimize(std::string_view label) = 0;
    virtual ShellResult<void> focus(std::string_view label) = 0;
    virtual ShellResult<bool> is_focused(std::string_view label) const = 0;
    virtual ShellResult<Rect> outer_geometry(std::string_view label) const = 0;
    virtual ShellResult<void> set_position(std::string_view label, PhysicalPosition position) = 0;
    virtual ShellResult<void> set_size(std::string_view label, PhysicalSize size) = 0;
    // None only when the system reports no monitor at all.
    virtual ShellResult<std::optional<Monitor>> current_monitor(std::string_view label) const = 0;
    // A close request: the window-event handler may hold it back.
    virtual ShellResult<void> close(std::string_view label) = 0;
    // Destroys the window without asking.
    virtual ShellResult<void> destroy(std::string_view label) = 0;

    // Events to pages: `payload` is JSON text. To one label, or to every open
    // window; a label with no open window is an error, never a fault.
    virtual ShellResult<void> emit(std::string_view label, std::string_view event,
                                   std::string_view payload) = 0;
    virtual ShellResult<void> emit_all(std::string_view event, std::string_view payload) = 0;

    // Installs the application menu, replacing the previous one; a menu
    // that fails `check_menu` leaves the previous one in place.
    virtual ShellResult<void> set_menu(Menu menu) = 0;

    virtual void open_files_dialog(OpenFilesDialog dialog, OpenFilesCallback answer) = 0;
    virtual void folder_dialog(FolderDialog dialog, FolderCallback answer) = 0;

    // The clipboard; none when it holds no text (no image). These wait for
    // the system, so callers keep them off the main thread.
    virtual ShellResult<std::optional<std::string>> read_clipboard_text() = 0;
    virtual ShellResult<void> write_clipboard_text(std::string text) = 0;
    virtual ShellResult<std::optional<ClipboardImage>> read_clipboard_image() = 0;

    // The opener, on native paths (never a text form of them).
    virtual ShellResult<void> open_path(const std::filesystem::path& path) = 0;
    virtual ShellResult<void> reveal_path(const std::filesystem::path& path) = 0;
    virtual ShellResult<void> open_url(std::string_view url) = 0;

    virtual ShellResult<std::filesystem::path> app_data_dir() const = 0;

    // The web view's runtime version ("2.44.1"); none when the runtime
    // cannot tell.
    virtual std::optional<std::string> web_view_version() const { return std::nullopt; }

    // The icon of every window (title bar, task switcher), from PNG bytes
    // scaled to the usual sizes; fails, leaving windows without one, when
    // the bytes are no image.
    virtual ShellResult<void> set_default_icon(std::span<const std::uint8_t> png);
};

// Checks shared by the implementations: an event name (1 to 128 bytes of
// ASCII letters, digits and "-_:/.") and a payload that is one JSON value.
ShellResult<void> check_event(std::string_view event, std::string_view payload);
// An absolute URL with a scheme and no spaces or control characters.
ShellResult<void> check_url(std::string_view url);
// A window icon's bytes: at most this many, a PNG from its signature to its
// IEND chunk.
inline constexpr std::size_t kIconBytesLimit = std::size_t{8} << 20;
ShellResult<void> check_icon_png(std::span<const std::uint8_t> png);

}  // namespace platform_shell
