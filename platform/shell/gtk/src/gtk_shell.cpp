// The GTK/WebKit shell. Every GTK and WebKit call happens on the main
// thread: other threads post tasks to one idle source on the default
// context, and wait on a future where they need an answer.
#include "platform_shell_gtk/gtk_shell.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <link.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

#include "morla_utils/utf8.hpp"
#include "platform_shell/shell_core.hpp"
#include "platform_shell/task_queue.hpp"
#include "platform_shell/window_state.hpp"
#include "platform_shell_page/page_files.hpp"

namespace platform_shell_gtk {

namespace fs = std::filesystem;
using namespace platform_shell;
using platform_shell_page::is_app_uri;
using platform_shell_page::kAppOrigin;
using platform_shell_page::kAppScheme;
using platform_shell_page::serve_page;

namespace {

using Phase = ShellCore::Phase;

// The channels are 8-bit values brought to the 0 to 1 range GdkRGBA takes: 0xfd is 253, and 253 /
// 255 is about 0.992. The CSS in `make_window` writes the same colour as #fffdf7, so the two
// change together or the window shows a different shade behind its page.
constexpr GdkRGBA kLightBackground = {0xff / 255.0, 0xfd / 255.0, 0xf7 / 255.0, 1.0};
// Written as #2a1912 in the CSS of `make_window`; keep both the same.
constexpr GdkRGBA kDarkBackground = {0x2a / 255.0, 0x19 / 255.0, 0x12 / 255.0, 1.0};

// How long a caller waits for the clipboard before giving up.
constexpr auto kClipboardWait = std::chrono::seconds(5);

// Whether the dark background is used: a theme forced through GTK_THEME decides first, then the
// settings, where the preference flag or the theme's name is enough. Needs GTK started, since the
// settings come from the default screen.
bool prefers_dark() {
    const char* theme = g_getenv("GTK_THEME");
    // "Adwaita:dark" is dark; "Adwaita" falls through to the settings below.
    if (theme && g_str_has_suffix(theme, ":dark")) return true;
    gboolean dark = FALSE;
    gchar* name = nullptr;
    // The name comes back as a copy that is freed below, and it may be null.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name",
                 &name, nullptr);
    // A dark theme may be chosen by its name alone, with the preference flag left off, as with
    // "Yaru-dark".
    bool named_dark = name && g_str_has_suffix(name, "-dark");
    g_free(name);
    return dark || named_dark;
}

// What `GtkShell::create` put in the environment for WebKit's processes
// (most of it for a system without a GPU); set before any other thread reads
// it.
struct {
    // Each flag is true only where `create` set the variable itself. `launch_uri` takes exactly
    // those out of the environment of the programs it starts, so a value the user chose is passed
    // on to them.
    bool dmabuf_off = false;
    bool gl_off = false;
    bool bus_off = false;
    bool preload_set = false;
} software_environment;

// WebKit's speech voice: the loader binds some 31,000 of its own data
// symbols by name, each looked up through the libraries ahead of it (some 80
// in a web process).
constexpr std::string_view kVoiceLibrary = "libflite_cmu_time_awb.so.1";

// The path this process loaded the library `file` (its last part) from.
std::optional<std::string> loaded_library(std::string_view file) {
    // Carries the wanted name in and the found path out through the one pointer the C callback
    // gets.
    struct Search {
        std::string_view file;
        std::optional<std::string> path;
    } search{file, std::nullopt};
    // The walk stops at the first callback that answers non-zero, so the first match wins and
    // later libraries aren't looked at.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            auto slash = name.rfind('/');
            // An entry without a slash, such as the program itself with its empty name, has no
            // path to give and is passed over. Otherwise the part after the last slash must equal
            // `file` whole, version suffix included.
            if (slash == std::string_view::npos || name.substr(slash + 1) != s->file) return 0;
            // Copied, because the name belongs to the loader's own records.
            s->path = std::string(name);
            return 1;
        },
        &search);
    return search.path;
}

// FONTCONFIG_FILE before `GtkShell::create` named the shell's own, when it did.
std::optional<std::optional<std::string>> fontconfig_file_before;

// Sets `name` unless the environment has it: whether it was set.
bool set_unless_chosen(const char* name, const char* value) {
    // A variable that is set but empty counts as chosen too, as `g_getenv` answers null just for
    // one that is absent.
    if (g_getenv(name)) return false;
    g_setenv(name, value, TRUE);
    return true;
}

// Whether GIO can reach no session bus: no address in the environment, no
// socket at $XDG_RUNTIME_DIR/bus, and no dbus-launch to start one (as under
// xvfb-run with no session).
bool no_session_bus() {
    // Answers false as soon as one way to a bus is found, so the cheap look at the environment
    // comes first and the search through PATH last.
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    // An empty XDG_RUNTIME_DIR is treated like a missing one; otherwise the test would look for
    // "bus" in the current folder.
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (fs::exists(fs::path(runtime) / "bus", ec)) return false;
    }
    // What counts is whether a launcher exists; its path isn't used.
    gchar* launcher = g_find_program_in_path("dbus-launch");
    g_free(launcher);
    return launcher == nullptr;
}

// Whether the system has a GPU render node (/dev/dri/renderD*).
bool has_render_node() {
    // Where /dev/dri is missing or can't be read, the error code ends the loop before its first
    // round and the answer is false. The error-code forms are used so that such a system doesn't
    // make the start throw.
    std::error_code ec;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// The first value of `object` in the pattern, copied because the pattern owns it. A null pattern
// or a missing value gives an empty string, which `system_ui_font_config` takes as nothing to
// write.
std::string fc_string(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (!pattern || FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// Writes `text` to `path` unless the file holds it already.
bool write_if_changed(const fs::path& path, const std::string& text) {
    // True when the file holds `text` afterwards, whether or not it had to be written. A file that
    // can't be read is simply written anew.
    gchar* old = nullptr;
    gsize size = 0;
    if (g_file_get_contents(path.c_str(), &old, &size, nullptr)) {
        // Compared with its length, so a longer file that merely begins with `text` counts as
        // different.
        bool same = std::string_view(old, size) == text;
        g_free(old);
        if (same) return true;
    }
    std::error_code ec;
    // A failure here isn't looked at: without the folder the write below fails and reports it.
    fs::create_directories(path.parent_path(), ec);
    // GLib writes a temporary file and renames it over the old one, so a web process of another
    // running instance reads either the old text or the new one, never half of it.
    return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Gives the web processes (through FONTCONFIG_FILE) the configuration of
// `system_ui_font_config` where fontconfig's choice for `system-ui` needs it.
// This process keeps the configuration it had.
void use_system_ui_font_config(const std::string& application_id) {
    // Loads this process's configuration now. FONTCONFIG_FILE is set at the end of the function,
    // after that load, which is why this process goes on with the configuration it had.
    if (!FcInit()) return;
    FcPattern* pattern = FcPatternCreate();  // not FcNameParse: "-ui" would read as a size
    if (!pattern) return;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("system-ui"));
    // `FcFontMatch` expects a pattern that has been through both substitutions. The first applies
    // the configuration's rules to the family list, the second fills in defaults such as weight
    // and slant.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // `first` is read from the request after its substitution, `matched` from the font found for
    // it. With "Noto Sans" configured first but not installed, and "DejaVu Sans" matched, the two
    // differ and a configuration is written. Both are copies, so the patterns can be destroyed
    // next.
    std::string first = fc_string(pattern, FC_FAMILY), matched = fc_string(match, FC_FAMILY);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // A null name asks for the default configuration file, which honours a FONTCONFIG_FILE that is
    // set already. The new file includes that one, so a configuration the user chose stays in
    // force beneath it.
    FcChar8* base = FcConfigFilename(nullptr);
    std::string base_file = base ? reinterpret_cast<const char*>(base) : "";
    FcStrFree(base);
    auto text = system_ui_font_config(base_file, first, matched);
    if (!text) return;
    const char* cache = g_get_user_cache_dir();
    if (!cache || !*cache) return;
    // For instance `com.dorvex.app/fonts.conf` in the user's cache folder.
    fs::path file = fs::path(cache) / application_id / "fonts.conf";
    // Failing to write leaves FONTCONFIG_FILE alone: naming a file that isn't there would cost the
    // pages their fonts, while going without merely makes the look-ups slower.
    if (!write_if_changed(file, *text)) {
        spdlog::warn("[platform_shell_gtk] the pages' font configuration wasn't written to {}",
                     file.string());
        return;
    }
    // Copied into the optional before the variable is replaced, as the pointer may not outlive the
    // change. The outer optional records that the variable was changed at all, the inner one
    // whether it had a value before; `launch_uri` needs both to undo it.
    const char* before = g_getenv("FONTCONFIG_FILE");
    fontconfig_file_before = before ? std::optional<std::string>(before) : std::nullopt;
    g_setenv("FONTCONFIG_FILE", file.c_str(), TRUE);
}

// Labels of windows whose pages may use the shell's own operations.
bool shell_operations_allowed(std::string_view label) {
    // `home` must match whole, `job-` is a prefix: "job-7" is allowed, "homepage" and "jobs" are
    // not. Labels shorter than four characters are fine, since `substr` from 0 just gives what
    // there is.
    return label == "home" || label.substr(0, 4) == "job-";
}

// Quotes and escapes a text as a JSON string. The bridge puts the text of an answer into its
// envelope as it stands, so plain words must pass through here before they are given to `reject`.
std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The GDK key value for a key name that `parse_accelerator` accepted, or 0 where there is none;
// both callers test for 0. The key must not be empty, since its first character is read.
guint keyval_of(const std::string& key) {
    static const std::map<std::string, guint, std::less<>> named = {
        {"Enter", GDK_KEY_Return},   {"Escape", GDK_KEY_Escape},       {"Tab", GDK_KEY_Tab},
        {"Space", GDK_KEY_space},    {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
        {"Insert", GDK_KEY_Insert},  {"Home", GDK_KEY_Home},           {"End", GDK_KEY_End},
        {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down},  {"Up", GDK_KEY_Up},
        {"Down", GDK_KEY_Down},      {"Left", GDK_KEY_Left},           {"Right", GDK_KEY_Right}};
    // One-character keys come first, so "F" is the letter and doesn't reach the function-key line
    // below.
    if (key.size() == 1) return gdk_unicode_to_keyval(static_cast<unsigned char>(key[0]));
    if (auto it = named.find(key); it != named.end()) return it->second;
    // Relies on the function keys having consecutive values: "F5" gives 5 - 1 = 4, and GDK_KEY_F1
    // + 4 is F5. What follows the F must be a number, or `stoi` throws.
    if (key[0] == 'F') return GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1)) - 1);
    return 0;
}

// Used both to attach accelerators and to press them in `press_accelerator`, so the two agree on
// the mask. Alt is GTK's MOD1.
GdkModifierType modifiers_of(const Accelerator& a) {
    int m = 0;
    if (a.ctrl) m |= GDK_CONTROL_MASK;
    if (a.shift) m |= GDK_SHIFT_MASK;
    if (a.alt) m |= GDK_MOD1_MASK;
    if (a.super) m |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(m);
}

// Logical pixels to physical ones: 800 at scale 2 gives 1600. A negative length becomes 0 before
// the cast, which would otherwise turn it into a huge unsigned number, and a scale below 1 counts
// as 1.
std::uint32_t physical(int logical, int scale) {
    return static_cast<std::uint32_t>(std::max(0, logical) * std::max(1, scale));
}

// Positions stay signed, as a window or monitor may lie left of or above the origin: x = -100 at
// scale 2 is -200. Sizes go through `physical` and can't be negative.
Rect physical_rect(const GdkRectangle& r, int scale) {
    return Rect{{r.x * scale, r.y * scale}, {physical(r.width, scale), physical(r.height, scale)}};
}

}  // namespace

