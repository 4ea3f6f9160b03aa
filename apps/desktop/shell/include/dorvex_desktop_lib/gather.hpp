#pragma once
// Selections into job windows: each selection claims a window of its own as
// it starts, built on the main thread beside the focused one while its files
// open on the blocking pool; later parts join the same job.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/intake/queue.hpp"

namespace dorvex_desktop_lib::gather {

// The intake thread's handler; returns at once.
void hand_out(const commands::Context& app, intake::SelectionEvent event);

// A new job window's label ("job-" and the raised counter), entered as
// opening and counted in `opening_windows`.
std::string claim_job_window(const commands::Context& app, std::uint32_t selection);
// The selection's window, or a new one claimed (and scheduled) when it was
// closed or never built; true when new.
std::pair<std::string, bool> window_for_selection(const commands::Context& app, std::uint32_t selection);
void schedule_delivery(const commands::Context& app, std::string label);
// Main thread: builds the window, places it, brings it to the front and
// closes an idle Home.
void deliver(const commands::Context& app, std::string_view label);

}  // namespace dorvex_desktop_lib::gather
