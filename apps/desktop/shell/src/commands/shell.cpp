/*
 * Closes a window on request, or answers AskDiscard while its job has unsaved edits and discard is
 * false. The job id is read under the lock, the engine is asked without it, and the lock is taken
 * again to mark the entry before the shell closes the window.
 */
#include "dorvex_desktop_lib/commands/shell.hpp"

#include <mutex>
#include <optional>

namespace dorvex_desktop_lib::commands::shell {

using close_guard::CloseOutcome;

morla_utils::Result<CloseOutcome, error::AppError> window_close(platform_shell::Shell& sh,
                                                                state::AppState& state,
                                                                std::string_view window, bool discard) {
    std::optional<dorvex_engine::ids::JobId> job;
    {
        std::lock_guard guard(state.lock);
        if (const auto it = state.data.windows.find(std::string(window)); it != state.data.windows.end())
            job = it->second.job;
    }
    if (job && !discard && state.engine.has_unsaved_edits(*job)) return CloseOutcome::AskDiscard;
    {
        // Set before the close is asked for, so the guard lets it through.
        std::lock_guard guard(state.lock);
        // Looked up again, because the entry may have gone while the lock was free.
        if (const auto it = state.data.windows.find(std::string(window)); it != state.data.windows.end())
            it->second.close_allowed = true;
    }
    // A window that is already gone counts as closed, so asking twice is no error.
    if (!sh.has_window(window)) return CloseOutcome::Closed;
    if (auto closed = sh.close(window); !closed)
        return morla_utils::err(
            error::AppError::make("internal", "core.internal", {}, closed.error().message));
    return CloseOutcome::Closed;
}

}  // namespace dorvex_desktop_lib::commands::shell