// Builds the text and touches neither files nor fontconfig; `use_system_ui_font_config` asks the
// library and writes the result. Families are compared without case, so "dejavu sans" against
// "DejaVu Sans" needs no file and gives none.
std::optional<std::string> system_ui_font_config(std::string_view base_file, std::string_view first,
                                                 std::string_view matched) {
    // "system-ui" itself first: the configuration doesn't know the name.
    if (base_file.empty() || matched.empty() || first.empty() ||
        g_ascii_strcasecmp(std::string(first).c_str(), "system-ui") == 0 ||
        g_ascii_strcasecmp(std::string(first).c_str(), std::string(matched).c_str()) == 0)
        return std::nullopt;
    // An ampersand or an angle bracket in a family name or a path would break the XML. The length
    // is passed because a string view needn't end in a zero byte.
    auto escaped = [](std::string_view text) {
        gchar* e = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
        std::string out(e);
        g_free(e);
        return out;
    };
    // Before the included rules, which add system-ui to other families' lists;
    // the mark tells the rule after them that the request was for system-ui.
    // That rule leaves the matched font alone in the family list: the included
    // rules add some 130 more, which WebKit's match goes through one by one
    // for each size and weight (4 ms a look-up); fallback for characters
    // the font lacks starts from a pattern of its own.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<!-- Written by the program at its start: the configuration included below, where a\n"
           "     request for system-ui names the font that is matched for it alone. -->\n"
           "<fontconfig>\n"
           "  <match target=\"pattern\">\n"
           "    <test qual=\"first\" name=\"family\"><string>system-ui</string></test>\n"
           "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>" +
           escaped(matched) +
           "</string></edit>\n"
           "    <edit name=\"dorvexsystemui\" mode=\"assign\"><bool>true</bool></edit>\n  </match>\n"
           "  <include ignore_missing=\"no\">" +
           escaped(base_file) +
           "</include>\n"
           "  <match target=\"pattern\">\n"
           "    <test name=\"dorvexsystemui\"><bool>true</bool></test>\n"
           "    <edit name=\"family\" mode=\"assign_replace\" binding=\"strong\"><string>" +
           escaped(matched) +
           "</string></edit>\n"
           "    <edit name=\"dorvexsystemui\" mode=\"delete_all\"/>\n  </match>\n</fontconfig>\n";
}

// GLib splits the list, leaving out its comment lines, and each file URI is unescaped to a native
// path, so a%20b becomes "a b". An empty list, or one with no local file, gives an empty vector.
// The `std::string` is made for the terminating zero GLib needs.
std::vector<fs::path> paths_of_uri_list(std::string_view list) {
    std::vector<fs::path> paths;
    gchar** uris = g_uri_list_extract_uris(std::string(list).c_str());
    for (gchar** u = uris; u && *u; ++u) {
        gchar* path = g_filename_from_uri(*u, nullptr, nullptr);  // none for other schemes
        if (path) paths.emplace_back(path);
        g_free(path);
    }
    g_strfreev(uris);
    return paths;
}

// One open window. The signal handlers hold its raw address, so it lives behind a `unique_ptr`
// that keeps the address fixed while the list grows. `Impl::forget` must disconnect those handlers
// before the struct is freed.
struct Window {
    GtkShell::Impl* shell = nullptr;
    std::string label;
    // The title as it was given to GTK, valid UTF-8; `GtkShell::title` answers from here.
    std::string title;
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    // Null while the shell has no menu.
    GtkWidget* menubar = nullptr;
    // A reference of the window's own; `install_menu` replaces it together with the menu bar and
    // `forget` releases it.
    GtkAccelGroup* accel = nullptr;
    // Borrowed: the box holds the reference, so the view ends with the window's widgets.
    WebKitWebView* view = nullptr;
    // A reference of the window's own, released in `forget` after the bridge's signal is
    // disconnected.
    WebKitUserContentManager* content = nullptr;
    // Filled and emptied by the page through shell:listen and shell:unlisten; `send_event` drops
    // an event whose name isn't here.
    std::set<std::string, std::less<>> listened;  // events the page listens to
    // The state last reported, against which `on_active` tells a real change from a repeated
    // notification.
    bool focused = false;
    // Set when the web process ends and not cleared again. `do_close` then no longer lets a
    // held-back close keep the window open.
    bool web_process_gone = false;
    bool drag_inside = false;   // a drag of files is over the page
    bool drop_pending = false;  // dropped; its paths are on the way
    bool spare_blank = false;   // the view's blank page may still ask to load
    // In physical pixels, as `geometry_of` gave it last; `on_configure` compares against it to
    // tell a move from a resize.
    Rect last_geometry;
};

// What a menu item's activation needs; freed with the item.
struct MenuAction {
    // Names its window by label and not by pointer, since a posted close may run when the window
    // is already gone.
    GtkShell::Impl* shell;
    std::string label;
    std::string id;  // empty: the ready-made Close
};

struct SchemeEntry {
    // WebKit keeps the address of this entry as its callback's data, so `Impl::schemes` holds each
    // one behind a `unique_ptr` and keeps it for as long as the shell lives.
    GtkShell::Impl* shell;
    SchemeHandler handler;  // none: the app scheme
};

// The state behind the shell. `mutex` guards the phase and the labels, which other threads may ask
// for; the windows, the menu, the views and the queued dialog answers are touched on the main
// thread without a lock.
struct GtkShell::Impl {
    GtkShellOptions options;
    // Taken while the object is made, so the thread that calls `GtkShell::create` is the main
    // thread from then on.
    std::thread::id gtk_thread = std::this_thread::get_id();

    // Declared ahead of `core`, which is given a reference to it. Not recursive: code that holds
    // it must call `on_main_locked`, not `on_main`.
    mutable std::mutex mutex;  // the core's phase, labels
    // Shares the lock with the core and gives it two callbacks, one that leaves `gtk_main` and one
    // that logs a message.
    ShellCore core{mutex,
                   nullptr,
                   {[] { gtk_main_quit(); },
                    [](std::string message) { spdlog::error("[platform_shell_gtk] {}", message); }}};
    // Another name for the core's own phase, to be read and written under `mutex`.
    ShellCore::Phase& phase = core.phase;
    TaskQueue& queue = core.queue;
    // A copy of the labels in `windows`, kept so that `window_labels` and `has_window` can answer
    // on any thread without waiting for the main one. `make_window` and `do_destroy` change both
    // lists together.
    std::vector<std::string> labels;  // the open windows, oldest first

    // Set before the loop runs, read only on the main thread afterwards.
    std::vector<std::unique_ptr<SchemeEntry>> schemes;
    // Lower-case names given to `register_scheme`. The app scheme isn't among them; that function
    // refuses it by name.
    std::set<std::string, std::less<>> scheme_names;

    // Main thread only.
    WebKitWebContext* web_context = nullptr;
    // A view made with the context, so that the web process starts while the
    // program sets itself up; the first window takes it.
    struct SpareView {
        // Also a reference of ours, which passes to the window together with the view.
        WebKitUserContentManager* content = nullptr;
        WebKitWebView* view = nullptr;  // a reference of ours
    };
    // Filled once by `make_spare`, then either handed to the first window or released by
    // `drop_spare`.
    std::optional<SpareView> spare;
    std::vector<std::unique_ptr<Window>> windows;
    // Kept after it is installed, so that windows opened later get the same menu bar.
    std::optional<Menu> menu;
    // Read by the socket's callback, so it has to stay for as long as `instance_source` is
    // attached.
    std::unique_ptr<InstanceListener> instances;
    // 0 means no source is attached. `run` sets it back to 0 after removing the source, so the
    // destructor doesn't remove it a second time.
    guint instance_source = 0;
    // Test answers for the next dialogs.
    std::deque<std::optional<std::vector<fs::path>>> dialog_answers;
    // Two layers of "none": the outer one says nothing is queued and the real dialog is shown, the
    // inner one is a queued cancel. A queue of {cancel, one path} thus answers the first dialog
    // with nothing and the second with the path.
    std::optional<std::optional<std::vector<fs::path>>> take_dialog_answer() {
        if (dialog_answers.empty()) return std::nullopt;
        auto answer = std::move(dialog_answers.front());
        dialog_answers.pop_front();
        return answer;
    }

    // The window's size where the window state keeps it; failures are
    // logged, the window closes all the same.
    ShellResult<fs::path> data_dir() const {
        // The folder given in the options wins; otherwise it is, for instance, `com.dorvex.app` in
        // the user's data folder. It is only named here, not created. Any thread may ask, as the
        // options stay unchanged once `create` has returned.
        if (options.app_data_dir) return *options.app_data_dir;
        const char* data = g_get_user_data_dir();
        if (!data || !*data)
            return shell_error(ShellErrorKind::Failed, "the application-data folder can't be named");
        return fs::path(data) / options.application_id;
    }

    // None both when remembering is turned off and when the folder can't be named. `make_window`
    // then uses the size in its description, and nothing is saved.
    std::optional<fs::path> window_state_dir() const {
        if (!options.remember_window_size) return std::nullopt;
        auto dir = data_dir();
        if (!dir) return std::nullopt;
        return std::move(dir).value();
    }

    // Has to run before `forget`, which destroys the widget that is measured here.
    void save_window_size(Window& w) {
        auto dir = window_state_dir();
        if (!dir) return;
        int width = 0, height = 0;
        // In logical pixels and without the frame, the unit `make_window` gives to
        // `gtk_window_set_default_size`, so a size saved at scale 2 isn't doubled when it is
        // restored.
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        if (width <= 0 || height <= 0) return;
        auto saved = write_window_size(*dir, {static_cast<double>(width), static_cast<double>(height)});
        if (saved.is_err())
            spdlog::warn("[platform_shell_gtk] the window size wasn't saved: {}", saved.error().message);
    }

    // Called on the main thread when the socket becomes readable. One wake-up may stand for
    // several waiting starts, so they are taken until `accept_one` has none left. Without a
    // handler a start is still taken, and dropped.
    static gboolean on_second_start(gint, GIOCondition, gpointer data) {
        auto* s = static_cast<Impl*>(data);
        while (auto second = s->instances->accept_one()) {
            if (s->core.second_instance_handler)
                s->guarded("the second-instance handler", [&] { s->core.second_instance_handler(*second); });
        }
        // Keeps the source attached for the next start; `run` or the destructor removes it.
        return G_SOURCE_CONTINUE;
    }

    // --- the loop ---

    bool on_main() const {
        std::lock_guard lock(mutex);
        return on_main_locked();
    }
    // For callers that already hold `mutex`. Once the phase is Ended this is false even on the
    // right thread, so `on_main_later` posts a late task instead of running it.
    bool on_main_locked() const { return phase != Phase::Ended && std::this_thread::get_id() == gtk_thread; }

