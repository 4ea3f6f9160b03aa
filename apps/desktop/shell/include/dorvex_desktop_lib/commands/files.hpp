#pragma once
// The bodies of the commands that open files into a window's job, add files
// to it or read its folders again. They read files and wait for the
// engine, so they run on the blocking pool.
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/kinds.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/ids.hpp"

namespace dorvex_desktop_lib::commands::files {

using intake::JobOutcome;

namespace job_open {
// The paths as the window's new job, in place of the one it had; the outcome
// is recorded for the window and no "intake://job-created" goes out (the page
// has the answer).
JobOutcome blocking(const Context& app, std::string_view label, const std::vector<std::string>& paths);
}  // namespace job_open

namespace job_add_files {
// More paths for the job, folders walked: no progress reaches the page and
// nothing cancels it.
JobOutcome blocking(const dorvex_engine::Engine& engine, dorvex_engine::ids::JobId job,
                    const std::vector<std::string>& paths);
}  // namespace job_add_files

namespace job_set_scan {
// The job's folders read again with `scan`, progress to the window and its
// Cancel honoured.
JobOutcome blocking(const Context& app, std::string_view label, dorvex_engine::ids::JobId job,
                    dorvex_core::scan::ScanOptions scan);
}  // namespace job_set_scan

}  // namespace dorvex_desktop_lib::commands::files
