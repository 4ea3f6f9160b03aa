#pragma once
// The nine events the back end sends to pages, each a type that carries
// its wire name, and the engine's event sink: finished and failed renders
// and save progress go to the window that holds the job.
#include <array>
#include <atomic>
#include <string_view>

#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/intake.hpp"
#include "dorvex_desktop_lib/language.hpp"
#include "dorvex_desktop_lib/scan_progress.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/events.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::events {

// Six wrap a value whose JSON is theirs; three carry nothing (null).
struct JobRendered {
    static constexpr std::string_view name = "job://rendered";
    dorvex_engine::events::RenderedEvent value;
};
struct JobRenderFailed {
    static constexpr std::string_view name = "job://render-failed";
    dorvex_engine::events::RenderFailedEvent value;
};
struct JobSaveProgress {
    static constexpr std::string_view name = "job://save-progress";
    dorvex_engine::events::SaveProgressEvent value;
};
struct IntakeJobCreated {
    static constexpr std::string_view name = "intake://job-created";
    intake::IntakeView value;
};
struct IntakeScanProgress {
    static constexpr std::string_view name = "intake://scan-progress";
    scan_progress::ScanProgressView value;
};
struct AppOpenSettings {
    static constexpr std::string_view name = "app://open-settings";
};
struct AppOpenAbout {
    static constexpr std::string_view name = "app://open-about";
};
struct AppCloseRequested {
    static constexpr std::string_view name = "app://close-requested";
};
struct AppLanguageChanged {
    static constexpr std::string_view name = "app://language-changed";
    language::LanguageView value;
};

// The names in the order the events are registered.
inline constexpr std::array<std::string_view, 9> EVENT_NAMES{
    JobRendered::name,      JobRenderFailed::name,    JobSaveProgress::name,
    IntakeJobCreated::name, IntakeScanProgress::name, AppOpenSettings::name,
    AppOpenAbout::name,     AppCloseRequested::name,  AppLanguageChanged::name};

void write_json(dorvex_core::json::Writer& w, const JobRendered& e);
void write_json(dorvex_core::json::Writer& w, const JobRenderFailed& e);
void write_json(dorvex_core::json::Writer& w, const JobSaveProgress& e);
void write_json(dorvex_core::json::Writer& w, const IntakeJobCreated& e);
void write_json(dorvex_core::json::Writer& w, const IntakeScanProgress& e);
void write_json(dorvex_core::json::Writer& w, const AppOpenSettings& e);
void write_json(dorvex_core::json::Writer& w, const AppOpenAbout& e);
void write_json(dorvex_core::json::Writer& w, const AppCloseRequested& e);
void write_json(dorvex_core::json::Writer& w, const AppLanguageChanged& e);

// Sends one event to the window with the label; a failure is logged at
// Warn under "dorvex_desktop_lib::events" and otherwise dropped. Answers
// whether it was sent.
bool send_payload(platform_shell::Shell& shell, std::string_view label, std::string_view name,
                  std::string_view payload);
template <class Event>
bool send_to_window(platform_shell::Shell& shell, std::string_view label, const Event& event) {
    return send_payload(shell, label, Event::name, dorvex_core::json::to_json(event));
}

// The engine's sink. Until the state is in place (the workers start first)
// events are dropped; so are events of a job no window holds.
class AppEventSink final : public dorvex_engine::events::EventSink {
public:
    explicit AppEventSink(platform_shell::Shell& shell) : shell_(shell) {}
    // Set once by the setup hook; the state lives to the process's end.
    void set_state(state::AppState& state) noexcept { state_.store(&state); }

    void rendered(dorvex_engine::events::RenderedEvent event) override;
    void render_failed(dorvex_engine::events::RenderFailedEvent event) override;
    void save_progress(dorvex_engine::events::SaveProgressEvent event) override;

private:
    template <class Event>
    void to_job_window(dorvex_engine::ids::JobId job, const Event& event);

    platform_shell::Shell& shell_;
    std::atomic<state::AppState*> state_{nullptr};
};

}  // namespace dorvex_desktop_lib::events
