/*
 * Sends events to the windows and describes them for the type collection. Job events from the
 * engine arrive at AppEventSink, which finds a window that shows the job and sends to that one
 * alone; if no window shows it, the event is dropped. The write_json overloads decide what each
 * event carries, and collect_events must agree with them on the payload type. Window entries are
 * read under the state lock, and sending happens after it is released.
 */
#include "dorvex_desktop_lib/events.hpp"

#include <optional>
#include <string>
#include <type_traits>

#include "dorvex_desktop_lib/commands.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::events {

// The wrapper type only ties the value to an event name. The value is written by itself, with no
// object around it.
void write_json(dorvex_core::json::Writer& w, const JobRendered& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const JobRenderFailed& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const JobSaveProgress& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const IntakeJobCreated& e) { w.write(e.value); }
void write_json(dorvex_core::json::Writer& w, const IntakeScanProgress& e) { w.write(e.value); }
// An event without data still has a payload, the JSON null; collect_events lists it with no
// payload type.
void write_json(dorvex_core::json::Writer& w, const AppOpenSettings&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppOpenAbout&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppCloseRequested&) { w.null(); }
void write_json(dorvex_core::json::Writer& w, const AppLanguageChanged& e) { w.write(e.value); }

// Gives back false and not an error, since a window may close between the choice of its label and
// the send. The failure is logged here, so callers are free to ignore the result.
bool send_payload(platform_shell::Shell& shell, std::string_view label, std::string_view name,
                  std::string_view payload) {
    auto sent = shell.emit(label, name, payload);
    if (sent) return true;
    static const auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::events");
    log->warn("couldn't send {} to {}: {}", name, label, sent.error().message);
    return false;
}

template <class Event>
void AppEventSink::to_job_window(dorvex_engine::ids::JobId job, const Event& event) {
    // Read once into a local, so that the check and the uses below see the same pointer. While it
    // is null, events are dropped.
    state::AppState* state = state_.load();
    if (!state) return;
    std::optional<std::string> label;
    {
        std::lock_guard guard(state->lock);
        for (const auto& [name, entry] : state->data.windows) {
            // A window without a job never matches, because an empty optional equals no id. The
            // search stops at the first match.
            if (entry.job == job) {
                // Copied, because the entry may be removed as soon as the lock is released.
                label = name;
                break;
            }
        }
    }
    if (label) send_to_window(shell_, *label, event);
}

void AppEventSink::rendered(dorvex_engine::events::RenderedEvent event) {
    // Taken out before the move. The order in which arguments are evaluated isn't fixed, so
    // reading event.job in the same call could come after the event was emptied. The two methods
    // below do the same.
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

namespace dorvex_desktop_lib::commands {

namespace {

// Payload stays void for an event without data, and the description's payload is then left unset.
// The listing for JobRendered passes RenderedEvent and so gets a reference to that type.
template <class Event, class Payload = void>
EventDescription event(TypeCollection& c, std::string type_name, std::string description) {
    EventDescription d;
    // The name on the wire comes from the event type itself, while the type name is written by
    // hand in each listing.
    d.name = std::string(Event::name);
    d.type_name = std::move(type_name);
    if constexpr (!std::is_void_v<Payload>) d.payload = c.reference<Payload>();
    d.description = std::move(description);
    return d;
}

}  // namespace

std::vector<EventDescription> collect_events(TypeCollection& c) {
    namespace ev = events;
    namespace engine = dorvex_engine::events;
    std::vector<EventDescription> list;
    // The size is used just to reserve room and isn't compared with the entries, so a new event
    // needs its own entry below.
    list.reserve(ev::EVENT_NAMES.size());
    list.push_back(event<ev::JobRendered, engine::RenderedEvent>(c, "JobRendered", ""));
    list.push_back(event<ev::JobRenderFailed, engine::RenderFailedEvent>(c, "JobRenderFailed", ""));
    list.push_back(event<ev::JobSaveProgress, engine::SaveProgressEvent>(
        c, "JobSaveProgress", "A batch save moved on to the next file, or finished one."));
    list.push_back(event<ev::IntakeJobCreated, intake::IntakeView>(
        c, "IntakeJobCreated",
        "Files arrived without the page asking (dropped on a window, or launch paths that finished "
        "opening). Every window hears it; only the window the payload names acts on it."));
    list.push_back(event<ev::IntakeScanProgress, scan_progress::ScanProgressView>(
        c, "IntakeScanProgress", "Where the window's open, add or rescan of folders stands."));
    list.push_back(event<ev::AppOpenSettings>(
        c, "AppOpenSettings", "The application menu's Settings item (or Ctrl/Cmd+,) was chosen."));
    list.push_back(
        event<ev::AppOpenAbout>(c, "AppOpenAbout", "The application menu's About item was chosen."));
    list.push_back(event<ev::AppCloseRequested>(
        c, "AppCloseRequested",
        "The window was asked to close while it holds pasted text: send the waiting edits, then call "
        "`window_close`."));
    list.push_back(event<ev::AppLanguageChanged, language::LanguageView>(
        c, "AppLanguageChanged", "The interface language changed: the choice and the language in use."));
    return list;
}

}  // namespace dorvex_desktop_lib::commands
