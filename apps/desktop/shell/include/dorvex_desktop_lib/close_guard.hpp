#pragma once
// What `window_close` did.
#include <cstdint>
#include <string_view>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "platform_shell/shell.hpp"

namespace dorvex_desktop_lib::state {
class AppState;
}  // namespace dorvex_desktop_lib::state

namespace dorvex_desktop_lib::close_guard {

// AskDiscard: edits nobody saved would be lost, so the page asks first.
enum class CloseOutcome : std::uint8_t { Closed, AskDiscard };

DORVEX_DESCRIBED(CloseOutcome)

// A close asked of a window (title bar, File → Close, the program). The
// close of a window whose job holds pasted text is held back and its page
// asked, unless `window_close` allowed it; when the page cannot be asked,
// the close goes ahead rather than being held for ever.
void on_close_requested(platform_shell::Shell& shell, state::AppState& state,
                        platform_shell::WindowEvent& event);

}  // namespace dorvex_desktop_lib::close_guard

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_desktop_lib::close_guard::CloseOutcome, "Closed", "AskDiscard")
}  // namespace dorvex_core