    ShellResult<void> post(Task task) { return queue.post(std::move(task)); }

    // Runs `f` on the main thread and answers its result: at once there (or
    // before the loop runs, on the thread that made the shell), else posted
    // and waited for.
    template <class F>
    auto on_main_wait(F f) -> decltype(f()) {
        using R = decltype(f());
        {
            // This lock ends with its block, because `on_main` below takes the same mutex again.
            std::lock_guard lock(mutex);
            if (phase == Phase::Ended) return loop_ended();
            // Nothing works off the queue before the loop runs, so a wait from another thread
            // could last without end; it is refused instead.
            if (phase == Phase::Idle && std::this_thread::get_id() != gtk_thread)
                return shell_error(ShellErrorKind::InvalidArgument,
                                   "before the shell runs, only the thread that made it may use it");
        }
        // Called at once on the main thread: a posted job would wait there for the very thread
        // that is blocked waiting for it.
        if (on_main()) return f();
        // Brings the result, or an exception `f` throws, back to the waiting thread through the
        // future.
        std::packaged_task<R()> job(std::move(f));
        auto answer = job.get_future();
        // A post that is refused returns its error from here, before the wait begins.
        MORLA_TRY(post([job = std::move(job)]() mutable { job(); }));
        try {
            // Waits without a time limit, so the main thread must not meanwhile wait for the
            // calling thread.
            return answer.get();
        } catch (const std::future_error&) {
            return loop_ended();  // dropped unrun: the loop ended
        } catch (const std::exception& e) {
            // An exception from a posted `f` becomes an error result; one thrown in the direct
            // call above goes on to the caller as it is.
            return shell_error(ShellErrorKind::Failed, e.what());
        }
    }

    // Runs `task` on the main thread: now when called there, else posted.
    void on_main_later(Task task) {
        // Both ways contain a failure of their own: the direct call runs under `guarded`, and a
        // task refused by the queue is dropped, since nobody waits for it.
        if (on_main())
            guarded("a main-thread task", [&] { task(); });
        else
            (void)post(std::move(task));
    }

    template <class F>
    void guarded(const char* what, F&& f) {
        core.guarded(what, std::forward<F>(f));
    }

    template <class Assign>
    void before_run(const char* what, Assign assign) {
        core.before_run(what, std::move(assign));
    }

    void exit_requested(std::optional<int> code) { core.exit_requested(code); }
    void end(int code) { core.end(code); }

    // --- windows (main thread) ---

    Window* find(std::string_view label) {
        // The pointer is good until the window is destroyed. A handler of the program may do that,
        // so look the label up again after raising an event. Null when no such window is open.
        for (auto& w : windows)
            if (w->label == label) return w.get();
        return nullptr;
    }

    // Null for a view no window has taken, such as the spare one.
    Window* find_view(WebKitWebView* view) {
        for (auto& w : windows)
            if (w->view == view) return w.get();
        return nullptr;
    }

    void window_event(WindowEvent& e) { core.window_event(e); }

    // Looks the label up on the main thread at the moment `f` runs, so a window closed while the
    // call was queued gives the no-window error and not a reference to something freed. `f` must
    // return a `ShellResult`, which that error can become.
    template <class F>
    auto with_window(std::string_view label, F f) -> decltype(f(std::declval<Window&>())) {
        return on_main_wait([this, label = std::string(label),
                             f = std::move(f)]() mutable -> decltype(f(std::declval<Window&>())) {
            Window* w = find(label);
            if (!w) return no_window(label);
            return f(*w);
        });
    }

