#pragma once
// The test build's controls: a Unix socket ($DORVEX_CONTROL) that lists
// windows, evaluates script in a page, takes snapshots, answers dialogs and
// injects drops, accelerators and close requests; and starts made to fail
// at a step ($DORVEX_TEST_FAIL).
#include <string_view>

#include "platform_shell_gtk/gtk_shell.hpp"

namespace dorvex_control {

// Listens when $DORVEX_CONTROL names a socket path; before the shell runs.
void start(platform_shell_gtk::GtkShell& shell);

// Whether $DORVEX_TEST_FAIL names `step` ("context", "menu").
bool failing_at(std::string_view step);

}  // namespace dorvex_control
