#pragma once
// The window shell on GTK 3 and WebKitGTK 4.1: a GtkWindow with a menu bar
// and a web view per label, all views on one web context, the page served
// from the embedded files through the app scheme, and the command bridge.
// Made and run on one thread, the main thread; GTK and WebKit are called
// there only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform_shell/shell.hpp"
#include "platform_shell/single_instance.hpp"

namespace platform_shell_gtk {

using platform_shell::ShellResult;

struct GtkShellOptions {
    // Names the per-user folders.
    std::string application_id = "com.dorvex.app";
    // None: a folder named after the application in the user's data folder.
    std::optional<std::filesystem::path> app_data_dir;
    // Remember the window size (`.window-state.json` in the application-data
    // folder): every new window opens at the size saved there, and a window
    // saves its size when it is destroyed or the loop ends.
    bool remember_window_size = false;
};

// The native paths of a dropped `text/uri-list`, in its order: local files
// only, their bytes as the URIs escape them.
std::vector<std::filesystem::path> paths_of_uri_list(std::string_view list);

// WebKit takes a family of a page's font stack only where fontconfig matches
// a font of that very family. For `system-ui` fontconfig first names fonts
// that may not be installed (`first`, the first family of the configured
// pattern) and matches another (`matched`), so WebKit goes on to look up each
// later family of the stack, for every size and weight. The configuration
// that includes `base_file` and names `matched` alone for `system-ui` (its
// look-up goes through every family named), where the two differ: none where
// fontconfig doesn't know `system-ui` or WebKit takes its match already.
std::optional<std::string> system_ui_font_config(std::string_view base_file, std::string_view first,
                                                 std::string_view matched);

// Decodes the PNG and makes its scaled copies (16 to 256 pixels square) the
// default icon list of every window; answers the sides made. On the main
// thread, once GTK has started.
ShellResult<std::vector<int>> set_default_icon_from_png(std::span<const std::uint8_t> png);

class GtkShell final : public platform_shell::Shell {
public:
    // Starts GTK on the calling thread, which becomes the main thread; fails
    // when there is no display. Without a GPU render node it sets
    // WEBKIT_DISABLE_DMABUF_RENDERER (unless set), DBUS_SESSION_BUS_ADDRESS
    // to an address that fails at once where no session bus can be had,
    // FONTCONFIG_FILE where `system_ui_font_config` gives one, and LD_PRELOAD
    // (unless set) to the speech voice library WebKit loads, where this
    // process has it: call it before other threads read the environment.
    static ShellResult<std::unique_ptr<GtkShell>> create(GtkShellOptions options = {});
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    void set_window_event_handler(platform_shell::WindowEventHandler handler) override;
    void set_menu_event_handler(platform_shell::MenuEventHandler handler) override;
    void set_invoke_handler(platform_shell::InvokeHandler handler) override;
    void set_second_instance_handler(platform_shell::SecondInstanceHandler handler) override;
    ShellResult<void> register_scheme(std::string name, platform_shell::SchemeHandler handler) override;
    int run(platform_shell::SetupHook setup, platform_shell::RunEventHandler on_run_event) override;
    bool is_main_thread() const override;
    ShellResult<void> run_on_main(platform_shell::Task task) override;
    void exit(int code) override;
    ShellResult<void> create_window(platform_shell::WindowDescription description) override;
    std::vector<std::string> window_labels() const override;
    bool has_window(std::string_view label) const override;
    ShellResult<std::string> title(std::string_view label) const override;
    ShellResult<void> set_title(std::string_view label, std::string title) override;
    ShellResult<void> show(std::string_view label) override;
    ShellResult<void> unminimize(std::string_view label) override;
    ShellResult<void> focus(std::string_view label) override;
    ShellResult<bool> is_focused(std::string_view label) const override;
    ShellResult<platform_shell::Rect> outer_geometry(std::string_view label) const override;
    ShellResult<void> set_position(std::string_view label,
                                   platform_shell::PhysicalPosition position) override;
    ShellResult<void> set_size(std::string_view label, platform_shell::PhysicalSize size) override;
    ShellResult<std::optional<platform_shell::Monitor>> current_monitor(
        std::string_view label) const override;
    ShellResult<void> close(std::string_view label) override;
    ShellResult<void> destroy(std::string_view label) override;
    ShellResult<void> emit(std::string_view label, std::string_view event, std::string_view payload) override;
    ShellResult<void> emit_all(std::string_view event, std::string_view payload) override;
    ShellResult<void> set_menu(platform_shell::Menu menu) override;
    void open_files_dialog(platform_shell::OpenFilesDialog dialog,
                           platform_shell::OpenFilesCallback answer) override;
    void folder_dialog(platform_shell::FolderDialog dialog, platform_shell::FolderCallback answer) override;
    ShellResult<std::optional<std::string>> read_clipboard_text() override;
    ShellResult<void> write_clipboard_text(std::string text) override;
    ShellResult<std::optional<platform_shell::ClipboardImage>> read_clipboard_image() override;
    ShellResult<void> open_path(const std::filesystem::path& path) override;
    ShellResult<void> reveal_path(const std::filesystem::path& path) override;
    ShellResult<void> open_url(std::string_view url) override;
    ShellResult<std::filesystem::path> app_data_dir() const override;
    // WebKitGTK's version as the library in use reports it.
    std::optional<std::string> web_view_version() const override;
    ShellResult<void> set_default_icon(std::span<const std::uint8_t> png) override;

    // Later starts handed over through `listener` reach the second-instance
    // handler; the socket is read on the main thread. Before `run`.
    void accept_second_starts(platform_shell::InstanceListener listener);

    // Controls for tests, on the main thread; each answers once through its
    // callback. The page's view as PNG bytes; a script run in the page (its
    // value as JSON text); an accelerator pressed in a window.
    void snapshot_png(std::string_view label,
                      std::function<void(ShellResult<std::vector<std::uint8_t>>)> done);
    void evaluate(std::string_view label, std::string script,
                  std::function<void(ShellResult<std::string>)> done);
    ShellResult<void> press_accelerator(std::string_view label, std::string_view accelerator);
    // Ends the web process of a window's page, as a crash would.
    ShellResult<void> terminate_page(std::string_view label);
    // Files dropped on a window, as a drop of a `text/uri-list` raises them.
    ShellResult<void> drop_files(std::string_view label, std::vector<std::filesystem::path> paths);
    // The next dialog is answered with this instead of being shown (none: a
    // cancel); answers queued are taken in order.
    void queue_dialog_answer(std::optional<std::vector<std::filesystem::path>> answer);
    // The texts of a window's menu bar, left to right.
    ShellResult<std::vector<std::string>> menu_bar_texts(std::string_view label);

    struct Impl;

private:
    GtkShell();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_shell_gtk