    // The outer rectangle, in physical pixels. A realized window is asked through GDK, which
    // includes the window manager's frame. Before that no GDK window exists, and the position and
    // size GTK has planned stand in. 400 by 300 at scale 2 is reported as 800 by 600.
    Rect geometry_of(Window& w) {
        int scale = gtk_widget_get_scale_factor(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        GdkRectangle r{};
        if (gdk && gtk_widget_get_realized(w.window)) {
            gdk_window_get_frame_extents(gdk, &r);
        } else {
            gtk_window_get_position(GTK_WINDOW(w.window), &r.x, &r.y);
            gtk_window_get_size(GTK_WINDOW(w.window), &r.width, &r.height);
        }
        return physical_rect(r, scale);
    }

    // Asks first, then destroys: the handler sees CloseRequested and may hold the close back,
    // which still counts as success. `label` must not refer to the window's own string, which is
    // freed on the way; the callers pass copies.
    ShellResult<void> do_close(const std::string& label) {
        Window* w = find(label);
        if (!w) return no_window(label);
        WindowEvent e;
        e.kind = WindowEventKind::CloseRequested;
        e.label = label;
        window_event(e);
        // A page whose process ended or hangs can't answer the request it was
        // held back for, so its window closes anyway.
        w = find(label);
        // The handler may have destroyed the window itself, and then there is nothing left to do.
        if (!w) return morla_utils::ok;
        bool page_gone = w->web_process_gone || !webkit_web_view_get_is_web_process_responsive(w->view);
        if (e.close_prevented() && !page_gone) return morla_utils::ok;
        auto destroyed = do_destroy(label);
        // A window that is gone already is what the caller wanted, so this isn't an error.
        if (destroyed.is_err() && destroyed.error().kind == ShellErrorKind::NoWindow) return morla_utils::ok;
        return destroyed;
    }

    // Ends the widgets of a window and the references it holds. The handlers are disconnected
    // first, as destroying the window raises signals whose handlers would otherwise work on a
    // half-ended `Window`.
    void forget(Window& w) {
        g_signal_handlers_disconnect_by_data(w.window, &w);
        g_signal_handlers_disconnect_by_data(w.view, &w);
        g_signal_handlers_disconnect_by_data(w.content, &w);
        // Takes the box, the menu bar and the view along, as they are its children.
        gtk_widget_destroy(w.window);
        g_object_unref(w.accel);
        g_object_unref(w.content);
    }

    // Destroys without asking. The window leaves `windows` and `labels` before Destroyed is
    // raised, so a handler that looks sees it gone and may open a new one under the same label.
    ShellResult<void> do_destroy(const std::string& label) {
        auto it = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w->label == label; });
        if (it == windows.end()) return no_window(label);
        // Moved out to keep the struct alive until the function ends: its size is still to be
        // saved and its signals disconnected.
        std::unique_ptr<Window> gone = std::move(*it);
        windows.erase(it);
        bool last;
        {
            std::lock_guard lock(mutex);
            labels.erase(std::find(labels.begin(), labels.end(), label));
            // Counted under the lock and only while the loop runs, so closing the last window
            // during setup doesn't ask for an exit.
            last = labels.empty() && phase == Phase::Running;
        }
        // The size first: `forget` destroys the widget it is read from.
        save_window_size(*gone);
        forget(*gone);
        WindowEvent e;
        e.kind = WindowEventKind::Destroyed;
        e.label = label;
        window_event(e);
        // Comes after the Destroyed event, with no code, unlike a call of `GtkShell::exit`. The
        // window count isn't looked at again, so a window opened by the Destroyed handler doesn't
        // prevent the request.
        if (last) exit_requested(std::nullopt);
        return morla_utils::ok;
    }

    // --- signals of a window ---

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // A copy, because `do_close` may free the window while it still uses the label.
        std::string label = w->label;
        (void)w->shell->do_close(label);
        return TRUE;  // the shell destroys it, or it was held back
    }

    static void on_active(GObject*, GParamSpec*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        bool active = gtk_window_is_active(GTK_WINDOW(w->window));
        // GTK may notify without a change; the handler hears of a gain or a loss once each.
        if (active == w->focused) return;
        w->focused = active;
        WindowEvent e;
        e.kind = WindowEventKind::FocusChanged;
        e.label = w->label;
        e.focused = active;
        w->shell->window_event(e);
    }

    // GTK sends one signal for moves and resizes alike. The new geometry is compared with the last
    // one, and Moved and then Resized is raised for the part that changed: going from x = 10 to x
    // = 20 at the same size raises Moved alone.
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        Impl* s = w->shell;  // the handler may destroy `w`
        Rect now = s->geometry_of(*w);
        Rect before = w->last_geometry;
        // Stored before the events go out, so that a configure event raised from within a handler
        // is compared with the current state.
        w->last_geometry = now;
        std::string label = w->label;
        if (now.position != before.position) {
            WindowEvent e;
            e.kind = WindowEventKind::Moved;
            e.label = label;
            e.geometry = now;
            s->window_event(e);
        }
        // The Moved handler may have closed the window, so its label must still be found before
        // the second event.
        if (now.size != before.size && s->find(label)) {
            WindowEvent e;
            e.kind = WindowEventKind::Resized;
            e.label = label;
            e.geometry = now;
            s->window_event(e);
        }
        // Lets GTK go on with the event, which it needs to lay the window out at its new size.
        return FALSE;
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
        auto* w = static_cast<Window*>(data);
        // Reached through a crash and through `terminate_page` alike; the window itself stays
        // open.
        w->web_process_gone = true;
        spdlog::warn("[platform_shell_gtk] the page of `{}` ended ({})", w->label,
                     reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "terminated");
    }

    // Only the app's own pages load; nothing opens a new window.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        // TRUE says the decision was made here, FALSE leaves it to WebKit, which is what happens
        // to the app's own addresses and to decisions of other kinds.
        auto* w = static_cast<Window*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // A request without an address counts as foreign and is refused.
            if (!uri || !is_app_uri(uri)) {
                // The spare view's blank page, refused once it is a window's.
                bool blank = w->spare_blank && std::string_view(uri ? uri : "") == "about:blank";
                // The exception is good for one refusal: a later about:blank is logged like any
                // other foreign address.
                w->spare_blank = false;
                if (!blank)
                    spdlog::warn("[platform_shell_gtk] `{}`: a navigation away from the app was refused",
                                 w->label);
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }

    // Drags of files are the shell's: the view never sees them, so a drop
    // can't load a file into it; they reach the window-event handler.
    static bool offers_files(GdkDragContext* context) {
        // Interned atoms are equal when their pointers are, so the targets needn't be compared as
        // text.
        GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
            if (GDK_POINTER_TO_ATOM(t->data) == uris) return true;
        return false;
    }

    void drag_event(Window& w, WindowEventKind kind, std::vector<fs::path> paths = {}) {
        WindowEvent e;
        e.kind = kind;
        e.label = w.label;
        e.paths = std::move(paths);
        window_event(e);
    }

    // The first motion of a drag asks for its data, and later ones raise DragOver. Returning TRUE
    // claims the drag and keeps the signal from WebKit's own handler.
    static gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                                   gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!offers_files(context)) return FALSE;  // text and the like: the page's
        // The source waits for an answer to each motion; without it the drag would show as not
        // accepted here.
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        if (!w->drag_inside) {
            w->drag_inside = true;
            // The paths come with the data: DragEntered is raised there.
            gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
        } else {
            w->shell->drag_event(*w, WindowEventKind::DragOver);
        }
        return TRUE;
    }

    static void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // A drag that was never taken over, such as one of text, stays WebKit's to finish.
        if (!w->drag_inside) return;
        // WebKit never saw this drag enter, so it isn't told that it left either.
        g_signal_stop_emission_by_name(view, "drag-leave");
        (void)context;
        w->drag_inside = false;
        // GTK leaves before it drops: a leave that a drop follows is none.
        (void)w->shell->post([s = w->shell, label = w->label] {
            // Looked up again by label, as the window may have closed before the task runs. A drag
            // that came back in the meantime has `drag_inside` set once more and raises no
            // DragLeft.
            Window* now = s->find(label);
            if (now && !now->drop_pending && !now->drag_inside)
                s->drag_event(*now, WindowEventKind::DragLeft);
        });
    }

    static gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                                 gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!offers_files(context)) return FALSE;
        // Tells `on_drag_data` that the next data belongs to a drop and not to the first motion;
        // it also keeps the leave posted just before from being reported.
        w->drop_pending = true;
        gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    // Receives the data of both requests, from the first motion and from the drop, and tells them
    // apart by `drop_pending`.
    static void on_drag_data(GtkWidget* view, GdkDragContext* context, gint, gint,
                             GtkSelectionData* selection, guint, guint time, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // Data of another type was asked for by WebKit itself and goes on to it.
        if (gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string("text/uri-list"))
            return;
        g_signal_stop_emission_by_name(view, "drag-data-received");
        const guchar* bytes = gtk_selection_data_get_data(selection);
        gint length = gtk_selection_data_get_length(selection);
        // A failed transfer has a negative length and gives an empty list. The bytes are copied
        // with their length, as the selection may hold no more than that.
        std::string list =
            bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
        auto paths = paths_of_uri_list(list);
        if (w->drop_pending) {
            w->drop_pending = false;
            w->drag_inside = false;
            // Ends the drag for its source. It counts as a success when at least one local file
            // was in it, and the FALSE after that tells the source not to delete the originals. A
            // drop of nothing but web addresses therefore fails and raises no event.
            gtk_drag_finish(context, !paths.empty(), FALSE, time);
            if (!paths.empty()) w->shell->drag_event(*w, WindowEventKind::FilesDropped, std::move(paths));
        } else {
            w->shell->drag_event(*w, WindowEventKind::DragEntered, std::move(paths));
        }
    }

    // The bridge: "NAME\nARGS" in, {"ok":…} JSON text out.
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
        // Takes the message apart, refuses what isn't a command from the app's page, and passes
        // the rest to the shell's own operations or to the program's handler. TRUE tells WebKit
        // that the reply is taken care of, now or later.
        auto* w = static_cast<Window*>(data);
        Impl* s = w->shell;
        // The answer may come long after this function has returned, so the reply and the script
        // context are kept until then; the task below releases both.
        webkit_script_message_reply_ref(reply);
        JSCContext* js = jsc_value_get_context(value);
        g_object_ref(js);
        Reply answer([s, reply, js](InvokeAnswer a) {
            // Handlers may answer from any thread, while script values may be made on the main
            // thread alone.
            s->on_main_later([reply, js, a = std::move(a)] {
                std::string text = a.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
                // The answer's text is put in as it stands and so must be JSON already: "3" gives
                // {"ok":true,"value":3}. An empty one stands for null.
                text += a.json.empty() ? "null" : a.json;
                text += '}';
                // Passed with its length, so the text isn't measured by looking for a zero byte.
                GBytes* bytes = g_bytes_new(text.data(), text.size());
                JSCValue* v = jsc_value_new_string_from_bytes(js, bytes);
                g_bytes_unref(bytes);
                webkit_script_message_reply_return_value(reply, v);
                g_object_unref(v);
                webkit_script_message_reply_unref(reply);
                g_object_unref(js);
            });
        });
        if (!jsc_value_is_string(value)) {
            (void)answer.reject(json_string("a command is sent as one string"));
            return TRUE;
        }
        // The address is read anew for each message, so what counts is the page the view shows
        // now.
        const char* uri = webkit_web_view_get_uri(w->view);
        if (!uri || !is_app_uri(uri)) {
            (void)answer.reject(json_string("commands come only from the app's own page"));
            return TRUE;
        }
        // Split at the first newline alone, so the arguments may contain more of them. "save"
        // followed by a newline and {"id":1} gives the name save and that object; "save" alone
        // gets {} as its arguments.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        auto* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string_view message(data_ptr ? data_ptr : "", size);
        auto newline = message.find('\n');
        std::string name(message.substr(0, newline));
        std::string args =
            newline == std::string_view::npos ? "{}" : std::string(message.substr(newline + 1));
        // Only after `name` and `args` are made: both are copies, while `message` still points
        // into these bytes.
        g_bytes_unref(bytes);
        // Counted in bytes of UTF-8, so a name of 128 letters passes while 128 accented ones
        // don't.
        if (name.empty() || name.size() > 128) {
            (void)answer.reject(json_string("a command needs a name of 1 to 128 bytes"));
            return TRUE;
        }
        // The prefix is the shell's own: such a name is answered here, allowed or not, and never
        // reaches the program's handler.
        if (name.rfind("shell:", 0) == 0) {
            s->shell_operation(*w, name, args, std::move(answer));
            return TRUE;
        }
        if (!s->core.invoke_handler) return TRUE;  // the dropped reply answers
        s->guarded("the invoke handler", [&] {
            s->core.invoke_handler(Invocation{std::move(name), std::move(args), w->label}, std::move(answer));
        });
        return TRUE;
    }

    // The few operations of the shell itself a page may use.
    void shell_operation(Window& w, const std::string& name, const std::string& args, Reply answer) {
        // The label decides and not the page, so every page loaded in a window has the same
        // rights.
        if (!shell_operations_allowed(w.label)) {
            (void)answer.reject(
                json_string("the window `" + w.label + "` may not use the shell's operations"));
            return;
        }
        // The names are compared whole, and one that isn't listed is rejected at the end. For
        // shell:close the answer goes out before the close, which ends the page that waits for it,
        // and the close is posted so that it doesn't destroy the view inside that view's own
        // signal.
        if (name == "shell:platform") {
            (void)answer.resolve("\"linux\"");
        } else if (name == "shell:close") {
            (void)answer.resolve("null");
            (void)post([this, label = w.label] { (void)do_close(label); });
        } else if (name == "shell:listen" || name == "shell:unlisten") {
            // Parsed without exceptions: bad text gives a discarded value, which isn't an object
            // and is rejected below. `check_event` looks at a name and a payload, so null is given
            // as a payload that is valid.
            auto parsed = nlohmann::json::parse(args, nullptr, false);
            if (!parsed.is_object() || !parsed.contains("event") || !parsed["event"].is_string() ||
                check_event(parsed["event"].get<std::string>(), "null").is_err()) {
                (void)answer.reject(json_string("`" + name + "` needs {\"event\": NAME}"));
                return;
            }
            auto event = parsed["event"].get<std::string>();
            if (name == "shell:listen")
                w.listened.insert(event);
            else
                w.listened.erase(event);
            (void)answer.resolve("null");
        } else {
            (void)answer.reject(json_string("the shell operation `" + name + "` is not allowed"));
        }
    }

    void send_event(Window& w, const std::string& event, const std::string& payload) {
        // Saves a trip to the web process for events the page never asked for.
        if (!w.listened.count(event)) return;
        GVariantBuilder args;
        // The name and the payload travel as arguments of the function and aren't written into its
        // source, so quotes or newlines in them can't change the script.
        g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
        // `payload` is JSON text and is parsed in the page. A page that has not defined its
        // receiver yet loses the event without an error.
        static constexpr const char* body =
            "if (typeof window.__dorvex_event === 'function') window.__dorvex_event(name, "
            "JSON.parse(payload));";
        // No callback is given: nobody waits for the script, and the call returns before it has
        // run.
        webkit_web_view_call_async_javascript_function(w.view, body, -1, g_variant_builder_end(&args),
                                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // --- schemes ---

    static void finish(WebKitURISchemeRequest* request, SchemeResponse r) {
        // The body is copied, as WebKit reads the stream after `r` is gone.
        GBytes* body = g_bytes_new(r.body.data(), r.body.size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // Content-Type is needed twice: WebKit takes the type of the body from the response's own
        // field, while scripts see it among the headers.
        for (const auto& [key, value] : r.headers) {
            if (g_ascii_strcasecmp(key.c_str(), "Content-Type") == 0)
                webkit_uri_scheme_response_set_content_type(response, value.c_str());
            soup_message_headers_append(headers, key.c_str(), value.c_str());
        }
        // Takes over the headers, which is why they aren't freed with the rest below.
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(body);
        g_object_unref(request);
    }

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* entry = static_cast<SchemeEntry*>(data);
        Impl* s = entry->shell;
        // Held until `finish`, since a handler may answer after this function has returned.
        g_object_ref(request);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        // An entry without a handler is the app scheme, whose embedded files are there at once, so
        // it is answered right here.
        if (!entry->handler) {
            finish(request, serve_page(uri ? uri : ""));
            return;
        }
        SchemeRequest r;
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        r.method = method ? method : "GET";
        r.uri = uri ? uri : "";
        // A request from a view that belongs to no window leaves the field as it was made.
        if (Window* w = s->find_view(webkit_uri_scheme_request_get_web_view(request))) r.window = w->label;
        // Answered on the main thread whoever responds; a request whose answer
        // comes after the loop ended is left to the ending process.
        Responder responder([s, request](SchemeResponse response) {
            s->on_main_later([request, response = std::move(response)]() mutable {
                finish(request, std::move(response));
            });
        });
        s->guarded("a scheme handler", [&] { entry->handler(std::move(r), std::move(responder)); });
    }

    // Used by `create` for the app scheme and by `register_scheme` for the program's own.
    void add_scheme(std::string name, SchemeHandler handler) {
        // Stored before WebKit gets the address. Growth of the vector moves the pointers, not the
        // entries, so addresses given out earlier stay good.
        schemes.push_back(std::make_unique<SchemeEntry>(SchemeEntry{this, std::move(handler)}));
        webkit_web_context_register_uri_scheme(web_context, name.c_str(), &Impl::on_scheme_request,
                                               schemes.back().get(), nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
        // Pages of a secure scheme may use what WebKit keeps for secure contexts, and a page of
        // the app may load from the scheme without it counting as mixed content. CORS on top lets
        // scripts fetch from it across origins.
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }

    // --- menu ---

    static void on_menu_activate(GtkMenuItem*, gpointer data) {
        auto* action = static_cast<MenuAction*>(data);
        Impl* s = action->shell;
        // An empty id marks the ready-made Close, which goes through `do_close` and so can still
        // be held back; other items go to the program's handler.
        if (action->id.empty()) {
            // Posted: the close destroys the menu whose signal is running.
            (void)s->post([s, label = action->label] { (void)s->do_close(label); });
            return;
        }
        MenuEvent e{action->id, action->label};
        if (s->core.menu_handler) s->guarded("the menu-event handler", [&] { s->core.menu_handler(e); });
    }

    // Called when the signal's connection goes, which is when its item is destroyed; this pairs
    // with the `new` in `menu_widget`.
    static void free_action(gpointer data, GClosure*) { delete static_cast<MenuAction*>(data); }

    // Makes one item and, through recursion, the whole tree below it. The widget comes back
    // floating, and the menu shell it is appended to takes it over.
    GtkWidget* menu_widget(const MenuItem& item, Window& w) {
        // GTK accepts nothing but valid UTF-8 in its labels.
        std::string text = morla_utils::utf8::to_valid_lossy(item.text);
        GtkWidget* widget = nullptr;
        switch (item.kind) {
            case MenuItemKind::Separator:
                // Returned at once: a separator has no action and no enabled state.
                return gtk_separator_menu_item_new();
            case MenuItemKind::Submenu: {
                widget = gtk_menu_item_new_with_label(text.c_str());
                GtkWidget* sub = gtk_menu_new();
                gtk_menu_set_accel_group(GTK_MENU(sub), w.accel);
                for (const auto& child : item.children)
                    gtk_menu_shell_append(GTK_MENU_SHELL(sub), menu_widget(child, w));
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
                break;
            }
            case MenuItemKind::CloseWindow:
            case MenuItemKind::Item: {
                // Close carries an empty id in its action. An ordinary item must therefore have
                // one, or it would close the window.
                bool close = item.kind == MenuItemKind::CloseWindow;
                widget = gtk_menu_item_new_with_label(close && text.empty() ? "Close" : text.c_str());
                auto* action = new MenuAction{this, w.label, close ? std::string() : item.id};
                g_signal_connect_data(widget, "activate", G_CALLBACK(&Impl::on_menu_activate), action,
                                      &Impl::free_action, GConnectFlags(0));
                if (item.accelerator) {
                    // An accelerator that doesn't parse, or a key GDK has no value for, leaves the
                    // item without a shortcut; it can still be clicked.
                    auto parsed = parse_accelerator(*item.accelerator);
                    guint key = parsed.is_ok() ? keyval_of(parsed->key) : 0;
                    if (key)
                        gtk_widget_add_accelerator(widget, "activate", w.accel, key, modifiers_of(*parsed),
                                                   GTK_ACCEL_VISIBLE);
                }
                break;
            }
        }
        gtk_widget_set_sensitive(widget, item.enabled);
        return widget;
    }

    // Builds the menu bar of one window from the stored menu and replaces one that is there.
    // Called when a window is made and for every open window when the menu changes.
    void install_menu(Window& w) {
        if (w.menubar) {
            // Destroys the old items and with them their actions. A menu's own signal may be
            // running when the program's handler sets a new menu.
            gtk_widget_destroy(w.menubar);
            w.menubar = nullptr;
            // Accelerators go with their items; a fresh group holds the new ones.
            gtk_window_remove_accel_group(GTK_WINDOW(w.window), w.accel);
            g_object_unref(w.accel);
            w.accel = gtk_accel_group_new();
            gtk_window_add_accel_group(GTK_WINDOW(w.window), w.accel);
        }
        // Before the first `set_menu` a window simply has no bar.
        if (!menu) return;
        w.menubar = gtk_menu_bar_new();
        for (const auto& item : menu->items)
            gtk_menu_shell_append(GTK_MENU_SHELL(w.menubar), menu_widget(item, w));
        gtk_box_pack_start(GTK_BOX(w.box), w.menubar, FALSE, FALSE, 0);
        // The view may be in the box already, so the bar is moved to the first place explicitly.
        gtk_box_reorder_child(GTK_BOX(w.box), w.menubar, 0);
        // Shows the bar alone, so a window that is still hidden stays hidden.
        gtk_widget_show_all(w.menubar);
    }

    // A web view of the shared context with the bridge's handler, in the
    // theme's background; a reference of the caller's.
    SpareView new_view() {
        // Both members come back as references the taker must release, directly or by giving them
        // to a window.
        SpareView v;
        v.content = webkit_user_content_manager_new();
        // Registered before the first load, so the page finds the handler from its first script
        // on. The name is also the detail of the signal connected in `make_window`.
        webkit_user_content_manager_register_script_message_handler_with_reply(v.content, "dorvex", nullptr);
        // Sinking the floating reference gives us one of our own, without which a view in no
        // container would have no owner.
        v.view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", v.content, nullptr)));
        GdkRGBA background = prefers_dark() ? kDarkBackground : kLightBackground;
        // Set before anything is drawn, so a dark theme shows no white flash until the page
        // paints.
        webkit_web_view_set_background_color(v.view, &background);
        return v;
    }

    // Starts the web process now: about:blank leaves it for the first page.
    void make_spare() {
        // Relies on the web context and on GTK's settings, both of which `create` has ready by
        // then.
        spare = new_view();
        webkit_web_view_load_uri(spare->view, "about:blank");
    }

    // For a shell that ends before a window took the spare; does nothing otherwise.
    void drop_spare() {
        if (!spare) return;
        g_object_unref(spare->view);
        g_object_unref(spare->content);
        spare.reset();
    }

    // Refuses a label that is taken before anything is built, so a failure leaves nothing to undo.
    // From there on it builds the widgets, connects the signals, enters the window in both lists
    // and starts the load, in that order.
    ShellResult<void> make_window(const WindowDescription& d) {
        if (find(d.label))
            return shell_error(ShellErrorKind::LabelTaken,
                               "a window labelled `" + d.label + "` is open already");
        auto w = std::make_unique<Window>();
        w->shell = this;
        w->label = d.label;
        w->title = morla_utils::utf8::to_valid_lossy(d.title);
        w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(w->window), w->title.c_str());
        // The description's size is the fallback; a size saved earlier wins over it, whichever
        // window saved it.
        double width = d.width, height = d.height;
        if (auto dir = window_state_dir()) {
            if (auto saved = read_window_size(*dir)) {
                width = saved->width;
                height = saved->height;
            }
        }
        // Logical pixels, rounded to the nearest: 1023.6 becomes 1024. As a default it applies
        // when the window is first shown.
        gtk_window_set_default_size(GTK_WINDOW(w->window), static_cast<int>(std::lround(width)),
                                    static_cast<int>(std::lround(height)));
        // Either limit alone is enough; the one not given becomes 1, which limits nothing.
        if (d.min_width || d.min_height) {
            GdkGeometry g{};
            g.min_width = static_cast<int>(std::lround(d.min_width.value_or(1)));
            g.min_height = static_cast<int>(std::lround(d.min_height.value_or(1)));
            gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &g, GDK_HINT_MIN_SIZE);
        }
        if (d.position) {
            // The position is in physical pixels while GTK moves in logical ones: 300 at scale 2
            // is 150.
            int scale = gtk_widget_get_scale_factor(w->window);
            gtk_window_move(GTK_WINDOW(w->window), d.position->x / scale, d.position->y / scale);
        } else {
            gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_CENTER);
        }
        gtk_window_set_focus_on_map(GTK_WINDOW(w->window), d.focus);
        w->accel = gtk_accel_group_new();
        gtk_window_add_accel_group(GTK_WINDOW(w->window), w->accel);
        w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(w->window), w->box);

        // The spare's blank page served to start the web process; still on
        // its way, it is refused like any other.
        w->spare_blank = spare.has_value();
        SpareView made = spare ? *spare : new_view();
        // Clears the slot without releasing anything, unlike `drop_spare`: both references now
        // belong to the window.
        spare.reset();
        w->content = made.content;
        w->view = made.view;
        bool dark = prefers_dark();
        // The window behind the view too, so no frame shows the theme's grey.
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css, dark ? "window { background-color: #2a1912; }" : "window { background-color: #fffdf7; }", -1,
            nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(w->window), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        // Packed from the end and set to grow, so the view fills what the menu bar leaves above
        // it.
        gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
        g_object_unref(w->view);  // the box holds it now

        // Stays good after `w` is moved into the list, because the struct itself doesn't move.
        Window* raw = w.get();
        g_signal_connect(w->window, "delete-event", G_CALLBACK(&Impl::on_delete), raw);
        g_signal_connect(w->window, "notify::is-active", G_CALLBACK(&Impl::on_active), raw);
        g_signal_connect(w->window, "configure-event", G_CALLBACK(&Impl::on_configure), raw);
        g_signal_connect(w->view, "drag-motion", G_CALLBACK(&Impl::on_drag_motion), raw);
        g_signal_connect(w->view, "drag-leave", G_CALLBACK(&Impl::on_drag_leave), raw);
        g_signal_connect(w->view, "drag-drop", G_CALLBACK(&Impl::on_drag_drop), raw);
        g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&Impl::on_drag_data), raw);
        g_signal_connect(w->view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), raw);
        g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(&Impl::on_web_process_terminated),
                         raw);
        // The part after the two colons must be the handler name registered in `new_view`, or no
        // message arrives.
        g_signal_connect(w->content, "script-message-with-reply-received::dorvex",
                         G_CALLBACK(&Impl::on_script_message), raw);

        // Entered before the page loads, so its first scheme requests can already be traced to the
        // window by `find_view`.
        windows.push_back(std::move(w));
        {
            std::lock_guard lock(mutex);
            labels.push_back(d.label);
        }
        install_menu(*raw);
        // The page learns its window's label from its address.
        std::string page = d.page.empty() || d.page[0] != '/' ? "/" + d.page : d.page;
        // "jobs?id=3" for the window job-3 becomes "/jobs?id=3&window=job-3", and an empty page
        // for home becomes "/?window=home".
        page += (page.find('?') == std::string::npos ? "?window=" : "&window=") + d.label;
        webkit_web_view_load_uri(raw->view, (std::string(kAppOrigin) + page).c_str());
        // Shows the contents apart from the window, so a window described as hidden is complete
        // when `show` is called later.
        gtk_widget_show_all(raw->box);
        if (d.visible) gtk_widget_show(raw->window);
        // The starting point for `on_configure`: the first configure event is reported just where
        // it differs from this.
        raw->last_geometry = geometry_of(*raw);
        return morla_utils::ok;
    }
};

