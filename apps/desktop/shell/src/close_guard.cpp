/*
 * Holds back the close request of a window that shows a paste job until its page can ask about the
 * edits, and describes the outcome type that `window_close` answers with.
 */
#include "dorvex_desktop_lib/close_guard.hpp"

#include <mutex>
#include <optional>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/state.hpp"

namespace dorvex_desktop_lib::close_guard {

namespace describe = dorvex_core::describe;

void on_close_requested(platform_shell::Shell& shell, state::AppState& state,
                        platform_shell::WindowEvent& event) {
    std::optional<dorvex_engine::ids::JobId> job;
    {
        // The job id is copied out so that the lock is released before the engine call and the
        // send below.
        std::lock_guard guard(state.lock);
        const auto it = state.data.windows.find(event.label);
        if (it == state.data.windows.end() || it->second.close_allowed) return;
        job = it->second.job;
    }
    // Being a paste job is enough to hold the window: whether its text was edited isn't looked at
    // here.
    if (!job || !state.engine.is_paste_job(*job)) return;
    // Held only once the page has the question: a page that cannot be asked
    // could never let the window go.
    if (!events::send_to_window(shell, event.label, events::AppCloseRequested{})) return;
    event.prevent_close();
}

describe::NamedType describe_type(describe::TypeTag<CloseOutcome>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "CloseOutcome", "dorvex_desktop_lib::close_guard",
                                 "What `window_close` did.")
        .units<CloseOutcome>(
            {"The window is closing.", "Edits nobody saved would be lost: the page must ask first."})
        .build();
}

}  // namespace dorvex_desktop_lib::close_guard
