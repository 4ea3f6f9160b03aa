/*
 * Keeps the table of open windows with the focused label and busy counts, a few values that are
 * handed out once, and the cancel flags of running scans. The window functions take the data
 * without locking, so their caller holds the lock; BusyScope and the scan functions lock for
 * themselves.
 */
#include "dorvex_desktop_lib/state.hpp"

#include <algorithm>

namespace dorvex_desktop_lib::state {

AppState::AppState(dorvex_engine::Engine engine_handle,
                   std::shared_ptr<dorvex_engine::settings::store::SettingsStore> settings_store,
                   std::shared_ptr<dorvex_engine::paste::ClipboardSource> clipboard_reader)
    : engine(std::move(engine_handle)),
      settings(std::move(settings_store)),
      clipboard(std::move(clipboard_reader)) {}

void AppState::set_focused(Windows& data, std::string_view label) {
    // Ignoring an unknown label here, and resetting the focus in remove_window, keeps focused from
    // naming a window without an entry.
    if (data.windows.find(std::string(label)) == data.windows.end()) return;
    data.focused = std::string(label);
}

void AppState::add_window(Windows& data, std::string_view label, WindowEntry entry) {
    // A known label gets its whole entry replaced, busy count included.
    data.windows.insert_or_assign(std::string(label), std::move(entry));
}

std::optional<WindowEntry> AppState::remove_window(Windows& data, std::string_view label) {
    if (data.focused && *data.focused == label) data.focused.reset();
    auto it = data.windows.find(std::string(label));
    if (it == data.windows.end()) return std::nullopt;
    WindowEntry entry = std::move(it->second);
    data.windows.erase(it);
    return entry;
}

void AppState::last_crash(LastCrash& crash, const std::optional<std::filesystem::path>& app_data) {
    if (crash.taken) return;
    // Set before the look, so the first call settles the record for good: later calls change
    // nothing, even if the first had no folder to look in.
    crash.taken = true;
    crash.record = app_data ? dorvex_engine::crash::take_pending_crash(*app_data) : std::nullopt;
}

bool AppState::take_splash(std::string_view label) {
    // Another label returns before the exchange and leaves the flag for "home"; there the exchange
    // gives true to one caller and false to those after it.
    if (label != "home") return false;
    return splash_pending.exchange(false);
}

bool AppState::set_intake(std::shared_ptr<const intake::Intake> intake) {
    std::shared_ptr<const intake::Intake> empty;
    // Succeeds only while the slot is empty: the first intake stays, and a second call answers
    // false.
    return intake_.compare_exchange_strong(empty, std::move(intake));
}

std::shared_ptr<const intake::Intake> AppState::intake() const { return intake_.load(); }

BusyScope::BusyScope(AppState& state, std::string label) : state_(state), label_(std::move(label)) {
    std::lock_guard guard(state_.lock);
    if (auto it = state_.data.windows.find(label_); it != state_.data.windows.end()) {
        // A count, not a flag, as scopes may overlap on one window. raised_ records that this
        // scope added its one, so the destructor won't take away what was never added.
        ++it->second.busy;
        raised_ = true;
    }
}

BusyScope::~BusyScope() {
    if (!raised_) return;
    std::lock_guard guard(state_.lock);
    // The entry may have been replaced meanwhile: never below zero.
    if (auto it = state_.data.windows.find(label_); it != state_.data.windows.end() && it->second.busy > 0)
        --it->second.busy;
}

}  // namespace dorvex_desktop_lib::state

namespace dorvex_desktop_lib::intake {

// Two scans of one window get two flags under its label. cancel_scan sets both, while each
// end_scan takes out its own, and the label goes with the last.
state::CancelFlag begin_scan(state::ScanFlags& flags, std::string_view label) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard guard(flags.lock);
    flags.by_window[std::string(label)].push_back(flag);
    return flag;
}

void cancel_scan(state::ScanFlags& flags, std::string_view label) {
    std::lock_guard guard(flags.lock);
    auto it = flags.by_window.find(std::string(label));
    if (it == flags.by_window.end()) return;
    for (auto& flag : it->second) flag->exchange(true);
}

void end_scan(state::ScanFlags& flags, std::string_view label, const state::CancelFlag& flag) {
    std::lock_guard guard(flags.lock);
    auto it = flags.by_window.find(std::string(label));
    if (it == flags.by_window.end()) return;
    // Shared pointers compare by address, so this removes the caller's own flag and not others
    // that hold the same value.
    std::erase(it->second, flag);
    if (it->second.empty()) flags.by_window.erase(it);
}

}  // namespace dorvex_desktop_lib::intake