GtkShell::GtkShell() : impl_(std::make_unique<Impl>()) {}

// Shuts the doors first, then releases the GTK objects. After a finished `run` the windows are
// gone already and the loop over them does nothing.
GtkShell::~GtkShell() {
    auto& s = *impl_;
    {
        std::lock_guard lock(s.mutex);
        // From here on `on_main_wait` refuses new calls with the loop-ended error.
        s.phase = Phase::Ended;
    }
    // Tasks that never ran are destroyed here. That breaks their promises, and a caller blocked in
    // `on_main_wait` wakes with the loop-ended error.
    s.queue.close().clear();
    if (s.instance_source) g_source_remove(s.instance_source);
    // GTK and WebKit objects may be released on their own thread alone; on another one they are
    // left to the ending process.
    if (std::this_thread::get_id() == s.gtk_thread) {
        for (auto& w : s.windows) s.forget(*w);
        s.windows.clear();
        // The views go before the context they were made on.
        s.drop_spare();
        if (s.web_context) g_object_unref(s.web_context);
    }
}

void GtkShell::accept_second_starts(InstanceListener listener) {
    auto* s = impl_.get();
    s->before_run("the single-instance socket", [&] {
        if (s->instances) morla_utils::panic("the single-instance socket is given once");
        s->instances = std::make_unique<InstanceListener>(std::move(listener));
        // The source hangs on the default context, so its callback runs on the main thread. It is
        // given the raw `Impl`, and for that reason must be removed before the shell goes.
        s->instance_source = g_unix_fd_add(s->instances->fd(), G_IO_IN, &Impl::on_second_start, s);
    });
}

