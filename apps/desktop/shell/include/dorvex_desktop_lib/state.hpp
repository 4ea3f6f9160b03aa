#pragma once
// The desktop's one shared state: the engine, the settings store and the
// clipboard reader, the table of open windows, the cancel flags of the
// folder reads running for each window, the previous run's crash record,
// and a few locks and flags. Every command body, handler and background
// thread reaches it through the application handle.
//
// Lock order: `language_lock` and `right_click_lock` outermost; the state
// lock, the `scan_flags` lock and the `last_crash` lock are held only for
// the map and field operations below, never across an engine call, an event
// send or a window request.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_engine/crash.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_engine/settings/store.hpp"

namespace dorvex_desktop_lib::intake {
// The intake queue's sender and its shared status; defined with the queue.
struct Intake;
}  // namespace dorvex_desktop_lib::intake

namespace dorvex_desktop_lib::state {

// What one window holds; an entry exists from the moment a job window is
// claimed or Home is opened until the window is destroyed.
struct WindowEntry {
    std::vector<std::string> pending;      // later parts of a selection that came while opening
    std::optional<error::AppError> error;  // why the last arrival could not be opened
    std::optional<dorvex_engine::ids::JobId> job;
    bool opening = false;  // files are on their way to the window
    // Dialog or paste bodies running for the window (they may overlap);
    // raised and lowered only through BusyScope.
    std::uint32_t busy = 0;
    bool close_allowed = false;  // set by window_close so the close guard lets it through
};

// The data behind the state lock.
struct Windows {
    std::optional<std::string> focused;
    std::optional<std::pair<std::uint32_t, std::string>> last_claim;  // (selection id, label)
    std::unordered_map<std::string, WindowEntry> windows;
    std::uint64_t opening_windows = 0;
    std::uint32_t job_window_counter = 0;
};

struct LastCrash {
    std::optional<dorvex_engine::crash::CrashRecord> record;
    bool taken = false;      // the pending record was read in this run
    bool dismissed = false;  // crash_dismiss hid it
};

// A folder read's cancel flag: the engine checks it before each file.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ScanFlags {
    std::mutex lock;
    std::unordered_map<std::string, std::vector<CancelFlag>> by_window;
};

class AppState {
public:
    AppState(dorvex_engine::Engine engine,
             std::shared_ptr<dorvex_engine::settings::store::SettingsStore> settings,
             std::shared_ptr<dorvex_engine::paste::ClipboardSource> clipboard);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Set once at creation.
    const dorvex_engine::Engine engine;
    const std::shared_ptr<dorvex_engine::settings::store::SettingsStore> settings;
    const std::shared_ptr<dorvex_engine::paste::ClipboardSource> clipboard;

    // The state lock and what it guards.
    std::mutex lock;
    Windows data;

    ScanFlags scan_flags;

    std::mutex last_crash_lock;
    LastCrash last_crash_data;

    std::mutex right_click_lock;
    std::mutex language_lock;

    std::atomic<bool> splash_pending{true};

    // Operations on the data behind the state lock; the caller holds it.
    // Focus moves only to a window that has an entry.
    static void set_focused(Windows& data, std::string_view label);
    // Replaces any entry under the label.
    static void add_window(Windows& data, std::string_view label, WindowEntry entry);
    // Clears `focused` when it names the window.
    static std::optional<WindowEntry> remove_window(Windows& data, std::string_view label);

    // The caller holds `last_crash_lock`. The first call of the run reads
    // (and removes) the pending record from `app_data`; later calls keep
    // what it found. Without a folder the record stays none.
    static void last_crash(LastCrash& crash, const std::optional<std::filesystem::path>& app_data);

    // True once, for "home"; any other window gets false and leaves it.
    bool take_splash(std::string_view label);

    // The intake cell: filled once by the intake start, never emptied.
    // False (and nothing changed) when it was filled already.
    bool set_intake(std::shared_ptr<const intake::Intake> intake);
    std::shared_ptr<const intake::Intake> intake() const;

private:
    std::atomic<std::shared_ptr<const intake::Intake>> intake_;
};

// Marks a window busy while a dialog or paste body runs for it, and lowers
// the mark on every way out of the body, a throw included, so that an idle
// Home can still close. A window without an entry is left alone.
class BusyScope {
public:
    BusyScope(AppState& state, std::string label);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    AppState& state_;
    std::string label_;
    bool raised_ = false;
};

}  // namespace dorvex_desktop_lib::state

namespace dorvex_desktop_lib::intake {

// A new flag (false), registered for the window.
state::CancelFlag begin_scan(state::ScanFlags& flags, std::string_view label);
// Raises every flag registered for the window; they stay registered.
void cancel_scan(state::ScanFlags& flags, std::string_view label);
// Unregisters this flag (by identity); a window with no flags left has no
// entry.
void end_scan(state::ScanFlags& flags, std::string_view label, const state::CancelFlag& flag);

}  // namespace dorvex_desktop_lib::intake
