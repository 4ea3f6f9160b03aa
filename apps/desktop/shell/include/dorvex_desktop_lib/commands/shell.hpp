#pragma once
// The window commands' bodies.
#include <string_view>

#include "dorvex_desktop_lib/close_guard.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "morla_utils/result.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::commands::shell {

// Closes the calling window, or answers `AskDiscard` (changing nothing)
// while its pasted text has edits nobody saved and `discard` is false.
morla_utils::Result<close_guard::CloseOutcome, error::AppError> window_close(platform_shell::Shell& shell,
                                                                             state::AppState& state,
                                                                             std::string_view window,
                                                                             bool discard);

}  // namespace dorvex_desktop_lib::commands::shell