ShellResult<std::unique_ptr<GtkShell>> GtkShell::create(GtkShellOptions options) {
    // Without a GPU render node WebKit's DMA-BUF renderer draws in software
    // all the same, and only loads the software GL stack into this process
    // first (measured on a virtual display: 582 → 424 ms to Home loaded).
    // Set before GTK and WebKit start, so a choice in the environment wins.
    // GDK probes GLX as it opens the display (in the web process too), which
    // loads that stack as well (757 → 643 ms).
    if (!has_render_node()) {
        software_environment.dmabuf_off = set_unless_chosen("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
        software_environment.gl_off = set_unless_chosen("GDK_GL", "disable");
    }
    // Where no session bus can be had, GIO still tries to start one, by
    // spawning dbus-launch from this large process, twice before the first
    // web process starts (8 ms each); an address of no transport fails at
    // once, with the same outcome. Programs the opener starts inherit none of
    // these settings.
    if (no_session_bus())
        software_environment.bus_off = set_unless_chosen("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // WebKit's processes load the speech voice too, deep among their
    // libraries; preloaded, it comes first, where its own symbols are found at
    // once (the web process's loader: 217M to 139M instructions). The same
    // file as this process's; a path LD_PRELOAD can't hold is left alone.
    if (auto voice = loaded_library(kVoiceLibrary); voice && voice->find_first_of(" :") == std::string::npos)
        software_environment.preload_set |= set_unless_chosen("LD_PRELOAD", voice->c_str());
    // Has to come before `make_spare` below: a web process inherits the environment it is started
    // with, and a later change wouldn't reach it.
    use_system_ui_font_config(options.application_id);
    // The checking form of the start answers false without a display, where the plain one would
    // end the program.
    if (!gtk_init_check(nullptr, nullptr))
        return shell_error(ShellErrorKind::Failed, "GTK could not start: no display");
    // The constructor is private, so `make_unique` can't be used. It also records the calling
    // thread as the main one.
    std::unique_ptr<GtkShell> shell(new GtkShell());
    auto& s = *shell->impl_;
    s.options = std::move(options);
    s.web_context = webkit_web_context_new();
    // The app scheme is known to the context before the first view is made on it.
    s.add_scheme(std::string(kAppScheme), {});
    s.make_spare();
    return shell;
}

void GtkShell::set_window_event_handler(WindowEventHandler handler) {
    impl_->core.set_window_event_handler(std::move(handler));
}

void GtkShell::set_menu_event_handler(MenuEventHandler handler) {
    impl_->core.set_menu_event_handler(std::move(handler));
}

void GtkShell::set_invoke_handler(InvokeHandler handler) {
    impl_->core.set_invoke_handler(std::move(handler));
}

void GtkShell::set_second_instance_handler(SecondInstanceHandler handler) {
    impl_->core.set_second_instance_handler(std::move(handler));
}

ShellResult<void> GtkShell::register_scheme(std::string name, SchemeHandler handler) {
    // The name is checked first, and the next line relies on that when it takes the value without
    // looking for an error.
    MORLA_TRY(check_scheme_name(name));
    // Schemes don't depend on case, so the lower-case form is the one compared, remembered and
    // registered: "Doc" and "doc" are the same scheme.
    std::string lower = uri_scheme(name + ":").value();
    if (std::this_thread::get_id() != impl_->gtk_thread)
        return shell_error(ShellErrorKind::InvalidArgument, "schemes are registered on the main thread");
    if (lower == kAppScheme || lower == "http" || lower == "https" || lower == "file")
        return shell_error(ShellErrorKind::InvalidArgument, "the scheme `" + lower + "` is the shell's own");
    bool taken = false;
    // `insert` tells whether the name was new. The result leaves the lambda through `taken`, as
    // `before_run` gives nothing back.
    impl_->before_run("a scheme handler", [&] { taken = !impl_->scheme_names.insert(lower).second; });
    if (taken)
        return shell_error(ShellErrorKind::InvalidArgument,
                           "the scheme `" + lower + "` is registered already");
    impl_->add_scheme(lower, std::move(handler));
    return morla_utils::ok;
}

// Blocks until the loop is left, then clears up in a fixed order: first the sources of new work,
// then the windows, then the events still pending, so that nothing arrives for a window that is
// half gone.
int GtkShell::run(SetupHook setup, RunEventHandler on_run_event) {
    auto& s = *impl_;
    if (std::this_thread::get_id() != s.gtk_thread)
        morla_utils::panic("the shell runs on the thread that made it");
    s.core.begin_run("the shell", std::move(setup), std::move(on_run_event));
    gtk_main();
    s.queue.detach();
    if (s.instance_source) g_source_remove(s.instance_source);
    // Marks the source as removed, so the destructor leaves it alone.
    s.instance_source = 0;
    // Windows still open end with the loop, without Destroyed events.
    for (auto& w : s.windows) {
        // Measured while the widget still exists, as in `do_destroy`.
        s.save_window_size(*w);
        s.forget(*w);
    }
    s.windows.clear();
    {
        // A separate step, since other threads may be asking for the labels at this moment.
        std::lock_guard lock(s.mutex);
        s.labels.clear();
    }
    // Let the web processes hear of their views' end.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return s.core.finish_run();
}

// Stricter than `Impl::on_main`: before the loop runs the answer is false even on the thread that
// made the shell.
bool GtkShell::is_main_thread() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->phase == Phase::Running && std::this_thread::get_id() == impl_->gtk_thread;
}

ShellResult<void> GtkShell::run_on_main(Task task) {
    if (!task) return shell_error(ShellErrorKind::InvalidArgument, "an empty task");
    // Posted even from the main thread, so the task never runs inside the call that gave it.
    return impl_->post(std::move(task));
}

void GtkShell::exit(int code) {
    // Posted, so it may be called from any thread and from inside a handler; the request is dealt
    // with once that handler has returned.
    auto* s = impl_.get();
    (void)s->post([s, code] { s->exit_requested(code); });
}

ShellResult<void> GtkShell::create_window(WindowDescription d) {
    // Checked on the caller's thread, before anything is queued.
    MORLA_TRY(check_description(d));
    auto* s = impl_.get();
    return s->on_main_wait([s, d = std::move(d)]() -> ShellResult<void> {
        MORLA_TRY(s->make_window(d));
        // The window was made a moment ago in the same task, so it is there to be found. One that
        // is hidden or shouldn't take the focus isn't raised.
        if (d.visible && d.focus) gtk_window_present(GTK_WINDOW(s->find(d.label)->window));
        return morla_utils::ok;
    });
}

std::vector<std::string> GtkShell::window_labels() const {
    // Needs no trip to the main thread, and the copy stays as it is when windows open or close
    // later.
    std::lock_guard lock(impl_->mutex);
    return impl_->labels;
}

bool GtkShell::has_window(std::string_view label) const {
    std::lock_guard lock(impl_->mutex);
    return std::find(impl_->labels.begin(), impl_->labels.end(), label) != impl_->labels.end();
}

ShellResult<std::string> GtkShell::title(std::string_view label) const {
    return impl_->with_window(label, [](Window& w) -> ShellResult<std::string> { return w.title; });
}

ShellResult<void> GtkShell::set_title(std::string_view label, std::string title) {
    // The title is repaired on the caller's thread, so the stored text and the one GTK shows are
    // the same valid UTF-8.
    return impl_->with_window(
        label, [title = morla_utils::utf8::to_valid_lossy(title)](Window& w) -> ShellResult<void> {
            w.title = title;
            gtk_window_set_title(GTK_WINDOW(w.window), w.title.c_str());
            return morla_utils::ok;
        });
}

ShellResult<void> GtkShell::show(std::string_view label) {
    return impl_->with_window(label, [](Window& w) -> ShellResult<void> {
        gtk_widget_show(w.window);
        return morla_utils::ok;
    });
}

ShellResult<void> GtkShell::unminimize(std::string_view label) {
    return impl_->with_window(label, [](Window& w) -> ShellResult<void> {
        gtk_window_deiconify(GTK_WINDOW(w.window));
        return morla_utils::ok;
    });
}

ShellResult<void> GtkShell::focus(std::string_view label) {
    return impl_->with_window(label, [](Window& w) -> ShellResult<void> {
        gtk_window_present(GTK_WINDOW(w.window));
        return morla_utils::ok;
    });
}

ShellResult<bool> GtkShell::is_focused(std::string_view label) const {
    return impl_->with_window(label, [](Window& w) -> ShellResult<bool> {
        // Asks GTK directly; `Window::focused` may lag behind until the notification has come in.
        return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(w.window)));
    });
}

ShellResult<Rect> GtkShell::outer_geometry(std::string_view label) const {
    auto* s = impl_.get();
    return s->with_window(label, [s](Window& w) -> ShellResult<Rect> { return s->geometry_of(w); });
}

ShellResult<void> GtkShell::set_position(std::string_view label, PhysicalPosition position) {
    return impl_->with_window(label, [position](Window& w) -> ShellResult<void> {
        // The division drops the remainder: x = 301 at scale 2 moves the window to 150, which is
        // 300 in physical pixels.
        int scale = std::max(1, gtk_widget_get_scale_factor(w.window));
        gtk_window_move(GTK_WINDOW(w.window), position.x / scale, position.y / scale);
        return morla_utils::ok;
    });
}

ShellResult<void> GtkShell::set_size(std::string_view label, PhysicalSize size) {
    return impl_->with_window(label, [size](Window& w) -> ShellResult<void> {
        int scale = std::max(1, gtk_widget_get_scale_factor(w.window));
        auto logical = [scale](std::uint32_t v) {
            // 1600 at scale 2 is 800. The lower bound turns a size of 0 into 1, as GTK refuses to
            // resize to nothing; the upper one keeps the value well inside an `int`.
            return static_cast<int>(
                std::clamp<std::uint32_t>(v / static_cast<std::uint32_t>(scale), 1, 100000));
        };
        gtk_window_resize(GTK_WINDOW(w.window), logical(size.width), logical(size.height));
        return morla_utils::ok;
    });
}

ShellResult<std::optional<Monitor>> GtkShell::current_monitor(std::string_view label) const {
    return impl_->with_window(label, [](Window& w) -> ShellResult<std::optional<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        // Tried in turn: the monitor the window is on, the primary one, the first one listed. A
        // window not yet realized has no GDK window and starts with the primary, which some
        // displays don't name.
        GdkMonitor* m = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
        if (!m) m = gdk_display_get_primary_monitor(display);
        if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
        // No monitor at all is an answer without a value, not an error.
        if (!m) return std::optional<Monitor>();
        int scale = gdk_monitor_get_scale_factor(m);
        GdkRectangle area{}, work{};
        gdk_monitor_get_geometry(m, &area);
        // The part of the monitor that panels and docks leave free.
        gdk_monitor_get_workarea(m, &work);
        const char* model = gdk_monitor_get_model(m);
        return std::optional<Monitor>(Monitor{model ? model : "", physical_rect(area, scale),
                                              physical_rect(work, scale), static_cast<double>(scale)});
    });
}

