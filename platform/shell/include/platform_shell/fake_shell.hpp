#pragma once
// The shell without a window: its main thread runs a GLib main loop on a
// context of its own; windows are records in memory. Tests (and the page's
// test host) drive it through the operations below, which stand in for the
// user: dialogs answer from a queue, drops, menu choices, close requests and
// second starts are injected, scheme requests and invocations are made, and
// what the program did (events, opened files, dialogs asked) is recorded.
// Before `run`, window operations are carried out at once on the calling
// thread; the shell is destroyed only when `run` has returned (or never ran).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_shell/shell.hpp"

typedef struct _GMainContext GMainContext;

namespace platform_shell {

struct WindowRecord {
    std::string label;
    std::string page;
    std::string title;
    Rect geometry;  // outer = inner here: the fake has no decorations
    PhysicalSize min_size;
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool closed = false;  // destroyed; the record stays until the label is reused
};

struct EmittedEvent {
    std::string label;
    std::string event;
    std::string payload;
};

enum class DialogKind { OpenFiles, Folder };

struct DialogRecord {
    DialogKind kind = DialogKind::OpenFiles;
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    std::optional<std::filesystem::path> start_folder;
    std::optional<std::string> parent;  // the parent it got: an open window, or none
};

enum class OpenedKind { OpenPath, RevealPath, OpenUrl };

struct OpenedRecord {
    OpenedKind kind = OpenedKind::OpenPath;
    std::filesystem::path path;  // OpenPath, RevealPath
    std::string url;             // OpenUrl
};

struct FakeOptions {
    // None: `app_data_dir` fails, as when the folder cannot be named.
    std::optional<std::filesystem::path> app_data_dir;
    // What `web_view_version` answers: a fixed version, or none.
    std::optional<std::string> web_view_version = std::string("2.0.0");
    // The default monitor list: one 1920×1080 monitor at (0, 0), scale 1.
    std::vector<Monitor> monitors = {Monitor{"FAKE-1", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1.0}};
};

class FakeShell final : public Shell {
public:
    // Each record list keeps its newest entries up to this many.
    static constexpr std::size_t kRecordLimit = 10000;
    // Recorded events keep their newest payloads up to this many bytes.
    static constexpr std::size_t kRecordBytes = std::size_t{64} << 20;

    explicit FakeShell(FakeOptions options = {});
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    // Shell.
    void set_window_event_handler(WindowEventHandler handler) override;
    void set_menu_event_handler(MenuEventHandler handler) override;
    void set_invoke_handler(InvokeHandler handler) override;
    void set_second_instance_handler(SecondInstanceHandler handler) override;
    ShellResult<void> register_scheme(std::string name, SchemeHandler handler) override;
    int run(SetupHook setup, RunEventHandler on_run_event) override;
    bool is_main_thread() const override;
    ShellResult<void> run_on_main(Task task) override;
    void exit(int code) override;
    ShellResult<void> create_window(WindowDescription description) override;
    std::vector<std::string> window_labels() const override;
    bool has_window(std::string_view label) const override;
    ShellResult<std::string> title(std::string_view label) const override;
    ShellResult<void> set_title(std::string_view label, std::string title) override;
    ShellResult<void> show(std::string_view label) override;
    ShellResult<void> unminimize(std::string_view label) override;
    ShellResult<void> focus(std::string_view label) override;
    ShellResult<bool> is_focused(std::string_view label) const override;
    ShellResult<Rect> outer_geometry(std::string_view label) const override;
    ShellResult<void> set_position(std::string_view label, PhysicalPosition position) override;
    ShellResult<void> set_size(std::string_view label, PhysicalSize size) override;
    ShellResult<std::optional<Monitor>> current_monitor(std::string_view label) const override;
    ShellResult<void> close(std::string_view label) override;
    ShellResult<void> destroy(std::string_view label) override;
    ShellResult<void> emit(std::string_view label, std::string_view event, std::string_view payload) override;
    ShellResult<void> emit_all(std::string_view event, std::string_view payload) override;
    ShellResult<void> set_menu(Menu menu) override;
    void open_files_dialog(OpenFilesDialog dialog, OpenFilesCallback answer) override;
    void folder_dialog(FolderDialog dialog, FolderCallback answer) override;
    ShellResult<std::optional<std::string>> read_clipboard_text() override;
    ShellResult<void> write_clipboard_text(std::string text) override;
    ShellResult<std::optional<ClipboardImage>> read_clipboard_image() override;
    ShellResult<void> open_path(const std::filesystem::path& path) override;
    ShellResult<void> reveal_path(const std::filesystem::path& path) override;
    ShellResult<void> open_url(std::string_view url) override;
    ShellResult<std::filesystem::path> app_data_dir() const override;
    std::optional<std::string> web_view_version() const override;
    // Keeps the bytes once they pass `check_icon_png`.
    ShellResult<void> set_default_icon(std::span<const std::uint8_t> png) override;

