#include "dorvex_desktop_lib/events.hpp"

#include <optional>
#include <string>

#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::events {

void write_json(dorvex_core::json::Writer& w, const JobRendered& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const JobRenderFailed& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const JobSaveProgress& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const IntakeJobCreated& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const IntakeScanProgress& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const AppOpenSettings&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppOpenAbout&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppCloseRequested&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppLanguageChanged& e) { w.write(e.value); }

void send_payload(platform_shell::Shell& shell, std::string_view label, std::string_view name,
                  std::string_view payload) {
    auto sent = shell.emit(label, name, payload);
    if (sent) return;
    static const auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::events");
    log->warn("couldn't send {} to {}: {}", name, label, sent.error().message);
}

template <class Event>
void AppEventSink::to_job_window(dorvex_engine::ids::JobId job, const Event& event) {
    state::AppState* state = state_.load();
    if (!state) return;
    std::optional<std::string> label;
    {
        std::lock_guard guard(state->lock);
        for (const auto& [name, entry] : state->data.windows) {
            if (entry.job == job) {
                label = name;
                break;
            }
        }
    }
    if (label) send_to_window(shell_, *label, event);
}

void AppEventSink::rendered(dorvex_engine::events::RenderedEvent event) {
    const auto job = event.job;
    to_job_window(job, JobRendered{std::move(event)});
}

void AppEventSink::render_failed(dorvex_engine::events::RenderFailedEvent event) {
    const auto job = event.job;
    to_job_window(job, JobRenderFailed{std::move(event)});
}

void AppEventSink::save_progress(dorvex_engine::events::SaveProgressEvent event) {
    const auto job = event.job;
    to_job_window(job, JobSaveProgress{std::move(event)});
}

}  // namespace dorvex_desktop_lib::events