ShellResult<void> GtkShell::close(std::string_view label) {
    auto* s = impl_.get();
    // Success doesn't mean the window is gone: the handler may have held the close back.
    return s->on_main_wait([s, label = std::string(label)] { return s->do_close(label); });
}

ShellResult<void> GtkShell::destroy(std::string_view label) {
    auto* s = impl_.get();
    // Skips CloseRequested, so nothing can hold it back.
    return s->on_main_wait([s, label = std::string(label)] { return s->do_destroy(label); });
}

ShellResult<void> GtkShell::emit(std::string_view label, std::string_view event, std::string_view payload) {
    MORLA_TRY(check_event(event, payload));
    // Answered from the label list, so the sender learns of a wrong label at once although the
    // event is merely queued.
    if (!has_window(label)) return no_window(label);
    auto* s = impl_.get();
    // Not waited for: events keep their order, and the sender goes on.
    return s->post(
        [s, label = std::string(label), event = std::string(event), payload = std::string(payload)] {
            // The window may have closed since the check above; the event is then dropped.
            if (Window* w = s->find(label)) s->send_event(*w, event, payload);
        });
}

ShellResult<void> GtkShell::emit_all(std::string_view event, std::string_view payload) {
    MORLA_TRY(check_event(event, payload));
    auto* s = impl_.get();
    return s->post([s, event = std::string(event), payload = std::string(payload)] {
        // Windows are taken as they are when the task runs, so one opened after the call but
        // before the task is included, provided its page listens by then.
        for (auto& w : s->windows) s->send_event(*w, event, payload);
    });
}

ShellResult<void> GtkShell::set_menu(Menu menu) {
    MORLA_TRY(check_menu(menu));
    auto* s = impl_.get();
    return s->on_main_wait([s, menu = std::move(menu)]() mutable -> ShellResult<void> {
        // Stored before the bars are rebuilt, as `install_menu` reads it from there.
        s->menu = std::move(menu);
        for (auto& w : s->windows) s->install_menu(*w);
        return morla_utils::ok;
    });
}

namespace {

// A native chooser over its parent, answered by its response signal.
template <class Answer>
struct ChooserState {
    // The state is allocated when a dialog is shown and freed by `on_chooser_response`, which also
    // sends the answer through this.
    OneShot<Answer> once;
    bool multiple = false;
    bool folder = false;
};

template <class Answer>
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes the state over, so it is freed on every way out once the answer is sent.
    std::unique_ptr<ChooserState<Answer>> state(static_cast<ChooserState<Answer>*>(data));
    std::vector<fs::path> chosen;
    // Any other response, be it Cancel or closing the dialog, leaves the list empty, which is sent
    // as a cancel.
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f; f = f->next) {
            gchar* path = g_file_get_path(G_FILE(f->data));
            // A file without a local path, such as one on a remote mount, is left out. If nothing
            // remains, that too is answered as a cancel.
            if (path) chosen.emplace_back(path);
            g_free(path);
        }
        g_slist_free_full(files, g_object_unref);
    }
    // Releases the dialog, which belongs to its maker since no window owns a native dialog. The
    // files have been read from it by now.
    g_object_unref(dialog);
    if constexpr (std::is_same_v<Answer, std::optional<fs::path>>) {
        (void)state->once.send(chosen.empty() ? Answer{} : Answer{chosen.front()});
    } else {
        // Cuts the answer to one file where the caller asked for one.
        if (!state->multiple && chosen.size() > 1) chosen.resize(1);
        (void)state->once.send(chosen.empty() ? Answer{} : Answer{std::move(chosen)});
    }
}

// "*.md" matched without case: "*.[mM][dD]".
std::string pattern_of(const std::string& extension) {
    // "tar.gz" becomes "*.[tT][aA][rR].[gG][zZ]".
    std::string out = "*.";
    for (char c : extension) {
        if (g_ascii_isalpha(c)) {
            out += '[';
            out += g_ascii_tolower(c);
            out += g_ascii_toupper(c);
            out += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // A wildcard in the extension is put in brackets, where it stands for itself.
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void GtkShell::open_files_dialog(OpenFilesDialog dialog, OpenFilesCallback answer) {
    using Answer = std::optional<std::vector<fs::path>>;
    auto* s = impl_.get();
    OneShot<Answer> once(std::move(answer), [] { return Answer{}; });
    (void)s->post([s, dialog = std::move(dialog), once = std::move(once)]() mutable {
        if (auto queued = s->take_dialog_answer()) {
            // A queued answer is cut to one path just as a real choice would be, so a test sees
            // the same limit.
            if (*queued && !dialog.multiple && (*queued)->size() > 1) (*queued)->resize(1);
            (void)once.send(std::move(*queued));
            return;
        }
        // Looked up when the dialog is about to show: if the parent has closed by then, the dialog
        // opens on its own and isn't modal.
        Window* parent = dialog.parent ? s->find(*dialog.parent) : nullptr;
        std::string title = morla_utils::utf8::to_valid_lossy(dialog.title);
        GtkFileChooserNative* n =
            gtk_file_chooser_native_new(title.c_str(), parent ? GTK_WINDOW(parent->window) : nullptr,
                                        GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(n), dialog.multiple);
        for (const auto& f : dialog.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, morla_utils::utf8::to_valid_lossy(f.name).c_str());
            for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, pattern_of(e).c_str());
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(n), filter);
        }
        if (dialog.start_folder)
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(n), dialog.start_folder->c_str());
        // Handed to the signal as a bare pointer; the response handler takes it back and frees it.
        auto* state = new ChooserState<Answer>{std::move(once), dialog.multiple, false};
        g_signal_connect(n, "response", G_CALLBACK(&on_chooser_response<Answer>), state);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(n), parent != nullptr);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(n));
    });
}

void GtkShell::folder_dialog(FolderDialog dialog, FolderCallback answer) {
    using Answer = std::optional<fs::path>;
    auto* s = impl_.get();
    OneShot<Answer> once(std::move(answer), [] { return Answer{}; });
    (void)s->post([s, dialog = std::move(dialog), once = std::move(once)]() mutable {
        if (auto queued = s->take_dialog_answer()) {
            (void)once.send(*queued && !(*queued)->empty() ? Answer{(*queued)->front()} : Answer{});
            return;
        }
        Window* parent = dialog.parent ? s->find(*dialog.parent) : nullptr;
        std::string title = morla_utils::utf8::to_valid_lossy(dialog.title);
        GtkFileChooserNative* n =
            gtk_file_chooser_native_new(title.c_str(), parent ? GTK_WINDOW(parent->window) : nullptr,
                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
        std::error_code ec;
        // A start folder that no longer exists is skipped, and an error while looking counts as
        // not existing.
        if (dialog.start_folder && fs::is_directory(*dialog.start_folder, ec))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(n), dialog.start_folder->c_str());
        auto* state = new ChooserState<Answer>{std::move(once), false, true};
        g_signal_connect(n, "response", G_CALLBACK(&on_chooser_response<Answer>), state);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(n), parent != nullptr);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(n));
    });
}

namespace {

// Asks the clipboard on the main thread and waits here for its callback.
template <class T, class Ask>
ShellResult<T> ask_clipboard(GtkShell::Impl& s, Ask ask) {
    // The answer arrives through the main loop, so waiting for it on the main thread would block
    // the very loop that has to bring it.
    if (s.on_main())
        return shell_error(ShellErrorKind::InvalidArgument, "the clipboard is read off the main thread");
    // Shared because the caller may give up first: the promise must still exist when a late
    // callback sets it, and that value then simply goes unread.
    auto promise = std::make_shared<std::promise<T>>();
    auto answer = promise->get_future();
    MORLA_TRY(s.post([promise, ask = std::move(ask)]() mutable { ask(std::move(promise)); }));
    if (answer.wait_for(kClipboardWait) != std::future_status::ready)
        return shell_error(ShellErrorKind::Failed, "the clipboard did not answer");
    try {
        // The promise is broken when the loop ended before the question was asked, and the caller
        // gets that as an error.
        return answer.get();
    } catch (const std::future_error&) {
        return loop_ended();
    }
}

}  // namespace

ShellResult<std::optional<std::string>> GtkShell::read_clipboard_text() {
    using T = std::optional<std::string>;
    return ask_clipboard<T>(*impl_, [](std::shared_ptr<std::promise<T>> promise) {
        gtk_clipboard_request_text(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
            [](GtkClipboard*, const gchar* text, gpointer data) {
                // GTK passes a single pointer along, so the shared pointer itself was put on the
                // heap; this frees it once the value is set. A null text means the clipboard holds
                // none.
                std::unique_ptr<std::shared_ptr<std::promise<T>>> p(
                    static_cast<std::shared_ptr<std::promise<T>>*>(data));
                (*p)->set_value(text ? T(text) : T());
            },
            new std::shared_ptr<std::promise<T>>(std::move(promise)));
    });
}

ShellResult<void> GtkShell::write_clipboard_text(std::string text) {
    auto* s = impl_.get();
    return s->on_main_wait([text = std::move(text)]() -> ShellResult<void> {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        // Offers the text to a clipboard manager, where there is one, so that it can still be
        // pasted after the program has ended.
        gtk_clipboard_store(clipboard);
        return morla_utils::ok;
    });
}

ShellResult<std::optional<ClipboardImage>> GtkShell::read_clipboard_image() {
    using T = std::optional<ClipboardImage>;
    return ask_clipboard<T>(*impl_, [](std::shared_ptr<std::promise<T>> promise) {
        gtk_clipboard_request_image(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
            [](GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
                std::unique_ptr<std::shared_ptr<std::promise<T>>> p(
                    static_cast<std::shared_ptr<std::promise<T>>*>(data));
                // The copy below reads one byte for each channel; an image of another depth is
                // answered like no image.
                if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
                    (*p)->set_value(T());
                    return;
                }
                ClipboardImage image;
                image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
                image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
                int channels = gdk_pixbuf_get_n_channels(pixbuf);
                int stride = gdk_pixbuf_get_rowstride(pixbuf);
                const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
                // Multiplied as `size_t`: 40000 by 30000 pixels need 4,800,000,000 bytes, more
                // than 32 bits can count.
                image.rgba.resize(std::size_t{image.width} * image.height * 4);
                std::uint8_t* out = image.rgba.data();
                for (std::uint32_t y = 0; y < image.height; ++y) {
                    // Rows may be padded, so each one starts at a multiple of the stride. Five
                    // pixels of three channels are 15 bytes, while the stride may be 16.
                    const guint8* row = pixels + std::size_t(y) * std::size_t(stride);
                    for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
                        const guint8* px = row + std::size_t(x) * std::size_t(channels);
                        out[0] = px[0];
                        out[1] = px[1];
                        out[2] = px[2];
                        // Without an alpha channel the pixel is fully opaque.
                        out[3] = channels == 4 ? px[3] : 255;
                    }
                }
                (*p)->set_value(T(std::move(image)));
            },
            new std::shared_ptr<std::promise<T>>(std::move(promise)));
    });
}