    // The loop's context, for sources of the test host (an HTTP server).
    GMainContext* context() const;
    bool running() const;
    bool ended() const;
    std::optional<int> exit_code() const;

    // What the program did.
    std::vector<WindowRecord> windows() const;  // open and closed, oldest first
    std::optional<WindowRecord> window(std::string_view label) const;
    std::optional<std::string> focused_window() const;
    std::vector<EmittedEvent> events(std::string_view label) const;
    std::vector<EmittedEvent> all_events() const;  // every label, in the order sent
    void clear_events();
    // Called on the emitting thread for every event recorded (the test host's
    // event stream); set before `run`.
    void set_emit_listener(std::function<void(const EmittedEvent&)> listener);
    std::optional<Menu> menu() const;
    // The PNG bytes of the default window icon; none until one was set.
    std::optional<std::vector<std::uint8_t>> default_icon() const;
    std::vector<DialogRecord> dialogs() const;
    std::vector<OpenedRecord> opened() const;
    // Exceptions that left a handler or a task: the job failed, the loop went on.
    std::vector<std::string> faults() const;

    // The user, injected. Each fails at once when its window is not open;
    // what it raises reaches the handlers on the main thread.
    void queue_dialog_answer(std::optional<std::vector<std::filesystem::path>> answer);  // none: cancel
    std::size_t queued_dialog_answers() const;
    void set_clipboard_text(std::optional<std::string> text);
    void set_clipboard_image(std::optional<ClipboardImage> image);
    std::optional<std::string> clipboard_text() const;
    // The next clipboard or opener operations fail with this text (none: they work).
    void set_clipboard_failure(std::optional<std::string> message);
    void set_opener_failure(std::optional<std::string> message);
    void set_monitors(std::vector<Monitor> monitors);
    ShellResult<void> request_close(std::string_view label);  // the title bar's close button
    ShellResult<void> drop_files(std::string_view label, std::vector<std::filesystem::path> paths);
    ShellResult<void> drag_enter(std::string_view label, std::vector<std::filesystem::path> paths);
    ShellResult<void> drag_leave(std::string_view label);
    void blur_all();  // the application goes to the background
    // A menu item chosen; `window` defaults to the focused one.
    ShellResult<void> choose_menu_item(std::string_view id, std::optional<std::string> window = std::nullopt);
    // An accelerator pressed in a window.
    ShellResult<void> press_accelerator(std::string_view label, std::string_view accelerator);
    // The menu's ready-made Close chosen in a window.
    ShellResult<void> choose_close_item(std::string_view label);
    void hand_over(SecondInstance second);

    // Requests to a registered scheme and invocations from a window's page.
    // `answer` is called once, from whichever thread answers (a dropped
    // responder or reply answers too).
    ShellResult<void> request(SchemeRequest request, std::function<void(SchemeResponse)> answer);
    ShellResult<void> invoke(Invocation invocation, std::function<void(InvokeAnswer)> answer);
    // The same, waiting; not on the main thread.
    ShellResult<SchemeResponse> request_wait(SchemeRequest request, std::chrono::milliseconds timeout);
    ShellResult<InvokeAnswer> invoke_wait(Invocation invocation, std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_shell