namespace {

// Opens the URI with the system's default program, in an environment from which the shell's own
// settings have been taken out again. Those serve WebKit's processes here and would change how an
// unrelated program draws, finds its fonts or reaches the session bus.
ShellResult<void> launch_uri(const char* uri) {
    GError* error = nullptr;
    GAppLaunchContext* context = g_app_launch_context_new();
    if (software_environment.dmabuf_off)
        g_app_launch_context_unsetenv(context, "WEBKIT_DISABLE_DMABUF_RENDERER");
    if (software_environment.gl_off) g_app_launch_context_unsetenv(context, "GDK_GL");
    if (software_environment.bus_off) g_app_launch_context_unsetenv(context, "DBUS_SESSION_BUS_ADDRESS");
    if (software_environment.preload_set) g_app_launch_context_unsetenv(context, "LD_PRELOAD");
    // Set only if `create` changed the variable: an earlier value is put back, and a variable that
    // wasn't there before is removed.
    if (fontconfig_file_before) {
        if (*fontconfig_file_before)
            g_app_launch_context_setenv(context, "FONTCONFIG_FILE", (*fontconfig_file_before)->c_str());
        else
            g_app_launch_context_unsetenv(context, "FONTCONFIG_FILE");
    }
    bool launched = g_app_info_launch_default_for_uri(uri, context, &error);
    g_object_unref(context);
    if (launched) return morla_utils::ok;
    std::string message =
        std::string("nothing could open ") + uri + ": " + (error ? error->message : "unknown");
    // The message has been copied by now; `g_clear_error` does nothing where no error was given.
    g_clear_error(&error);
    return shell_error(ShellErrorKind::Failed, std::move(message));
}

// The URI of a native path: its bytes escaped as they are, never replaced.
std::string file_uri(const fs::path& path) {
    // A relative path is taken from the current folder, so the URI is absolute; a space in it
    // becomes %20.
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    std::string out(uri);
    g_free(uri);
    g_object_unref(file);
    return out;
}

}  // namespace

ShellResult<void> GtkShell::open_path(const fs::path& path) {
    if (path.empty()) return shell_error(ShellErrorKind::InvalidArgument, "an empty path");
    return launch_uri(file_uri(path).c_str());
}

ShellResult<void> GtkShell::reveal_path(const fs::path& path) {
    if (path.empty()) return shell_error(ShellErrorKind::InvalidArgument, "an empty path");
    // Asks the file manager over the session bus to show the item selected. When that fails, the
    // folder around it is opened: for `/data/notes/a.md` that is `/data/notes`.
    std::string uri = file_uri(path);
    // Runs on the caller's thread and blocks it until the file manager answers or 3000 ms have
    // passed. No bus gives null and leads to the fallback.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&items, "s", uri.c_str());
        // Building the arguments uses up `items`, so it needs no clearing. The second argument is
        // the start-up id, left empty.
        GVariant* result = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
        g_object_unref(bus);
        // Null stands for any failure, such as a desktop without this service or a time-out.
        if (result) {
            g_variant_unref(result);
            return morla_utils::ok;
        }
    }
    // No file manager to ask: the folder is opened instead.
    return open_path(path.has_parent_path() ? path.parent_path() : path);
}

ShellResult<void> GtkShell::open_url(std::string_view url) {
    MORLA_TRY(check_url(url));
    return launch_uri(std::string(url).c_str());
}

ShellResult<fs::path> GtkShell::app_data_dir() const { return impl_->data_dir(); }

std::optional<std::string> GtkShell::web_view_version() const {
    // Asked of the loaded library and not taken from the headers, so it is the version that really
    // runs: 1, 2 and 3 give "1.2.3".
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

namespace {

// A decoded icon is scaled down to this side first, so a huge image costs
// no more than this one.
constexpr int kIconDecodeSide = 1024;

// Releases the list together with one reference on each image in it.
void unref_pixbufs(GList* list) { g_list_free_full(list, g_object_unref); }

}  // namespace

ShellResult<std::vector<int>> set_default_icon_from_png(std::span<const std::uint8_t> png) {
    MORLA_TRY(check_icon_png(png));
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return shell_error(ShellErrorKind::Failed, "no PNG loader");
    // The signal comes when the size is known but before the pixels are decoded, so a large image
    // is never held at its full size.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer) {
                         if (w <= kIconDecodeSide && h <= kIconDecodeSide) return;
                         // One factor for both sides keeps the proportions: 4096 by 1024 gives
                         // 0.25 and so 1024 by 256. The bound of 1 below keeps a very thin image
                         // from losing a side altogether: 5000 by 2 becomes 1024 by 1.
                         const double f = static_cast<double>(kIconDecodeSide) / std::max(w, h);
                         gdk_pixbuf_loader_set_size(l, std::max(1, static_cast<int>(w * f)),
                                                    std::max(1, static_cast<int>(h * f)));
                     }),
                     nullptr);
    GError* error = nullptr;
    // If this fails, the close below is given no place for an error, since `error` is already
    // filled and GLib wants an empty one.
    bool read = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
    // Closed in every case: a loader left open complains when it goes.
    read = gdk_pixbuf_loader_close(loader, read ? &error : nullptr) && read;
    if (!read) {
        std::string message = error ? error->message : "the PNG could not be read";
        g_clear_error(&error);
        g_object_unref(loader);
        return shell_error(ShellErrorKind::Failed, std::move(message));
    }
    // Borrowed from the loader, so the loader is released only after the copies have been made.
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!image) {
        g_object_unref(loader);
        return shell_error(ShellErrorKind::Failed, "the PNG holds no image");
    }
    // The sizes window managers and task switchers ask for.
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    GList* list = nullptr;
    std::vector<int> made;
    for (int side : sizes) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(image, side, side, GDK_INTERP_HYPER);
        // Scaling fails when memory runs out; that side is left out of the icons and of the
        // answer.
        if (!scaled) continue;
        list = g_list_append(list, scaled);
        made.push_back(side);
    }
    g_object_unref(loader);
    if (!list) return shell_error(ShellErrorKind::Failed, "the icon could not be scaled");
    // GTK takes references of its own, so ours are released right after.
    gtk_window_set_default_icon_list(list);
    unref_pixbufs(list);
    return made;
}

ShellResult<void> GtkShell::set_default_icon(std::span<const std::uint8_t> png) {
    // The span is captured without copying its bytes. That holds because `on_main_wait` returns
    // only when the work is done or dropped, so the caller's buffer outlives its use.
    return impl_->on_main_wait([png]() -> ShellResult<void> {
        MORLA_TRY(set_default_icon_from_png(png));
        return morla_utils::ok;
    });
}

void GtkShell::snapshot_png(std::string_view label,
                            std::function<void(ShellResult<std::vector<std::uint8_t>>)> done) {
    using Done = std::function<void(ShellResult<std::vector<std::uint8_t>>)>;
    // Looked up directly and not through `with_window`, which is why this has to be called on the
    // main thread. An unknown label is answered before the function returns, a snapshot later from
    // the loop.
    Window* w = impl_->find(label);
    if (!w) {
        done(no_window(label));
        return;
    }
    webkit_web_view_get_snapshot(
        w->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The callback was put on the heap for the trip through C; this frees it on both ways
            // out.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!surface) {
                std::string message = error ? error->message : "no snapshot";
                g_clear_error(&error);
                (*done)(shell_error(ShellErrorKind::Failed, message));
                return;
            }
            std::vector<std::uint8_t> png;
            cairo_surface_write_to_png_stream(
                surface,
                [](void* closure, const unsigned char* bytes, unsigned int length) {
                    // Cairo hands the PNG over in pieces, which are appended in order.
                    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
                    out->insert(out->end(), bytes, bytes + length);
                    return CAIRO_STATUS_SUCCESS;
                },
                &png);
            cairo_surface_destroy(surface);
            (*done)(std::move(png));
        },
        new Done(std::move(done)));
}

void GtkShell::evaluate(std::string_view label, std::string script,
                        std::function<void(ShellResult<std::string>)> done) {
    using Done = std::function<void(ShellResult<std::string>)>;
    // As in `snapshot_png`, the look-up is direct and belongs on the main thread.
    Window* w = impl_->find(label);
    if (!w) {
        done(no_window(label));
        return;
    }
    webkit_web_view_evaluate_javascript(
        w->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                std::string message = error ? error->message : "no value";
                g_clear_error(&error);
                (*done)(shell_error(ShellErrorKind::Failed, message));
                return;
            }
            // A value JSON can't express, such as undefined, gives null here and is answered as
            // the text "null".
            gchar* json = jsc_value_to_json(value, 0);
            std::string text = json ? json : "null";
            g_free(json);
            g_object_unref(value);
            (*done)(std::move(text));
        },
        new Done(std::move(done)));
}

ShellResult<void> GtkShell::press_accelerator(std::string_view label, std::string_view accelerator) {
    MORLA_TRY_ASSIGN(auto parsed, parse_accelerator(accelerator));
    auto* s = impl_.get();
    return s->with_window(label, [parsed](Window& w) -> ShellResult<void> {
        guint key = keyval_of(parsed.key);
        // Goes through the window's accelerator groups as a key press would, so it finds just what
        // `install_menu` attached. A key without a value is refused first, and so is a combination
        // no item has.
        if (!key || !gtk_accel_groups_activate(G_OBJECT(w.window), key, modifiers_of(parsed)))
            return shell_error(ShellErrorKind::InvalidArgument,
                               "no menu item of the window has that accelerator");
        return morla_utils::ok;
    });
}

ShellResult<void> GtkShell::terminate_page(std::string_view label) {
    return impl_->with_window(label, [](Window& w) -> ShellResult<void> {
        // The end is reported through `on_web_process_terminated`, which marks the window; the
        // mark may not be set yet when this returns.
        webkit_web_view_terminate_web_process(w.view);
        return morla_utils::ok;
    });
}

ShellResult<void> GtkShell::drop_files(std::string_view label, std::vector<fs::path> paths) {
    auto* s = impl_.get();
    return s->with_window(label, [s, paths = std::move(paths)](Window& w) mutable -> ShellResult<void> {
        // Raises the event directly, without the steps of a real drag, so no DragEntered comes
        // before it and an empty list is passed on too.
        s->drag_event(w, WindowEventKind::FilesDropped, std::move(paths));
        return morla_utils::ok;
    });
}

void GtkShell::queue_dialog_answer(std::optional<std::vector<fs::path>> answer) {
    auto* s = impl_.get();
    // Runs at once on the main thread, while dialogs are always posted, so an answer queued there
    // just before or just after a dialog call is in place when the dialog task looks for it.
    s->on_main_later(
        [s, answer = std::move(answer)]() mutable { s->dialog_answers.push_back(std::move(answer)); });
}

ShellResult<std::vector<std::string>> GtkShell::menu_bar_texts(std::string_view label) {
    return impl_->with_window(label, [](Window& w) -> ShellResult<std::vector<std::string>> {
        std::vector<std::string> texts;
        if (!w.menubar) return texts;
        // The list is ours to free, the items and their texts are not, so the texts are copied and
        // the list alone is released.
        GList* items = gtk_container_get_children(GTK_CONTAINER(w.menubar));
        for (GList* i = items; i; i = i->next) {
            const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
            // An item without a label still gets an entry, so the positions match those in the
            // bar.
            texts.emplace_back(text ? text : "");
        }
        g_list_free(items);
        return texts;
    });
}

}  // namespace platform_shell_gtk
